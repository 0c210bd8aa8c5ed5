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
constexpr ParamVersionDesc kKeyVersions[] = {ParamVersionDesc(kKeyLayoutV1, 2, 1)};
constexpr int kNumKeyVersions = 1;

constexpr BlockID kKeyBlockID = 0;
} // namespace

ParamBlockDesc2* GetGradKeyPBDesc() {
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

GradKey::GradKey(float x0, Color c) : GradKey(x0, c, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f) {}

GradKey::GradKey(float x0, Color c, float tens0, float cont0, float bias0, float easeFrom0, float easeTo0) {
    GetGradKeyPBDesc();
    GetGradKeyDesc()->MakeAutoParamBlocks(this);
    if (!pblock) assert1(__LINE__, "Afc\\Gradient", "pblock");
    if (pblock) {
        // The starting values are not animation, whatever the animate mode.
        SuspendAnimate();
        pblock->SetValue(gradkey_pos, 0, x0);
        pblock->SetValue(gradkey_color, 0, c);
        pblock->SetValue(gradkey_tens, 0, tens0);
        pblock->SetValue(gradkey_cont, 0, cont0);
        pblock->SetValue(gradkey_bias, 0, bias0);
        pblock->SetValue(gradkey_easeto, 0, easeTo0);
        pblock->SetValue(gradkey_easefrom, 0, easeFrom0);
        ResumeAnimate();
    }
    ivalid.SetEmpty();
}

GradKey::GradKey(GradKey* from) {
    ReferenceTarget* copy = from && from->pblock ? from->pblock->Clone(NoRemap()) : nullptr;
    if (copy)
        MakeRefByID(FOREVER, 0, copy);
    else
        GetGradKeyDesc()->MakeAutoParamBlocks(this);
    if (!pblock) assert1(__LINE__, "Afc\\Gradient", "pblock");
    ivalid.SetEmpty();
}

GradKey::~GradKey() {
    DeleteAllRefsFromMe();
}

void GradKey::Changed() {
    ivalid.SetEmpty();
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE, NOTIFY_ALL, TRUE);
}

void GradKey::SetParam(ParamID id, int t, float v) {
    if (pblock) pblock->SetValue(id, t, v);
    Changed();
}

void GradKey::SetX(int t, float v) {
    SetParam(gradkey_pos, t, v);
}

void GradKey::SetY(int t, Color c) {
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
        ivalid = FOREVER;
        pblock->GetValue(gradkey_pos, t, x, ivalid);
        pblock->GetValue(gradkey_color, t, color, ivalid);
        pblock->GetValue(gradkey_tens, t, tens, ivalid);
        pblock->GetValue(gradkey_cont, t, cont, ivalid);
        pblock->GetValue(gradkey_bias, t, bias, ivalid);
        pblock->GetValue(gradkey_easeto, t, easeTo, ivalid);
        pblock->GetValue(gradkey_easefrom, t, easeFrom, ivalid);
    }
    valid = ivalid;
}

void GradKey::GetClassName(CStr& s) {
    s = GetString(IDS_GRADKEY_CLASS_NAME);
}

Class_ID GradKey::ClassID() {
    return GRADKEY_CLASS_ID;
}

Animatable* GradKey::SubAnim(int i) {
    return i == 0 ? pblock : nullptr;
}

CStr GradKey::SubAnimName(int) {
    return CStr("");
}

IParamBlock2* GradKey::GetParamBlock(int i) {
    return i == 0 ? pblock : nullptr;
}

IParamBlock2* GradKey::GetParamBlockByID(BlockID id) {
    return pblock && pblock->ID() == id ? pblock : nullptr;
}

IOResult GradKey::Load(ILoad* iload) {
    // Blocks of older files become current "GRD Key" blocks once the scene is read.
    iload->RegisterPostLoadCallback(
        new ParamBlock2PLCB(kKeyVersions, kNumKeyVersions, GetGradKeyPBDesc(), this, 0));
    return IO_OK;
}

RefTargetHandle GradKey::GetReference(int i) {
    if (i != 0) return nullptr;
    return pblock ? static_cast<ReferenceTarget*>(pblock) : otherBlock_;
}

void GradKey::SetReference(int i, RefTargetHandle rtarg) {
    if (i != 0) return;
    bool current = rtarg && rtarg->SuperClassID() == PARAMETER_BLOCK2_CLASS_ID;
    pblock = current ? static_cast<IParamBlock2*>(rtarg) : nullptr;
    otherBlock_ = current ? nullptr : rtarg;
    ivalid.SetEmpty();
}

RefResult GradKey::NotifyRefChanged(Interval, RefTargetHandle, PartID& partID, RefMessage message) {
    switch (message) {
    case REFMSG_CHANGE:
        ivalid.SetEmpty();
        return REF_SUCCEED;
    case REFMSG_GET_PARAM_NAME: {
        auto* request = reinterpret_cast<GetParamName*>(partID);
        if (request->index == gradkey_pos)
            request->name = "Key pos.";
        else if (request->index == gradkey_color)
            request->name = "Color";
        return REF_STOP;
    }
    default:
        return REF_SUCCEED;
    }
}
