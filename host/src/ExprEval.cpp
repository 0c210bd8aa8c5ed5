// The evaluator: threaded dispatch over the compiled instructions (each handler
// jumps straight to the next one's), on a work area that holds the temporaries,
// the constants and the variables' copies. Nothing here allocates; every failure
// is a result code.
#include <cmath>

#include "ExprOps.h"

namespace exprops {

// Each handler keeps its own dispatch jump (no merging into one shared jump), so
// the branch predictor sees which operation follows which (g++ only; clang does
// not know the attribute).
#if defined(__GNUC__) && !defined(__clang__)
#define EXPR_SEPARATE_DISPATCH __attribute__((optimize("no-crossjumping")))
#else
#define EXPR_SEPARATE_DISPATCH
#endif

// Runs a compiled program on the work area. Variable values are copied in first, then instructions
// run from index 0. Every handler ends in a return, NEXT or JUMP, so there is no loop, and a
// program reaches its end only through End or EndV. The result is EXPR_NORMAL, or
// EXPR_COMPONENT_RANGE from Comp. The work area must already hold the program's constants, because
// only variable slots are written here.
EXPR_SEPARATE_DISPATCH int Evaluate(const Expr::Program& program, const float* sRegs, const Point3* vRegs,
                                    float* ans, float* work) {
#define EXPR_HANDLER_ADDRESS(name) &&op_##name,
    // The table is built from the same EXPR_OPERATIONS list as the opcodes, so ip->op indexes it
    // directly. The static_assert breaks the build if the label count and OpCount ever differ.
    static const void* const kHandlers[] = {EXPR_OPERATIONS(EXPR_HANDLER_ADDRESS)};
#undef EXPR_HANDLER_ADDRESS
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == OpCount);
    constexpr float kDegToRad = 0.017453292519943295f; // pi / 180
    constexpr float kRadToDeg = 57.29577951308232f;    // 180 / pi

    float* const w = work;
    // A scalar load fills one slot. A vector load fills three consecutive slots: for example,
    // load.to = 5 writes x, y, z to w[5], w[6], w[7]. Every vector operand below is addressed by
    // its first slot in this way.
    for (const Expr::VariableLoad& load : program.scalarLoads) w[load.to] = sRegs[load.from];
    for (const Expr::VariableLoad& load : program.vectorLoads) {
        const Point3& v = vRegs[load.from];
        w[load.to] = v.x, w[load.to + 1] = v.y, w[load.to + 2] = v.z;
    }

    const ExprInstruction* const code = program.code.data();
    const ExprInstruction* ip = code;
    // DISPATCH caches d, a and b for the handler before jumping. Handlers that need a third
    // operand read ip->c themselves.
    int d, a, b;
#define DISPATCH()                                                                                           \
    do {                                                                                                     \
        d = ip->d, a = ip->a, b = ip->b;                                                                     \
        goto* kHandlers[ip->op];                                                                             \
    } while (false)
#define NEXT()                                                                                               \
    do {                                                                                                     \
        ++ip;                                                                                                \
        DISPATCH();                                                                                          \
    } while (false)
// For jumps, d holds an absolute instruction index, not a work slot. For example, d = 7 resumes at
// code[7].
#define JUMP()                                                                                               \
    do {                                                                                                     \
        ip = code + d;                                                                                       \
        DISPATCH();                                                                                          \
    } while (false)
// Vector results are computed into locals first: d may overlap an operand.
#define STORE3(x, y, z)                                                                                      \
    do {                                                                                                     \
        float x_ = (x), y_ = (y), z_ = (z);                                                                  \
        w[d] = x_, w[d + 1] = y_, w[d + 2] = z_;                                                             \
    } while (false)

    // Enters the first instruction. Control only leaves through the return statements in the
    // handlers.
    DISPATCH();

op_End:
    // A scalar program returns one float. EndV writes three, so ans must have room for three
    // floats when the program yields a vector.
    ans[0] = w[a];
    return EXPR_NORMAL;
op_EndV:
    ans[0] = w[a], ans[1] = w[a + 1], ans[2] = w[a + 2];
    return EXPR_NORMAL;
op_Move:
    w[d] = w[a];
    NEXT();
op_MoveV:
    STORE3(w[a], w[a + 1], w[a + 2]);
    NEXT();
op_Neg:
    w[d] = -w[a];
    NEXT();
op_NegV:
    STORE3(-w[a], -w[a + 1], -w[a + 2]);
    NEXT();
op_Add:
    w[d] = w[a] + w[b];
    NEXT();
op_Sub:
    w[d] = w[a] - w[b];
    NEXT();
op_Mul:
    w[d] = w[a] * w[b];
    NEXT();
op_Div:
    w[d] = w[a] / w[b];
    NEXT();
op_Pow:
    w[d] = std::pow(w[a], w[b]);
    NEXT();
// MulAdd computes a*b + c. MulSub computes a*b - c. SubMul below computes c - a*b. In each, c
// comes straight from the instruction.
op_MulAdd : {
    float product = w[a] * w[b];
    w[d] = product + w[ip->c];
    NEXT();
}
op_MulSub : {
    float product = w[a] * w[b];
    w[d] = product - w[ip->c];
    NEXT();
}
op_SubMul : {
    float product = w[a] * w[b];
    w[d] = w[ip->c] - product;
    NEXT();
}
op_AddV:
    STORE3(w[a] + w[b], w[a + 1] + w[b + 1], w[a + 2] + w[b + 2]);
    NEXT();
op_SubV:
    STORE3(w[a] - w[b], w[a + 1] - w[b + 1], w[a + 2] - w[b + 2]);
    NEXT();
op_ScaleV:
    // In ScaleV, a is the scalar and b the vector. In DivV below, a is the vector and b the scalar
    // divisor.
    STORE3(w[a] * w[b], w[a] * w[b + 1], w[a] * w[b + 2]);
    NEXT();
op_DivV:
    STORE3(w[a] / w[b], w[a + 1] / w[b], w[a + 2] / w[b]);
    NEXT();
op_Dot:
    // Dot writes one scalar slot, not three.
    w[d] = w[a] * w[b] + w[a + 1] * w[b + 1] + w[a + 2] * w[b + 2];
    NEXT();
op_Cross:
    // The components are (ay*bz - az*by, az*bx - ax*bz, ax*by - ay*bx). STORE3 buffers them, so d
    // may equal a or b.
    STORE3(w[a + 1] * w[b + 2] - w[a + 2] * w[b + 1], w[a + 2] * w[b] - w[a] * w[b + 2],
           w[a] * w[b + 1] - w[a + 1] * w[b]);
    NEXT();
op_Equal:
    // Truth turns each comparison result into a float. And/Or below treat any value other than
    // exactly 0 as true, which includes NaN.
    w[d] = Truth(w[a] == w[b]);
    NEXT();
op_Less:
    w[d] = Truth(w[a] < w[b]);
    NEXT();
op_Greater:
    w[d] = Truth(w[a] > w[b]);
    NEXT();
op_LessEq:
    w[d] = Truth(w[a] <= w[b]);
    NEXT();
op_GreaterEq:
    w[d] = Truth(w[a] >= w[b]);
    NEXT();
op_And:
    w[d] = Truth(w[a] != 0.0f && w[b] != 0.0f);
    NEXT();
op_Or:
    w[d] = Truth(w[a] != 0.0f || w[b] != 0.0f);
    NEXT();
op_Sin:
    w[d] = std::sin(w[a]);
    NEXT();
op_Cos:
    w[d] = std::cos(w[a]);
    NEXT();
op_Tan:
    w[d] = std::tan(w[a]);
    NEXT();
op_Asin:
    w[d] = std::asin(w[a]);
    NEXT();
op_Acos:
    w[d] = std::acos(w[a]);
    NEXT();
op_Atan:
    w[d] = std::atan(w[a]);
    NEXT();
op_Sinh:
    w[d] = std::sinh(w[a]);
    NEXT();
op_Cosh:
    w[d] = std::cosh(w[a]);
    NEXT();
op_Tanh:
    w[d] = std::tanh(w[a]);
    NEXT();
op_Ln:
    w[d] = std::log(w[a]);
    NEXT();
op_Log:
    w[d] = std::log10(w[a]);
    NEXT();
op_Exp:
    w[d] = std::exp(w[a]);
    NEXT();
op_Sqrt:
    w[d] = std::sqrt(w[a]);
    NEXT();
op_Abs:
    w[d] = std::fabs(w[a]);
    NEXT();
op_Ceil:
    w[d] = std::ceil(w[a]);
    NEXT();
op_Floor:
    w[d] = std::floor(w[a]);
    NEXT();
op_DegToRad:
    // The operand is scaled by a constant: 180 * kDegToRad gives about 3.14159, and RadToDeg
    // reverses it.
    w[d] = w[a] * kDegToRad;
    NEXT();
op_RadToDeg:
    w[d] = w[a] * kRadToDeg;
    NEXT();
op_Min:
    w[d] = MinOf(w[a], w[b]);
    NEXT();
op_Max:
    w[d] = MaxOf(w[a], w[b]);
    NEXT();
op_Mod:
    w[d] = std::fmod(w[a], w[b]);
    NEXT();
op_Noise : {
    ExprNoiseFunction noise = CurrentNoiseFunction();
    // With no noise function installed, the result is 0 instead of a failure.
    w[d] = noise ? noise(w[a], w[b], w[ip->c]) : 0.0f;
    NEXT();
}
op_Comp : {
    int i;
    // The selector value in w[b] is turned into an offset i within the vector at a. If the
    // conversion fails, evaluation stops with EXPR_COMPONENT_RANGE, and ans is not written.
    if (!ComponentIndex(w[b], i)) return EXPR_COMPONENT_RANGE;
    w[d] = w[a + i];
    NEXT();
}
op_Unit:
    // UnitVector reads three slots at a and writes three at d.
    UnitVector(w + a, w + d);
    NEXT();
op_Length:
    w[d] = std::sqrt(w[a] * w[a] + w[a + 1] * w[a + 1] + w[a + 2] * w[a + 2]);
    NEXT();
op_MakeV:
    STORE3(w[a], w[b], w[ip->c]);
    NEXT();
op_Select:
    w[d] = Choose(w[a], w[b], w[ip->c]);
    NEXT();
op_SelectV : {
    const float c = w[a];
    // The single condition in w[a] is applied per component, choosing between the vectors at b and
    // c.
    const int e = ip->c;
    STORE3(Choose(c, w[b], w[e]), Choose(c, w[b + 1], w[e + 1]), Choose(c, w[b + 2], w[e + 2]));
    NEXT();
}
op_JumpIfZero:
    // Only an exact 0 (or -0) takes the jump. NaN does not.
    if (w[a] == 0.0f) JUMP();
    NEXT();
op_Jump:
    JUMP();
op_JumpIfNotEqual:
    // The condition is written as a negated comparison so that a NaN operand, which makes every
    // comparison false, takes the jump. For example, w[a] = NaN gives !(NaN < x), which is true.
    if (!(w[a] == w[b])) JUMP();
    NEXT();
op_JumpIfNotLess:
    if (!(w[a] < w[b])) JUMP();
    NEXT();
op_JumpIfNotGreater:
    if (!(w[a] > w[b])) JUMP();
    NEXT();
op_JumpIfNotLessEq:
    if (!(w[a] <= w[b])) JUMP();
    NEXT();
op_JumpIfNotGreaterEq:
    if (!(w[a] >= w[b])) JUMP();
    NEXT();
#undef DISPATCH
#undef NEXT
#undef JUMP
#undef STORE3
}

} // namespace exprops

int Expr::eval(float* ans, int sRegCt, float* sRegs, int vRegCt, Point3* vRegs) {
    // An exprType_ of 0 means no program is loaded. Arrays may be null only when the program needs
    // no slots of that kind, and the counts must cover every slot the program reads.
    if (exprType_ == 0) return EXPR_NOT_LOADED;
    const Program& p = program_;
    if (!ans || sRegCt < p.scalarSlots || vRegCt < p.vectorSlots || (p.scalarSlots > 0 && !sRegs) ||
        (p.vectorSlots > 0 && !vRegs))
        return EXPR_MISSING_VALUES;
    // load filled own_ for the program (and copies carry it along).
    return exprops::Evaluate(program_, sRegs, vRegs, ans, own_.work_.data());
}

// Copies the program's initial work contents, including its constants, into the area and tags the
// area with programId_. A later eval can then tell whether the area fits this program.
void Expr::Prepare(ExprWorkArea& area) const {
    area.work_ = program_.work;
    area.program_ = programId_;
}

int Expr::eval(ExprWorkArea& area, float* ans, int sRegCt, const float* sRegs, int vRegCt,
               const Point3* vRegs) const {
    if (exprType_ == 0) return EXPR_NOT_LOADED;
    const Program& p = program_;
    if (!ans || sRegCt < p.scalarSlots || vRegCt < p.vectorSlots || (p.scalarSlots > 0 && !sRegs) ||
        (p.vectorSlots > 0 && !vRegs))
        return EXPR_MISSING_VALUES;
    // The area is reset only when it was last prepared for another program. Otherwise its
    // constants are reused as they are, and temporaries and variable slots are simply overwritten
    // by this run.
    if (area.program_ != programId_) Prepare(area);
    return exprops::Evaluate(program_, sRegs, vRegs, ans, area.work_.data());
}
