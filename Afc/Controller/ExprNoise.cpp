// The expression language's noise(x, y, z) is the module's noise3.
#include "Controller/ExprNoise.h"
#include "Noise/Noise.h"
#include "host/Expr.h"

namespace {
float ExpressionNoise(float x, float y, float z) {
    return noise3(Point3(x, y, z));
}
} // namespace

void InstallExpressionNoise() {
    SetExprNoiseFunction(&ExpressionNoise);
}
