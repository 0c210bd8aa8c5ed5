// Host object over one parameter block: references, sub-animatables,
// loading and notification, shared by the curve knot and the gradient key.
#include "Common/ParamBlockTarget.h"
#include "host/ClassDesc.h"

// Dropping every reference releases the block, or the older block that is still waiting for
// conversion.
ParamBlockTarget::~ParamBlockTarget() {
    DeleteAllRefsFromMe();
}

void ParamBlockTarget::MakeBlock() {
    layout_.blockDesc();
    layout_.classDesc()->MakeAutoParamBlocks(this);
    ivalid.SetEmpty();
}

void ParamBlockTarget::CloneBlockOf(ParamBlockTarget* from) {
    // A clone needs both an object and a block on it; otherwise the class descriptor builds a
    // fresh block.
    ReferenceTarget* copy = from && from->pblock ? from->pblock->Clone(NoRemap()) : nullptr;
    if (copy)
        MakeRefByID(FOREVER, 0, copy);
    else
        layout_.classDesc()->MakeAutoParamBlocks(this);
    ivalid.SetEmpty();
}

Animatable* ParamBlockTarget::SubAnim(int i) {
    return i == 0 ? pblock : nullptr;
}

CStr ParamBlockTarget::SubAnimName(int) {
    return CStr("");
}

IParamBlock2* ParamBlockTarget::GetParamBlock(int i) {
    return i == 0 ? pblock : nullptr;
}

IParamBlock2* ParamBlockTarget::GetParamBlockByID(BlockID id) {
    return pblock && pblock->ID() == id ? pblock : nullptr;
}

IOResult ParamBlockTarget::Load(ILoad* iload) {
    // Blocks of older files become current blocks once the scene is read.
    iload->RegisterPostLoadCallback(
        new ParamBlock2PLCB(layout_.oldVersions, layout_.numOldVersions, layout_.blockDesc(), this, 0));
    // Nothing of the object's own is read, since its block arrives as reference 0.
    return IO_OK;
}

RefTargetHandle ParamBlockTarget::GetReference(int i) {
    if (i != 0) return nullptr;
    // Between loading and conversion, reference 0 answers with the older block kept in
    // otherBlock_.
    return pblock ? static_cast<ReferenceTarget*>(pblock) : otherBlock_;
}

void ParamBlockTarget::SetReference(int i, RefTargetHandle rtarg) {
    if (i != 0) return;
    // Only a target of the current block superclass becomes pblock. Anything else is kept aside in
    // otherBlock_, and a null clears both.
    const bool current = rtarg && rtarg->SuperClassID() == PARAMETER_BLOCK2_CLASS_ID;
    pblock = current ? static_cast<IParamBlock2*>(rtarg) : nullptr;
    otherBlock_ = current ? nullptr : rtarg;
    // Any new reference 0 makes the derived cache stale.
    ivalid.SetEmpty();
}

RefResult ParamBlockTarget::NotifyRefChanged(Interval, RefTargetHandle, PartID& partID, RefMessage message) {
    switch (message) {
    case REFMSG_CHANGE:
        ivalid.SetEmpty();
        return REF_SUCCEED;
    case REFMSG_GET_PARAM_NAME: {
        // The host passes the request through partID. When ParamName gives null, the name the
        // request already holds is left unchanged.
        auto* request = reinterpret_cast<GetParamName*>(partID);
        if (const char* name = ParamName(request->index)) request->name = name;
        return REF_STOP;
    }
    default:
        return REF_SUCCEED;
    }
}
