#pragma once
// Operations of the compiled expression form, shared by the compiler and the
// evaluator (the compiler folds constants by running them through the evaluator).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/Expr.h"

// Internal to the host library: no symbol of it is exported, and calls inside the
// library need no indirection.
#pragma GCC visibility push(hidden)
namespace exprops {

// The operations; d, a, b, c are work-area indices and a vector occupies three
// consecutive floats. Jump targets (in d) are instruction indices.
//   End, EndV           stop; the value (scalar, vector) is at a
//   Move, MoveV         d = a (scalar, vector)
//   Neg, NegV           d = -a
//   Add Sub Mul Div Pow d = a op b (scalars)
//   MulAdd              d = a * b + c (rounded twice, as the two operations)
//   MulSub              d = a * b - c
//   SubMul              d = c - a * b
//   AddV, SubV          d = a +- b (vectors)
//   ScaleV              d = a * b (a scalar, b vector)
//   DivV                d = a / b (a vector, b scalar)
//   Dot, Cross          d = a . b, d = a X b
//   Equal ... Or        d = 1 or 0
//   Sin ... RadToDeg    d = f(a)
//   Min, Max, Mod       d = f(a, b)
//   Noise               d = noise(a, b, c)
//   Comp                d = component b of vector a, or an error
//   Unit, Length        d = a / |a| (the zero vector stays zero), d = |a|
//   MakeV               d = [a, b, c]
//   Select, SelectV     d = a != 0 ? b : c (both already computed)
//   JumpIfZero          if a == 0 go to d
//   Jump                go to d
//   JumpIfNotEqual ...  if !(a op b) go to d: a comparison that only feeds a jump
// clang-format off
#define EXPR_OPERATIONS(X)                                                                     \
    X(End) X(EndV) X(Move) X(MoveV) X(Neg) X(NegV)                                             \
    X(Add) X(Sub) X(Mul) X(Div) X(Pow) X(MulAdd) X(MulSub) X(SubMul)                           \
    X(AddV) X(SubV) X(ScaleV) X(DivV) X(Dot) X(Cross)                                          \
    X(Equal) X(Less) X(Greater) X(LessEq) X(GreaterEq) X(And) X(Or)                            \
    X(Sin) X(Cos) X(Tan) X(Asin) X(Acos) X(Atan) X(Sinh) X(Cosh) X(Tanh)                       \
    X(Ln) X(Log) X(Exp) X(Sqrt) X(Abs) X(Ceil) X(Floor) X(DegToRad) X(RadToDeg)                \
    X(Min) X(Max) X(Mod) X(Noise) X(Comp) X(Unit) X(Length) X(MakeV) X(Select) X(SelectV)      \
    X(JumpIfZero) X(Jump)                                                                      \
    X(JumpIfNotEqual) X(JumpIfNotLess) X(JumpIfNotGreater) X(JumpIfNotLessEq) X(JumpIfNotGreaterEq)
// clang-format on

#define EXPR_ENUMERATE(name) name,
enum Op : std::uint16_t { EXPR_OPERATIONS(EXPR_ENUMERATE) OpCount };
#undef EXPR_ENUMERATE

inline float Truth(bool b) {
    return b ? 1.0f : 0.0f;
}

// min and max pass a NaN operand on, so that a bad input stays visible.
inline float MinOf(float a, float b) {
    return (a < b || std::isnan(a)) ? a : b;
}
inline float MaxOf(float a, float b) {
    return (a > b || std::isnan(a)) ? a : b;
}

// comp(v, i): the component index is i truncated toward zero; i must lie in [0, 3).
inline bool ComponentIndex(float i, int& index) {
    if (!(i >= 0.0f && i < 3.0f)) return false;
    index = static_cast<int>(i);
    return true;
}

inline void UnitVector(const float* v, float* out) {
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    float x = v[0], y = v[1], z = v[2];
    if (len != 0.0f) {
        x /= len;
        y /= len;
        z /= len;
    }
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// True for the names of functions and constants and for the cross operator X.
bool IsReservedName(const std::string& name);

// Compiles text against the given variable names into program; returns an
// ExprResult and sets errorPos to the offending character on failure. program is
// written only on success.
int Compile(const std::string& text, const std::vector<std::string>& scalarNames,
            const std::vector<std::string>& vectorNames, Expr::Program& program, int& errorPos);

// The function noise() calls, or nullptr.
ExprNoiseFunction CurrentNoiseFunction();

// Copies the variables' values into `work` (a work area filled from
// program.work), runs the program there and writes the answer (one float or
// three). The caller has checked the values suffice.
int Evaluate(const Expr::Program& program, const float* sRegs, const Point3* vRegs, float* ans, float* work);

// Picks b when a is true (non-zero, NaN included), else c, without a branch.
inline float Choose(float a, float b, float c) {
    std::uint32_t mask = 0u - static_cast<std::uint32_t>(a != 0.0f), x, y;
    std::memcpy(&x, &b, sizeof x);
    std::memcpy(&y, &c, sizeof y);
    std::uint32_t bits = (x & mask) | (y & ~mask);
    float result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

} // namespace exprops
#pragma GCC visibility pop
