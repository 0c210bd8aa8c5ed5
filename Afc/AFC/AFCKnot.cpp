// Curve knot: five animatable values in a parameter block, cached per time.
#include "AFC/AFCKnot.h"
#include "ModuleServices.h"
#include "host/Assert.h"
#include "host/ClassDesc.h"
#include "host/Core.h"
#include "host/ParamBlock2.h"
#include "host/SceneIO.h"

namespace {
// Layouts of the knot's block in files of earlier releases (classic blocks).
constexpr ParamBlockDescID kKnotLayoutV1[] = {
    {TYPE_FLOAT, nullptr, TRUE, 0},
    {TYPE_FLOAT, nullptr, TRUE, 1},
    {TYPE_INT, nullptr, FALSE, 2},
};
// Same first three entries as version 1, plus the two Point3 vectors at ids 3 and 4; the check
// below holds its length to the five parameters of the descriptor.
constexpr ParamBlockDescID kKnotLayoutV2[] = {
    {TYPE_FLOAT, nullptr, TRUE, 0},  {TYPE_FLOAT, nullptr, TRUE, 1},  {TYPE_INT, nullptr, FALSE, 2},
    {TYPE_POINT3, nullptr, TRUE, 3}, {TYPE_POINT3, nullptr, TRUE, 4},
};
// Version 2 is the current layout; only version 1 needs converting.
constexpr ParamVersionDesc kKnotVersions[] = {ParamVersionDesc(kKnotLayoutV1, 3, 1)};
// Must equal the number of entries in kKnotVersions.
constexpr int kNumKnotVersions = 1;
static_assert(sizeof kKnotLayoutV2 / sizeof kKnotLayoutV2[0] == 5);

// Passed as the block id to the descriptor built in GetAFCKnotPBDesc.
constexpr BlockID kKnotBlockID = 0;

// Ties the class descriptor, the block descriptor and the version table together; every knot
// constructor hands it to ParamBlockTarget.
const ParamBlockLayout kKnotLayout = {GetAFCKnotDesc, GetAFCKnotPBDesc, kKnotVersions, kNumKnotVersions};
} // namespace

ParamBlockDesc2* GetAFCKnotPBDesc() {
    // A function-local static: built on the first call and then shared by every knot. Only the
    // Type parameter lacks P_ANIMATABLE, so it never takes keys.
    static ParamBlockDesc2 desc(kKnotBlockID, "AFC Knot", 0, GetAFCKnotDesc(), P_AUTO_CONSTRUCT, 0,
                                {
                                    {afcknot_pos, "Position", TYPE_FLOAT, P_ANIMATABLE, IDS_KNOT_POSITION},
                                    {afcknot_value, "Value", TYPE_FLOAT, P_ANIMATABLE, IDS_KNOT_VALUE},
                                    {afcknot_type, "Type", TYPE_INT, 0, IDS_KNOT_TYPE},
                                    {afcknot_invec, "InVec", TYPE_POINT3, P_ANIMATABLE, IDS_KNOT_INVEC},
                                    {afcknot_outvec, "OutVec", TYPE_POINT3, P_ANIMATABLE, IDS_KNOT_OUTVEC},
                                });
    return &desc;
}

// A default knot sits at x 0 with value 1 and the Smooth type.
AFCKnot::AFCKnot() : AFCKnot(0.0f, 1.0f, Smooth) {}

AFCKnot::AFCKnot(float x0, float y0, int type0) : ParamBlockTarget(kKnotLayout) {
    // When the block cannot be made, pblock stays null and every getter below returns zeros
    // instead of reading it.
    MakeBlock();
    DbgAssert(pblock);
    if (pblock) {
        // The starting values are not animation, whatever the animate mode.
        SuspendAnimate();
        // All starting values are written at time 0.
        pblock->SetValue(afcknot_pos, 0, x0);
        pblock->SetValue(afcknot_value, 0, y0);
        pblock->SetValue(afcknot_type, 0, type0);
        pblock->SetValue(afcknot_invec, 0, Point3(0.0f, 0.0f, 0.0f));
        pblock->SetValue(afcknot_outvec, 0, Point3(0.0f, 0.0f, 0.0f));
        ResumeAnimate();
    }
    // An empty validity makes the first Update read the block whatever t is.
    ivalid.SetEmpty();
}

AFCKnot::AFCKnot(AFCKnot* from) : ParamBlockTarget(kKnotLayout) {
    DbgAssert(from && from->pblock);
    // Only the block is cloned; the cached fields keep their defaults until the next Update.
    CloneBlockOf(from);
}

AFCKnot::~AFCKnot() = default;

void AFCKnot::SetX(int t, float v) {
    // Every setter empties ivalid, so the next Update re-reads the block even when t lies inside
    // the old interval.
    if (pblock) pblock->SetValue(afcknot_pos, t, v);
    ivalid.SetEmpty();
}

void AFCKnot::SetY(int t, float v) {
    if (pblock) pblock->SetValue(afcknot_value, t, v);
    ivalid.SetEmpty();
}

float AFCKnot::GetX(int t) {
    return pblock ? pblock->GetFloat(afcknot_pos, t) : 0.0f;
}

float AFCKnot::GetY(int t) {
    return pblock ? pblock->GetFloat(afcknot_value, t) : 0.0f;
}

void AFCKnot::SetKType(int kt) {
    // The type is written at time 0 only, since it is not animatable.
    if (pblock) pblock->SetValue(afcknot_type, 0, kt);
    ivalid.SetEmpty();
}

int AFCKnot::GetKType() {
    return pblock ? pblock->GetInt(afcknot_type, 0) : 0;
}

void AFCKnot::SetInVec(int t, Point3 v) {
    if (pblock) pblock->SetValue(afcknot_invec, t, v);
    ivalid.SetEmpty();
}

void AFCKnot::SetOutVec(int t, Point3 v) {
    if (pblock) pblock->SetValue(afcknot_outvec, t, v);
    ivalid.SetEmpty();
}

Point3 AFCKnot::GetInVec(int t) {
    if (!pblock) return Point3(0.0f, 0.0f, 0.0f);
    Point3 v = pblock->GetPoint3(afcknot_invec, t);
    // Adds the knot's position to the stored relative handle. Example: stored (-0.1, 0.2, 0),
    // position 0.5, value 0.3 gives (0.4, 0.5, 0); z passes through unchanged.
    return Point3(v.x + GetX(t), v.y + GetY(t), v.z);
}

Point3 AFCKnot::GetOutVec(int t) {
    if (!pblock) return Point3(0.0f, 0.0f, 0.0f);
    Point3 v = pblock->GetPoint3(afcknot_outvec, t);
    return Point3(v.x + GetX(t), v.y + GetY(t), v.z);
}

void AFCKnot::Update(int t, Interval& valid) {
    if (!ivalid.InInterval(t) && pblock) {
        // Starts from FOREVER so that each GetValue below narrows ivalid to the span where all
        // five values hold.
        ivalid = FOREVER;
        pblock->GetValue(afcknot_pos, t, x, ivalid);
        pblock->GetValue(afcknot_value, t, y, ivalid);
        pblock->GetValue(afcknot_type, t, type, ivalid);
        pblock->GetValue(afcknot_invec, t, inVec, ivalid);
        pblock->GetValue(afcknot_outvec, t, outVec, ivalid);
    }
    // With no block and an empty cache, the caller receives an empty interval and the cache keeps
    // its old values.
    valid = ivalid;
}

void AFCKnot::GetClassName(CStr& s) {
    s = GetString(IDS_AFCKNOT_CLASS_NAME);
}

Class_ID AFCKnot::ClassID() {
    return AFCKNOT_CLASS_ID;
}

// The Type parameter has no name here and falls to the null default.
const char* AFCKnot::ParamName(int index) const {
    switch (index) {
    case afcknot_pos:
        return "Knot pos.";
    case afcknot_value:
        return "Value";
    case afcknot_invec:
        return "InVec";
    case afcknot_outvec:
        return "OutVec";
    default:
        return nullptr;
    }
}
