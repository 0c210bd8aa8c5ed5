#pragma once
// Operations of the compiled expression form, shared by the compiler and the
// evaluator (the compiler folds constants by running them through the evaluator).
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/Expr.h"

namespace exprops {

// d, a, b, c are work-area indices; a vector occupies three consecutive floats.
enum Op : std::uint16_t {
    End,       // stop; the value is at the program's result index
    Move,      // d = a
    MoveV,     // d[0..2] = a[0..2]
    Neg,       // d = -a
    NegV,      // d = -a (vector)
    Add,       // d = a + b
    Sub,       // d = a - b
    Mul,       // d = a * b
    Div,       // d = a / b
    Pow,       // d = a ^ b
    AddV,      // d = a + b (vectors)
    SubV,      // d = a - b (vectors)
    ScaleV,    // d = a * b (a scalar, b vector)
    DivV,      // d = a / b (a vector, b scalar)
    Dot,       // d = a . b
    Cross,     // d = a X b
    Equal,     // d = a = b (1 or 0)
    Less,      // d = a < b
    Greater,   // d = a > b
    LessEq,    // d = a <= b
    GreaterEq, // d = a >= b
    And,       // d = a & b
    Or,        // d = a | b
    Sin,       // unary functions: d = f(a)
    Cos,
    Tan,
    Asin,
    Acos,
    Atan,
    Sinh,
    Cosh,
    Tanh,
    Ln,
    Log,
    Exp,
    Sqrt,
    Abs,
    Ceil,
    Floor,
    DegToRad,
    RadToDeg,
    Min, // binary functions: d = f(a, b)
    Max,
    Mod,
    Noise,      // d = noise(a, b, c)
    Comp,       // d = component b of vector a, or an error
    Unit,       // d = a / |a| (vector; the zero vector stays zero)
    Length,     // d = |a|
    MakeV,      // d = [a, b, c]
    JumpIfZero, // if a == 0 go to instruction d
    Jump,       // go to instruction d
    // A comparison that only feeds a conditional jump is fused into it.
    JumpIfNotEqual, // if !(a = b) go to instruction d; likewise below
    JumpIfNotLess,
    JumpIfNotGreater,
    JumpIfNotLessEq,
    JumpIfNotGreaterEq,
    OpCount
};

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

// Runs a compiled program on its work area (variables already copied in).
int Run(const ExprInstruction* code, float* work);

} // namespace exprops
