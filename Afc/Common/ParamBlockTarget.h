#pragma once
// A host object whose values all live in one parameter block, held as its
// only reference (0) and its only sub-animatable: the curve knot and the
// gradient key. The block is built by the class descriptor or cloned from
// another object's; a file of an earlier release brings an older classic
// block, which a post-load callback converts into the current one. The
// derived class reads the block into a cache of its own, valid over `ivalid`
// (empty when stale), and names its parameters for the host's track view.
#include "host/ParamBlock2.h"
#include "host/Reference.h"
#include "host/SceneIO.h"
#include "NimbrelExport.h"

// Where a derived class's block comes from.
struct ParamBlockLayout {
    ClassDesc2* (*classDesc)();          // builds the block (MakeAutoParamBlocks)
    ParamBlockDesc2* (*blockDesc)();     // the current block's description
    const ParamVersionDesc* oldVersions; // earlier layouts, converted after loading
    int numOldVersions;
};

class NIMBREL_EXPORT ParamBlockTarget : public ReferenceTarget {
public:
    ~ParamBlockTarget() override;

    // Host protocol: the block is reference 0, sub-animatable 0 (named "")
    // and parameter block 0.
    int NumSubs() override { return 1; }
    Animatable* SubAnim(int i) override;
    CStr SubAnimName(int i) override;
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int i) override;
    IParamBlock2* GetParamBlockByID(BlockID id) override;
    // Registers the conversion of an older block; the object writes nothing
    // of its own (its block is saved as reference 0).
    IOResult Load(ILoad* iload) override;
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle rtarg) override;
    // A change of the block makes the cache stale; the host's parameter-name
    // request is answered from ParamName and goes no further.
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message) override;

    // Reference 0.
    IParamBlock2* pblock = nullptr;
    // The derived class's cache holds over this interval; empty when stale.
    Interval ivalid;

protected:
    explicit ParamBlockTarget(const ParamBlockLayout& layout) : layout_(layout) {}
    // A fresh block from the class descriptor.
    void MakeBlock();
    // References a clone of `from`'s block (keys and all, no remapping), or a
    // fresh block when `from` has none. The cache starts stale.
    void CloneBlockOf(ParamBlockTarget* from);
    // The track view's name of parameter `index`; null leaves it unnamed.
    virtual const char* ParamName(int index) const = 0;

private:
    const ParamBlockLayout& layout_;
    // Reference 0 while it is not (yet) a current block: an old classic block
    // between loading and its conversion.
    ReferenceTarget* otherBlock_ = nullptr;
};
