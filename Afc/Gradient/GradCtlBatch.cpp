// Gradient over whole arrays: the batch form of GetValue. The same table and
// the same float operations in the same order as the single call (built
// without contraction into fused multiply-adds, see batch.cmake), with the
// mode decided once per array instead of once per position.
#include "Gradient/GradCtl.h"

void GradCtl::GetValues(TimeValue t, const float* x, Color* out, int n) {
    int k = 0;
    // A stale table is built by the first single call; one that stays unready
    // (fewer than two keys) answers through the single call throughout.
    for (; k < n && !evalReady_; ++k) out[k] = GetValue(t, x[k]);
    if (k == n) return;
    if (mode == GRAD_KEYLESS) {
        for (; k < n; ++k) out[k] = keylessColor_;
    } else if (mode == GRAD_TCB) {
        for (; k < n; ++k) out[k] = Lookup(x[k], 1);
    } else {
        for (; k < n; ++k) out[k] = Lookup(x[k], 0);
    }
}
