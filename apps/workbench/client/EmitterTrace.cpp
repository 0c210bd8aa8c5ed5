// The emitter's shading queries: the module's one ray accelerator is built
// on the first NeedOctree of a render and then asked from every render
// thread with a hit record of the thread's own.
#include "DemoEmitter.h"
#include "VozazEvu/VozazEvu.h"

void DemoEmitter::PrepareShading(ShadeContext& sc) {
    GetNewRRay()->NeedOctree(sc);
}

bool DemoEmitter::Trace(ShadeContext&, Ray& ray, SurfaceHit& hit) {
    VozazEvu* accelerator = GetNewRRay();
    RapidHitData record;
    record.nearest = 1;
    if (!accelerator->Intersect(ray, &record, 0, true) || !record.instance) return false;
    const RenderInstance* inst = record.instance;
    const Mesh* mesh = inst->mesh;
    const Face& f = mesh->faces[record.face];
    const Point3 a = inst->objToWorld.PointTransform(mesh->verts[f.v[0]]);
    const Point3 b = inst->objToWorld.PointTransform(mesh->verts[f.v[1]]);
    const Point3 c = inst->objToWorld.PointTransform(mesh->verts[f.v[2]]);
    Point3 n = CrossProd(b - a, c - a).Normalize();
    if (DotProd(n, ray.dir) > 0.0f) n = -n;
    hit.t = record.t;
    hit.normal = n;
    hit.nodeID = inst->nodeID;
    hit.face = record.face;
    return true;
}

bool DemoEmitter::Blocked(ShadeContext&, Ray& ray, int fromNode, int fromFace) {
    VozazEvu* accelerator = GetNewRRay();
    RapidHitData record;
    record.nearest = 0;
    record.excludeNode = fromNode;
    record.excludeFace = fromNode >= 0 ? fromFace : -1;
    return accelerator->Intersect(ray, &record, 0, false) != 0;
}
