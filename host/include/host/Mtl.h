#pragma once
// Host material: a tree of sub-materials and the requirement flags a renderer
// asks of each of them.
#include <cstddef>
#include <cstdint>
#include <vector>

// Requirement flag: the material is rendered on both sides of a face.
constexpr uint32_t MTLREQ_2SIDE = 0x1;

class Mtl {
public:
    explicit Mtl(uint32_t requirements = 0) : ownRequirements(requirements) {}
    virtual ~Mtl() = default;

    int NumSubMtls() const { return int(subs.size()); }
    Mtl* GetSubMtl(int i) const { return i >= 0 && i < NumSubMtls() ? subs[size_t(i)] : nullptr; }
    // Sub-materials are not owned; a null entry answers with the parent's flags.
    void SetNumSubMtls(int n) { subs.resize(size_t(n < 0 ? 0 : n), nullptr); }
    void SetSubMtl(int i, Mtl* m) {
        if (i >= 0 && i < NumSubMtls()) subs[size_t(i)] = m;
    }

    // Flags of sub-material i; the material's own flags for an index without
    // a sub-material (as a plain material answers for any index).
    uint32_t Requirements(int subMtlNum) const {
        const Mtl* sub = GetSubMtl(subMtlNum);
        return sub ? sub->Requirements(-1) : ownRequirements;
    }
    void SetRequirements(uint32_t flags) { ownRequirements = flags; }

private:
    uint32_t ownRequirements = 0;
    std::vector<Mtl*> subs;
};
