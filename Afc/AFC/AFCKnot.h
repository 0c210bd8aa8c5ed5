#pragma once
// One control point of an animation flow curve. Its five values live in an
// animatable parameter block ("AFC Knot", reference 0); the knot caches them
// at the time of the last Update.
//
// Handles are stored relative to the knot. Setters take relative vectors;
// GetInVec/GetOutVec return absolute points (stored handle + knot position at
// t). The curve relies on exactly this asymmetry.
#include "Common/ParamBlockTarget.h"
#include "host/ParamBlock2.h"
#include "host/Point3.h"
#include "host/Reference.h"
#include "host/Types.h"
#include "NimbrelExport.h"

// Knot types (parameter "Type").
enum AFCKnotType { Smooth = 0, Corner = 1, Bezier = 2 };

// Parameter ids of the "AFC Knot" block.
enum AFCKnotParam {
    afcknot_pos = 0,
    afcknot_value = 1,
    afcknot_type = 2,
    afcknot_invec = 3,
    afcknot_outvec = 4
};

class NIMBREL_EXPORT AFCKnot : public ParamBlockTarget {
public:
    AFCKnot();
    AFCKnot(float x, float y = 1.0f, int type = 0);
    // References a clone of `from`'s block (keys and all).
    explicit AFCKnot(AFCKnot* from);
    ~AFCKnot() override;

    void SetX(int t, float x);
    void SetY(int t, float y);
    float GetX(int t);
    float GetY(int t);
    void SetKType(int type);
    int GetKType();
    void SetInVec(int t, Point3 v);
    void SetOutVec(int t, Point3 v);
    Point3 GetInVec(int t);
    Point3 GetOutVec(int t);
    // Refreshes the cache when t lies outside its validity; `valid` gets the
    // cache's validity in every case.
    void Update(int t, Interval& valid);

    // Host protocol (references, sub-animatables, loading and notification
    // come from ParamBlockTarget).
    void GetClassName(CStr& s) override;
    Class_ID ClassID() override;

    // Cache, refreshed together by Update; valid over ivalid.
    int type = 0;
    Point3 inVec{0.0f, 0.0f, 0.0f};
    Point3 outVec{0.0f, 0.0f, 0.0f};
    float x = 0.0f;
    float y = 0.0f;
    // Parameter length of the segment starting here; written by the curve.
    float weight = 0.0f;

protected:
    const char* ParamName(int index) const override;
};
