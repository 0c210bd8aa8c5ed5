// Expressions typed by the user: the text up to the first zero byte is loaded,
// the bytes after it are the variables' values. Whatever loads evaluates; the
// copy and a reload of the kept text must agree with the original.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include "host/Expr.h"
#include "Library.h"

namespace {
constexpr int kScalars = 3, kVectors = 2;

void DeclareVariables(Expr& e) {
    e.defVar(SCALAR_VAR, "Page");
    e.defVar(SCALAR_VAR, "Pvel");
    e.defVar(SCALAR_VAR, "PEdist");
    e.defVar(VECTOR_VAR, "PposW");
    e.defVar(VECTOR_VAR, "PposL");
}

bool SameBits(const float* a, const float* b, int n) {
    for (int i = 0; i < n; ++i)
        if (std::memcmp(&a[i], &b[i], 4) != 0 && !(std::isnan(a[i]) && std::isnan(b[i]))) return false;
    return true;
}

void Check(bool ok) {
    if (!ok) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The module's start-up installs its lattice noise as noise().
    static bool registered = RegisterNimbrelControls();
    (void)registered;

    const std::uint8_t* zero = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t textLength = zero ? std::size_t(zero - data) : size;
    const std::string text(reinterpret_cast<const char*>(data), textLength);
    float values[kScalars + 3 * kVectors] = {0.25f, 3.0f, 10.0f, 1, 2, 3, -1, 0.5f, 2};
    if (zero) {
        const std::size_t rest = size - textLength - 1;
        std::memcpy(values, zero + 1, std::min(rest, sizeof values));
    }
    float* sRegs = values;
    Point3 vRegs[kVectors] = {{values[3], values[4], values[5]}, {values[6], values[7], values[8]}};

    Expr e;
    DeclareVariables(e);
    const int res = e.load(text.c_str());
    Check(res >= EXPR_NORMAL && res <= EXPR_TOO_DEEP);
    Check(text == e.getExprStr());
    if (res != EXPR_NORMAL) {
        Check(e.getExprType() == 0);
        Check(e.getErrorPos() >= 0 && std::size_t(e.getErrorPos()) <= textLength);
        float ans[3] = {7, 7, 7};
        Check(e.eval(ans, kScalars, sRegs, kVectors, vRegs) == EXPR_NOT_LOADED);
        Check(ans[0] == 7 && ans[1] == 7 && ans[2] == 7);
        return 0;
    }
    const int type = e.getExprType();
    Check(type == SCALAR_EXPR || type == VECTOR_EXPR);
    const int width = type == VECTOR_EXPR ? 3 : 1;

    float ans[3] = {7, 7, 7};
    const int r = e.eval(ans, kScalars, sRegs, kVectors, vRegs);
    Check(r == EXPR_NORMAL || r == EXPR_COMPONENT_RANGE);
    if (r != EXPR_NORMAL) Check(ans[0] == 7 && ans[1] == 7 && ans[2] == 7);

    // Too few values: refused, the answer untouched.
    float none[3] = {7, 7, 7};
    const int missing = e.eval(none, 0, nullptr, 0, nullptr);
    Check(missing == EXPR_NORMAL || missing == EXPR_MISSING_VALUES || missing == EXPR_COMPONENT_RANGE);
    if (missing != EXPR_NORMAL) Check(none[0] == 7 && none[1] == 7 && none[2] == 7);

    // A copy, and the kept text loaded afresh, compute the same bits.
    Expr copy(e);
    float ansCopy[3] = {7, 7, 7};
    Check(copy.eval(ansCopy, kScalars, sRegs, kVectors, vRegs) == r);
    Expr again;
    DeclareVariables(again);
    Check(again.load(e.getExprStr()) == EXPR_NORMAL && again.getExprType() == type);
    float ansAgain[3] = {7, 7, 7};
    Check(again.eval(ansAgain, kScalars, sRegs, kVectors, vRegs) == r);
    if (r == EXPR_NORMAL) Check(SameBits(ans, ansCopy, width) && SameBits(ans, ansAgain, width));
    return 0;
}
