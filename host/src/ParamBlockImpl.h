#pragma once
// The host's two parameter-block classes and their class descriptors.
#include <cstdint>
#include <memory>
#include <vector>
#include "host/ClassDesc.h"
#include "host/ParamBlock2.h"
#include "ParamValues.h"

class ClassicParamBlock : public IParamBlock {
public:
    ClassicParamBlock() = default;
    ClassicParamBlock(const ParamBlockDescID* desc, int count, DWORD version);

    void GetClassName(CStr& s) override { s = "ParamBlock"; }
    Class_ID ClassID() override { return PARAMBLOCK_CLASS_ID; }
    SClass_ID SuperClassID() override { return PARAMETER_BLOCK_CLASS_ID; }
    int NumSubs() override { return NumParams(); }
    CStr SubAnimName(int i) override;
    RefTargetHandle Clone(RemapDir& remap) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    int NumParams() override { return int(slots.size()); }
    ParamType GetParameterType(int i) override;
    DWORD GetVersion() override { return version; }
    DWORD GetParamID(int i) override;
    BOOL IsAnimatable(int i) override;
    BOOL SetValue(int i, TimeValue t, float v) override;
    BOOL SetValue(int i, TimeValue t, int v) override;
    BOOL SetValue(int i, TimeValue t, const Point3& v) override;
    BOOL SetValue(int i, TimeValue t, const Color& v) override;
    BOOL GetValue(int i, TimeValue t, float& v, Interval& ivalid) override;
    BOOL GetValue(int i, TimeValue t, int& v, Interval& ivalid) override;
    BOOL GetValue(int i, TimeValue t, Point3& v, Interval& ivalid) override;
    BOOL GetValue(int i, TimeValue t, Color& v, Interval& ivalid) override;
    BOOL KeyFrameAtTime(int i, TimeValue t) override;
    int NumKeys(int i) override;

    std::vector<ParamSlot> slots;
    DWORD version = 0;

private:
    ParamSlot* Slot(int i) { return i >= 0 && i < NumParams() ? &slots[size_t(i)] : nullptr; }
    BOOL Changed();
};

// The values of a block laid out by its description, packed: one float for
// a float or an integer parameter, three for a point or a colour, in place
// for a block of up to kLocal floats (the knot's and the key's are 9). A
// block with keys, or with more floats, keeps them in a spill of its own.
class ParamBlock2Impl : public IParamBlock2 {
public:
    ParamBlock2Impl() = default; // desc comes with Load
    ParamBlock2Impl(ParamBlockDesc2* desc, ReferenceMaker* owner);
    ~ParamBlock2Impl() override;

    void GetClassName(CStr& s) override { s = "ParamBlock2"; }
    Class_ID ClassID() override { return PARAMBLOCK2_CLASS_ID; }
    SClass_ID SuperClassID() override { return PARAMETER_BLOCK2_CLASS_ID; }
    int NumSubs() override { return NumParams(); }
    CStr SubAnimName(int i) override;
    RefTargetHandle Clone(RemapDir& remap) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    BlockID ID() override { return desc ? desc->ID : BlockID(-1); }
    ParamBlockDesc2* GetDesc() override { return desc; }
    int NumParams() override { return desc ? desc->Count() : 0; }
    ParamID IndextoID(int index) override;
    int IDtoIndex(ParamID id) override;
    ParamType2 GetParameterType(ParamID id) override;
    int GetVersion() override { return desc ? desc->version : 0; }
    BOOL SetValue(ParamID id, TimeValue t, float v, int tabIndex = 0) override;
    BOOL SetValue(ParamID id, TimeValue t, int v, int tabIndex = 0) override;
    BOOL SetValue(ParamID id, TimeValue t, const Point3& v, int tabIndex = 0) override;
    BOOL SetValue(ParamID id, TimeValue t, const Color& v, int tabIndex = 0) override;
    BOOL GetValue(ParamID id, TimeValue t, float& v, Interval& ivalid, int tabIndex = 0) override;
    BOOL GetValue(ParamID id, TimeValue t, int& v, Interval& ivalid, int tabIndex = 0) override;
    BOOL GetValue(ParamID id, TimeValue t, Point3& v, Interval& ivalid, int tabIndex = 0) override;
    BOOL GetValue(ParamID id, TimeValue t, Color& v, Interval& ivalid, int tabIndex = 0) override;
    BOOL KeyFrameAtTime(ParamID id, TimeValue t, int tabIndex = 0) override;
    int NumKeys(ParamID id) override;
    void EnableNotifications(BOOL onOff) override { notify = onOff != 0; }
    BOOL NotificationsEnabled() override { return notify; }
    ParamID LastNotifyParamID() override { return lastParam; }
    ReferenceMaker* GetOwner() override;
    void SetOwner(ReferenceMaker* o) override { owner = o; }

    // Parameter `index` as a whole slot (value, keys and all), and back: how
    // files and converted classic blocks reach the packed values.
    ParamSlot SlotAt(int index) const;
    void StoreSlot(int index, const ParamSlot& s);

    // Declared first, so that they share the last word of the reference
    // lists' object.
    bool notify = true;
    ParamID lastParam = -1;

private:
    bool spilled_ = false;
    std::int16_t floats_ = 0;

public:
    ParamBlockDesc2* desc = nullptr;
    ReferenceMaker* owner = nullptr;

private:
    static constexpr int kLocal = 10;
    // The description's parameter `index`; null when out of range.
    const ParamDef* Def(int index) const;
    // Index of `id` whose type passes `accepts`, or -1.
    int IndexOf(ParamID id, bool (*accepts)(int type)) const;
    // Values from the description's defaults, no keys.
    void Reset();
    float* Values() { return spilled_ ? spill_->values.get() : local_; }
    const float* Values() const { return spilled_ ? spill_->values.get() : local_; }
    bool HasKeys() const { return spilled_ && spill_->keys; }
    // Moves the values into a spill, once.
    void Spill();
    void Release();
    // Where parameter `index` starts among the floats.
    int Offset(int index) const;
    std::array<float, 3> Triple(int index) const;
    void SetTriple(int index, const std::array<float, 3>& v);
    // Parameter `index`'s key list; the lists are made when first needed.
    const std::vector<ParamKey>& KeysOf(int index) const;
    std::vector<ParamKey>& MakeKeys(int index);
    void CopyFrom(const ParamBlock2Impl& from);
    BOOL Changed(ParamID id);

    struct Spilled {
        std::unique_ptr<float[]> values;
        std::unique_ptr<std::vector<ParamKey>[]> keys; // one list per parameter, or none
    };
    union {
        float local_[kLocal] = {};
        Spilled* spill_;
    };
};

// Descriptors through which the scene reader recreates blocks.
ClassDesc* GetClassicParamBlockDesc();
ClassDesc* GetParamBlock2Desc();
// Every ParamBlockDesc2 alive, for the scene reader to find a block's description.
ParamBlockDesc2* FindParamBlockDesc2(SClass_ID sclass, const Class_ID& owner, BlockID id);
