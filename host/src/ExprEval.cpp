// The evaluator: one switch-dispatched loop over the compiled instructions, on a
// work area that holds the temporaries, the constants and the variables' copies.
// Nothing here allocates; every failure is a result code.
#include <cmath>

#include "ExprOps.h"

namespace exprops {

int Run(const ExprInstruction* code, float* w) {
    constexpr float kDegToRad = 0.017453292519943295f; // pi / 180
    constexpr float kRadToDeg = 57.29577951308232f;    // 180 / pi
    for (const ExprInstruction* ip = code;; ++ip) {
        const int d = ip->d, a = ip->a, b = ip->b;
        switch (static_cast<Op>(ip->op)) {
        case End:
            return EXPR_NORMAL;
        case Move:
            w[d] = w[a];
            break;
        case MoveV: {
            float x = w[a], y = w[a + 1], z = w[a + 2];
            w[d] = x, w[d + 1] = y, w[d + 2] = z;
            break;
        }
        case Neg:
            w[d] = -w[a];
            break;
        case NegV: {
            float x = -w[a], y = -w[a + 1], z = -w[a + 2];
            w[d] = x, w[d + 1] = y, w[d + 2] = z;
            break;
        }
        case Add:
            w[d] = w[a] + w[b];
            break;
        case Sub:
            w[d] = w[a] - w[b];
            break;
        case Mul:
            w[d] = w[a] * w[b];
            break;
        case Div:
            w[d] = w[a] / w[b];
            break;
        case Pow:
            w[d] = std::pow(w[a], w[b]);
            break;
        case AddV: {
            float x = w[a] + w[b], y = w[a + 1] + w[b + 1], z = w[a + 2] + w[b + 2];
            w[d] = x, w[d + 1] = y, w[d + 2] = z;
            break;
        }
        case SubV: {
            float x = w[a] - w[b], y = w[a + 1] - w[b + 1], z = w[a + 2] - w[b + 2];
            w[d] = x, w[d + 1] = y, w[d + 2] = z;
            break;
        }
        case ScaleV: {
            float s = w[a];
            float x = s * w[b], y = s * w[b + 1], z = s * w[b + 2];
            w[d] = x, w[d + 1] = y, w[d + 2] = z;
            break;
        }
        case DivV: {
            float s = w[b];
            float x = w[a] / s, y = w[a + 1] / s, z = w[a + 2] / s;
            w[d] = x, w[d + 1] = y, w[d + 2] = z;
            break;
        }
        case Dot:
            w[d] = w[a] * w[b] + w[a + 1] * w[b + 1] + w[a + 2] * w[b + 2];
            break;
        case Cross: {
            float ax = w[a], ay = w[a + 1], az = w[a + 2], bx = w[b], by = w[b + 1], bz = w[b + 2];
            w[d] = ay * bz - az * by, w[d + 1] = az * bx - ax * bz, w[d + 2] = ax * by - ay * bx;
            break;
        }
        case Equal:
            w[d] = Truth(w[a] == w[b]);
            break;
        case Less:
            w[d] = Truth(w[a] < w[b]);
            break;
        case Greater:
            w[d] = Truth(w[a] > w[b]);
            break;
        case LessEq:
            w[d] = Truth(w[a] <= w[b]);
            break;
        case GreaterEq:
            w[d] = Truth(w[a] >= w[b]);
            break;
        case And:
            w[d] = Truth(w[a] != 0.0f && w[b] != 0.0f);
            break;
        case Or:
            w[d] = Truth(w[a] != 0.0f || w[b] != 0.0f);
            break;
        case Sin:
            w[d] = std::sin(w[a]);
            break;
        case Cos:
            w[d] = std::cos(w[a]);
            break;
        case Tan:
            w[d] = std::tan(w[a]);
            break;
        case Asin:
            w[d] = std::asin(w[a]);
            break;
        case Acos:
            w[d] = std::acos(w[a]);
            break;
        case Atan:
            w[d] = std::atan(w[a]);
            break;
        case Sinh:
            w[d] = std::sinh(w[a]);
            break;
        case Cosh:
            w[d] = std::cosh(w[a]);
            break;
        case Tanh:
            w[d] = std::tanh(w[a]);
            break;
        case Ln:
            w[d] = std::log(w[a]);
            break;
        case Log:
            w[d] = std::log10(w[a]);
            break;
        case Exp:
            w[d] = std::exp(w[a]);
            break;
        case Sqrt:
            w[d] = std::sqrt(w[a]);
            break;
        case Abs:
            w[d] = std::fabs(w[a]);
            break;
        case Ceil:
            w[d] = std::ceil(w[a]);
            break;
        case Floor:
            w[d] = std::floor(w[a]);
            break;
        case DegToRad:
            w[d] = w[a] * kDegToRad;
            break;
        case RadToDeg:
            w[d] = w[a] * kRadToDeg;
            break;
        case Min:
            w[d] = MinOf(w[a], w[b]);
            break;
        case Max:
            w[d] = MaxOf(w[a], w[b]);
            break;
        case Mod:
            w[d] = std::fmod(w[a], w[b]);
            break;
        case Noise: {
            ExprNoiseFunction noise = CurrentNoiseFunction();
            w[d] = noise ? noise(w[a], w[b], w[ip->c]) : 0.0f;
            break;
        }
        case Comp: {
            int i;
            if (!ComponentIndex(w[b], i)) return EXPR_COMPONENT_RANGE;
            w[d] = w[a + i];
            break;
        }
        case Unit:
            UnitVector(w + a, w + d);
            break;
        case Length:
            w[d] = std::sqrt(w[a] * w[a] + w[a + 1] * w[a + 1] + w[a + 2] * w[a + 2]);
            break;
        case MakeV: {
            float x = w[a], y = w[b], z = w[ip->c];
            w[d] = x, w[d + 1] = y, w[d + 2] = z;
            break;
        }
        // A jump's target is always a later instruction; the loop's ++ip lands on it.
        case JumpIfZero:
            if (w[a] == 0.0f) ip = code + d - 1;
            break;
        case Jump:
            ip = code + d - 1;
            break;
        case JumpIfNotEqual:
            if (!(w[a] == w[b])) ip = code + d - 1;
            break;
        case JumpIfNotLess:
            if (!(w[a] < w[b])) ip = code + d - 1;
            break;
        case JumpIfNotGreater:
            if (!(w[a] > w[b])) ip = code + d - 1;
            break;
        case JumpIfNotLessEq:
            if (!(w[a] <= w[b])) ip = code + d - 1;
            break;
        case JumpIfNotGreaterEq:
            if (!(w[a] >= w[b])) ip = code + d - 1;
            break;
        case OpCount:
            return EXPR_NOT_LOADED;
        }
    }
}

} // namespace exprops

int Expr::eval(float* ans, int sRegCt, float* sRegs, int vRegCt, Point3* vRegs) {
    if (exprType_ == 0) return EXPR_NOT_LOADED;
    const Program& p = program_;
    if (!ans || sRegCt < p.scalarSlots || vRegCt < p.vectorSlots || (p.scalarSlots > 0 && !sRegs) ||
        (p.vectorSlots > 0 && !vRegs))
        return EXPR_MISSING_VALUES;
    float* w = program_.work.data();
    for (const VariableLoad& load : p.scalarLoads) w[load.to] = sRegs[load.from];
    for (const VariableLoad& load : p.vectorLoads) {
        const Point3& v = vRegs[load.from];
        w[load.to] = v.x, w[load.to + 1] = v.y, w[load.to + 2] = v.z;
    }
    if (int result = exprops::Run(p.code.data(), w); result != EXPR_NORMAL) return result;
    ans[0] = w[p.result];
    if (exprType_ == VECTOR_EXPR) {
        ans[1] = w[p.result + 1];
        ans[2] = w[p.result + 2];
    }
    return EXPR_NORMAL;
}
