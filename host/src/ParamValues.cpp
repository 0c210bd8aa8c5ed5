/*
 * Implements the value rules that both parameter blocks share. A slot holds either a constant
 * three-float value or a list of keys sorted by time. ValueAt reads it, interpolating linearly
 * between keys and narrowing the caller's validity interval. SetValueAt either adds or moves keys
 * in animate mode, or shifts the whole track when animate mode is off. ParamSlot's Get and Set
 * pass the slot's own value and keys to these free functions, so a packed block can apply the same
 * rules to storage it lays out itself.
 */
#include "ParamValues.h"
#include <algorithm>
#include "host/Core.h"

namespace {
// Exact element-wise float comparison: a span counts as constant only when all three values
// compare equal.
bool SameValue(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return a == b;
}
} // namespace

bool SettingMakesKeys() {
    return Animating() != 0;
}

std::array<float, 3> ParamSlot::Get(TimeValue t, Interval& valid) const {
    return ValueAt(v, keys, t, valid);
}

void ParamSlot::Set(TimeValue t, const std::array<float, 3>& value) {
    SetValueAt(v, keys, Keyable(), t, value);
}

std::array<float, 3> ValueAt(const std::array<float, 3>& v, const std::vector<ParamKey>& keys, TimeValue t,
                             Interval& valid) {
    // With no keys the constant holds for all time, so `valid` is left untouched.
    if (keys.empty()) return v;
    // A single key gives its value at every time, again without narrowing `valid`.
    if (keys.size() == 1) return keys.front().v;
    const ParamKey& first = keys.front();
    const ParamKey& last = keys.back();
    if (t <= first.t) {
        valid &= Interval(TIME_NegInfinity, first.t);
        return first.v;
    }
    if (t >= last.t) {
        valid &= Interval(last.t, TIME_PosInfinity);
        return last.v;
    }
    // Here t lies strictly between the first and last key times, so the first key after t is
    // neither the first key nor past the end, and next - 1 is a real key.
    auto next =
        std::upper_bound(keys.begin(), keys.end(), t, [](TimeValue a, const ParamKey& k) { return a < k.t; });
    const ParamKey& b = *next;
    const ParamKey& a = *(next - 1);
    // Two equal neighbouring keys hold the value across their whole span, so validity narrows to
    // that span rather than to the instant t.
    if (SameValue(a.v, b.v)) {
        valid &= Interval(a.t, b.t);
        return a.v;
    }
    // Between differing keys the value changes with every tick, so validity shrinks to the single
    // instant t.
    valid &= Interval(t, t);
    if (t == a.t) return a.v;
    // Example: keys at 0 (value 0) and 100 (value 10), read at t = 25, give u = 0.25 and a result
    // of 2.5.
    double u = double(t - a.t) / double(b.t - a.t);
    std::array<float, 3> r;
    for (int i = 0; i < 3; ++i) r[size_t(i)] = float(a.v[size_t(i)] + (b.v[size_t(i)] - a.v[size_t(i)]) * u);
    return r;
}

void SetValueAt(std::array<float, 3>& v, std::vector<ParamKey>& keys, bool keyable, TimeValue t,
                const std::array<float, 3>& value) {
    if (!keyable) {
        v = value;
        return;
    }
    // In animate mode a keyable slot gets a key at t. An existing key at the same time is
    // overwritten rather than duplicated, which keeps times strictly increasing.
    if (SettingMakesKeys()) {
        if (keys.empty()) {
            // The first key of a constant value keeps the old value at time 0.
            if (t != 0) keys.push_back({0, v});
            auto at = std::lower_bound(keys.begin(), keys.end(), t,
                                       [](const ParamKey& k, TimeValue a) { return k.t < a; });
            keys.insert(at, {t, value});
            return;
        }
        auto at = std::lower_bound(keys.begin(), keys.end(), t,
                                   [](const ParamKey& k, TimeValue a) { return k.t < a; });
        if (at != keys.end() && at->t == t)
            at->v = value;
        else
            keys.insert(at, {t, value});
        return;
    }
    // Animate mode off and no keys: the constant is simply replaced.
    if (keys.empty()) {
        v = value;
        return;
    }
    // Animation off: the whole track moves by the difference at t.
    Interval ignored = FOREVER;
    // Example: with keys 0 -> 5 and 100 -> 15, setting 20 at t = 50 reads now = 10, so every key
    // rises by 10, to 15 and 25.
    std::array<float, 3> now = ValueAt(v, keys, t, ignored);
    for (ParamKey& k : keys)
        for (size_t i = 0; i < 3; ++i) k.v[i] += value[i] - now[i];
}

// Linear scan that matches exact key times only.
bool ParamSlot::KeyAt(TimeValue t) const {
    return std::any_of(keys.begin(), keys.end(), [t](const ParamKey& k) { return k.t == t; });
}

// Record: i32 id, i32 type, i32 animatable, i32 int value, 3 x f32 value,
// u32 key count, then per key i32 time and 3 x f32.
IOResult ParamSlot::Save(ISave* isave) const {
    ULONG n = 0;
    std::int32_t head[4] = {id, std::int32_t(type), animatable ? 1 : 0, ival};
    isave->Write(head, sizeof head, &n);
    isave->Write(v.data(), 12, &n);
    std::uint32_t count = std::uint32_t(keys.size());
    isave->Write(&count, 4, &n);
    for (const ParamKey& k : keys) {
        isave->Write(&k.t, 4, &n);
        isave->Write(k.v.data(), 12, &n);
    }
    return IO_OK;
}

IOResult ParamSlot::Load(ILoad* iload) {
    ULONG n = 0;
    std::int32_t head[4];
    std::array<float, 3> value;
    std::uint32_t count = 0;
    if (iload->Read(head, sizeof head, &n) != IO_OK) return IO_ERROR;
    if (iload->Read(value.data(), 12, &n) != IO_OK) return IO_ERROR;
    if (iload->Read(&count, 4, &n) != IO_OK) return IO_ERROR;
    // Checks the type only after all three reads, so a short record fails on the read instead.
    if (head[1] < TYPE_FLOAT || head[1] > TYPE_BOOL) return IO_ERROR;
    // Each key takes 16 bytes: a count beyond what the chunk holds is damage.
    if (count > iload->CurChunkLength() / 16) return IO_ERROR;
    std::vector<ParamKey> loaded(count);
    for (ParamKey& k : loaded) {
        if (iload->Read(&k.t, 4, &n) != IO_OK || iload->Read(k.v.data(), 12, &n) != IO_OK) return IO_ERROR;
    }
    // Times must be strictly increasing, because ValueAt's binary search relies on it; equal or
    // falling times reject the record.
    for (size_t i = 1; i < loaded.size(); ++i)
        if (loaded[i].t <= loaded[i - 1].t) return IO_ERROR;
    id = head[0];
    type = ParamType(head[1]);
    animatable = head[2] != 0;
    ival = head[3];
    v = value;
    keys = std::move(loaded);
    // Integer or non-animatable slots never keep keys, even when the file carried some.
    if (!Keyable()) keys.clear();
    return IO_OK;
}
