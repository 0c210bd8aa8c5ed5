#pragma once
// The gradient bar's mouse gesture, apart from any window: where keys sit on
// the bar, the key hit test, and the press / move / release / right-click
// state machine. Each event updates the gesture state and the gradient and
// answers what the window must do (capture, repaint, refresh the dialog, tell
// the panel, draw the rubber band, show a menu, set the cursor, point the
// colour picker at a key).
//
//   state           event                     next / effect
//   idle            left down on a key        key armed: capture and confine;
//                                             a plain press on an unselected
//                                             key selects it alone; 0x497;
//                                             the picker follows the key
//   idle            left down on no key       band armed: capture and confine
//   any             move, button up           hover: key or arrow cursor; a
//                                             drag left over is dropped
//   band armed      move off the press point  band shown (outline drawn)
//   band shown      move                      outline erased and redrawn
//   key armed       move                      dragging: gradient copied,
//                                             selected keys moved, 0x498
//   dragging        move                      selected keys moved, 0x498
//   dragging        right up                  cancelled: keys restored,
//                                             capture and confinement freed
//   cancelled       move                      hover
//   cancelled       left up                   idle, nothing more
//   band shown      left up                   keys under the band selected
//                                             (with Ctrl toggled), outline
//                                             erased, freed
//   key armed       left up                   click: a plain click selects
//                                             the key alone, with a modifier
//                                             toggles it; 0x496, freed
//   band armed      left up on no key         a key added at the click with
//                                             the colour there; freed
//   not dragging    right up                  key menu on a key, else the
//                                             bar menu
//   armed, shown,   capture lost              as a right-click cancel (a
//   dragging                                  drag is restored), band
//                                             outline erased, freed
//
// Each move also rewrites the status lines. Confinement always goes with the
// capture: both are taken at every press and freed together, so no cursor
// stays trapped in the bar.
#include "Common/PointerGesture.h"
#include "Common/ValueMapping.h"
#include "Gradient/GradCtl.h"

// Keys are hit closer than this to their marker's column.
constexpr int kGradKeyReach = 5;
// The rubber band takes markers this far outside it.
constexpr int kGradBandMargin = 5;

// The bar's mapping over its inner rectangle (the bar window's client
// rectangle inset by 3): positions 0 to 1 left to right, the range over
// which the gradient evaluates, whatever its start and end.
inline ValueMapping GradBarMapping(const RECT& inner) {
    ValueMapping m;
    m.left = inner.left;
    m.top = inner.top;
    m.right = inner.right;
    m.bottom = inner.bottom;
    return m; // positions 0 to 1 along x; y is not mapped
}
// The column of a key's marker: the column showing the key's colour; a key
// outside [0, 1] sits at the nearer end of the bar.
int KeyColumn(const ValueMapping& bar, const GradKey& key);
// The first key whose marker column is closer than kGradKeyReach to x; -1.
int HitGradKey(const GradCtl& g, const ValueMapping& bar, int x);

enum GradGestureMode { kGradIdle = 0, kGradBand = 1, kGradKeyMove = 2 };
enum GradCursor { kGradArrowCursor = 0, kGradKeyCursor = 1, kGradAddedCursor = 2 };

// What the window does after an event.
enum GradEffect : unsigned {
    kGradRepaint = 1u << 0,        // repaint the bar
    kGradRepaintNow = 1u << 1,     // and at once
    kGradRefreshDialog = 1u << 2,  // list, spinners and status lines
    kGradStatus = 1u << 3,         // the status lines only
    kGradNotifyChanged = 1u << 4,  // 0x496 to the swatch's parent
    kGradNotifyPicked = 1u << 5,   // 0x497
    kGradNotifyDragging = 1u << 6, // 0x498
    kGradCapture = 1u << 7,        // capture the mouse and confine the cursor
    kGradRelease = 1u << 8,        // free both
    kGradEraseBand = 1u << 9,      // XOR the shown outline away
    kGradDrawBand = 1u << 10,      // XOR the current outline
    kGradKeyMenu = 1u << 11,       // the key menu for menuKey at menuPoint
    kGradBarMenu = 1u << 12,       // the bar menu at menuPoint
    kGradSetCursor = 1u << 13,     // show `cursor`
    kGradPickerKey = 1u << 14,     // the picker's key becomes pickerKey
    kGradPickerFollows = 1u << 15, // an open picker edits pickerKey of this gradient
};

// One gesture at a time for every bar of the process. `flags` are the
// message's MK_ flags.
struct GradGesture : PointerGesture<GradCtl> {
    int mode = kGradIdle;
    // The left button went down on the bar and is not yet up.
    bool held = false;
    int cursor = kGradArrowCursor;
    int pickerKey = -1;
    int menuKey = -1;
    POINT menuPoint{0, 0};

    unsigned Press(GradCtl& g, const ValueMapping& bar, POINT p, unsigned flags);
    unsigned Move(GradCtl& g, const ValueMapping& bar, POINT p, unsigned flags);
    unsigned Release(GradCtl& g, const ValueMapping& bar, POINT p, unsigned flags);
    unsigned RightRelease(GradCtl& g, const ValueMapping& bar, POINT p);
    // The capture went elsewhere while the button was held.
    unsigned CaptureLost(GradCtl& g);
    // The editor closes while the gesture runs: the drag is kept.
    void Forget();

private:
    unsigned Hover(const GradCtl& g, const ValueMapping& bar, POINT p);
    unsigned MoveKeys(GradCtl& g, const ValueMapping& bar, POINT p);
    unsigned FinishBand(GradCtl& g, const ValueMapping& bar, unsigned flags);
    unsigned FinishClick(GradCtl& g, const ValueMapping& bar, POINT p, unsigned flags);
    unsigned Cancel(GradCtl& g);
};

GradGesture& TheGradGesture();
