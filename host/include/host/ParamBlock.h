#pragma once
// Parameter blocks of the host's classic kind: parameters addressed by index,
// described by a plain table and stamped with a version number.
//
// Values (shared with IParamBlock2): a non-animatable parameter holds one
// value for all time. An animatable parameter holds either one constant value
// or a key list: linear between keys, constant before the first and after the
// last. Reading at t narrows the caller's interval to the stretch around t over
// which the value is constant (the instant t between two different keys).
// Setting at t while the core interface animates sets a key at t (the first
// key of a constant value also keys time 0 with the old value); setting with
// animation off moves every key of an animated value by the difference.
// Integer parameters never hold keys.
#include "host/Reference.h"

enum ParamType { TYPE_FLOAT = 0, TYPE_INT = 1, TYPE_RGBA = 2, TYPE_POINT3 = 3, TYPE_BOOL = 4 };

class UserType;

struct ParamBlockDesc {
    ParamType type;
    UserType* user;
    BOOL animatable;
};

struct ParamBlockDescID {
    ParamType type;
    UserType* user;
    BOOL animatable;
    DWORD id;
};

class IParamBlock : public ReferenceTarget {
public:
    virtual int NumParams() = 0;
    virtual ParamType GetParameterType(int i) = 0;
    virtual DWORD GetVersion() = 0;
    // The parameter's id as given in a ParamBlockDescID (its index otherwise).
    virtual DWORD GetParamID(int i) = 0;
    virtual BOOL IsAnimatable(int i) = 0;

    virtual BOOL SetValue(int i, TimeValue t, float v) = 0;
    virtual BOOL SetValue(int i, TimeValue t, int v) = 0;
    virtual BOOL SetValue(int i, TimeValue t, const Point3& v) = 0;
    virtual BOOL SetValue(int i, TimeValue t, const Color& v) = 0;
    virtual BOOL GetValue(int i, TimeValue t, float& v, Interval& ivalid) = 0;
    virtual BOOL GetValue(int i, TimeValue t, int& v, Interval& ivalid) = 0;
    virtual BOOL GetValue(int i, TimeValue t, Point3& v, Interval& ivalid) = 0;
    virtual BOOL GetValue(int i, TimeValue t, Color& v, Interval& ivalid) = 0;
    virtual BOOL KeyFrameAtTime(int i, TimeValue t) = 0;
    virtual int NumKeys(int i) = 0;
};

// A new classic block; all values 0 and no keys.
IParamBlock* CreateParameterBlock(const ParamBlockDesc* pdesc, int count, DWORD version = 0);
IParamBlock* CreateParameterBlock(const ParamBlockDescID* pdesc, int count, DWORD version);

// The host's class of classic blocks (how the scene file names them).
constexpr Class_ID PARAMBLOCK_CLASS_ID(0x00000008, 0x00000000);
