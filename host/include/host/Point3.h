/*
 * Plain float value types for points and vectors. Point3 adds componentwise arithmetic, indexing
 * over its adjacent x, y, z fields, and length and normalization. The free functions add dot and
 * cross products and a scalar on the left.
 */
#pragma once
// Host value types for 2D and 3D points and vectors.
#include <cmath>

class Point2 {
public:
    float x = 0.0f, y = 0.0f;
    Point2() = default;
    constexpr Point2(float x_, float y_) : x(x_), y(y_) {}
    // Any index other than 0 yields y.
    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }
    Point2 operator+(const Point2& b) const { return {x + b.x, y + b.y}; }
    Point2 operator-(const Point2& b) const { return {x - b.x, y - b.y}; }
    Point2 operator*(float f) const { return {x * f, y * f}; }
    bool operator==(const Point2& b) const { return x == b.x && y == b.y; }
};

class Point3 {
public:
    float x = 0.0f, y = 0.0f, z = 0.0f;
    Point3() = default;
    constexpr Point3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // The double and int overloads let Point3(0, 0, 0) or Point3(1.0, 2.0, 3.0) resolve without
    // ambiguity; each narrows its arguments to float.
    constexpr Point3(double x_, double y_, double z_) : x(float(x_)), y(float(y_)), z(float(z_)) {}
    constexpr Point3(int x_, int y_, int z_) : x(float(x_)), y(float(y_)), z(float(z_)) {}
    explicit Point3(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    // Steps from &x, so 0 is x, 1 is y and 2 is z; the index is not range-checked.
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    // Lets a Point3 be passed where a pointer to its three floats is taken.
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    Point3 operator-() const { return {-x, -y, -z}; }
    Point3 operator+(const Point3& b) const { return {x + b.x, y + b.y, z + b.z}; }
    Point3 operator-(const Point3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    Point3 operator*(float f) const { return {x * f, y * f, z * f}; }
    Point3 operator/(float f) const { return {x / f, y / f, z / f}; }
    // Componentwise product, not a dot product: (1,2,3)*(4,5,6) = (4,10,18).
    Point3 operator*(const Point3& b) const { return {x * b.x, y * b.y, z * b.z}; }
    Point3& operator+=(const Point3& b) {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    Point3& operator-=(const Point3& b) {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    Point3& operator*=(float f) {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    bool operator==(const Point3& b) const { return x == b.x && y == b.y && z == b.z; }
    bool operator!=(const Point3& b) const { return !(*this == b); }

    float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(LengthSquared()); }
    Point3 Normalize() const {
        float l = Length();
        // A zero-length vector comes back unchanged instead of being divided by zero; (3,0,4) has
        // length 5 and becomes (0.6,0,0.8).
        return l == 0.0f ? *this : *this / l;
    }
};

inline Point3 operator*(float f, const Point3& p) {
    return p * f;
}
inline float DotProd(const Point3& a, const Point3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// CrossProd((1,0,0),(0,1,0)) gives (0,0,1).
inline Point3 CrossProd(const Point3& a, const Point3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const Point3& p) {
    return p.Length();
}
inline Point3 Normalize(const Point3& p) {
    return p.Normalize();
}
