#pragma once
// The value store shared by both kinds of parameter block: one slot per
// parameter, a constant value or a key list, linear between keys.
#include <array>
#include <vector>
#include "host/ParamBlock.h"
#include "host/SceneIO.h"

struct ParamKey {
    TimeValue t;
    std::array<float, 3> v;
};

struct ParamSlot {
    ParamType type = TYPE_FLOAT;
    bool animatable = false;
    int id = 0;
    int ival = 0;
    std::array<float, 3> v{0.0f, 0.0f, 0.0f};
    std::vector<ParamKey> keys; // strictly increasing times

    bool IsInteger() const { return type == TYPE_INT || type == TYPE_BOOL; }
    int Dimension() const { return type == TYPE_FLOAT ? 1 : 3; }
    bool Keyable() const { return animatable && !IsInteger(); }

    std::array<float, 3> Get(TimeValue t, Interval& valid) const;
    void Set(TimeValue t, const std::array<float, 3>& value);
    bool KeyAt(TimeValue t) const;

    IOResult Save(ISave* isave) const;
    // Reads what Save wrote; the slot changes only when the whole record is good.
    IOResult Load(ILoad* iload);
};

// Whether setting now makes keys (animate mode on and not suspended).
bool SettingMakesKeys();

// The value rules on a value and its key list, wherever they are stored:
// the value at t (narrowing `valid`), and setting at t.
std::array<float, 3> ValueAt(const std::array<float, 3>& v, const std::vector<ParamKey>& keys, TimeValue t,
                             Interval& valid);
void SetValueAt(std::array<float, 3>& v, std::vector<ParamKey>& keys, bool keyable, TimeValue t,
                const std::array<float, 3>& value);
