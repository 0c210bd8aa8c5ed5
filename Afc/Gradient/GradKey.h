#pragma once
// One key of a colour gradient: a position, a colour and five shaping values
// (tension, continuity, bias, ease to, ease from), all in an animatable
// parameter block ("GRD Key", reference 0). The key caches the values at the
// time of its last Update, together with the two tangents that its gradient
// computes for it; the gradient reads the cache fields directly.
#include "Common/ParamBlockTarget.h"
#include "host/ParamBlock2.h"
#include "host/Reference.h"
#include "host/Types.h"
#include "NimbrelExport.h"

// Parameter ids of the "GRD Key" block.
enum GradKeyParam {
    gradkey_pos = 0,
    gradkey_color = 1,
    gradkey_tens = 2,
    gradkey_cont = 3,
    gradkey_bias = 4,
    gradkey_easeto = 5,
    gradkey_easefrom = 6
};

class NIMBREL_EXPORT GradKey : public ParamBlockTarget {
public:
    explicit GradKey(float x = 0.0f, Color c = Color(1.0f, 1.0f, 1.0f));
    // Shaping values in the order tension, continuity, bias, ease from, ease
    // to: ease from comes before ease to, the reverse of the block's id order.
    GradKey(float x, Color c, float tens, float cont, float bias, float easeFrom, float easeTo);
    // References a clone of `from`'s block (keys and all); the cache is not copied.
    explicit GradKey(GradKey* from);
    ~GradKey() override;

    // Each sets one parameter at t (a key while animating), empties the
    // cache and tells the dependents.
    void SetX(int t, float x);
    void SetY(int t, Color c);
    void SetTens(int t, float v);
    void SetCont(int t, float v);
    void SetBias(int t, float v);
    void SetEaseTo(int t, float v);
    void SetEaseFrom(int t, float v);

    // Re-reads the seven parameters when t lies outside the cache's validity;
    // `valid` is assigned the cache's validity in every case.
    void Update(int t, Interval& valid);

    // Host protocol (references, sub-animatables, loading and notification
    // come from ParamBlockTarget).
    void GetClassName(CStr& s) override;
    Class_ID ClassID() override;

    // Cache, refreshed together by Update (tangents by the gradient); valid
    // over ivalid.
    float tens = 0.0f;
    float cont = 0.0f;
    float bias = 0.0f;
    float easeFrom = 0.0f;
    float easeTo = 0.0f;
    float inTan = 0.0f;  // towards the previous key, in position units
    float outTan = 0.0f; // towards the next key
    float x = 0.0f;      // the gradient overwrites it with its range ends on the end keys
    Color color{0.0f, 0.0f, 0.0f};

protected:
    const char* ParamName(int index) const override;

private:
    void SetParam(ParamID id, int t, float v);
    void Changed();
};
