/*
 * Turns mouse input on the curve graph into edits of an AFCCtl. Hit tests map pixels to knots,
 * Bezier handles or the curve through a ValueMapping built from the curve's graphRect and value
 * range, and knot moves are shrunk so that Bezier handles stay ordered and inside 0 to 1. One
 * shared CurveGesture carries a press through Move to Release: Press records what was hit and sets
 * the mode, Move picks hover, handle drag, box band or knot drag, and Release or RightRelease
 * finishes or cancels. Each of these returns a bit set of effects (repaint, refill fields, notify,
 * confine, release capture) that the caller carries out.
 */
#include "AFC/CurveGesture.h"
#include <algorithm>
#include <cstdlib>
#include <vector>
#include "Common/SelectionBox.h"

namespace {
constexpr int kHitMargin = 3;   // clicks this far outside the graph still count
constexpr int kMarkerReach = 5; // a marker is hit closer than this in x and y
constexpr int kCurveReach = 4;  // the curve is hit closer than this in y
constexpr int kBoxGrowth = 5;   // the region box takes markers this far outside it

bool Near(int a, int b, int reach) {
    // Strictly less than reach: with reach 5, pixel distances 0 to 4 hit.
    return std::abs(a - b) < reach;
}

POINT PixelOf(const ValueMapping& m, Point3 v) {
    return POINT{m.PixelX(v.x), m.PixelY(v.y)};
}

void SelectOnly(AFCCtl& curve, int k) {
    curve.selection.ClearAll();
    curve.selection.Set(k);
}

void RefreshKnot(AFCCtl& curve, int i, int t) {
    // Re-reads the knot's cache at t after it has been moved.
    Interval valid;
    curve.knots[i]->Update(t, valid);
}
} // namespace

// Built fresh on each call from the curve's graphRect and value range, not from the editor's
// stored mapping.
ValueMapping CurveMapping(const AFCCtl& curve) {
    ValueMapping m;
    m.left = curve.graphRect.left;
    m.top = curve.graphRect.top;
    m.right = curve.graphRect.right;
    m.bottom = curve.graphRect.bottom;
    m.xmin = curve.xmin;
    m.xmax = curve.xmax;
    m.ymin = curve.ymin;
    m.ymax = curve.ymax;
    return m;
}

int HitKnot(AFCCtl& curve, int t, POINT p) {
    const ValueMapping m = CurveMapping(curve);
    // Clicks more than 3 pixels beyond the graph give kHitOutside; the other non-knot results are
    // negative too, so Press tells knots by index >= 0.
    if (!m.Contains(p, kHitMargin)) return kHitOutside;
    for (int i = 0; i < curve.numKnots; ++i) {
        const POINT k = PixelOf(m, curve.GetKnotPoint(i));
        // The lowest index wins where markers overlap. Example: a marker at (100, 50) is hit from
        // (104, 46) but not from (105, 50).
        if (Near(k.x, p.x, kMarkerReach) && Near(k.y, p.y, kMarkerReach)) return i;
    }
    // Evaluates the curve at the pointer's x value and compares pixel heights within 3 pixels.
    const int curveY = m.PixelY(curve.GetValue(t, m.ValueX(p.x)));
    return Near(curveY, p.y, kCurveReach) ? kHitCurve : kHitEmpty;
}

HandleHit HitHandle(AFCCtl& curve, POINT p) {
    const ValueMapping m = CurveMapping(curve);
    if (!m.Contains(p, kHitMargin)) return HandleHit{kHitOutside, kNoHandle};
    for (int i = 0; i < curve.numKnots; ++i) {
        // Only Bezier knots show handles; a knot's in handle is tested before its out handle.
        if (curve.GetKnotType(i) != Bezier) continue;
        const POINT in = PixelOf(m, curve.GetInVec(i));
        if (Near(in.x, p.x, kMarkerReach) && Near(in.y, p.y, kMarkerReach)) return HandleHit{i, kInHandle};
        const POINT out = PixelOf(m, curve.GetOutVec(i));
        if (Near(out.x, p.x, kMarkerReach) && Near(out.y, p.y, kMarkerReach)) return HandleHit{i, kOutHandle};
    }
    return HandleHit{};
}

namespace {
// dx shrunk so that Bezier knot i and its handles stay clear of knot i+1
// (dx > 0) or knot i-1 (dx <= 0).
float LimitDx(AFCCtl& curve, int i, float dx) {
    // Non-Bezier knots leave dx unchanged.
    if (curve.GetKnotType(i) != Bezier) return dx;
    const float x = curve.GetKnotPoint(i).x;
    if (dx > 0.0f) {
        if (i + 1 >= curve.numKnots) return dx;
        const float nextX = curve.GetKnotPoint(i + 1).x;
        // Moving right, the out handle may not pass the next knot and, unless that knot is a
        // Corner, the knot may not pass its in handle. Example: knot 0.4, out handle 0.5, next
        // knot 0.7 and its in handle 0.6 limit dx to 0.2.
        dx = std::min(dx, nextX - curve.GetOutVec(i).x);
        if (curve.GetKnotType(i + 1) != Corner) dx = std::min(dx, curve.GetInVec(i + 1).x - x);
        // Clamped so the limit never reverses the direction of the move.
        return std::max(dx, 0.0f);
    }
    // The first knot moving left has no neighbour to limit it.
    if (i == 0) return dx;
    const float prevX = curve.GetKnotPoint(i - 1).x;
    dx = std::max(dx, prevX - curve.GetInVec(i).x);
    if (curve.GetKnotType(i - 1) != Corner) dx = std::max(dx, curve.GetOutVec(i - 1).x - x);
    return std::min(dx, 0.0f);
}

// dy shrunk so that Bezier knot i's handles stay inside [0, 1].
float LimitDy(AFCCtl& curve, int i, float dy) {
    if (curve.GetKnotType(i) != Bezier) return dy;
    const float inY = curve.GetInVec(i).y, outY = curve.GetOutVec(i).y;
    // Example: handle heights 0.9 and 0.7 with dy 0.3 give min(0.3, 0.1, 0.3) = 0.1.
    if (dy > 0.0f) return std::max(0.0f, std::min({dy, 1.0f - inY, 1.0f - outY}));
    return std::min(0.0f, std::max({dy, -inY, -outY}));
}

// Indices of the selected knots in ascending order, or descending when lastFirst is set.
std::vector<int> SelectedKnots(const AFCCtl& curve, bool lastFirst) {
    std::vector<int> order;
    for (int i = 0; i < curve.numKnots; ++i)
        if (curve.selection[i]) order.push_back(i);
    if (lastFirst) std::reverse(order.begin(), order.end());
    return order;
}
} // namespace

void MoveSelectedKnots(AFCCtl& curve, int t, float dx, float dy, Restriction restriction) {
    if (restriction == Restriction::XFixed) dx = 0.0f;
    if (restriction == Restriction::YFixed) dy = 0.0f;
    // Passing dx through each selected knot's limit in turn leaves the smallest step that all of
    // them allow, so the whole selection moves by one delta.
    for (int i : SelectedKnots(curve, dx > 0.0f)) dx = LimitDx(curve, i, dx);
    for (int i : SelectedKnots(curve, dy > 0.0f)) dy = LimitDy(curve, i, dy);
    // Moving rightwards the rightmost knot goes first, so that each knot
    // finds its neighbour already out of the way (and the same leftwards).
    const bool lastFirst = dx != 0.0f ? dx > 0.0f : dy > 0.0f;
    // Only knots that SetKnot reports as changed have their caches refreshed.
    for (int i : SelectedKnots(curve, lastFirst))
        if (curve.SetKnot(t, i, dx, dy, 1)) RefreshKnot(curve, i, t);
}

bool DragHandle(AFCCtl& curve, int k, int kind, float dx, float dy) {
    const Point3 p = curve.GetKnotPoint(k);
    const Point3 d(dx, dy, 0.0f);
    Point3 in = curve.GetInVec(k), out = curve.GetOutVec(k);
    if (kind == kInHandle) {
        in = in + d;
        out = out - d;
    } else {
        out = out + d;
        in = in - d;
    }
    auto inUnit = [](float y) { return y >= 0.0f && y <= 1.0f; };
    // Nothing is stored and false is returned when the in handle would not be left of the knot,
    // the out handle not right of it, or either height would leave 0 to 1.
    if (!(in.x < p.x && inUnit(in.y) && out.x > p.x && inUnit(out.y))) return false;
    // Moving towards its own knot (or straight up or down) takes both
    // handles away from the neighbours: their bounds need not hold then.
    const bool towardsKnot = kind == kInHandle ? dx > 0.0f : dx < 0.0f;
    const bool vertical = dx == 0.0f && dy != 0.0f;
    if (!towardsKnot && !vertical) {
        if (k > 0 && !(in.x > curve.GetKnotPoint(k - 1).x)) return false;
        if (k + 1 < curve.numKnots && !(out.x < curve.GetKnotPoint(k + 1).x)) return false;
    }
    // Getters return absolute points but the setters take vectors relative to the knot, hence
    // subtracting p. Example: knot (0.5, 0.5), in handle moved to (0.35, 0.6) stores (-0.15, 0.1).
    curve.SetOutVec(k, out - p);
    curve.SetInVec(k, in - p);
    return true;
}

KnotMenu KnotMenuFor(AFCCtl& curve, int k) {
    KnotMenu menu;
    // Out of range, the default menu is returned.
    if (k < 0 || k >= curve.numKnots) return menu;
    const bool end = k == 0 || k == curve.numKnots - 1;
    const bool selected = curve.selection[k] != 0;
    // An end knot gets a menu only when it is selected together with other knots.
    if (end && (!selected || curve.selection.NumberSet() == 1)) return menu;
    menu.shown = true;
    menu.applyToSelection = selected;
    for (int type = Smooth; type <= Bezier; ++type) {
        if (!selected) {
            // For an unselected knot only its own type is checked; for a selected one a type is
            // checked only when every selected knot has it.
            menu.checked[type] = curve.GetKnotType(k) == type;
            continue;
        }
        bool all = true;
        for (int i = 0; i < curve.numKnots; ++i)
            if (curve.selection[i] && curve.GetKnotType(i) != type) all = false;
        menu.checked[type] = all;
    }
    return menu;
}

bool ApplyKnotMenuCommand(AFCCtl& curve, int k, UINT command) {
    const KnotMenu menu = KnotMenuFor(curve, k);
    if (!menu.shown) return false;
    if (command == kMenuDelete) {
        const int before = curve.numKnots;
        if (menu.applyToSelection)
            curve.DeleteSelected();
        else
            curve.DeleteKnot(k);
        // Reports whether the number of knots actually changed.
        return curve.numKnots != before;
    }
    if (command < kMenuSmooth || command > kMenuBezier) return false;
    const int type = int(command) - kMenuSmooth; // Smooth 0, Corner 1, Bezier 2
    bool changed = false;
    for (int i = 0; i < curve.numKnots; ++i) {
        const bool concerned = menu.applyToSelection ? curve.selection[i] != 0 : i == k;
        if (!concerned || curve.GetKnotType(i) == type) continue;
        curve.SetKnotType(i, type);
        changed = true;
    }
    // The curve is invalidated only when some type really changed.
    if (changed) curve.Invalidate();
    return changed;
}

// --- The gesture ------------------------------------------------------------

CurveGesture& TheCurveGesture() {
    // One gesture shared by every editor's graph; Forget clears it.
    static CurveGesture gesture;
    return gesture;
}

unsigned CurveGesture::Press(AFCCtl& curve, int t, POINT p, KeysHeld keys) {
    unsigned effects = 0;
    BeginPress(p);
    restriction = Restriction::None;
    // Handles are tested first; the knot test below still runs and decides the mode.
    pressHandle = HitHandle(curve, p);
    if (HandleArmed()) {
        SelectOnly(curve, pressHandle.knot);
        highlightKnot = pressHandle.knot;
        highlightKind = pressHandle.kind;
        effects |= kEffectRepaint | kEffectRefillFields;
    }
    pressKnot = HitKnot(curve, t, p);
    // Recorded before the selection changes, so that Release can toggle a knot that was already
    // selected.
    pressKnotWasSelected = pressKnot >= 0 && curve.selection[pressKnot];
    if (pressKnot == kHitOutside) {
        // A press outside the graph starts no gesture and asks for no confinement.
        mode = kGestureNone;
        return effects;
    }
    if (pressKnot < 0) {
        // A press on the curve or on empty space starts a region box; Release tells a click from a
        // band.
        mode = kGestureBox;
        return effects | kEffectConfine;
    }
    mode = kGestureKnot;
    if (!pressKnotWasSelected) {
        // With Ctrl or Shift the knot joins the selection; without, it
        // becomes the selection.
        if (!keys.Any()) curve.selection.ClearAll();
        curve.selection.Set(pressKnot);
        effects |= kEffectRepaint | kEffectRefillFields | kEffectNotifySelection;
    }
    return effects | kEffectConfine;
}

unsigned CurveGesture::Move(AFCCtl& curve, int t, POINT p, KeysHeld keys, bool leftDown) {
    // Without the left button, or after a cancelled drag, the move only updates the hover hint. A
    // handle drag takes priority over the box and the knot drag.
    if (!leftDown || dragCancelled) return Hover(curve, t, p);
    if (HandleArmed()) return MoveHandle(curve, t, p, keys);
    if (mode == kGestureBox) return MoveBox(p);
    if (mode == kGestureKnot) return MoveKnots(curve, t, p, keys);
    return 0;
}

unsigned CurveGesture::Hover(AFCCtl& curve, int t, POINT p) {
    int next = kHintSelect;
    // Knots and handles give kHintKnot, the curve kHintCurve, anything else kHintSelect.
    const int knot = HitKnot(curve, t, p);
    if (knot >= 0 || HitHandle(curve, p).knot >= 0)
        next = kHintKnot;
    else if (knot == kHitCurve)
        next = kHintCurve;
    unsigned effects = kEffectRelease;
    // kEffectHintChanged is added only when the hint differs from the last one.
    if (next != hint) effects |= kEffectHintChanged;
    hint = next;
    return effects;
}

unsigned CurveGesture::MoveBox(POINT p) {
    // When BandTo reports true, the old box is erased before the new one is drawn.
    return BandTo(p) ? kEffectEraseBox | kEffectDrawBox : kEffectDrawBox;
}

namespace {
Restriction RestrictionFor(KeysHeld keys) {
    // Ctrl wins over Shift: Ctrl fixes x so knots move only vertically, Shift fixes y.
    if (keys.ctrl) return Restriction::XFixed;
    if (keys.shift) return Restriction::YFixed;
    return Restriction::None;
}
} // namespace

unsigned CurveGesture::MoveKnots(AFCCtl& curve, int t, POINT p, KeysHeld keys) {
    if (!dragStarted) {
        // The restriction is chosen from the keys at the first move and kept for the rest of the
        // drag; BeginDrag runs once, before that first move.
        restriction = RestrictionFor(keys);
        BeginDrag(curve);
    }
    const ValueMapping m = CurveMapping(curve);
    // Uses the step since the last pointer position, not since the press, so every move adds its
    // own delta.
    MoveSelectedKnots(curve, t, m.DeltaX(p.x - last.x), m.DeltaY(p.y - last.y), restriction);
    last = p;
    Interval valid;
    curve.UpdateClamped(t, valid);
    return kEffectRepaintNow | kEffectRefillFields;
}

unsigned CurveGesture::MoveHandle(AFCCtl& curve, int t, POINT p, KeysHeld keys) {
    // Marking the drag started keeps Release from treating this as a click.
    dragStarted = true;
    const ValueMapping m = CurveMapping(curve);
    float dx = m.DeltaX(p.x - last.x), dy = m.DeltaY(p.y - last.y);
    // Unlike a knot drag, the keys are read again on every move.
    const Restriction r = RestrictionFor(keys);
    if (r == Restriction::XFixed) dx = 0.0f;
    if (r == Restriction::YFixed) dy = 0.0f;
    // A rejected step leaves the handles where they are, but last still advances, so that pointer
    // movement is dropped.
    DragHandle(curve, pressHandle.knot, pressHandle.kind, dx, dy);
    last = p;
    Interval valid;
    curve.UpdateClamped(t, valid);
    return kEffectRepaintNow;
}

unsigned CurveGesture::Release(AFCCtl& curve, int t, POINT, KeysHeld keys) {
    highlightKnot = -1;
    highlightKind = kNoHandle;
    unsigned effects = kEffectRelease | kEffectRepaint;
    // The cases go in order: cancelled or outside, click, handle drag, box, knot drag.
    if (dragCancelled || (mode == kGestureNone && !HandleArmed())) {
        // Outside the graph, or after a cancelled drag: nothing more.
    } else if (!dragStarted) {
        effects |= FinishClick(curve, t, keys);
    } else if (HandleArmed()) {
        effects |= kEffectNotifyChanged;
    } else if (mode == kGestureBox) {
        effects |= FinishBox(curve, keys);
    } else {
        // Only a knot drag ends the drag state here.
        drag.End();
        effects |= kEffectNotifyChanged | kEffectRefillFields;
    }
    Interval valid;
    curve.Update(t, valid);
    // The state is reset so the next press starts clean.
    mode = kGestureNone;
    pressHandle = HandleHit{};
    dragStarted = false;
    dragCancelled = false;
    return effects;
}

unsigned CurveGesture::FinishClick(AFCCtl& curve, int t, KeysHeld keys) {
    if (HandleArmed()) {
        // A click on a handle only selected its knot.
    } else if (pressKnot == kHitCurve) {
        // A click on the curve adds a knot at the press pixel and adds it to the selection without
        // clearing the rest.
        const int k = curve.AddKnot(int(press.x), int(press.y));
        if (k >= 0) curve.selection.Set(k);
    } else if (pressKnot == kHitEmpty) {
        curve.selection.ClearAll();
    } else if (pressKnot >= 0) {
        // Without keys the knot becomes the only selection; with keys a knot already selected
        // before the press is toggled off, while one not selected was already added by Press.
        if (!keys.Any())
            SelectOnly(curve, pressKnot);
        else if (pressKnotWasSelected)
            curve.selection.Set(pressKnot, !curve.selection[pressKnot]);
    }
    (void)t;
    return kEffectRefillFields | kEffectNotifyChanged;
}

unsigned CurveGesture::FinishBox(AFCCtl& curve, KeysHeld keys) {
    RECT grown = box;
    // Grown by 5 pixels on each side. Example: a box from (10, 10) to (50, 50) takes a marker at
    // (54, 30).
    InflateRect(&grown, kBoxGrowth, kBoxGrowth);
    const ValueMapping m = CurveMapping(curve);
    // Without Ctrl the box replaces the selection; with Ctrl it toggles the knots inside.
    if (!keys.ctrl) curve.selection.ClearAll();
    for (int i = 0; i < curve.numKnots; ++i) {
        const POINT k = PixelOf(m, curve.GetKnotPoint(i));
        if (k.x < grown.left || k.x > grown.right || k.y < grown.top || k.y > grown.bottom) continue;
        curve.selection.Set(i, keys.ctrl ? !curve.selection[i] : 1);
    }
    EndBand();
    return kEffectEraseBox | kEffectRefillFields;
}

unsigned CurveGesture::RightRelease(AFCCtl& curve, int t, POINT p) {
    // The right button cancels a cancellable knot drag, then re-evaluates the curve.
    if (mode == kGestureKnot && Cancellable()) {
        CancelDrag(curve);
        Interval valid;
        curve.Update(t, valid);
        return kEffectRelease | kEffectRepaint | kEffectRefillFields;
    }
    // Otherwise the knot menu opens only when no gesture or handle is active and the knot under p
    // has a menu; the knot and point are kept for the caller.
    if (mode != kGestureNone || HandleArmed()) return 0;
    const int k = HitKnot(curve, t, p);
    if (k < 0 || !KnotMenuFor(curve, k).shown) return 0;
    menuKnot = k;
    menuPoint = p;
    return kEffectKnotMenu;
}

unsigned CurveGesture::CaptureLost(AFCCtl& curve, int t) {
    // Losing the capture during a knot drag cancels it as a right click would, at the last pointer
    // position.
    if (mode == kGestureKnot && Cancellable()) return RightRelease(curve, t, last);
    return 0;
}

// Clears every part of the gesture, including the highlight and the hint.
void CurveGesture::Forget() {
    Reset();
    mode = kGestureNone;
    pressHandle = HandleHit{};
    pressKnot = kHitEmpty;
    highlightKnot = -1;
    highlightKind = kNoHandle;
    hint = kHintNone;
}
