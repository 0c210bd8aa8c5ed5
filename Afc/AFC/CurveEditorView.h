#pragma once
// Inside the module: the curve editor as a view of its curve. It holds the
// editor's windows (dialog 103 and its "AFCGraph" window), the number fields,
// the four image buttons with their lists, the layout remembered across
// openings, and the graph's one pixel <-> value mapping that painting, hit
// tests, labels, grid and AddKnot at a pixel all use. While open it is a
// member of the editors' time-change list.
#include "AFC/AFCCtl.h"
#include "Common/TimeChangeList.h"
#include "Common/ValueMapping.h"

class ICustEdit;
class ICustButton;

class CurveEditorView {
public:
    explicit CurveEditorView(AFCCtl& curve) : curve_(curve) {}
    CurveEditorView(const CurveEditorView&) = delete;
    CurveEditorView& operator=(const CurveEditorView&) = delete;
    // Closes the editor when it is still open.
    ~CurveEditorView();

    // BeginEdit and EndEdit of the curve.
    void Open(char* title, char* xFormatText, char* yFormatText, float xa, float xb, float ya, float yb);
    void Close();
    // The windows are gone (closed, or destroyed with their parent): the
    // editor leaves the time list and ends a gesture in its graph.
    void Forget();
    // The open editor follows the host's time: the curve is updated at t.
    void FollowTime(TimeValue t);
    // The curve tells its editor what changed.
    void ModelChanged(bool limits);

    bool IsOpen() const { return hEditor != nullptr; }
    HWND Window() const { return hEditor; }
    HWND Graph() const { return hGraph; }
    ICustEdit* XField() const { return xEdit; }
    ICustEdit* YField() const { return yEdit; }
    AFCCtl& Curve() const { return curve_; }

    // Curve values over the plotting area, in graph-window pixels; the value
    // range is the curve's own.
    const ValueMapping& Mapping() {
        mapping_.xmin = curve_.xmin;
        mapping_.xmax = curve_.xmax;
        mapping_.ymin = curve_.ymin;
        mapping_.ymax = curve_.ymax;
        return mapping_;
    }
    // The plotting area inside the graph window (empty until laid out).
    RECT PlottingArea() const { return RECT{mapping_.left, mapping_.top, mapping_.right, mapping_.bottom}; }
    void SetPlottingArea(const RECT& r) {
        mapping_.left = r.left;
        mapping_.top = r.top;
        mapping_.right = r.right;
        mapping_.bottom = r.bottom;
    }
    // Knot i's marker centre in graph-window pixels.
    POINT KnotPixel(int i) {
        const Point3 k = curve_.GetKnotPoint(i);
        return POINT{Mapping().PixelX(k.x), Mapping().PixelY(k.y)};
    }

    HWND hEditor = nullptr;
    HWND hGraph = nullptr;
    // The X and Y number fields; null while closed.
    ICustEdit* xEdit = nullptr;
    ICustEdit* yEdit = nullptr;
    // The window rectangle kept from the last opening.
    RECT editorRect{0, 0, 0, 0};
    // The widest axis labels, and the ranges they are measured over.
    int xLabelWidth = 0, yLabelWidth = 0;
    float labelXa = 0.0f, labelXb = 1.0f, labelYa = 0.0f, labelYb = 1.0f;
    // Copy, Paste, Delete Knot, Reset Curve, and their image lists.
    ICustButton* buttons[4] = {};
    HIMAGELIST buttonImages[4] = {};
    // What the pointer is over in this editor's graph (a Hint of
    // CurveGesture.h): the hint line and the cursor.
    int hint = 0;

private:
    // The view's entry in the editors' time list. A member rather than a
    // base, so that the view has no virtual table: the tests that read it
    // from outside the module need none of its hidden type information.
    class TimeEntry final : public TimeFollower {
    public:
        explicit TimeEntry(CurveEditorView& view) : view_(view) {}
        void FollowTime(TimeValue t) override { view_.FollowTime(t); }

    private:
        CurveEditorView& view_;
    };

    AFCCtl& curve_;
    ValueMapping mapping_;
    TimeEntry timeEntry_{*this};
};
