#pragma once
// The curve editor's mouse gesture, apart from any window: hit tests, the
// knot mover, the handle drag and the press / move / release / right-click
// state machine. Each event updates the gesture state and the curve and
// answers what the window must do (repaint, refill the number fields, tell
// the panel, draw the region box, show the knot menu).
//
//   state          event                     next / effect
//   idle           left down outside (-3)    idle (mode 0), ignored
//   idle           left down on curve/empty  box armed (mode 1), confine
//   idle           left down on knot         knot armed (mode 2), confine;
//                                            an unselected knot is selected
//   idle           left down on a handle     handle armed, its knot selected
//   any            move, button up           hover: hint and cursor
//   box armed      move                      box shown (outline drawn)
//   box shown      move                      outline erased and redrawn
//   knot armed     move                      dragging: restriction from the
//                                            keys, curve copied, knots moved
//   dragging       move                      knots moved
//   handle armed   move                      handle moved (mirrored)
//   dragging       right up                  cancelled: curve restored
//   idle           right up on knot          knot menu
//   any            left up                   click / box / drag finished
#include "AFC/AFCCtl.h"
#include "Common/PointerGesture.h"
#include "Common/ValueMapping.h"

enum class Restriction { None, XFixed, YFixed };
enum HandleKind { kInHandle = 0, kNoHandle = 1, kOutHandle = 2 };
enum GestureMode { kGestureNone = 0, kGestureBox = 1, kGestureKnot = 2 };
enum Hint { kHintNone = 0, kHintKnot = 1, kHintCurve = 2, kHintSelect = 3 };

// Hit answers besides a knot index.
constexpr int kHitOutside = -3; // outside the graph rectangle grown by 3
constexpr int kHitCurve = -1;   // on the curve (knot test); no handle (handle test)
constexpr int kHitEmpty = -2;   // inside, neither knot nor curve

struct KeysHeld {
    bool ctrl = false;
    bool shift = false;
    bool Any() const { return ctrl || shift; }
};

// The curve's value limits over its graph rectangle.
ValueMapping CurveMapping(const AFCCtl& curve);

// The first knot whose marker centre lies less than 5 pixels away in both x
// and y; else kHitCurve within 4 pixels of the curve in y; else kHitEmpty.
int HitKnot(AFCCtl& curve, int t, POINT p);
struct HandleHit {
    int knot = kHitCurve; // index, kHitCurve (none) or kHitOutside
    int kind = kNoHandle;
};
// Bezier knots in index order, the in handle before the out handle.
HandleHit HitHandle(AFCCtl& curve, POINT p);

// Moves the selected knots by (dx, dy) in curve units at t, within the
// Bezier limits (handles stay between the neighbours and inside [0, 1]).
void MoveSelectedKnots(AFCCtl& curve, int t, float dx, float dy, Restriction restriction);

// Moves handle `kind` of Bezier knot k by d (curve units) and the other
// handle oppositely; false when the new points are refused.
bool DragHandle(AFCCtl& curve, int k, int kind, float dx, float dy);

// The knot menu for a right click on knot k; no menu for an unselected end
// knot or a lone selected end knot.
struct KnotMenu {
    bool shown = false;
    bool applyToSelection = false; // else to knot k alone
    bool checked[3] = {};          // Smooth, Corner, Bezier
};
KnotMenu KnotMenuFor(AFCCtl& curve, int k);
enum KnotMenuCommand { kMenuSmooth = 1, kMenuCorner = 2, kMenuBezier = 3, kMenuDelete = 4 };
// Carries out a chosen command; answers whether the curve changed.
bool ApplyKnotMenuCommand(AFCCtl& curve, int k, UINT command);

// What the window does after an event.
enum GestureEffect : unsigned {
    kEffectRepaint = 1u << 0,         // repaint the graph
    kEffectRepaintNow = 1u << 1,      // repaint at once (during drags)
    kEffectRefillFields = 1u << 2,    // the number fields
    kEffectNotifyChanged = 1u << 3,   // 0x4FA to the swatch's parent
    kEffectNotifySelection = 1u << 4, // 0x4FB
    kEffectConfine = 1u << 5,         // confine the cursor and capture the mouse
    kEffectRelease = 1u << 6,         // release confinement and capture
    kEffectEraseBox = 1u << 7,        // XOR the previous box away
    kEffectDrawBox = 1u << 8,         // XOR the current box
    kEffectHintChanged = 1u << 9,     // rewrite the hint line
    kEffectKnotMenu = 1u << 10,       // show the knot menu for menuKnot
};

// One gesture at a time for every editor of the process. The press point,
// the region box and the cancel are the shared pointer gesture's; the box
// and a knot drag follow every move (no threshold).
struct CurveGesture : PointerGesture<AFCCtl> {
    int pressKnot = kHitEmpty;
    bool pressKnotWasSelected = false;
    HandleHit pressHandle;
    int mode = kGestureNone;
    Restriction restriction = Restriction::None;
    int hint = kHintNone;
    int highlightKnot = -1;
    int highlightKind = kNoHandle;
    int menuKnot = -1;
    POINT menuPoint{0, 0};

    unsigned Press(AFCCtl& curve, int t, POINT p, KeysHeld keys);
    // `leftDown`: the left button is held.
    unsigned Move(AFCCtl& curve, int t, POINT p, KeysHeld keys, bool leftDown);
    unsigned Release(AFCCtl& curve, int t, POINT p, KeysHeld keys);
    unsigned RightRelease(AFCCtl& curve, int t, POINT p);
    // The capture went elsewhere: the gesture ends as if cancelled.
    unsigned CaptureLost(AFCCtl& curve, int t);
    // The editor of `curve` closes while the gesture runs.
    void Forget();

private:
    unsigned Hover(AFCCtl& curve, int t, POINT p);
    unsigned MoveBox(POINT p);
    unsigned MoveKnots(AFCCtl& curve, int t, POINT p, KeysHeld keys);
    unsigned MoveHandle(AFCCtl& curve, int t, POINT p, KeysHeld keys);
    unsigned FinishClick(AFCCtl& curve, int t, KeysHeld keys);
    unsigned FinishBox(AFCCtl& curve, KeysHeld keys);
    bool HandleArmed() const { return pressHandle.knot >= 0; }
};

CurveGesture& TheCurveGesture();
