// Gradient model: keys, range, mode, controller, editing and evaluation.
#include "Gradient/GradCtl.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include "Controller/AFCControl.h"
#include "ModuleServices.h"
#include "host/Assert.h"
#include "host/Core.h"
#include "host/ParamBlock2.h"

namespace {
constexpr const char* kSourceName = "Afc\\Gradient";

} // namespace

// ---------------------------------------------------------------------------
// Construction

GradCtl::GradCtl(float s, float e, Color startCol, Color endCol, CStr nm) : start(s), end(e), name(nm) {
    resetCol[0] = startCol;
    resetCol[1] = endCol;
    startColWord = ColorWord(startCol);
    endColWord = ColorWord(endCol);
    count = 2;
    MakeRefByID(FOREVER, 0, new GradKey(s, startCol));
    MakeRefByID(FOREVER, 1, new GradKey(e, endCol));
    if (!keys[0] || !keys[1]) assert1(__LINE__, kSourceName, "keys");
    sel.SetSize(count);
    ivalid.SetEmpty();
    GetCOREInterface()->RegisterTimeChangeCallback(&timeCallback_);
    timeRegistered_ = true;
}

GradCtl::GradCtl(GradCtl* from) {
    if (!from) {
        assert1(__LINE__, kSourceName, "from");
        return;
    }
    interactive = from->interactive;
    mode = from->mode;
    count = std::clamp(from->count, 0, GRAD_MAX_KEYS);
    sel = from->sel;
    sel.SetSize(count, 1);
    resetCol[0] = from->resetCol[0];
    resetCol[1] = from->resetCol[1];
    minLimit = from->minLimit;
    maxLimit = from->maxLimit;
    start = from->start;
    end = from->end;
    startColWord = from->startColWord;
    endColWord = from->endColWord;
    format1 = from->format1;
    format2 = from->format2;
    name = from->name;
    for (int i = 0; i < count; ++i)
        if (from->keys[i]) MakeRefByID(FOREVER, i, new GradKey(from->keys[i]));
    if (from->controller) table_.AttachController(new AFCControl(from->controller));
    ivalid.SetEmpty();
    NotifyDependents(FOREVER, PART_ALL, REFMSG_SUBANIM_STRUCTURE_CHANGED);
}

GradCtl::~GradCtl() {
    ForgetClipboard(this);
    if (timeRegistered_) GetCOREInterface()->UnRegisterTimeChangeCallback(&timeCallback_);
    timeRegistered_ = false;
    // The dialog closes, the picker lets go of the keys, and a swatch window
    // that outlives the gradient paints nothing rather than reading it.
    ViewsChanged(ViewChange::Closing);
    DeleteAllRefsFromMe();
    hasController = 0;
    sel.SetSize(0);
}

RefTargetHandle GradCtl::Clone(RemapDir&) {
    GradCtl* copy = new (std::nothrow) GradCtl(this);
    if (!copy) assert1(__LINE__, kSourceName, "copy");
    return copy;
}

float GradCtl::ColorWord(Color c) {
    auto channel = [](float v) { return unsigned(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return float(channel(c.r) | (channel(c.g) << 8) | (channel(c.b) << 16));
}

// ---------------------------------------------------------------------------
// Host protocol

void GradCtl::GetClassName(CStr& s) {
    s = GetString(IDS_GRADCTL_CLASS_NAME);
}

Class_ID GradCtl::ClassID() {
    return GRADCTL_CLASS_ID;
}

Animatable* GradCtl::SubAnim(int i) {
    return i >= 0 && i < count ? keys[i] : nullptr;
}

CStr GradCtl::SubAnimName(int i) {
    CStr s;
    s.printf("Key %d", i);
    return s;
}

RefTargetHandle GradCtl::GetReference(int i) {
    return table_.Get(i);
}

void GradCtl::SetReference(int i, RefTargetHandle rtarg) {
    table_.Set(i, rtarg);
    TableChanged();
}

RefResult GradCtl::NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage message) {
    if (message == REFMSG_CHANGE) {
        ivalid.SetEmpty();
        ViewsChanged(ViewChange::Keys);
    }
    return REF_SUCCEED;
}

// ---------------------------------------------------------------------------
// Mode and controller

void GradCtl::SetMode(int m) {
    mode = GradMode(m);
    // The stretches' Oklab values are made on the way into a perceptual mode
    // (a table built in another mode has none).
    if (IsPerceptualMode(m) && !evalDirty_ && perceptual_.size() != segs_.size()) BuildPerceptualTable();
    // Keyless mode closes the edit dialog; leaving it closes the picker the
    // swatch opened; the swatch repaints.
    ViewsChanged(ViewChange::Mode);
    if (controller) controller->SetEnabled(m);
}

float GradCtl::GetControllerValue(int t, float v, ApcSource* src, int index, Point3 vel, float emitterDist,
                                  Point3 localPos) {
    if (!controller) return v;
    return controller->GetValue(t, v, src, index, vel, emitterDist, localPos);
}

void GradCtl::SetController() {
    // A gradient has one controller, as a curve has: a second call keeps the
    // first with its settings and its strip (clients call this each time
    // their panel opens).
    if (hasController && controller) return;
    table_.AttachController(new AFCControl());
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CONTROLLER_ADDED);
    if (controller) controller->SetEnabled(mode);
}

void GradCtl::SetControllerUI(HWND hwnd) {
    if (!controller) return;
    controller->SetPaintUI(hwnd);
    controller->SetEnabled(mode);
}

// ---------------------------------------------------------------------------
// Editing

void GradCtl::StructureChanged() {
    Invalidate();
    NotifyDependents(FOREVER, PART_ALL, REFMSG_SUBANIM_STRUCTURE_CHANGED);
}

int GradCtl::AddKey(float x, Color c) {
    if (count >= GRAD_MAX_KEYS) return -1;
    // The order is found from the cached positions, so they must be current
    // (a gradient edited before its first Update has none yet).
    if (!ivalid.InInterval(lastTime)) Update(lastTime);
    // After key 0 and after every key at or below x: a key added on an
    // existing key's position goes after it.
    const int at = 1 + table_.CountLeading(x, true);
    table_.Insert(at, new GradKey(x, c));
    StructureChanged();
    return at;
}

void GradCtl::DeleteKey(int i) {
    if (i <= 0 || i >= count - 1) return;
    table_.Remove(i);
    StructureChanged();
}

void GradCtl::DeleteSelected() {
    table_.RemoveSelectedInterior();
    sel.SetSize(count);
    StructureChanged();
}

void GradCtl::DeleteAll() {
    if (count <= 2) return;
    table_.RemoveInterior();
    sel.SetSize(count);
    StructureChanged();
}

int GradCtl::SetKey(int t, int i, float x, Color c, int relative) {
    if (i < 0 || i >= count || !keys[i]) return 0;
    if (relative) {
        if (!ivalid.InInterval(lastTime)) Update(lastTime);
        x += keys[i]->x;
    }
    if (i > 0 && i < count - 1) keys[i]->SetX(t, x);
    keys[i]->SetY(t, c);
    return 1;
}

int GradCtl::SetKeyY(int t, int i, Color c) {
    if (i < 0 || i >= count || !keys[i]) return 0;
    keys[i]->SetY(t, c);
    return 1;
}

void GradCtl::DropKeys() {
    table_.Clear();
    TableChanged();
}

void GradCtl::Reset() {
    ResetKeys();
    if (controller) {
        controller->SetEnabled(mode);
        controller->mode = AFCMODE_AGE;
        controller->Reset();
    }
}

void ResetGradientKeys(GradCtl* g) {
    g->ResetKeys();
}

void GradCtl::ResetKeys() {
    table_.Assign({new GradKey(0.0f, resetCol[0]), new GradKey(1.0f, resetCol[1])});
    TableChanged();
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    NotifyDependents(FOREVER, PART_ALL, REFMSG_SUBANIM_STRUCTURE_CHANGED);
    sel.SetSize(count);
    ivalid.SetEmpty();
    Update(lastTime);
}

void GradCtl::SetResetCol(Color a, Color b) {
    resetCol[0] = a;
    resetCol[1] = b;
}

void GradCtl::SetLimits(int min, int max) {
    minLimit = min;
    maxLimit = max;
}

void GradCtl::Invalidate() {
    ivalid.SetEmpty();
    TableChanged();
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    ViewsChanged(ViewChange::Keys);
}

// ---------------------------------------------------------------------------
// Update and tangents

void GradCtl::Update(int t, Interval& valid) {
    lastTime = t;
    if (ivalid.InInterval(t)) {
        // Keys moved in the table (a controller added, a file read) with the
        // caches still current: the table is built here, never by the threads
        // that evaluate after this Update.
        if (evalDirty_) BuildEvalTable();
        return;
    }
    ivalid = FOREVER;
    for (int i = 0; i < count; ++i) {
        GradKey* k = keys[i];
        if (!k) continue;
        k->Update(t, valid);
        if (i == 0)
            k->x = start;
        else if (i == count - 1)
            k->x = end;
        ivalid &= valid;
    }
    ComputeTangents();
    valid = ivalid;
    BuildEvalTable();
    ViewsChanged(ViewChange::Evaluated);
}

void GradCtl::KeyTangents(int i) {
    const int n = count;
    GradKey* k = keys[i];
    auto x = [this](int j) { return keys[j]->x; };
    float dp, dn, d1, d2;
    if (i == 0) {
        // The previous key is the last one, seen one unit to the left.
        dp = 1.0f - x(n - 1) + x(0);
        dn = x(1) - x(0);
        d1 = x(0) - x(n - 1);
        d2 = x(1) - x(0);
    } else if (i == n - 1) {
        // The next key is the first one, seen one unit to the right.
        dp = x(n - 1) - x(n - 2);
        dn = 1.0f - x(n - 1) + x(0);
        d1 = x(n - 1) - x(n - 2);
        d2 = x(0) - x(n - 1);
    } else {
        int prev = -1, next = -1;
        const float xi = x(i);
        for (int j = 0; j < n; ++j) {
            float xj = x(j);
            if (xj < xi) prev = j;
            if (next < 0 && xj > xi && xj <= 1.0f) next = j;
        }
        if (prev < 0) prev = 0;
        if (next < 0) next = 0;
        dp = xi - x(prev);
        dn = x(next) - xi;
        d1 = dp;
        d2 = dn;
    }
    float dt = (dp + dn) * 0.5f;
    float fp = dp / dt, fn = dn / dt;
    if (i == n - 1) std::swap(fp, fn);
    float a = std::fabs(k->cont);
    fp = fp + a - a * fp;
    fn = fn + a - a * fn;
    float tm = 0.5f * (1.0f - k->tens);
    float cm = 1.0f - k->cont;
    float cp = 2.0f - cm;
    float bm = 1.0f - k->bias;
    float bp = 2.0f - bm;
    float ksm = tm * cm * bp * fp;
    float ksp = tm * cp * bm * fp;
    float kdm = tm * cp * bp * fn;
    float kdp = tm * cm * bm * fn;
    k->inTan = ksm * d1 + ksp * d2;
    k->outTan = kdm * d1 + kdp * d2;
    // Neighbours at one spot (ranges other than [0, 1]) leave the ratios
    // undefined; such a key gets flat tangents instead of NaN.
    if (!std::isfinite(k->inTan)) k->inTan = 0.0f;
    if (!std::isfinite(k->outTan)) k->outTan = 0.0f;
}

void GradCtl::ComputeTangents() {
    const int n = count;
    if (n < 2) return;
    for (int i = 0; i < n; ++i)
        if (!keys[i]) return;
    for (int i = 0; i < n; ++i) KeyTangents(i);
    if (n == 2) return;

    // First key: towards the nearest key above 0 (first of equals).
    int j = 0;
    float best = 1.0f;
    for (int i = 0; i < n; ++i) {
        float xi = keys[i]->x;
        if (xi < best && xi != 0.0f) {
            best = xi;
            j = i;
        }
    }
    GradKey* k0 = keys[0];
    k0->outTan = (3.0f * (keys[j]->x - k0->x) - keys[j]->inTan) * 0.5f * (1.0f - k0->tens);

    // Last key: towards the nearest key below 1 (first of equals).
    j = 0;
    best = 0.0f;
    for (int i = 0; i < n; ++i) {
        float xi = keys[i]->x;
        if (xi > best && xi != 1.0f) {
            best = xi;
            j = i;
        }
    }
    GradKey* kn = keys[n - 1];
    kn->inTan = -(3.0f * (keys[j]->x - kn->x) + keys[j]->outTan) * 0.5f * (1.0f - kn->tens);
    if (!std::isfinite(k0->outTan)) k0->outTan = 0.0f;
    if (!std::isfinite(kn->inTan)) kn->inTan = 0.0f;
}

// ---------------------------------------------------------------------------
// Evaluation

float GradCtl::Ease(float u, float a, float b) {
    float s = a + b;
    if (u == 0.0f || u == 1.0f || s == 0.0f) return u;
    if (s > 1.0f) {
        a = a / s;
        b = b / s;
    }
    float k = 1.0f / (2.0f - a - b);
    // The guards on a and b only matter outside [0, 1], where an ease of 0
    // would otherwise divide by zero.
    if (a > 0.0f && u < a) return (k / a) * (u * u);
    if (b <= 0.0f || u < 1.0f - b) return k * (2.0f * u - a);
    return 1.0f - (k / b) * ((1.0f - u) * (1.0f - u));
}

Color GradCtl::GetValueUnprepared(int t, float pos) {
    if (evalDirty_) BuildEvalTable();
    if (!evalReady_) return keylessColor_;
    return GetValue(t, pos);
}

// The table answers exactly what a scan of the key caches would: for p
// strictly between two neighbouring key positions (or between 0 and the
// first, the last and 1) the neighbours found do not depend on p, so they are
// found once per stretch; p on a key position answers that key's colour.
void GradCtl::BuildEvalTable() {
    evalDirty_ = false;
    evalReady_ = false;
    breaks_.clear();
    exact_.clear();
    segs_.clear();
    segKeys_.clear();
    perceptual_.clear();
    keylessColor_ = Color(0.0f, 0.0f, 0.0f);
    evalKeys_ = 0;
    const int n = count;
    for (int i = 0; i < n; ++i)
        if (!keys[i]) return; // a scene still being read: nothing to evaluate
    if (n == 0) return;
    keylessColor_ = keys[0]->color;
    evalKeys_ = n;
    if (n < 2) return;

    for (int i = 0; i < n; ++i) {
        float x = keys[i]->x;
        if (x >= 0.0f && x <= 1.0f) breaks_.push_back(x);
    }
    std::sort(breaks_.begin(), breaks_.end());
    breaks_.erase(std::unique(breaks_.begin(), breaks_.end()), breaks_.end());
    const int m = int(breaks_.size());
    exact_.resize(size_t(m));
    for (int b = 0; b < m; ++b)
        for (int i = 0; i < n; ++i)
            if (keys[i]->x == breaks_[size_t(b)]) {
                exact_[size_t(b)] = keys[i]->color;
                break;
            }

    segs_.resize(size_t(m) + 1);
    segKeys_.resize(size_t(m) + 1);
    for (int s = 0; s <= m; ++s) {
        // Every key lies at or below lo, or at or above hi: "x < p" is
        // "x < hi" and "x > p" is "x > lo" for every p of the stretch.
        float lo = s == 0 ? 0.0f : breaks_[size_t(s - 1)];
        float hi = s == m ? 1.0f : breaks_[size_t(s)];
        int prev = -1, next = -1;
        float prevX = 0.0f, nextX = 1.0f;
        for (int i = 0; i < n; ++i) {
            float x = keys[i]->x;
            if (x < hi && x >= prevX) {
                prev = i;
                prevX = x;
            }
            if (x > lo && x <= nextX) {
                next = i;
                nextX = x;
            }
        }
        if (prev < 0) prev = 1;
        if (next < 0) next = 1;
        const GradKey* kp = keys[prev];
        const GradKey* kn = keys[next];
        segKeys_[size_t(s)] = {prev, next};
        Segment& g = segs_[size_t(s)];
        for (int c = 0; c < 3; ++c) {
            g.c0[c] = kp->color[c];
            g.dc[c] = kn->color[c] - kp->color[c];
        }
        g.x0 = kp->x;
        g.x1 = kn->x;
        g.outTan = kp->outTan;
        g.inTan = kn->inTan;
        float span = g.x1 - g.x0;
        g.invSpan = 1.0f / span;
        if (span == 0.0f || !std::isfinite(span) || !std::isfinite(g.invSpan)) {
            // No span: the previous key's colour (u and v are then 0).
            g.x0 = g.x1 = g.outTan = g.inTan = g.invSpan = 0.0f;
        }
        g.inside = g.invSpan == 0.0f || (g.x0 >= 0.0f && g.x1 <= 1.0f && span > 0.0f);
        if (g.invSpan != 0.0f && g.inside) {
            g.o = g.outTan * g.invSpan;
            g.b2 = 3.0f - (2.0f * g.outTan + g.inTan) * g.invSpan;
            g.b3 = (g.outTan + g.inTan) * g.invSpan - 2.0f;
        } else {
            g.o = g.b2 = g.b3 = 0.0f;
        }
        float a = kp->easeFrom, b = kn->easeTo;
        float sum = a + b;
        if (prev == next || sum == 0.0f) {
            a = b = 0.0f;
        } else if (sum > 1.0f) {
            a = a / sum;
            b = b / sum;
        }
        float k = 1.0f / (2.0f - a - b);
        g.k2 = 2.0f * k;
        g.ka2 = k * a;
        g.ka = a > 0.0f ? k / a : 0.0f;
        g.kb = b > 0.0f ? k / b : 0.0f;
        g.aLimit = a > 0.0f ? a : -std::numeric_limits<float>::infinity();
        g.bLimit = b > 0.0f ? 1.0f - b : std::numeric_limits<float>::infinity();
        // a / sum + b / sum may pass 1 by a rounding; the in piece then wins.
        g.bLimit = std::max(g.bLimit, g.aLimit);
        // Per region the ease is e = e0 + e1 s; v(e) expanded in s (in double,
        // so the coefficients carry no more than float rounding).
        const double o = g.o, b2 = g.b2, b3 = g.b3;
        const double ease[3][5] = {
            // c, m, n, e0, e1
            {0.0, 0.0, 1.0, 0.0, g.ka},
            {0.0, 1.0, 0.0, -double(g.ka2), g.k2},
            {1.0, 0.0, 1.0, 1.0, -double(g.kb)},
        };
        for (int r = 0; r < 3; ++r) {
            const double* e = ease[r];
            double e0 = e[3], e1 = e[4];
            float* q = g.poly[r];
            q[0] = float(e[0]);
            q[1] = float(e[1]);
            q[2] = float(e[2]);
            q[3] = float(o * e0 + b2 * e0 * e0 + b3 * e0 * e0 * e0);
            q[4] = float(o * e1 + 2.0 * b2 * e0 * e1 + 3.0 * b3 * e0 * e0 * e1);
            q[5] = float(b2 * e1 * e1 + 3.0 * b3 * e0 * e1 * e1);
            q[6] = float(b3 * e1 * e1 * e1);
            q[7] = 0.0f;
        }
    }

    // Cell c holds the positions p with floor(p * kCells) == c (exact, as
    // kCells is a power of two).
    int b = 0;
    for (int c = 0; c <= kCells; ++c) {
        while (b < m && int(breaks_[size_t(b)] * float(kCells)) < c) ++b;
        bool mixed = b < m && int(breaks_[size_t(b)] * float(kCells)) == c;
        cells_[c] = std::int16_t(mixed || c == 0 ? -1 - b : b);
    }
    if (IsPerceptualMode(mode)) BuildPerceptualTable();
    evalReady_ = true;
}

// The blend fraction as written: the eased u's Hermite position clamped to
// [0, 1], then its place between the neighbours, clamped.
float GradCtl::OutsideFraction(const Segment& g, float u) {
    float w = 1.0f - u;
    u = u < g.aLimit ? g.ka * (u * u) : (u < g.bLimit ? g.k2 * u - g.ka2 : 1.0f - g.kb * (w * w));
    float u2 = u * u;
    float u3 = u2 * u;
    float h0 = 1.0f + 2.0f * u3 - 3.0f * u2;
    float h1 = 3.0f * u2 - 2.0f * u3;
    float h2 = u - 2.0f * u2 + u3;
    float h3 = u3 - u2;
    float q = Clamp01(h2 * g.outTan + h0 * g.x0 + h3 * g.inTan + h1 * g.x1);
    return Clamp01((q - g.x0) * g.invSpan);
}
