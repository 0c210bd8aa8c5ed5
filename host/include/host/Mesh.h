#pragma once
// Host triangle mesh: vertex positions and faces of three vertex indices.
// The flags word of a face carries the material id in its upper 16 bits.
#include <cstdint>
#include <vector>
#include "host/Point3.h"

class Face {
public:
    uint32_t v[3] = {0, 0, 0};
    uint32_t smGroup = 0;
    uint32_t flags = 0;

    void setVerts(uint32_t a, uint32_t b, uint32_t c) {
        v[0] = a;
        v[1] = b;
        v[2] = c;
    }
    uint32_t getVert(int i) const { return v[i]; }
    uint16_t getMatID() const { return uint16_t(flags >> 16); }
    void setMatID(uint16_t id) { flags = (flags & 0xFFFFu) | (uint32_t(id) << 16); }
};

class Mesh {
public:
    Mesh() = default;
    Mesh(const Mesh& other) { *this = other; }
    Mesh& operator=(const Mesh& other) {
        if (this != &other) {
            vertStore = other.vertStore;
            faceStore = other.faceStore;
            Sync();
        }
        return *this;
    }

    // Resizing keeps the leading entries; new entries are zero.
    void setNumVerts(int n) {
        vertStore.resize(size_t(n < 0 ? 0 : n));
        Sync();
    }
    void setNumFaces(int n) {
        faceStore.resize(size_t(n < 0 ? 0 : n));
        Sync();
    }
    int getNumVerts() const { return numVerts; }
    int getNumFaces() const { return numFaces; }
    Point3& getVert(int i) { return verts[i]; }
    const Point3& getVert(int i) const { return verts[i]; }
    void setVert(int i, const Point3& p) { verts[i] = p; }

    // Direct views of the tables, as the host offers them to renderers.
    int numVerts = 0;
    int numFaces = 0;
    Point3* verts = nullptr;
    Face* faces = nullptr;

private:
    void Sync() {
        numVerts = int(vertStore.size());
        numFaces = int(faceStore.size());
        verts = vertStore.empty() ? nullptr : vertStore.data();
        faces = faceStore.empty() ? nullptr : faceStore.data();
    }
    std::vector<Point3> vertStore;
    std::vector<Face> faceStore;
};
