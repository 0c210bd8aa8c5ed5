/*
 * Implements the bar's key hit test and the mouse state machine on one process-wide gesture
 * object. Each handler changes the gesture and the gradient, then returns GradEffect bits that the
 * window turns into capture, repaints, notifications, menus and cursors. Press arms either a band
 * or a key move, and Move, Release, RightRelease and CaptureLost go on from there. The flags held,
 * dragStarted and dragCancelled carry the state between events. A drag moves the selected keys by
 * pixel deltas turned into positions, and a cancel restores the copy the base gesture took when
 * the drag began.
 */
#include "Gradient/GradGesture.h"
#include <algorithm>
#include <cstdlib>
#include "platform/Messages.h"

namespace {
void SelectOnly(GradCtl& g, int k) {
    g.sel.ClearAll();
    if (k >= 0 && k < g.sel.GetSize()) g.sel.Set(k);
}
} // namespace

// std::max keeps the clamp's upper bound at or above its lower bound, so a bar of zero or negative
// width still gives a valid range. For example, with left 3 and right 203, a key whose column maps
// past 203 is drawn at 203.
int KeyColumn(const ValueMapping& bar, const GradKey& key) {
    return std::clamp(bar.PixelX(key.x), bar.left, std::max(bar.left, bar.right));
}

// Keys are scanned in table order, so when markers overlap the one with the lower index wins. The
// test is strict, so a key is hit only within 4 pixels of its column.
int HitGradKey(const GradCtl& g, const ValueMapping& bar, int x) {
    for (int i = 0; i < g.count; ++i)
        if (g.keys[i] && std::abs(KeyColumn(bar, *g.keys[i]) - x) < kGradKeyReach) return i;
    return -1;
}

// --- The gesture ------------------------------------------------------------

// Never destroyed, like the picker: the copy a drag holds is no gradient
// deleted by a static destructor whose order nothing fixes.
GradGesture& TheGradGesture() {
    static GradGesture* gesture = new GradGesture;
    return *gesture;
}

// Pressing on no key arms the band and captures the mouse, leaving the selection alone. Pressing
// on a key arms a key move and points the picker at that key.
unsigned GradGesture::Press(GradCtl& g, const ValueMapping& bar, POINT p, unsigned flags) {
    BeginPress(p);
    held = true;
    const int k = HitGradKey(g, bar, p.x);
    if (k < 0) {
        mode = kGradBand;
        return kGradCapture;
    }
    mode = kGradKeyMove;
    // A press with a modifier leaves the selection to the release, which
    // toggles the key; only a plain press picks the key alone.
    if (!g.sel[k] && (flags & ~unsigned(MK_LBUTTON)) == 0) SelectOnly(g, k);
    pickerKey = k;
    g.Update(g.lastTime);
    // Clears any drag left from an earlier gesture before this one can begin its own.
    drag.End();
    return kGradCapture | kGradNotifyPicked | kGradPickerKey | kGradRepaint | kGradRepaintNow |
           kGradRefreshDialog | kGradPickerFollows;
}

// Move without the button, after a cancel or with no press turns into hover. A band waits until
// the pointer passes the drag threshold measured from the press point.
unsigned GradGesture::Move(GradCtl& g, const ValueMapping& bar, POINT p, unsigned flags) {
    if (!(flags & MK_LBUTTON) || dragCancelled || !held) {
        // A drag whose release never came is kept as it is.
        if (dragStarted || drag.Active()) {
            drag.End();
            dragStarted = false;
            dragCancelled = false;
        }
        return kGradStatus | Hover(g, bar, p);
    }
    if (mode == kGradKeyMove) return kGradStatus | MoveKeys(g, bar, p);
    if (mode != kGradBand || !PastThreshold(p, DragThreshold::OffPress)) return kGradStatus;
    cursor = kGradArrowCursor;
    const unsigned effects = kGradStatus | kGradDrawBand | kGradSetCursor;
    // When BandTo returns true, the outline already on screen must be XORed away before the new
    // one is drawn.
    return BandTo(p) ? effects | kGradEraseBand : effects;
}

unsigned GradGesture::Hover(const GradCtl& g, const ValueMapping& bar, POINT p) {
    cursor = HitGradKey(g, bar, p.x) >= 0 ? kGradKeyCursor : kGradArrowCursor;
    return kGradSetCursor;
}

// The first move of a key drag calls BeginDrag. Each move then shifts the selected keys by the
// pixel change since the last event, turned into a position change by the mapping. Because last is
// updated afterwards, these steps add up to the total drag.
unsigned GradGesture::MoveKeys(GradCtl& g, const ValueMapping& bar, POINT p) {
    if (!dragStarted) BeginDrag(g);
    const float delta = bar.DeltaX(p.x - last.x);
    for (int i = 0; i < g.count; ++i)
        if (g.sel[i] && g.keys[i]) g.SetKey(g.lastTime, i, delta, g.keys[i]->color, 1);
    last = p;
    g.Update(g.lastTime);
    return kGradRepaint | kGradNotifyDragging;
}

// A release after a cancel or a lost capture only frees the mouse. A finished key drag keeps the
// moved keys. Anything else finishes the band or handles the click.
unsigned GradGesture::Release(GradCtl& g, const ValueMapping& bar, POINT p, unsigned flags) {
    held = false;
    if (dragCancelled) {
        dragCancelled = false;
        return kGradRelease;
    }
    unsigned effects = kGradRefreshDialog | kGradRelease;
    if (mode == kGradKeyMove && dragStarted) {
        drag.End();
    } else {
        effects |= mode == kGradBand && boxShown ? FinishBand(g, bar, flags) : FinishClick(g, bar, p, flags);
        g.Update(g.lastTime);
        effects |= kGradRepaint;
    }
    dragStarted = false;
    // A click or band on the bar's empty part tells the panel nothing.
    if (mode != kGradBand) effects |= kGradNotifyChanged;
    return effects;
}

// Without Ctrl the band replaces the selection. With Ctrl, each key under it flips. The margin
// widens the band on both sides: with box.left at 50, a key at column 45 is taken and one at 44 is
// not.
unsigned GradGesture::FinishBand(GradCtl& g, const ValueMapping& bar, unsigned flags) {
    EndBand();
    const bool toggle = (flags & MK_CONTROL) != 0;
    if (!toggle) g.sel.ClearAll();
    for (int i = 0; i < g.count; ++i) {
        if (!g.keys[i]) continue;
        const int x = KeyColumn(bar, *g.keys[i]);
        if (x < box.left - kGradBandMargin || x > box.right + kGradBandMargin) continue;
        g.sel.Set(i, toggle ? !g.sel[i] : 1);
    }
    return kGradEraseBand;
}

unsigned GradGesture::FinishClick(GradCtl& g, const ValueMapping& bar, POINT p, unsigned flags) {
    const int k = HitGradKey(g, bar, p.x);
    if (k >= 0) {
        // At release the left button is already up, so any flag left here is a modifier or another
        // button, and the key toggles.
        if (flags != 0)
            g.sel.Set(k, !g.sel[k]);
        else
            SelectOnly(g, k);
        return 0;
    }
    // A click on no key adds one there, with the colour it leaves unchanged.
    if (mode != kGradBand || g.count >= GRAD_MAX_KEYS || bar.right == bar.left) return 0;
    const float pos = bar.ValueX(p.x);
    const int added = g.AddKey(pos, g.GetValue(0, pos));
    if (added < 0) return 0;
    SelectOnly(g, added);
    pickerKey = added;
    cursor = kGradAddedCursor;
    return kGradPickerKey | kGradSetCursor;
}

// During a cancellable key drag, a right release undoes the drag. Otherwise it records which menu
// to show and where.
unsigned GradGesture::RightRelease(GradCtl& g, const ValueMapping& bar, POINT p) {
    if (mode == kGradKeyMove && Cancellable()) return Cancel(g);
    menuKey = HitGradKey(g, bar, p.x);
    menuPoint = p;
    return menuKey >= 0 ? kGradKeyMenu : kGradBarMenu;
}

unsigned GradGesture::Cancel(GradCtl& g) {
    CancelDrag(g);
    dragStarted = false;
    g.Update(g.lastTime);
    return kGradRelease | kGradRepaint | kGradRefreshDialog;
}

// A band or key move that has not become a drag is freed. dragCancelled makes a later left release
// return only kGradRelease.
unsigned GradGesture::CaptureLost(GradCtl& g) {
    if (!held) return 0;
    if (mode == kGradKeyMove && Cancellable()) return Cancel(g);
    unsigned effects = kGradRelease;
    if (boxShown) {
        EndBand();
        effects |= kGradEraseBand;
    }
    // The release, should it still come, finishes nothing.
    held = false;
    dragStarted = false;
    dragCancelled = true;
    return effects;
}

// Puts the gesture back to idle, with no picker or menu key and the arrow cursor.
void GradGesture::Forget() {
    Reset();
    mode = kGradIdle;
    held = false;
    pickerKey = menuKey = -1;
    cursor = kGradArrowCursor;
}
