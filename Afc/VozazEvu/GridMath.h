#pragma once
// Small numeric helpers shared by the grid build and the walk.

// Corner value of an empty box: below any real coordinate of a scene.
constexpr float kEmptyBoxMin = 1e28f;

// Cell index of a position u (in cells from the grid's low corner), truncated
// toward zero and clamped to 0 .. n - 1. NaN (a zero-width axis) gives 0.
inline int CellIndex(float u, int n) {
    if (!(u > 0.0f)) return 0;
    if (u >= float(n - 1)) return n - 1;
    return int(u);
}
