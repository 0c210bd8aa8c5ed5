#pragma once
// The demo's mesh scene as the host's renderer sees it: the bunny (with a
// two-sided material) standing on a ground plane, a pinhole camera and a
// sun. The render context lists one render instance per mesh node.
#include <string>
#include <vector>
#include "host/INode.h"
#include "host/Mesh.h"
#include "host/Mtl.h"
#include "host/Render.h"

struct Camera {
    Point3 eye, forward, right, up;
    float focal = 1.0f; // pixels
    int width = 0, height = 0;

    void LookAt(const Point3& from, const Point3& target, float fovDegrees, int w, int h);
    // Unit-direction ray through pixel position (x, y) (pixel centres at +0.5).
    Ray PrimaryRay(float x, float y) const;
    // Pixel position and distance of a world point; false behind the camera.
    bool Project(const Point3& p, float& x, float& y, float& distance) const;
};

class DemoScene {
public:
    DemoScene() = default;
    DemoScene(const DemoScene&) = delete;
    DemoScene& operator=(const DemoScene&) = delete;

    // Reads the bunny and sets up nodes, materials, instances and camera.
    bool Build(const std::string& bunnyPath, int width, int height, std::string& error);

    int BunnyFaces() const { return bunny.getNumFaces(); }
    int BunnyNodeID() const { return bunnyID; }
    int GroundNodeID() const { return groundID; }
    // The bunny's vertex normals blended at world point p of face `face`.
    Point3 SmoothNormal(int face, const Point3& p) const;

    RenderGlobalContext context;
    Camera camera;
    Point3 toSun; // unit direction towards the sun

private:
    Mesh bunny, ground;
    Mtl twoSided{MTLREQ_2SIDE};
    Mtl oneSided{0};
    INode bunnyNode{"Bunny"};
    INode groundNode{"Ground"};
    int bunnyID = -1, groundID = -1;
    std::vector<Point3> bunnyWorldVerts, bunnyWorldNormals;
};

// The bunny fixture: beside the workbench (../share/nimbrel), the source tree,
// the installed share folder.
std::string DefaultBunnyPath();
// Reads the fixture's text format ("V F", V lines "x y z", F lines "a b c").
bool ReadBunny(const std::string& path, Mesh& mesh, std::string& error);
