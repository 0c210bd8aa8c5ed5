/*
 * Loads the bunny mesh from its text fixture, scales, turns and stands it on a square ground at
 * the origin, and registers both meshes as render instances of the scene's context. It also
 * precomputes world-space vertices and area-weighted vertex normals so SmoothNormal can blend them
 * at each hit point. It sets up the pinhole camera, whose PrimaryRay and Project map between
 * pixels and world rays. Build must run before any of the scene's queries, because the camera,
 * normals and node ids are only filled there.
 */
#include "DemoScene.h"
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {
constexpr float kBunnyHeight = 1.55f;
constexpr float kGroundHalf = 12.0f;
constexpr float kPi = 3.14159265f;

bool Exists(const std::string& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}
} // namespace

std::string DefaultBunnyPath() {
    std::error_code ec;
    // The link names the running executable, and the fixture is looked for in share/nimbrel beside
    // the executable's folder: for an executable in bin/ this is bin/../share/nimbrel/bunny.txt.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        std::string beside = (self.parent_path().parent_path() / "share" / "nimbrel" / "bunny.txt").string();
        if (Exists(beside)) return beside;
    }
    if (Exists(NIMBREL_BUNNY_SOURCE_PATH)) return NIMBREL_BUNNY_SOURCE_PATH;
    // The install path is returned without a check, so a missing file shows up later as
    // ReadBunny's error.
    return NIMBREL_BUNNY_INSTALL_PATH;
}

bool ReadBunny(const std::string& path, Mesh& mesh, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the bunny mesh " + path;
        return false;
    }
    long nv = 0, nf = 0;
    // Counts are read as long and capped at ten million so that the int casts below hold; a mesh
    // needs at least three vertices and one face.
    if (!(in >> nv >> nf) || nv < 3 || nf < 1 || nv > 10000000 || nf > 10000000) {
        error = path + ": not a mesh (bad counts)";
        return false;
    }
    // The mesh is filled in a local and copied to `mesh` only at the end, so on any error the
    // caller's mesh is left as it was.
    Mesh m;
    m.setNumVerts(int(nv));
    m.setNumFaces(int(nf));
    for (long i = 0; i < nv; ++i) {
        Point3 p;
        if (!(in >> p.x >> p.y >> p.z)) {
            error = path + ": vertex list ends early";
            return false;
        }
        m.setVert(int(i), p);
    }
    for (long i = 0; i < nf; ++i) {
        long a, b, c;
        // Indices are checked against the vertex count, so Build and SmoothNormal can index the
        // vertex arrays without checks.
        if (!(in >> a >> b >> c) || a < 0 || b < 0 || c < 0 || a >= nv || b >= nv || c >= nv) {
            error = path + ": bad face " + std::to_string(i);
            return false;
        }
        m.faces[i].setVerts(uint32_t(a), uint32_t(b), uint32_t(c));
    }
    mesh = m;
    return true;
}

void Camera::LookAt(const Point3& from, const Point3& target, float fovDegrees, int w, int h) {
    eye = from;
    forward = (target - from).Normalize();
    // Right is taken against world up, so the view direction must not be vertical, or the cross
    // product has no length.
    right = CrossProd(forward, Point3(0.0f, 1.0f, 0.0f)).Normalize();
    up = CrossProd(right, forward);
    width = w;
    height = h;
    // Focal length in pixels from the horizontal field of view: at 480 pixels wide and 46 degrees,
    // 240 / tan 23° gives about 565.
    focal = 0.5f * float(w) / std::tan(0.5f * fovDegrees * kPi / 180.0f);
}

Ray Camera::PrimaryRay(float x, float y) const {
    Ray r;
    r.p = eye;
    const float sx = x - 0.5f * float(width);
    // Pixel rows grow downwards, so y is flipped to point along up.
    const float sy = 0.5f * float(height) - y;
    r.dir = (forward * focal + right * sx + up * sy).Normalize();
    return r;
}

bool Camera::Project(const Point3& p, float& x, float& y, float& distance) const {
    const Point3 d = p - eye;
    const float z = DotProd(d, forward);
    // Points on or behind a plane just in front of the eye are rejected, which also keeps the
    // division by z away from zero.
    if (z <= 1e-3f) return false;
    x = 0.5f * float(width) + focal * DotProd(d, right) / z;
    y = 0.5f * float(height) - focal * DotProd(d, up) / z;
    // This is the straight-line distance to the eye, not the depth along forward.
    distance = d.Length();
    return true;
}

Point3 DemoScene::SmoothNormal(int face, const Point3& p) const {
    if (face < 0 || face >= bunny.getNumFaces()) return Point3(0.0f, 1.0f, 0.0f);
    const Face& f = bunny.faces[face];
    // The barycentric weights come from the signed sub-triangle areas measured against the face
    // normal n. Dividing by |n|² makes them sum to one for a point in the face's plane.
    const Point3 &a = bunnyWorldVerts[f.v[0]], &b = bunnyWorldVerts[f.v[1]], &c = bunnyWorldVerts[f.v[2]];
    const Point3 n = CrossProd(b - a, c - a);
    const float area = DotProd(n, n);
    // A face with no area gives no weights, so its first vertex's normal is returned.
    if (area <= 0.0f) return bunnyWorldNormals[f.v[0]];
    const float wa = DotProd(CrossProd(b - p, c - p), n) / area;
    const float wb = DotProd(CrossProd(c - p, a - p), n) / area;
    const float wc = 1.0f - wa - wb;
    return (bunnyWorldNormals[f.v[0]] * wa + bunnyWorldNormals[f.v[1]] * wb + bunnyWorldNormals[f.v[2]] * wc)
        .Normalize();
}

bool DemoScene::Build(const std::string& bunnyPath, int width, int height, std::string& error) {
    if (!ReadBunny(bunnyPath, bunny, error)) return false;

    // Stand the bunny on the ground, centred, at a height of kBunnyHeight.
    const float inf = std::numeric_limits<float>::infinity();
    Point3 lo(inf, inf, inf), hi(-inf, -inf, -inf);
    for (int i = 0; i < bunny.getNumVerts(); ++i) {
        const Point3& p = bunny.getVert(i);
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    // The scale brings the model to the target height: a model 0.155 units tall gets s = 10.
    const float s = kBunnyHeight / (hi.y - lo.y);
    const float turn = 30.0f * kPi / 180.0f; // a three-quarter view
    const float c = std::cos(turn) * s, n = std::sin(turn) * s;
    // One matrix holds both the turn about the vertical axis and the uniform scale s.
    Matrix3 rotScale(Point3(c, 0.0f, -n), Point3(0.0f, s, 0.0f), Point3(n, 0.0f, c),
                     Point3(0.0f, 0.0f, 0.0f));
    const Point3 centre((lo.x + hi.x) * 0.5f, lo.y, (lo.z + hi.z) * 0.5f);
    // The translation moves the transformed bottom centre of the bounding box to the origin, so
    // the bunny stands on y = 0, centred in x and z.
    rotScale.SetTrans(-rotScale.VectorTransform(centre));
    bunnyNode.SetNodeTM(rotScale);
    bunnyNode.SetMtl(&twoSided);

    // World-space vertices and area-weighted vertex normals for smooth shading.
    const Matrix3 tm = bunnyNode.GetNodeTM(0);
    bunnyWorldVerts.resize(size_t(bunny.getNumVerts()));
    bunnyWorldNormals.assign(bunnyWorldVerts.size(), Point3(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < bunny.getNumVerts(); ++i)
        bunnyWorldVerts[size_t(i)] = tm.PointTransform(bunny.getVert(i));
    for (int f = 0; f < bunny.getNumFaces(); ++f) {
        const Face& face = bunny.faces[f];
        const Point3& a = bunnyWorldVerts[face.v[0]];
        // The unnormalised cross product is twice the face's area, so summing it weights each face
        // by its size before the normals are normalised.
        const Point3 n = CrossProd(bunnyWorldVerts[face.v[1]] - a, bunnyWorldVerts[face.v[2]] - a);
        for (int k = 0; k < 3; ++k) bunnyWorldNormals[face.v[k]] += n;
    }
    for (Point3& n : bunnyWorldNormals) n = n.Normalize();

    // Two triangles facing up (seen from above only: a one-sided material).
    ground.setNumVerts(4);
    ground.setNumFaces(2);
    ground.setVert(0, Point3(-kGroundHalf, 0.0f, -kGroundHalf));
    ground.setVert(1, Point3(kGroundHalf, 0.0f, -kGroundHalf));
    ground.setVert(2, Point3(kGroundHalf, 0.0f, kGroundHalf));
    ground.setVert(3, Point3(-kGroundHalf, 0.0f, kGroundHalf));
    ground.faces[0].setVerts(0, 1, 2);
    ground.faces[1].setVerts(0, 2, 3);
    groundNode.SetMtl(&oneSided);

    // The context is cleared first so that a second Build does not keep the previous instances.
    context.ClearInstances();
    bunnyID = context.AddInstance(&bunny, &bunnyNode, bunnyNode.GetNodeTM(0))->nodeID;
    groundID = context.AddInstance(&ground, &groundNode, groundNode.GetNodeTM(0))->nodeID;

    // Between the bunny and the fountain to its left, both whole in frame.
    camera.LookAt(Point3(-0.35f, 1.55f, 5.8f), Point3(-0.85f, 0.62f, 0.0f), 46.0f, width, height);
    toSun = Point3(0.6f, 0.62f, 0.5f).Normalize();
    return true;
}
