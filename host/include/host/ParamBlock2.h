#pragma once
// Parameter blocks of the second kind: parameters addressed by id, described
// by a ParamBlockDesc2 that a ClassDesc2 owns. Value, key and validity rules
// are those of the classic block (host/ParamBlock.h).
#include <initializer_list>
#include <vector>
#include "host/ParamBlock.h"
#include "host/SceneIO.h"

class ClassDesc2;
class IParamBlock2;

using ParamID = short;
using ParamType2 = int;

// Parameter flags.
constexpr int P_ANIMATABLE = 0x0001;
// Block flags: the owner's MakeAutoParamBlocks builds the block and makes it
// reference `ref_no` of the owner.
constexpr USHORT P_AUTO_CONSTRUCT = 0x0001;

// One parameter of a block description.
struct ParamDef {
    ParamID id;
    const char* int_name;
    ParamType2 type;
    int flags;                    // P_ANIMATABLE or 0
    int local_name;               // string-table id of the display name in the owner's module (0: none)
    Point3 def{0.0f, 0.0f, 0.0f}; // default: x for float and int (rounded), the point or r, g, b
};

class ParamBlockDesc2 {
public:
    // Registers itself with `cd` when given (the class descriptor owns it).
    ParamBlockDesc2(BlockID id, const char* int_name, int local_name, ClassDesc2* cd, USHORT flags,
                    int ref_no, std::initializer_list<ParamDef> params, int version = 0);
    ~ParamBlockDesc2();
    ParamBlockDesc2(const ParamBlockDesc2&) = delete;
    ParamBlockDesc2& operator=(const ParamBlockDesc2&) = delete;

    BlockID ID;
    const char* int_name;
    int local_name;
    ClassDesc2* cd;
    USHORT flags;
    int ref_no;
    int version;
    std::vector<ParamDef> paramdefs;

    int Count() const { return int(paramdefs.size()); }
    int IDtoIndex(ParamID id) const;
    const ParamDef* GetParamDef(ParamID id) const;
};

class IParamBlock2 : public ReferenceTarget {
public:
    virtual BlockID ID() = 0;
    virtual ParamBlockDesc2* GetDesc() = 0;
    virtual int NumParams() = 0;
    virtual ParamID IndextoID(int index) = 0;
    virtual int IDtoIndex(ParamID id) = 0;
    virtual ParamType2 GetParameterType(ParamID id) = 0;
    virtual int GetVersion() = 0;

    // FALSE for an unknown id or a value of the wrong type.
    virtual BOOL SetValue(ParamID id, TimeValue t, float v, int tabIndex = 0) = 0;
    virtual BOOL SetValue(ParamID id, TimeValue t, int v, int tabIndex = 0) = 0;
    virtual BOOL SetValue(ParamID id, TimeValue t, const Point3& v, int tabIndex = 0) = 0;
    virtual BOOL SetValue(ParamID id, TimeValue t, const Color& v, int tabIndex = 0) = 0;
    // Narrows `ivalid` to the stretch around t over which the value holds.
    virtual BOOL GetValue(ParamID id, TimeValue t, float& v, Interval& ivalid, int tabIndex = 0) = 0;
    virtual BOOL GetValue(ParamID id, TimeValue t, int& v, Interval& ivalid, int tabIndex = 0) = 0;
    virtual BOOL GetValue(ParamID id, TimeValue t, Point3& v, Interval& ivalid, int tabIndex = 0) = 0;
    virtual BOOL GetValue(ParamID id, TimeValue t, Color& v, Interval& ivalid, int tabIndex = 0) = 0;
    float GetFloat(ParamID id, TimeValue t = 0);
    int GetInt(ParamID id, TimeValue t = 0);
    Point3 GetPoint3(ParamID id, TimeValue t = 0);
    Color GetColor(ParamID id, TimeValue t = 0);

    virtual BOOL KeyFrameAtTime(ParamID id, TimeValue t, int tabIndex = 0) = 0;
    virtual int NumKeys(ParamID id) = 0;
    // With notifications off, set operations change values silently.
    virtual void EnableNotifications(BOOL onOff) = 0;
    virtual BOOL NotificationsEnabled() = 0;
    // The id of the parameter set last (-1 before any set).
    virtual ParamID LastNotifyParamID() = 0;
    virtual ReferenceMaker* GetOwner() = 0;
    virtual void SetOwner(ReferenceMaker* owner) = 0;
};

// A new block for `pdesc` with the parameters' defaults and no keys.
IParamBlock2* CreateParameterBlock2(ParamBlockDesc2* pdesc, ReferenceMaker* owner);

constexpr Class_ID PARAMBLOCK2_CLASS_ID(0x00000082, 0x00000000);

// One old layout of a block that a class once saved (classic block).
class ParamVersionDesc {
public:
    const ParamBlockDescID* desc;
    int count;
    DWORD version;
    constexpr ParamVersionDesc(const ParamBlockDescID* d, int c, DWORD v) : desc(d), count(c), version(v) {}
};

// Post-load converter: when reference `ref_num` of `targ` is a classic block
// of one of the `versions`, it is replaced by a new block of `pbdesc` into
// which every parameter whose id and type match is copied with its keys.
// Registered from a class's Load; the loader runs it after the references are
// restored and then deletes it.
class ParamBlock2PLCB : public PostLoadCallback {
public:
    ParamBlock2PLCB(const ParamVersionDesc* versions, int count, ParamBlockDesc2* pbdesc,
                    ReferenceTarget* targ, int ref_num);
    void proc(ILoad* iload) override;
    void DeleteThis() override { delete this; }

    const ParamVersionDesc* versions;
    int count;
    ParamBlockDesc2* pbdesc;
    ReferenceTarget* targ;
    int ref_num;
};
