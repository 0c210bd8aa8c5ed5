#pragma once
// Scenes for the VozazEvu tests and benchmarks: the bunny fixture, random
// triangle soups, a procedural scene of about a million triangles, random and
// camera rays, and an independent brute-force ray-triangle oracle in double
// precision.
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "host/Render.h"

namespace vozaz_test {

// Owns the meshes, nodes and materials behind a RenderGlobalContext.
struct Scene {
    RenderGlobalContext rgc;
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::unique_ptr<INode>> nodes;
    std::vector<std::unique_ptr<Mtl>> materials;

    Mesh* NewMesh() {
        meshes.push_back(std::make_unique<Mesh>());
        return meshes.back().get();
    }
    INode* NewNode(const char* name = "node") {
        nodes.push_back(std::make_unique<INode>(name));
        return nodes.back().get();
    }
    Mtl* NewMtl(uint32_t requirements) {
        materials.push_back(std::make_unique<Mtl>(requirements));
        return materials.back().get();
    }
    RenderInstance* Add(Mesh* mesh, INode* node, const Matrix3& tm = Matrix3(), uint32_t flags = 0) {
        return rgc.AddInstance(mesh, node, tm, flags);
    }
    // One instance holding the mesh, with a two-sided material when asked.
    RenderInstance* AddMesh(Mesh* mesh, bool twoSided, const Matrix3& tm = Matrix3()) {
        INode* node = NewNode();
        if (twoSided) node->SetMtl(NewMtl(MTLREQ_2SIDE));
        return Add(mesh, node, tm);
    }
};

inline void AddTriangle(Mesh& m, const Point3& a, const Point3& b, const Point3& c) {
    int v = m.getNumVerts(), f = m.getNumFaces();
    m.setNumVerts(v + 3);
    m.setNumFaces(f + 1);
    m.setVert(v, a);
    m.setVert(v + 1, b);
    m.setVert(v + 2, c);
    m.faces[f].setVerts(uint32_t(v), uint32_t(v + 1), uint32_t(v + 2));
}

inline bool LoadBunny(Mesh& m) {
    std::FILE* f = std::fopen(NIMBREL_FIXTURES_DIR "/bunny.txt", "r");
    if (!f) return false;
    int nv = 0, nf = 0;
    bool ok = std::fscanf(f, "%d %d", &nv, &nf) == 2 && nv > 0 && nf > 0;
    if (ok) {
        m.setNumVerts(nv);
        m.setNumFaces(nf);
        for (int i = 0; ok && i < nv; ++i) {
            float x, y, z;
            ok = std::fscanf(f, "%f %f %f", &x, &y, &z) == 3;
            m.setVert(i, Point3(x, y, z));
        }
        for (int i = 0; ok && i < nf; ++i) {
            unsigned a, b, c;
            ok = std::fscanf(f, "%u %u %u", &a, &b, &c) == 3 && a < unsigned(nv) && b < unsigned(nv) &&
                 c < unsigned(nv);
            m.faces[i].setVerts(a, b, c);
        }
    }
    std::fclose(f);
    return ok;
}

// Triangles of random size (up to maxEdge) scattered in the cube [-1, 1]^3.
inline void RandomSoup(Mesh& m, int count, float maxEdge, std::mt19937& rng) {
    std::uniform_real_distribution<float> pos(-1.0f, 1.0f), off(-maxEdge, maxEdge);
    m.setNumVerts(3 * count);
    m.setNumFaces(count);
    for (int i = 0; i < count; ++i) {
        Point3 c(pos(rng), pos(rng), pos(rng));
        for (int v = 0; v < 3; ++v) m.setVert(3 * i + v, c + Point3(off(rng), off(rng), off(rng)));
        m.faces[i].setVerts(uint32_t(3 * i), uint32_t(3 * i + 1), uint32_t(3 * i + 2));
    }
}

// A torus of rings x sides quads (two triangles each), radii R and r, about z.
inline void Torus(Mesh& m, int rings, int sides, float R, float r) {
    const float twoPi = 6.28318530718f;
    m.setNumVerts(rings * sides);
    m.setNumFaces(2 * rings * sides);
    for (int i = 0; i < rings; ++i) {
        float u = twoPi * float(i) / float(rings);
        for (int j = 0; j < sides; ++j) {
            float v = twoPi * float(j) / float(sides);
            float rad = R + r * std::cos(v);
            m.setVert(i * sides + j, Point3(rad * std::cos(u), rad * std::sin(u), r * std::sin(v)));
        }
    }
    int f = 0;
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < sides; ++j) {
            uint32_t a = uint32_t(i * sides + j), b = uint32_t(((i + 1) % rings) * sides + j);
            uint32_t c = uint32_t(((i + 1) % rings) * sides + (j + 1) % sides),
                     d = uint32_t(i * sides + (j + 1) % sides);
            m.faces[f++].setVerts(a, b, c);
            m.faces[f++].setVerts(a, c, d);
        }
    }
}

// About a million triangles: a 4 x 4 array of tori (62,500 faces each), each
// placed by its own rotation and translation.
inline void MillionScene(Scene& s) {
    Mesh* torus = s.NewMesh();
    Torus(*torus, 250, 125, 1.0f, 0.3f);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float a = 0.4f * float(i * 4 + j);
            Matrix3 tm(Point3(std::cos(a), 0.0f, std::sin(a)), Point3(0.0f, 1.0f, 0.0f),
                       Point3(-std::sin(a), 0.0f, std::cos(a)),
                       Point3(3.0f * float(i), 3.0f * float(j), 0.5f * float((i + j) % 3)));
            s.AddMesh(torus, true, tm);
        }
    }
}

// World-space triangles of a scene, in capture order (every instance captured).
struct WorldTriangles {
    std::vector<Point3> a, b, c;
    std::vector<RenderInstance*> instance;
    std::vector<int> face;
};

inline WorldTriangles CollectTriangles(RenderGlobalContext& rgc) {
    WorldTriangles w;
    for (int i = 0; i < rgc.NumRenderInstances(); ++i) {
        RenderInstance* inst = rgc.GetRenderInstance(i);
        for (int f = 0; f < inst->mesh->getNumFaces(); ++f) {
            const Face& fc = inst->mesh->faces[f];
            w.a.push_back(inst->objToWorld.PointTransform(inst->mesh->verts[fc.v[0]]));
            w.b.push_back(inst->objToWorld.PointTransform(inst->mesh->verts[fc.v[1]]));
            w.c.push_back(inst->objToWorld.PointTransform(inst->mesh->verts[fc.v[2]]));
            w.instance.push_back(inst);
            w.face.push_back(f);
        }
    }
    return w;
}

struct OracleHit {
    double t = -1.0;
    double minWeight = 0.0; // smallest barycentric weight: near 0 means an edge
    bool hit = false;
};

// Moller-Trumbore in double; two-sided when asked, else only faces whose
// normal (b - a) x (c - a) points along the ray (the accelerator's default
// flip makes that side the front).
inline OracleHit OracleTest(const Point3& a, const Point3& b, const Point3& c, const Ray& ray,
                            bool twoSided) {
    OracleHit h;
    double o[3] = {ray.p.x, ray.p.y, ray.p.z}, d[3] = {ray.dir.x, ray.dir.y, ray.dir.z};
    double e1[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    double e2[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                   e1[0] * e2[1] - e1[1] * e2[0]};
    double nd = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
    if (nd == 0.0 || (!twoSided && nd < 0.0)) return h;
    double pv[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
    double det = e1[0] * pv[0] + e1[1] * pv[1] + e1[2] * pv[2];
    if (det == 0.0) return h;
    double tv[3] = {o[0] - a.x, o[1] - a.y, o[2] - a.z};
    double u = (tv[0] * pv[0] + tv[1] * pv[1] + tv[2] * pv[2]) / det;
    double qv[3] = {tv[1] * e1[2] - tv[2] * e1[1], tv[2] * e1[0] - tv[0] * e1[2],
                    tv[0] * e1[1] - tv[1] * e1[0]};
    double v = (d[0] * qv[0] + d[1] * qv[1] + d[2] * qv[2]) / det;
    double t = (e2[0] * qv[0] + e2[1] * qv[1] + e2[2] * qv[2]) / det;
    h.t = t;
    h.minWeight = std::min({u, v, 1.0 - u - v});
    h.hit = t >= 0.0 && h.minWeight >= 0.0;
    return h;
}

// Rays from random points of a box toward random points of the same box.
inline std::vector<Ray> RandomRays(const Box3& box, int count, std::mt19937& rng) {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<Ray> rays(static_cast<size_t>(count), Ray{});
    Point3 size = box.pmax - box.pmin;
    for (Ray& r : rays) {
        Point3 a = box.pmin + Point3(u(rng), u(rng), u(rng)) * size;
        Point3 b = box.pmin + Point3(u(rng), u(rng), u(rng)) * size;
        r.p = a;
        r.dir = (b - a).Normalize();
        if (r.dir.LengthSquared() == 0.0f) r.dir = Point3(0.0f, 0.0f, 1.0f);
    }
    return rays;
}

// Pinhole camera rays (w x h) looking at the box centre from outside it,
// scanned row by row as a renderer does.
inline std::vector<Ray> CameraRays(const Box3& box, int w, int h) {
    std::vector<Ray> rays;
    rays.reserve(size_t(w) * size_t(h));
    Point3 centre = box.Center(), size = box.pmax - box.pmin;
    float radius = 0.5f * size.Length();
    Point3 eye = centre + Point3(0.35f, -1.0f, 0.45f).Normalize() * (2.2f * radius);
    Point3 fwd = (centre - eye).Normalize();
    Point3 right = CrossProd(fwd, Point3(0.0f, 0.0f, 1.0f)).Normalize();
    Point3 up = CrossProd(right, fwd);
    float half = 0.5f; // tangent of half the field of view
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float sx = (2.0f * (float(x) + 0.5f) / float(w) - 1.0f) * half;
            float sy = (1.0f - 2.0f * (float(y) + 0.5f) / float(h)) * half;
            rays.push_back(Ray{eye, (fwd + right * sx + up * sy).Normalize()});
        }
    }
    return rays;
}

inline Box3 SceneBox(const WorldTriangles& w) {
    Box3 b;
    for (size_t i = 0; i < w.a.size(); ++i) {
        b += w.a[i];
        b += w.b[i];
        b += w.c[i];
    }
    return b;
}

} // namespace vozaz_test
