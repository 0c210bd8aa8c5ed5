#pragma once
// Host affine transform: four rows of three (three axes and a translation).
// Points are row vectors: p' = p * M.
#include "host/Point3.h"

class Matrix3 {
public:
    Point3 m[4] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};

    Matrix3() = default;
    explicit Matrix3(bool identity) {
        if (!identity) m[0] = m[1] = m[2] = m[3] = Point3(0.0f, 0.0f, 0.0f);
    }
    Matrix3(const Point3& r0, const Point3& r1, const Point3& r2, const Point3& r3) : m{r0, r1, r2, r3} {}

    Point3& operator[](int row) { return m[row]; }
    const Point3& operator[](int row) const { return m[row]; }
    Point3 GetRow(int row) const { return m[row]; }
    void SetRow(int row, const Point3& p) { m[row] = p; }
    Point3 GetTrans() const { return m[3]; }
    void SetTrans(const Point3& p) { m[3] = p; }
    void IdentityMatrix() { *this = Matrix3(); }

    Point3 PointTransform(const Point3& p) const { return m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]; }
    Point3 VectorTransform(const Point3& v) const { return m[0] * v.x + m[1] * v.y + m[2] * v.z; }

    // A * B applies A first, then B (row-vector convention).
    Matrix3 operator*(const Matrix3& b) const {
        Matrix3 r(false);
        for (int i = 0; i < 3; ++i) r.m[i] = b.VectorTransform(m[i]);
        r.m[3] = b.PointTransform(m[3]);
        return r;
    }
    // Determinant of the 3x3 part; negative for mirroring transforms.
    float Determinant() const { return DotProd(m[0], CrossProd(m[1], m[2])); }
};

inline Point3 operator*(const Point3& p, const Matrix3& a) {
    return a.PointTransform(p);
}
inline Point3 VectorTransform(const Matrix3& a, const Point3& v) {
    return a.VectorTransform(v);
}

// Inverse of an affine transform; a singular 3x3 part gives the identity.
inline Matrix3 Inverse(const Matrix3& a) {
    float det = a.Determinant();
    if (det == 0.0f) return Matrix3();
    Point3 c0 = CrossProd(a.m[1], a.m[2]) / det;
    Point3 c1 = CrossProd(a.m[2], a.m[0]) / det;
    Point3 c2 = CrossProd(a.m[0], a.m[1]) / det;
    // Rows of the inverse are the columns built from the cofactors.
    Matrix3 r(Point3(c0.x, c1.x, c2.x), Point3(c0.y, c1.y, c2.y), Point3(c0.z, c1.z, c2.z),
              Point3(0.0f, 0.0f, 0.0f));
    r.m[3] = -r.VectorTransform(a.m[3]);
    return r;
}
