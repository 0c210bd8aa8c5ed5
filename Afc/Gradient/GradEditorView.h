#pragma once
// The gradient's edit dialog (dialog 105) with its bar, as one view of the
// gradient: the two windows, the bar's mapping between pixels and positions
// (painting, hit tests, the rubber band, keys added by a click and dragged
// keys all use it), the rectangle the dialog is reopened at and the five
// shaping spinners. The gradient makes it when the dialog first opens and
// keeps it while it lives. Module-internal.
#include "Common/ValueMapping.h"
#include "Gradient/GradGesture.h"
#include "platform/Window.h"

class GradCtl;
class ISpinnerControl;

class GradEditorView {
public:
    explicit GradEditorView(GradCtl& model) : model_(model) {}
    GradEditorView(const GradEditorView&) = delete;
    GradEditorView& operator=(const GradEditorView&) = delete;
    ~GradEditorView();

    // Opens dialog 105 (nothing while it is open).
    void Open();
    // Closes it, keeping its rectangle for the next opening.
    void Close();
    bool IsOpen() const { return dialog_ && IsWindow(dialog_); }

    HWND Dialog() const { return dialog_; }
    HWND Bar() const { return bar_; }
    const ValueMapping& BarMapping() const { return mapping_; }
    // The bar's inner rectangle (its client rectangle inset by 3).
    RECT BarRect() const { return RECT{mapping_.left, mapping_.top, mapping_.right, mapping_.bottom}; }
    const RECT& SavedRect() const { return savedRect_; }
    ISpinnerControl* Spinner(int row) const { return row >= 0 && row < 5 ? spinners_[row] : nullptr; }

    // The mapping over a given inner rectangle.
    void SetBarArea(const RECT& inner) { mapping_ = GradBarMapping(inner); }
    // Takes windows made elsewhere as its dialog and bar (a host's own
    // frame; tests): the bar's mapping follows the bar's client rectangle.
    void Adopt(HWND dialog, HWND bar) {
        dialog_ = dialog;
        bar_ = bar;
        LayOutBar();
    }
    // The mapping over the bar's client rectangle inset by 3.
    void LayOutBar() {
        if (!bar_) return;
        RECT r;
        GetClientRect(bar_, &r);
        InflateRect(&r, -3, -3);
        SetBarArea(r);
    }

    // Where key i's marker shows, in screen pixels (its column, the bar's
    // middle row); false while closed or without key i.
    bool KeyScreenPoint(int i, POINT* p) const;

    // The dialog procedure's steps.
    void Attach(HWND dialog);
    void Detach(HWND dialog);
    void SetUpSpinners();
    void ReleaseSpinners();
    // List, spinners and status lines from the gradient; the status lines.
    void Refresh();
    void ShowStatus();
    void InvalidateBar();

    // What the gradient tells its views.
    void KeysChanged() { InvalidateBar(); }
    void ModeChanged();
    void ModelClosing() { Close(); }

private:
    GradCtl& model_;
    HWND dialog_ = nullptr;
    HWND bar_ = nullptr;
    ValueMapping mapping_ = GradBarMapping(RECT{0, 0, 0, 0});
    RECT savedRect_{0, 0, 0, 0};
    ISpinnerControl* spinners_[5] = {};
};
