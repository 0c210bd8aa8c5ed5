#pragma once
// An editable colour gradient that client plug-ins embed: a table of keys
// (GradKey) inserted in order of position, a position range held by the first
// and last key, and an interpolation mode. A client calls Update for the
// current time and then GetValue for any position to get a colour.
//
// References: key i is reference i (i below the key count), then the
// flow-curve controller, when there is one, at index = key count. The keys
// are the only sub-animatables.
//
// Evaluation reads only what Update prepared: the key caches and tangents are
// gathered at Update into a segment table over [0, 1] (one entry per stretch
// between neighbouring key positions, where the neighbour search answers the
// same for every position) and a 1024-cell index into it, so GetValue does a
// constant-time lookup and no scan of the keys. Its answers equal those of the
// scan of the key caches up to float rounding, tie rules included.
//
// Where the neighbour rules leave no answer:
//   - two neighbours at the same position (zero span; possible when the range
//     is not [0, 1]) give the colour of the previous key instead of NaN, and a
//     key whose tangent rule divides by a zero spacing gets flat tangents;
//   - a gradient with no keys evaluates to black, one with a single key to
//     that key's colour;
//   - a mode other than 0 to 4 (only a damaged file brings one) evaluates as
//     linear.
//
// Oklab and OkLCh modes find the neighbours and the fraction u as linear mode
// does and blend the keys' colours (read as sRGB-encoded, any value, sign
// kept through the transfer function) in Oklab, or in its polar form with the
// hue along the shorter arc. The keys' Oklab values are prepared at Update;
// the blend and the way back are computed in double, so colours above 1 keep
// their precision. Nothing clamps a colour: keys and answers may lie above 1
// or below 0.
//
// The gradient holds its views (the edit dialog with its bar, the client's
// swatch) and tells them about its changes; it calls no window itself.
//
// AddKey and a relative SetKey work from the key caches; a gradient whose
// caches are stale (edited before its first Update, or since) is updated at
// its last time first, so keys always go in by their current positions.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>
#include "Common/KeyTable.h"
#include "Gradient/GradKey.h"
#include "host/Box3.h"
#include "host/Core.h"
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
// The gradient's views (inside the module): the edit dialog and the swatch.
class GradEditorView;
class GradSwatchView;

// Interpolation modes. Held as an int-sized enum, so that a mode read from a
// damaged file (any number) is still a value of the type.
enum GradMode : int { GRAD_KEYLESS = 0, GRAD_LINEAR = 1, GRAD_TCB = 2, GRAD_OKLAB = 3, GRAD_OKLCH = 4 };

// The modes that blend in Oklab.
constexpr bool IsPerceptualMode(int m) {
    return m == GRAD_OKLAB || m == GRAD_OKLCH;
}

// The key table's capacity.
constexpr int GRAD_MAX_KEYS = 100;

// Scene-file chunks of the gradient.
constexpr USHORT GRADCTL_COUNT_CHUNK = 0x0010;
constexpr USHORT GRADCTL_NAME_CHUNK = 0x0011;
constexpr USHORT GRADCTL_START_CHUNK = 0x0100;
constexpr USHORT GRADCTL_END_CHUNK = 0x0110;
constexpr USHORT GRADCTL_STARTCOL_CHUNK = 0x0120;
constexpr USHORT GRADCTL_ENDCOL_CHUNK = 0x0130;
constexpr USHORT GRADCTL_MODE_CHUNK = 0x0140;
constexpr USHORT GRADCTL_CONTROLLER_CHUNK = 0x0170;
constexpr USHORT GRADCTL_RESETCOL_CHUNK = 0x0190;
// Written only for a mode that earlier releases do not know (Oklab, OkLCh):
// the mode chunk then says linear, which those releases read, and this chunk
// holds the mode itself.
constexpr USHORT GRADCTL_BLENDMODE_CHUNK = 0x01A0;

// Version words of gradient files ("vrd").
constexpr unsigned short GRADFILE_VERSION = 20;
constexpr unsigned short GRADFILE_VERSION_NOSHAPE = 12;

// Private messages sent to the parent of the swatch window.
constexpr UINT GRAD_CHANGED_MSG = 0x496;
constexpr UINT GRAD_KEYPICKED_MSG = 0x497;
constexpr UINT GRAD_DRAGGING_MSG = 0x498;

class NIMBREL_EXPORT GradCtl : public ReferenceTarget {
public:
    GradCtl(float start = 0.0f, float end = 1.1f, Color startCol = Color(1.0f, 1.0f, 1.0f),
            Color endCol = Color(0.0f, 0.0f, 0.0f), CStr name = CStr("Gradient"));
    // Copy of settings, keys and controller; no windows, no time-change callback.
    explicit GradCtl(GradCtl* from);
    ~GradCtl() override;

    // Evaluation.
    void Update(int t, Interval& valid);
    void Update(int t) {
        Interval valid = FOREVER;
        Update(t, valid);
    }
    // The colour at pos (clamped to [0, 1]) from the caches of the latest
    // Update; t is not used. A NaN pos answers the first key's colour. Inline,
    // as clients call it per particle.
    //
    // Threads: Update prepares everything GetValue reads, so once Update ran
    // on the user-interface thread any number of threads may call GetValue at
    // once. Only a gradient changed since its last Update builds its table at
    // the first GetValue, which must then come from one thread.
    NIMBREL_EXPORT Color GetValue(int t, float pos);
    // GetValue(t, x[i]) into out[i] for i < n, bit for bit, over a whole
    // array at once; colours as Color, as the single call answers them. The
    // same threads rule as GetValue.
    void GetValues(TimeValue t, const float* x, Color* out, int n);
    int GetMode() { return mode; }
    // Keyless mode closes the edit dialog; leaving it closes the colour
    // picker its swatch opened.
    void SetMode(int m);
    // The position at which particle `index` samples the gradient: v itself
    // without a controller, the controller's value otherwise.
    float GetControllerValue(int t, float v, ApcSource* src, int index, Point3 vel, float emitterDist,
                             Point3 localPos);
    void SetController();
    void SetControllerUI(HWND hwnd);

    // Editing. AddKey answers the new key's index, -1 when the table is full.
    int AddKey(float x, Color c);
    // x is a pixel column of the editor's bar: the key goes in at the position
    // the bar shows there. -1 without a laid-out bar.
    int AddKey(int x, Color c);
    void DeleteKey(int i);
    void DeleteSelected();
    void DeleteAll();
    // 0 for an index out of range. The end keys keep their positions.
    int SetKey(int t, int i, float x, Color c, int relative);
    int SetKeyY(int t, int i, Color c);
    void Reset();
    void SetResetCol(Color a, Color b);
    void SetLimits(int min, int max);
    void Invalidate();

    // Persistence: scene chunks, gradient files, initialisation-file presets.
    // Every reader checks its whole input before the gradient changes; a
    // gradient keeps its two end keys, so 2 to 100 keys are accepted.
    IOResult Save(ISave* isave) override;
    // IO_ERROR for a key count outside 2 to 100.
    IOResult Load(ILoad* iload) override;
    // Reads a gradient file from the file's current position (the caller
    // closes it). TRUE when the gradient took the file's keys; FALSE when it
    // was left as it was (versions 80 and 92 silently, an unknown version or a
    // damaged file with the "Gradient Loading Error" message box).
    BOOL LoadGradFromFile(FILE* file);
    // Why the calling thread's latest LoadGradFromFile answered FALSE, in
    // words: the offset (from where reading began) and what was wrong
    // ("offset 6: key count 500 outside 2 to 100"); "" after it took a file.
    // The message boxes stay as they are; this is for callers and logs.
    static const char* GetLastGradFileError();
    // Writes the gradient file `name`. TRUE on success; a file that cannot be
    // written is reported to the user. A null name is the editor's save dialog.
    // The forms without const are the family's older signatures.
    BOOL SaveGrad(const char* name);
    BOOL SaveGrad(char* name);
    BOOL SaveGrad(std::nullptr_t) { return SaveGrad(static_cast<const char*>(nullptr)); }
    // Presets in a section of an initialisation file. Loading answers FALSE
    // and changes nothing when the section does not describe 2 to 100 keys.
    // Besides the rounded keys every reader knows, the writer adds "Mode",
    // "Exact Ranges" and one "Exact <i>" per key, which carry the mode, the
    // range and every value of each key exactly; the reader uses them when
    // they agree with the rounded lines. Every gradient the editor makes
    // saves and loads back bit for bit, keys in any order and positions
    // outside the range included; a section with only the rounded lines must
    // have its positions in order. The writer answers FALSE (nothing written)
    // only for a value that is not finite, which the reader would refuse.
    BOOL SaveToINIFile(const char* file, const CStr& section);
    BOOL SaveToINIFile(char* file, CStr& section);
    BOOL LoadFromINIFile(const char* file, const CStr& section);
    BOOL LoadFromINIFile(char* file, CStr& section);
    // Why the last LoadFromINIFile refused its section ("[section] key:
    // reason"); "" after a success.
    const char* GetPresetError() const;
    // Takes `saved`'s mode, keys and selection (not its range, name, reset
    // colours, limits or colour words). Null: nothing.
    void RestoreFromSaved(GradCtl* saved);
    // The process-wide gradient clipboard.
    void Copy();
    // FALSE (nothing changes) while the clipboard is empty.
    BOOL Paste();
    static GradCtl* GetClipboard();
    // Deletes the clipboard's gradient (the module does so at unload).
    static void ClearClipboard();

    // Reads a gradient file chosen in the open dialog, whose preview shows
    // the selected file. TRUE when the gradient took a file.
    BOOL LoadGrad();

    // Editor. SetPaintUI binds the client's swatch window (its parent hears
    // the change messages); a click opens the edit dialog, or the colour
    // picker on key 0 in keyless mode.
    void SetPaintUI(HWND w);
    void ReleasePaintUI();
    // Paints the swatch over box (right and bottom inclusive).
    void PaintUI(HDC hdc, Box2 box, int enabled);
    // Opens the edit dialog; non-null arguments replace the name and the two
    // label formats.
    void BeginEdit(char* title, char* labelFormat1, char* labelFormat2);
    void EndEdit();
    void SetTooltip(int on, char* text);
    void InvalidateBar();
    // Where key i's marker shows in the open editor, in screen pixels (its
    // column, the bar's middle row): for clients that drive the editor from
    // outside. FALSE (p untouched) while the editor is closed or when there is
    // no key i.
    BOOL GetKeyScreenPoint(int i, POINT* p);
    // The views: null until the editor first opens or a swatch is first
    // bound; then kept while the gradient lives (the editor remembers its
    // rectangle across openings).
    GradEditorView* Editor() const { return editor_.get(); }
    GradSwatchView* Swatch() const { return swatch_.get(); }
    // The same, made on first use.
    GradEditorView& EditorView();
    GradSwatchView& SwatchView();
    // The track view's row: the gradient over 0 to 3000 ticks.
    int PaintTrack(HDC hdc, const RECT& rcTrack, const RECT& rcPaint, float zoom, int scroll,
                   DWORD flags) override;

    // Host protocol.
    void GetClassName(CStr& s) override;
    Class_ID ClassID() override;
    SClass_ID SuperClassID() override { return REF_MAKER_CLASS_ID; }
    RefTargetHandle Clone(RemapDir& remap) override;
    int NumSubs() override { return count; }
    Animatable* SubAnim(int i) override;
    CStr SubAnimName(int i) override;
    int NumRefs() override { return table_.NumRefs(); }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle rtarg) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message) override;

    // Model.
    int count = 0;
    GradKey* keys[GRAD_MAX_KEYS] = {};
    Interval ivalid;
    float start = 0.0f;
    float end = 1.1f;
    GradMode mode = GRAD_LINEAR;
    BYTE interactive = 1;
    int minLimit = 0;
    int maxLimit = 100;
    Color resetCol[2];
    // Start and end colour packed as 24-bit RGB numbers, kept as floats.
    float startColWord = 0.0f;
    float endColWord = 0.0f;
    CStr name;
    CStr format1{"%.2f"};
    CStr format2{"%.2f"};
    int lastTime = 0;
    int hasController = 0;
    AFCControl* controller = nullptr;
    BitArray sel;

    // A colour packed as the 24-bit RGB number stored in the colour words.
    static float ColorWord(Color c);
    // Easing of a segment's parameter u in [0, 1] with the ease a at its start
    // and b at its end (their sum above 1 is scaled down to 1).
    static float Ease(float u, float a, float b);

private:
    class TimeCallback : public TimeChangeCallback {
    public:
        explicit TimeCallback(GradCtl* g) : owner(g) {}
        void TimeChanged(TimeValue t) override { owner->Update(t); }
        GradCtl* owner;
    };

    // One stretch of [0, 1] between neighbouring key positions, with what
    // GetValue needs there (copied from the key caches at Update).
    // Laid out so that linear mode reads the first 32 bytes only. A stretch
    // whose neighbours share a position has invSpan 0, so it answers c0.
    struct Segment {
        float x0, invSpan;
        float c0[3], dc[3]; // previous colour, next minus previous
        // Ease of the stretch, already normalised: u below aLimit eases in
        // ka u^2 (ka = k / a), u at or above bLimit (never below aLimit) eases
        // out 1 - kb (1 - u)^2 (kb = k / b), in between k2 u - ka2 (k2 = 2k,
        // ka2 = k a). No ease is a = b = 0: k2 = 1, ka2 = 0.
        float aLimit, bLimit, k2, ka2, ka, kb;
        // Both neighbours inside [0, 1] in order (or no span): the blend
        // fraction is the Hermite cubic of the eased u divided by the span,
        // v = e o + e^2 (b2 + b3 e), clamped; the clamp of the position to
        // [0, 1] can then change nothing.
        int inside;
        float o, b2, b3;
        // Otherwise the position is formed and clamped as written.
        float x1, outTan, inTan;
        // The same v per ease region (in, middle, out) as a cubic in
        // s = t (m + n t), t = u - c: the ease is linear in s, so v is
        // p0 + s (p1 + s (p2 + s p3)). Row: c, m, n, p0, p1, p2, p3.
        float poly[3][8];
    };
    static constexpr int kCells = 1024;

    void BuildEvalTable();
    // The Oklab blend of each stretch (BuildEvalTable, perceptual modes).
    void BuildPerceptualTable();
    void ComputeTangents();
    void KeyTangents(int i);
    // Branch-free float selections for the evaluation: with random positions a
    // branch on the ease region or a clamp is mispredicted half the time.
#if defined(__SSE2__)
    // Only lane 0 matters; broadcasting fills the others without a trip through
    // the integer registers that zeroing them would cost.
    static float Clamp01(float v) { // NaN gives 0
        __m128 x = _mm_max_ss(_mm_set1_ps(v), _mm_setzero_ps());
        return _mm_cvtss_f32(_mm_min_ss(x, _mm_set1_ps(1.0f)));
    }
#else
    static float Clamp01(float v) {
        return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    }
#endif
    // The blend fraction at u where the neighbours are not inside: eased,
    // then the Hermite position clamped as written.
    static float OutsideFraction(const Segment& g, float u);
    // The blend in a stretch for a mode other than keyless (any mode but TCB
    // blends linearly).
    template <GradMode blend>
    __attribute__((always_inline)) Color EvalSegment(const Segment& s, float p) const;
    // GetValue on a ready table in a mode other than keyless.
    template <GradMode blend> __attribute__((always_inline)) Color Lookup(float pos) const;
    // The perceptual blend in stretch `seg` at position p (out of line: the
    // single call and the batch form share it, so they agree bit for bit).
    Color BlendPerceptual(int seg, float p) const;
    void DropKeys();
    // Reset's keys and selection, without the controller's reset.
    void ResetKeys();
    friend void ResetGradientKeys(GradCtl* g);
    void StructureChanged();
    void TableChanged() {
        evalDirty_ = true;
        evalReady_ = false;
    }
    // GetValue's path while the table is stale or has fewer than two keys.
    Color GetValueUnprepared(int t, float pos);
    void ReportLoadError(int textId);
    // What changed, for the views (GradViews.cpp): the keys (the bar
    // repaints), the caches after an Update (bar and swatch repaint), the
    // mode, or the gradient is going.
    enum class ViewChange { Keys, Evaluated, Mode, Closing };
    // The one way the model tells its views.
    void ViewsChanged(ViewChange what);
    void ReplaceKeys(const std::vector<GradKey*>& fresh);
    // The clipboard holds no pointer to a deleted gradient.
    static void ForgetClipboard(const GradCtl* dying);
    // The colour picker forgets a gradient being deleted (closed when it
    // edited one of its keys).
    static void ForgetPicker(const GradCtl* dying);
    // The range and every key cache are finite numbers.
    bool PresetValuesFinite() const;

    CStr presetError_;
    // The keys and the controller as references (over the fields above).
    KeyTable<GradKey, AFCControl> table_{*this, {count, keys, sel, hasController, controller}};
    TimeCallback timeCallback_{this};
    bool timeRegistered_ = false;

    // Evaluation table (built by BuildEvalTable).
    bool evalDirty_ = true;
    // The table is built and has two keys or more: GetValue's one test.
    bool evalReady_ = false;
    int evalKeys_ = 0; // keys the table was built from
    Color keylessColor_{0.0f, 0.0f, 0.0f};
    std::vector<float> breaks_; // distinct key positions in [0, 1], ascending
    std::vector<Color> exact_;  // colour answered at each break
    std::vector<Segment> segs_; // breaks_.size() + 1 stretches
    // Per stretch in a perceptual mode: the previous key's Oklab (L, a, b) or
    // OkLCh (L, C, h) values, and the next key's minus them (the hue's
    // difference along the shorter arc); `polar` is 0 where the blend is in
    // Oklab (Oklab mode, or both keys grey in OkLCh).
    struct PerceptualStretch {
        double lab0[3], dlab[3]; // Oklab L, a, b
        double lch0[3], dlch[3]; // OkLCh L, C, h
        int polar;               // 0: OkLCh mode blends this stretch in Oklab (both keys grey)
    };
    // Each stretch's previous and next key (BuildEvalTable), from which the
    // perceptual table is made when a perceptual mode is chosen.
    std::vector<std::pair<int, int>> segKeys_;
    std::vector<PerceptualStretch> perceptual_;
    // Per cell: >= 0 the one segment of the cell; < 0: -1 - the first break to
    // test. Cell 0 is always tested, as NaN lands there.
    std::int16_t cells_[kCells + 1] = {};

    // Deletes a view where the views are known, so that the model's sources
    // need not include them.
    struct ViewDeleter {
        void operator()(GradEditorView* view) const;
        void operator()(GradSwatchView* view) const;
    };
    std::unique_ptr<GradEditorView, ViewDeleter> editor_;
    std::unique_ptr<GradSwatchView, ViewDeleter> swatch_;
};

// Straight-line code: the ease region picks a row of coefficients rather
// than a branch, so random positions cost no mispredicted branches.
template <GradMode blend> inline Color GradCtl::EvalSegment(const Segment& g, float p) const {
    float u = (p - g.x0) * g.invSpan;
    if constexpr (blend == GRAD_TCB) {
        if (g.inside) {
            const float* q = g.poly[int(u >= g.aLimit) + int(u >= g.bLimit)];
            float t = u - q[0];
            float s = t * (q[1] + q[2] * t);
            u = Clamp01(q[3] + s * (q[4] + s * (q[5] + s * q[6])));
        } else {
            u = OutsideFraction(g, u);
        }
    }
    return Color(g.c0[0] + g.dc[0] * u, g.c0[1] + g.dc[1] * u, g.c0[2] + g.dc[2] * u);
}

inline Color GradCtl::GetValue(int t, float pos) {
    if (!evalReady_) return GetValueUnprepared(t, pos);
    if (mode == GRAD_KEYLESS) return keylessColor_;
    // Clamped to [0, 1]; NaN reads as 0, whose cell always takes the test below.
    float p = Clamp01(pos);
    int g = cells_[int(p * float(kCells))];
    if (g < 0) {
        // NaN is no position: the first key's colour (keylessColor_).
        if (pos != pos) return keylessColor_;
        int k = -1 - g;
        const int m = int(breaks_.size());
        const float* br = breaks_.data();
        while (k < m && br[k] < p) ++k;
        if (k < m && br[k] == p) return exact_[size_t(k)];
        g = k;
    }
    const Segment& s = segs_[size_t(g)];
    if (mode == GRAD_TCB) return EvalSegment<GRAD_TCB>(s, p);
    if (IsPerceptualMode(mode)) return BlendPerceptual(g, p);
    return EvalSegment<GRAD_LINEAR>(s, p);
}

// GetValue's lookup with the mode fixed, for the batch form's loops. Kept
// apart from GetValue so that GetValue stays small enough to be inlined into
// the clients' loops.
template <GradMode blend> inline Color GradCtl::Lookup(float pos) const {
    float p = Clamp01(pos);
    int g = cells_[int(p * float(kCells))];
    if (g < 0) {
        if (pos != pos) return keylessColor_;
        int k = -1 - g;
        const int m = int(breaks_.size());
        const float* br = breaks_.data();
        while (k < m && br[k] < p) ++k;
        if (k < m && br[k] == p) return exact_[size_t(k)];
        g = k;
    }
    if constexpr (blend == GRAD_OKLAB || blend == GRAD_OKLCH)
        return BlendPerceptual(g, p);
    else
        return EvalSegment<blend>(segs_[size_t(g)], p);
}
