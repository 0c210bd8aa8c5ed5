// Gradient key: seven values in a parameter block, cached per time.
#include "Gradient/GradKey.h"
#include "ModuleServices.h"
#include "host/ClassDesc.h"
#include "host/Assert.h"
#include "host/Core.h"
#include "host/ParamBlock2.h"
#include "host/SceneIO.h"

namespace {
// Layout of the key's block in files written before it had shaping values
// (classic block, version 1): the position and the colour.
constexpr ParamBlockDescID kKeyLayoutV1[] = {
    {TYPE_FLOAT, nullptr, TRUE, 0},
    {TYPE_RGBA, nullptr, TRUE, 1},
};
// Describes the version-1 layout's two entries, so files written with it can still be read into
// the current block; kNumKeyVersions must equal this array's length.
constexpr ParamVersionDesc kKeyVersions[] = {ParamVersionDesc(kKeyLayoutV1, 2, 1)};
constexpr int kNumKeyVersions = 1;

// Id of the key's only block; the descriptor below is built with the same id.
constexpr BlockID kKeyBlockID = 0;

// Handed to ParamBlockTarget by every constructor; it pairs the class and block descriptors with
// the older layouts.
const ParamBlockLayout kKeyLayout = {GetGradKeyDesc, GetGradKeyPBDesc, kKeyVersions, kNumKeyVersions};
} // namespace

ParamBlockDesc2* GetGradKeyPBDesc() {
    // Built once, on the first call, and shared by every key. Tension is declared with flags 0,
    // while the other six parameters carry P_ANIMATABLE.
    static ParamBlockDesc2 desc(
        kKeyBlockID, "GRD Key", 0, GetGradKeyDesc(), P_AUTO_CONSTRUCT, 0,
        {
            {gradkey_pos, "Position", TYPE_FLOAT, P_ANIMATABLE, IDS_KEY_POSITION},
            {gradkey_color, "Color", TYPE_RGBA, P_ANIMATABLE, IDS_KEY_COLOR},
            {gradkey_tens, "Tension", TYPE_FLOAT, 0, IDS_KEY_TENSION},
            {gradkey_cont, "Continuinity", TYPE_FLOAT, P_ANIMATABLE, IDS_KEY_CONTINUITY},
            {gradkey_bias, "Bias", TYPE_FLOAT, P_ANIMATABLE, IDS_KEY_BIAS},
            {gradkey_easeto, "EaseTo", TYPE_FLOAT, P_ANIMATABLE, IDS_KEY_EASE_TO},
            {gradkey_easefrom, "EaseFrom", TYPE_FLOAT, P_ANIMATABLE, IDS_KEY_EASE_FROM},
        });
    return &desc;
}

// Delegates with all five shaping values at zero.
GradKey::GradKey(float x0, Color c) : GradKey(x0, c, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f) {}

GradKey::GradKey(float x0, Color c, float tens0, float cont0, float bias0, float easeFrom0, float easeTo0)
    : ParamBlockTarget(kKeyLayout) {
    // MakeBlock sets pblock. If it is still null, the assert fires, no value is written and the
    // cache keeps its zero defaults.
    MakeBlock();
    if (!pblock) assert1(__LINE__, "Afc\\Gradient", "pblock");
    if (pblock) {
        // The starting values are not animation, whatever the animate mode.
        SuspendAnimate();
        pblock->SetValue(gradkey_pos, 0, x0);
        pblock->SetValue(gradkey_color, 0, c);
        pblock->SetValue(gradkey_tens, 0, tens0);
        pblock->SetValue(gradkey_cont, 0, cont0);
        pblock->SetValue(gradkey_bias, 0, bias0);
        // Values are written in the block's id order, so easeTo0 goes in before easeFrom0 even
        // though the arguments take them the other way round.
        pblock->SetValue(gradkey_easeto, 0, easeTo0);
        pblock->SetValue(gradkey_easefrom, 0, easeFrom0);
        ResumeAnimate();
    }
    // An empty validity makes the first Update read the block, whatever time it is given.
    ivalid.SetEmpty();
}

GradKey::GradKey(GradKey* from) : ParamBlockTarget(kKeyLayout) {
    // The cache fields stay at their zero defaults until an Update reads the cloned block.
    CloneBlockOf(from);
    if (!pblock) assert1(__LINE__, "Afc\\Gradient", "pblock");
}

GradKey::~GradKey() = default;

void GradKey::Changed() {
    // Emptying the cache comes before the notification, so that a dependent calling Update in
    // response re-reads the new values.
    ivalid.SetEmpty();
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE, NOTIFY_ALL, TRUE);
}

void GradKey::SetParam(ParamID id, int t, float v) {
    // Without a block the value is dropped, but the cache is still emptied and the dependents are
    // still told.
    if (pblock) pblock->SetValue(id, t, v);
    Changed();
}

void GradKey::SetX(int t, float v) {
    SetParam(gradkey_pos, t, v);
}

void GradKey::SetY(int t, Color c) {
    // Colour is not a float, so it cannot go through SetParam; the steps are the same.
    if (pblock) pblock->SetValue(gradkey_color, t, c);
    Changed();
}

void GradKey::SetTens(int t, float v) {
    SetParam(gradkey_tens, t, v);
}

void GradKey::SetCont(int t, float v) {
    SetParam(gradkey_cont, t, v);
}

void GradKey::SetBias(int t, float v) {
    SetParam(gradkey_bias, t, v);
}

void GradKey::SetEaseTo(int t, float v) {
    SetParam(gradkey_easeto, t, v);
}

void GradKey::SetEaseFrom(int t, float v) {
    SetParam(gradkey_easefrom, t, v);
}

void GradKey::Update(int t, Interval& valid) {
    if (!ivalid.InInterval(t) && pblock) {
        // Reading starts from FOREVER, and each GetValue narrows ivalid to the span where its
        // parameter holds. For example, if a position keyframe makes that value valid only at t,
        // the next Update at any other time re-reads all seven values.
        ivalid = FOREVER;
        pblock->GetValue(gradkey_pos, t, x, ivalid);
        pblock->GetValue(gradkey_color, t, color, ivalid);
        pblock->GetValue(gradkey_tens, t, tens, ivalid);
        pblock->GetValue(gradkey_cont, t, cont, ivalid);
        pblock->GetValue(gradkey_bias, t, bias, ivalid);
        pblock->GetValue(gradkey_easeto, t, easeTo, ivalid);
        pblock->GetValue(gradkey_easefrom, t, easeFrom, ivalid);
    }
    // With no block and an empty cache, the caller is handed an empty interval.
    valid = ivalid;
}

void GradKey::GetClassName(CStr& s) {
    s = GetString(IDS_GRADKEY_CLASS_NAME);
}

Class_ID GradKey::ClassID() {
    return GRADKEY_CLASS_ID;
}

const char* GradKey::ParamName(int index) const {
    if (index == gradkey_pos) return "Key pos.";
    if (index == gradkey_color) return "Color";
    // Only position and colour have names; the other ids give nullptr.
    return nullptr;
}
