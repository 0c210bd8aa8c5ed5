// Flow curve: construction, references, knot operations, enabled mode,
// controller attachment and the knot constraint applied to changes that come
// through the knots' parameter blocks.
#include "AFC/AFCCtl.h"
#include <algorithm>
#include <cmath>
#include "Controller/AFCControl.h"
#include "ModuleServices.h"
#include "host/Core.h"
#include "host/ParamBlock2.h"

namespace {
// One flag for every curve of the process: while a constraint writes a knot,
// the notices that write causes are not constrained again.
bool gInKnotConstraint = false;

// Sets the process-wide flag for as long as the object lives, so every return path of
// ApplyKnotConstraint clears it again; copying is deleted so that no copy can clear it a second
// time.
class ConstraintScope {
public:
    ConstraintScope() { gInKnotConstraint = true; }
    ~ConstraintScope() { gInKnotConstraint = false; }
    ConstraintScope(const ConstraintScope&) = delete;
    ConstraintScope& operator=(const ConstraintScope&) = delete;
};
} // namespace

// The default curve runs from (0, 0) to (1, 1) over the domain 0 .. 1.
AFCCtl::AFCCtl() : AFCCtl(0.0f, 1.0f, 0.0f, 1.0f, "AFC") {}

AFCCtl::AFCCtl(float x0, float x1, float y0, float y1, CStr nm) : name(nm) {
    Init(x0, x1, y0, y1);
}

// The base box is kept for Reset, and the range is ordered: y0 = 1 and y1 = 0 give ymin 0 and ymax
// 1. An empty ivalid makes the first evaluation refresh the caches of the two new Corner knots.
void AFCCtl::Init(float x0, float x1, float y0, float y1) {
    baseX0 = x0;
    baseY0 = y0;
    baseX1 = x1;
    baseY1 = y1;
    xmin = x0;
    xmax = x1;
    ymin = std::min(y0, y1);
    ymax = std::max(y0, y1);
    numKnots = 2;
    MakeRefByID(FOREVER, 0, new AFCKnot(x0, y0, Corner));
    MakeRefByID(FOREVER, 1, new AFCKnot(x1, y1, Corner));
    selection.SetSize(2);
    selection.ClearAll();
    ivalid.SetEmpty();
}

AFCCtl::~AFCCtl() {
    // Runs first, so the clipboard stops pointing at this curve before anything else is torn down.
    ForgetClipboard(this);
    // The editor closes while the knots still exist.
    ViewsChanged(ViewChange::Closing);
    DeleteAllRefsFromMe();
    hasController = 0;
    controller = nullptr;
    numKnots = 0;
    selection.SetSize(0);
}

void AFCCtl::GetClassName(CStr& s) {
    const char* text = GetString(IDS_AFCCTL_CLASS_NAME);
    s = text ? text : "AFC Control";
}

Class_ID AFCCtl::ClassID() {
    return AFCCTL_CLASS_ID;
}

void AFCCtl::DeleteThis() {
    delete this;
}

// Only knots are sub-anims; the controller is reached as a reference only.
int AFCCtl::NumSubs() {
    return numKnots;
}

Animatable* AFCCtl::SubAnim(int i) {
    return i >= 0 && i < numKnots ? knots[i] : nullptr;
}

CStr AFCCtl::SubAnimName(int i) {
    CStr s;
    s.printf("Knot %d", i);
    return s;
}

int AFCCtl::NumRefs() {
    return table_.NumRefs();
}

RefTargetHandle AFCCtl::GetReference(int i) {
    return table_.Get(i);
}

void AFCCtl::SetReference(int i, RefTargetHandle rtarg) {
    // A knot slot left empty (a damaged scene) is mended after loading.
    if (table_.Set(i, rtarg) == KeyTable<AFCKnot, AFCControl>::Slot::KeySlot) ivalid.SetEmpty();
}

// Only REFMSG_CHANGE is handled. The sending knot is found by pointer, and the parameter its block
// last notified is constrained. A change from any other reference, or one raised while a
// constraint is writing, only invalidates and repaints.
RefResult AFCCtl::NotifyRefChanged(Interval, RefTargetHandle hTarget, PartID&, RefMessage message) {
    if (message != REFMSG_CHANGE) return REF_SUCCEED;
    if (!gInKnotConstraint) {
        for (int i = 0; i < numKnots; ++i) {
            if (!knots[i] || knots[i] != hTarget) continue;
            if (knots[i]->pblock) ApplyKnotConstraint(i, knots[i]->pblock->LastNotifyParamID());
            break;
        }
    }
    ivalid.SetEmpty();
    ViewsChanged(ViewChange::Shape);
    return REF_SUCCEED;
}

// --- Knot constraint ------------------------------------------------------
// Changes that reach a knot's block from outside the curve (the track view,
// a script) are pulled back into the unit square and between the
// neighbours; a Bezier knot's handles are kept mirrored.

void AFCCtl::ApplyKnotConstraint(int i, int param) {
    // End knots get only their position and value constrained. Keeping them out of the handle case
    // also keeps i - 1 and i + 1 in range for MirrorKnotHandles.
    if (i < 0 || i >= numKnots || !knots[i]) return;
    const bool endKnot = i == 0 || i == numKnots - 1;
    if (endKnot && param != afcknot_pos && param != afcknot_value) return;
    // Constraints work at the time of the last Update, the time at which handles are stored and
    // read.
    const int t = curTime;
    ConstraintScope scope;
    switch (param) {
    case afcknot_pos:
        ClampKnotPosition(i, t);
        break;
    case afcknot_value:
        ClampKnotValue(i, t);
        break;
    case afcknot_invec:
    case afcknot_outvec:
        MirrorKnotHandles(i, t, param);
        break;
    default:
        break;
    }
}

void AFCCtl::ClampKnotPosition(int i, int t) {
    AFCKnot* k = knots[i];
    if (i == 0 || i == numKnots - 1) {
        const float end = i == 0 ? 0.0f : 1.0f;
        if (k->GetX(t) != end) k->SetX(t, end);
        return;
    }
    AFCKnot* prev = knots[i - 1];
    AFCKnot* next = knots[i + 1];
    if (!prev || !next) return;
    const bool bezier = k->GetKType() == Bezier;
    const float prevX = prev->GetX(t);
    const float nextX = next->GetX(t);
    float lo = prev->GetKType() == Bezier ? prev->GetOutVec(t).x : prevX;
    float hi = next->GetKType() == Bezier ? next->GetInVec(t).x : nextX;
    if (bezier) {
        const Point3 in = k->pblock->GetPoint3(afcknot_invec, t);
        const Point3 out = k->pblock->GetPoint3(afcknot_outvec, t);
        lo = std::max(lo, prevX - in.x);
        hi = std::min(hi, nextX - out.x);
    }
    float x = k->GetX(t);
    const float old = x;
    // When lo exceeds hi, the upper bound wins because it is applied last.
    if (x < lo) x = lo;
    if (x > hi) x = hi;
    if (x != old) k->SetX(t, x);
}

// Y stays in 0 .. 1, and a Bezier knot leaves room for its taller handle. Handle heights 0.2 and
// -0.2 give m 0.2, so y lies in 0.2 .. 0.8. With m 0.6, lo 0.6 exceeds hi 0.4, and lo wins because
// it is applied last.
void AFCCtl::ClampKnotValue(int i, int t) {
    AFCKnot* k = knots[i];
    float lo = 0.0f, hi = 1.0f;
    if (k->GetKType() == Bezier) {
        const float m =
            std::max(k->pblock->GetPoint3(afcknot_invec, t).y, k->pblock->GetPoint3(afcknot_outvec, t).y);
        lo = m;
        hi = 1.0f - m;
    }
    float y = k->GetY(t);
    const float old = y;
    if (y > hi) y = hi;
    if (y < lo) y = lo;
    if (y != old) k->SetY(t, y);
}

// The handle just edited is the master, and the other becomes its negation, so the tangent stays
// continuous through the knot.
void AFCCtl::MirrorKnotHandles(int i, int t, int param) {
    AFCKnot* k = knots[i];
    if (k->GetKType() != Bezier || !knots[i - 1] || !knots[i + 1]) return;
    const bool masterIsIn = param == afcknot_invec;
    const Point3 master = k->pblock->GetPoint3(masterIsIn ? afcknot_invec : afcknot_outvec, t);
    const Point3 mirror = k->pblock->GetPoint3(masterIsIn ? afcknot_outvec : afcknot_invec, t);
    const float x = k->GetX(t);
    const float y = k->GetY(t);

    // Width: the master's own reach when it points away from the knot, never
    // beyond the nearer neighbour.
    const float room = std::min(x - knots[i - 1]->GetX(t), knots[i + 1]->GetX(t) - x);
    // Example: knot at 0.5 with neighbours at 0.3 and 0.9 gives room 0.2. An out handle with x
    // 0.35 points away and gets width 0.2. One with x -0.1 gets 0.01.
    const bool pointsAway = masterIsIn ? master.x < 0.0f : master.x > 0.0f;
    const float width = pointsAway ? std::min(room, std::fabs(master.x)) : 0.01f;

    // Height: the master stays inside the unit square, and so does its mirror.
    float h = master.y;
    // Example: y 0.8 with master.y 0.3 reaches 1.1, so h = 0.2. Example: y 0.9 with master.y -0.5
    // fits, but its mirror would need 0.5 above 0.9, so the check below shrinks h to -0.1.
    const float absY = y + master.y;
    if (absY > 1.0f)
        h = 1.0f - y;
    else if (absY < 0.0f)
        h = -y;
    // The clamp is kept only if it shortens the master. Otherwise, including a NaN comparison, the
    // original height stays.
    if (!(std::fabs(h) < std::fabs(master.y))) h = master.y;
    if (h < 0.0f) {
        const float up = 1.0f - y;
        if (std::fabs(up) < std::fabs(h)) h = -up;
    } else if (h > 0.0f) {
        const float down = -y;
        if (std::fabs(down) < std::fabs(h)) h = -down;
    }

    // The in handle points left (negative X) and the out handle right.
    const float sign = masterIsIn ? -1.0f : 1.0f;
    const Point3 newMaster(sign * width, h, master.z);
    const Point3 newMirror(-sign * width, -h, mirror.z);
    if (masterIsIn) {
        k->SetInVec(t, newMaster);
        k->SetOutVec(t, newMirror);
    } else {
        k->SetOutVec(t, newMaster);
        k->SetInVec(t, newMirror);
    }
}

// --- Knot access ----------------------------------------------------------

Point3 AFCCtl::GetKnotPoint(int i) {
    // Reads the cached point, which is as current as the last refresh, not the parameter block.
    return Point3(knots[i]->x, knots[i]->y, 0.0f);
}

int AFCCtl::GetKnotType(int i) {
    return knots[i]->GetKType();
}

void AFCCtl::SetKnotType(int i, int type) {
    knots[i]->SetKType(type);
}

Point3 AFCCtl::GetInVec(int i) {
    return knots[i]->GetInVec(curTime);
}

Point3 AFCCtl::GetOutVec(int i) {
    return knots[i]->GetOutVec(curTime);
}

void AFCCtl::SetInVec(int i, Point3 v) {
    knots[i]->SetInVec(curTime, v);
}

void AFCCtl::SetOutVec(int i, Point3 v) {
    knots[i]->SetOutVec(curTime, v);
}

// --- Knot list ------------------------------------------------------------

void AFCCtl::RefreshKnotCache(int i, int t) {
    Interval valid;
    if (knots[i]) knots[i]->Update(t, valid);
}

// Clamping below reads cached X, so caches of knots changed since the last Update are refreshed
// first.
int AFCCtl::AddKnot(float x, float y) {
    if (numKnots >= AFC_MAX_KNOTS) return -1;
    // Knots added or changed since the last Update have stale caches.
    for (int i = 0; i < numKnots; ++i) RefreshKnotCache(i, curTime);
    int k = table_.CountLeading(x, false);
    // The new knot is always interior and keeps the knot gap to both
    // neighbours (or, where they are closer, sits halfway between them), so
    // the end knots stay the ends and X keeps increasing.
    k = std::min(k, numKnots - 2);
    const float lo = knots[k]->x + AFC_KNOT_GAP;
    const float hi = knots[k + 1]->x - AFC_KNOT_GAP;
    if (lo <= hi)
        x = std::clamp(x, lo, hi);
    else
        x = knots[k]->x + (knots[k + 1]->x - knots[k]->x) * 0.5f;

    table_.Insert(k + 1, new AFCKnot(x, y, Smooth));
    Invalidate();
    NotifyStructureChanged();
    return k + 1;
}

void AFCCtl::DeleteKnot(int i) {
    // The end knots cannot be removed, so the curve keeps at least two knots.
    if (i <= 0 || i >= numKnots - 1) return;
    table_.Remove(i);
    Invalidate();
    NotifyStructureChanged();
}

void AFCCtl::DeleteSelected() {
    if (table_.RemoveSelectedInterior() == 0) return;
    Invalidate();
    NotifyStructureChanged();
}

// The ends stay where they are, unlike Reset, which rebuilds them from the base box.
void AFCCtl::DeleteAll() {
    if (numKnots <= 2) return;
    table_.RemoveInterior();
    Invalidate();
    NotifyStructureChanged();
}

int AFCCtl::SetKnot(int t, int i, float x, float y, int relative) {
    if (i < 0 || i >= numKnots) return 0;
    // Knot i and its neighbours are refreshed at t, since the clamps read their cached X and Y.
    for (int j = std::max(i - 1, 0); j <= std::min(i + 1, numKnots - 1); ++j) RefreshKnotCache(j, t);
    AFCKnot* k = knots[i];
    if (relative) {
        x += k->x;
        y += k->y;
    }
    // Y goes to the curve's range, and only interior knots take an X, kept AFC_KNOT_GAP from each
    // neighbour; if the neighbours are closer than two gaps, the upper bound wins.
    y = std::clamp(y, ymin, ymax);
    if (i > 0 && i < numKnots - 1) {
        x = std::max(x, knots[i - 1]->x + AFC_KNOT_GAP);
        x = std::min(x, knots[i + 1]->x - AFC_KNOT_GAP);
        k->SetX(t, x);
    }
    k->SetY(t, y);
    return 1;
}

void AFCCtl::Reset() {
    // The knots are replaced by the base box's two Corner knots, and the selection is resized to
    // match the new count.
    table_.Assign({new AFCKnot(baseX0, baseY0, Corner), new AFCKnot(baseX1, baseY1, Corner)});
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    NotifyStructureChanged();
    selection.SetSize(numKnots);
    selection.ClearAll();
    ivalid.SetEmpty();
    Interval valid;
    // Evaluating right away at the host's time sets curTime and the caches for the rebuilt knots.
    Update(GetCOREInterface()->GetTime(), valid);
    if (hasController && controller) {
        controller->SetEnabled(enabled);
        controller->mode = AFCMODE_AGE;
        controller->Reset();
    }
}

// --- State ----------------------------------------------------------------

void AFCCtl::SetMode(int m) {
    // The controller follows the curve's enabled state; while m is 0, GetValue answers 0.
    enabled = m;
    if (hasController && controller) controller->SetEnabled(m);
    ViewsChanged(ViewChange::Mode);
}

// Only the display ranges change; xmin .. ymax, and so evaluation, stay as they were.
void AFCCtl::SetLimits(int xlo, int xhi, float ylo, float yhi) {
    xRangeLo = xlo;
    xRangeHi = xhi;
    yRangeLo = ylo;
    yRangeHi = yhi;
    ViewsChanged(ViewChange::Limits);
}

void AFCCtl::Invalidate() {
    // An empty validity makes IsCurrentTime false, so the next GetValue refreshes before reading
    // the table.
    ivalid.SetEmpty();
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    ViewsChanged(ViewChange::Shape);
}

void AFCCtl::NotifyStructureChanged() {
    // Sent because the number of sub-anims, one per knot, has changed.
    NotifyDependents(FOREVER, PART_ALL, REFMSG_SUBANIM_STRUCTURE_CHANGED);
}

// --- Controller -----------------------------------------------------------

void AFCCtl::SetController() {
    // A curve has one controller; a second call keeps the first and its strip.
    if (hasController && controller) return;
    table_.AttachController(new AFCControl());
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CONTROLLER_ADDED);
    // The new controller starts with the curve's enabled state.
    if (controller) controller->SetEnabled(enabled);
}

void AFCCtl::SetControllerUI(HWND w) {
    if (!hasController || !controller) return;
    controller->SetPaintUI(w);
    controller->SetEnabled(enabled);
}

float AFCCtl::GetControllerValue(int t, float v, ApcSource* src, int index, Point3 vel, float dist,
                                 Point3 localPos) {
    // Without a controller the caller's value passes through unchanged.
    if (!hasController || !controller) return v;
    return controller->GetValue(t, v, src, index, vel, dist, localPos);
}
