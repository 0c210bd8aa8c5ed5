#pragma once
// The animation flow curve: y = f(x) over a fixed domain, built of 2 to 100
// knots (references 0 .. count-1) and, optionally, one flow-curve controller
// (reference count). Clients evaluate it per particle with GetValue; the
// knots may be animated, so the curve keeps the knot caches, the computed
// tangents and a prepared evaluation table for as long as its validity
// interval holds.
//
// GetValue is inline: while t stays inside the validity it reads only the
// table Update prepared (see AFCCtlEval.cpp), at about the cost of a client's
// own lookup table.
#include <cstdint>
#include <memory>
#include "AFC/AFCKnot.h"
#include "Common/KeyTable.h"
#include "host/Point3.h"
#include "host/Reference.h"
#include "host/Types.h"
#include "platform/WinTypes.h"
#include "NimbrelExport.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class AFCControl;
class ApcSource;
class PresetReader;
// The curve's views (inside the module): the editor and the swatch button.
class CurveEditorView;
class CurveSwatchView;
// The image-list handle of the exported NBSetImage, without the platform's
// window declarations.
struct IMAGELIST;
using HIMAGELIST = IMAGELIST*;

// Most knots a curve holds.
constexpr int AFC_MAX_KNOTS = 100;
// Least distance an interior knot keeps from its neighbours in X.
constexpr float AFC_KNOT_GAP = 0.001f;

// Private window messages sent to the parent of the curve's swatch button.
constexpr UINT WM_AFC_CHANGED = 0x4FA;
constexpr UINT WM_AFC_SELCHANGED = 0x4FB;
constexpr UINT WM_AFC_MODECHANGED = 0x4FF;

// What evaluation reads, prepared by AFCCtl::Update.
//
// Each segment's cubic is split at its middle into two pieces, each written
// as a polynomial in the distance from its own knot, so that a knot's value
// comes out exactly and the rest within float rounding of the Bernstein form.
struct alignas(32) AFCEvalPiece {
    float base; // the knot the piece grows from
    float c0, c1, c2, c3;
    // Running maximum of the pieces' right ends, the last one +inf: x's piece
    // is the first whose end is >= x, inside the segment the textbook search
    // finds (the first X_{i+1} >= x).
    float end;
};
struct AFCEvalSegment {
    float x0;    // X_i
    float width; // X_{i+1} - X_i (1 for an empty first segment)
    float y0;    // Y_i
    float out;   // OutAbs_i.y
    float in;    // InAbs_{i+1}.y
    float y1;    // Y_{i+1}
};
// The arrays are sized to the curve, in one block: a 2-knot curve's table
// takes a few hundred bytes, a 100-knot curve's a few kilobytes.
struct AFCEvalTable {
    static constexpr int kMaxPieces = 2 * (AFC_MAX_KNOTS - 1);
    static constexpr int kMaxCells = 4096;
    // A cell names its first piece in one byte.
    static_assert(kMaxPieces <= 256);
    float firstX = 0.0f, lastX = 0.0f, firstY = 0.0f, lastY = 0.0f;
    // Grid over [firstX, lastX]: cell = min((x - firstX) * cellScale, lastCell).
    float cellScale = 0.0f, lastCell = 0.0f;
    // Steps from a cell's first candidate piece to x's piece, at most.
    int steps = 0;
    // False when a piece would not be finite (knots closer than float
    // resolution, values out of range): the Bernstein form is used then.
    bool usePieces = false;
    // usePieces and steps <= 1: the common path, tested once.
    bool oneStep = false;
    int numSegments = 0;
    // 2 * numSegments pieces (with usePieces).
    AFCEvalPiece* pieces = nullptr;
    // Per grid cell, the first piece whose end falls in this cell or later;
    // three bytes of padding follow the last cell.
    std::uint8_t* cells = nullptr;
    // The segments as written, with their running maximum of X_{i+1}; only
    // without usePieces.
    AFCEvalSegment* segments = nullptr;
    float* segmentEnds = nullptr;
    // The block the arrays live in, and its size in pieces.
    std::unique_ptr<AFCEvalPiece[]> block;
    std::size_t blockSize = 0;
};

class NIMBREL_EXPORT AFCCtl : public ReferenceTarget {
public:
    AFCCtl();
    AFCCtl(float x0, float x1 = 1.0f, float y0 = 0.0f, float y1 = 1.0f, CStr name = "AFC");
    // Copy of `from`'s shape, limits, ranges, formats, name and controller;
    // no windows.
    explicit AFCCtl(AFCCtl* from);
    ~AFCCtl() override;

    // Host protocol.
    void GetClassName(CStr& s) override;
    Class_ID ClassID() override;
    void DeleteThis() override;
    int NumSubs() override;
    Animatable* SubAnim(int i) override;
    CStr SubAnimName(int i) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
    int NumRefs() override;
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle rtarg) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message) override;

    // Knot access; i is not checked (0 <= i < count).
    Point3 GetKnotPoint(int i);
    int GetKnotType(int i);
    void SetKnotType(int i, int type);
    // Absolute handle points at the current time.
    Point3 GetInVec(int i);
    Point3 GetOutVec(int i);
    // Relative handles, stored at the current time.
    void SetInVec(int i, Point3 v);
    void SetOutVec(int i, Point3 v);

    // Inserts a Smooth knot; answers its index, or -1 when the curve is full.
    int AddKnot(float x, float y);
    // The same at a point of the graph window, in pixels.
    int AddKnot(int px, int py);
    // Interior knots only (0 < i < count-1).
    void DeleteKnot(int i);
    void DeleteSelected();
    void DeleteAll();
    // Moves knot i at t (x, y are offsets when `relative` is non-zero); end
    // knots keep their X. 0 for a bad index, 1 otherwise.
    int SetKnot(int t, int i, float x, float y, int relative);
    // Back to the two Corner knots of the base box.
    void Reset();

    int GetMode() { return enabled; }
    void SetMode(int m);
    // Display ranges of the editor's labels and number fields.
    void SetLimits(int xlo, int xhi, float ylo, float yhi);
    void Invalidate();
    void Update(int t, Interval& valid);
    // Update for the editor's drag: the cached points are kept inside the
    // value limits (parameter blocks untouched) and the graph is not repainted.
    void UpdateClamped(int t, Interval& valid);
    // The tangent pass: writes the handles of Smooth and Corner knots.
    void CalcAFC();

    // y at x and t: 0 when disabled, the end values outside the knots, else
    // the cubic of the segment clamped to [ymin, ymax]. A NaN x answers the
    // first knot's value, as an x below the knots does. Inline, as clients
    // call it per particle: while t stays inside the validity it only reads
    // the prepared table.
    //
    // Threads: once Update(t) (or one GetValue at t) ran on the user-interface
    // thread, any number of threads may call GetValue(t, x) and
    // GetValueNoClamp(t, x) at once; they only read. Evaluating at another
    // time, or editing, from another thread at the same time is a race.
    NIMBREL_EXPORT float GetValue(int t, float x) {
        if (enabled == 0) return 0.0f;
        if (!IsCurrentTime(t)) return RefreshAndEvaluate(t, x, true);
        return ClampToRange(EvaluatePrepared(eval_, x), ymin, ymax);
    }
    NIMBREL_EXPORT float GetValueNoClamp(int t, float x) {
        if (enabled == 0) return 0.0f;
        if (!IsCurrentTime(t)) return RefreshAndEvaluate(t, x, false);
        return EvaluatePrepared(eval_, x);
    }
    // GetValue(t, x[i]) into out[i] for i < n, bit for bit, over a whole
    // array at once (vectorised where the processor allows). The same threads
    // rule as GetValue; x and out may be the same array, nothing else overlaps.
    void GetValues(TimeValue t, const float* x, float* out, int n);

    // Flow-curve controller.
    void SetController();
    void SetControllerUI(HWND w);
    // The curve parameter for a particle: `v` without a controller.
    float GetControllerValue(int t, float v, ApcSource* src, int index, Point3 vel, float dist,
                             Point3 localPos);

    // Scene chunks are Save/Load; presets are sections of an initialisation
    // file. SaveToINIFile answers FALSE when the file could not be written.
    // Both take text a caller writes as a literal; the forms without const
    // are the family's older signatures and do the same.
    BOOL SaveToINIFile(const char* file, const CStr& section);
    BOOL SaveToINIFile(char* file, CStr& section);
    // Writes the keys every preset reader knows ("Knots", "Ranges", one
    // rounded line per knot) and beside them "Exact Ranges" and one "Exact <i>"
    // per knot, which carry the limits, the knots and their handles exactly.
    //
    // Reads and checks the whole section before touching the curve; FALSE
    // (curve unchanged) when the section is missing or unusable, and
    // GetPresetError then says which key and why. The exact keys are used
    // when present and in agreement with the rounded lines.
    BOOL LoadFromINIFile(const char* file, const CStr& section);
    BOOL LoadFromINIFile(char* file, CStr& section);
    // Why the last LoadFromINIFile refused its section; "" after a success.
    const char* GetPresetError() const;
    // Takes `from`'s knots (and, when both have one, its controller); keeps
    // this curve's limits, ranges, formats and name. Null does nothing.
    void RestoreFromSaved(AFCCtl* from);

    // The process-wide curve clipboard.
    void Copy();
    // Does nothing while the clipboard is empty.
    void Paste();
    // Null until some curve was copied.
    static AFCCtl* GetClipboard();
    // Deletes the clipboard's curve (the module does so at unload).
    static void ClearClipboard();

    // The curve editor (CurveEditor.cpp). BeginEdit opens it unless it is
    // open: a non-null title and formats replace the name and label formats;
    // xa .. yb are the ranges the widest axis labels are measured over.
    void BeginEdit(char* title, char* xFormatText, char* yFormatText, float xa, float xb, float ya, float yb);
    // Closes the editor window, if open.
    void EndEdit();
    // Where knot i's marker shows in the open editor, in screen pixels: for
    // clients that drive the editor from outside. FALSE (p untouched) while
    // the editor is closed or when there is no knot i.
    BOOL GetKnotScreenPoint(int i, POINT* p);

    // The swatch button in the client's panel (CurveSwatch.cpp).
    void SetPaintUI(HWND w);
    // Image indices; the swatch draws from its own two lists at its own size.
    void NBSetImage(HIMAGELIST list, int normal, int pressedImage, int disabled, int disabledPressed,
                    int width, int height);
    void ReleasePaintUI();
    void SetTooltip(BOOL on, char* text);

    // The views: null until the editor first opens or a swatch is first
    // bound; then kept while the curve lives (the editor remembers its
    // rectangle across openings).
    CurveEditorView* Editor() const { return editor_.get(); }
    CurveSwatchView* Swatch() const { return swatch_.get(); }
    // The same, made on first use.
    CurveEditorView& EditorView();
    CurveSwatchView& SwatchView();

    // Fields, in the order the family has always laid them out (the views'
    // state lives in the views).
    int numKnots = 0;
    AFCKnot* knots[AFC_MAX_KNOTS] = {};
    // Knot caches and tangents hold over this interval; never when stale.
    Interval ivalid;
    // 0 disabled (evaluates to 0), non-zero enabled.
    int enabled = 0;
    // End knots of the default curve.
    float baseX0 = 0.0f, baseY0 = 0.0f, baseX1 = 1.0f, baseY1 = 1.0f;
    // Display ranges: X as ints, Y as floats.
    int xRangeLo = 0, xRangeHi = 100;
    float yRangeLo = 0.0f, yRangeHi = 1.1f;
    int hasController = 0;
    AFCControl* controller = nullptr;
    // Domain and range.
    float xmin = 0.0f, xmax = 1.0f, ymin = 0.0f, ymax = 1.0f;
    BitArray selection;
    CStr xFormat = "%.2f";
    CStr yFormat = "%.2f";
    CStr name;
    // Time of the last Update: handles are written and read at this time.
    int curTime = 0;

private:
    // What changed, for the views (CurveViews.cpp): the curve's shape or
    // knots, the display ranges, the enabled mode; or the curve is going.
    enum class ViewChange { Shape, Limits, Mode, Closing };
    // The one way the model tells its views; they repaint, notify the panel
    // or close.
    void ViewsChanged(ViewChange what);
    void Init(float x0, float x1, float y0, float y1);
    void Refresh(int t, Interval& valid, bool clampToLimits);
    // Reads knot i's block at t when its cache does not hold t.
    void RefreshKnotCache(int i, int t);
    void NotifyStructureChanged();
    void ApplyKnotConstraint(int i, int param);
    void ClampKnotPosition(int i, int t);
    void ClampKnotValue(int i, int t);
    void MirrorKnotHandles(int i, int t, int param);
    void RepairAfterLoad();
    // The clipboard holds no pointer to a deleted curve.
    static void ForgetClipboard(const AFCCtl* dying);
    bool ReadPresetSection(PresetReader& in, const char* knotsKey, const char* rangesKey);
    friend class AFCCtlPostLoad;
    // Fills `eval_` from the caches and the stored handles at curTime.
    void PrepareEvaluation();
    // GetValue's path when t is not the current time (or the caches are
    // stale): t becomes the current time, and the caches are refreshed when t
    // lies outside their validity.
    float RefreshAndEvaluate(int t, float x, bool clamp);
    // t is the current time and the caches hold. Every refresh leaves the
    // validity either never or around curTime, so this is IsCurrent(t) for
    // t == curTime; evaluating at the current time therefore writes nothing,
    // and threads may share it.
    bool IsCurrentTime(int t) const { return t == curTime && ivalid.end != TIME_NegInfinity; }
    // ivalid.InInterval(t) in three compares: an interval ending at the most
    // negative time can only be never.
    bool IsCurrent(int t) const {
        return ivalid.start <= t && t <= ivalid.end && ivalid.end != TIME_NegInfinity;
    }
    // y below lo gives lo, else y above hi gives hi, else y (NaN stays).
    // Branch-free: a curve crossing its limits would mispredict a branch on
    // the clamp at random x.
#if defined(__SSE2__)
    static float ClampToRange(float y, float lo, float hi) {
        // Limits in order (the usual case, and the same for every x): then
        // the answer is lo only where lo > the upper clamp, and NaN stays, so
        // it is minss then maxss. Written as plain selects, which GCC turns
        // into those two instructions without moving y through the integer
        // registers as _mm_set_ss does.
        if (lo <= hi) {
            const float upper = hi < y ? hi : y;
            return lo > upper ? lo : upper;
        }
        // Only lane 0 matters: broadcasting fills the others without a trip
        // through the integer registers that zeroing them would cost.
        const __m128 vy = _mm_set1_ps(y), vlo = _mm_set1_ps(lo);
        // minss answers its second operand unless the first is less: y > hi ? hi : y.
        const __m128 upper = _mm_min_ss(_mm_set1_ps(hi), vy);
        const __m128 below = _mm_cmplt_ss(vy, vlo);
        return _mm_cvtss_f32(_mm_or_ps(_mm_and_ps(below, vlo), _mm_andnot_ps(below, upper)));
    }
#else
    static float ClampToRange(float y, float lo, float hi) {
        const float upper = y > hi ? hi : y;
        return y < lo ? lo : upper;
    }
#endif
    // The cubic of x's segment, from the prepared table only.
    static float EvaluatePrepared(const AFCEvalTable& e, float x) {
        // Written so that NaN takes this branch too: the first knot's value.
        if (!(x >= e.firstX)) return e.firstY;
        if (x > e.lastX) return e.lastY;
        if (!e.oneStep) return EvaluateManySteps(e, x);
        // firstX <= x <= lastX here: only the upper clamp is needed.
        // The common case: one branch-free step from the cell's first piece.
        const AFCEvalPiece* p = e.pieces + e.cells[CellIndex(e, x)];
        p += unsigned(p->end < x);
        return PieceValue(*p, x);
    }
    static std::size_t CellIndex(const AFCEvalTable& e, float x) {
        float f = (x - e.firstX) * e.cellScale;
        f = f < e.lastCell ? f : e.lastCell;
        return std::size_t(std::int64_t(f)); // f >= 0: one conversion instruction
    }
    static float PieceValue(const AFCEvalPiece& p, float x) {
        const float d = x - p.base;
        return (p.c0 + p.c1 * d) + d * d * (p.c2 + p.c3 * d);
    }
    // The Bernstein form as written, after a linear search.
    static float EvaluateSegments(const AFCEvalTable& e, float x);
    // EvaluatePrepared off the common path: the pieces with several steps
    // per cell, or the Bernstein form; firstX <= x <= lastX.
    static float EvaluateManySteps(const AFCEvalTable& e, float x);
    AFCEvalTable eval_;
    // False until a complete refresh filled eval_.
    bool evalReady_ = false;
    CStr presetError_;
    // The knots and the controller as references (over the fields above).
    KeyTable<AFCKnot, AFCControl> table_{*this, {numKnots, knots, selection, hasController, controller}};
    // Deletes a view where the views are known, so that the model's sources
    // need not include them.
    struct ViewDeleter {
        void operator()(CurveEditorView* view) const;
        void operator()(CurveSwatchView* view) const;
    };
    std::unique_ptr<CurveEditorView, ViewDeleter> editor_;
    std::unique_ptr<CurveSwatchView, ViewDeleter> swatch_;
};
