// Host scene node: name, (optionally keyed) transform, render properties,
// and its own chunks in scene files.
#include "host/INode.h"
#include <algorithm>
#include <cstring>
#include "host/ClassDesc.h"
#include "host/SceneIO.h"

namespace {

// Chunks of a node.
constexpr USHORT kNameChunk = 0x0010;
constexpr USHORT kTMChunk = 0x0020;
constexpr USHORT kKeyChunk = 0x0030; // one per key: time, then the matrix
constexpr USHORT kRenderChunk = 0x0040;

// Twelve floats: the four rows of three that WriteMatrix and ReadMatrix use, with row r, column c
// at index r * 3 + c.
constexpr ULONG kMatrixBytes = sizeof(float) * 12;

void WriteMatrix(ISave* isave, const Matrix3& tm) {
    float v[12];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) v[r * 3 + c] = tm.m[r][c];
    ULONG n = 0;
    isave->Write(v, kMatrixBytes, &n);
}

// A failed read returns its result and leaves tm unchanged, because values are copied in only
// after the read succeeds.
IOResult ReadMatrix(ILoad* iload, Matrix3& tm) {
    float v[12];
    ULONG n = 0;
    IOResult res = iload->Read(v, kMatrixBytes, &n);
    if (res != IO_OK) return res;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) tm.m[r][c] = v[r * 3 + c];
    return IO_OK;
}

// Interpolates each row linearly, so u = 0 gives a and u = 1 gives b; the rows are not
// renormalised afterwards.
Matrix3 Lerp(const Matrix3& a, const Matrix3& b, float u) {
    Matrix3 r;
    for (int i = 0; i < 4; ++i) r.m[i] = a.m[i] + (b.m[i] - a.m[i]) * u;
    return r;
}

// Exact row-by-row equality; nearly equal matrices count as different and make the result
// interpolate.
bool SameMatrix(const Matrix3& a, const Matrix3& b) {
    for (int i = 0; i < 4; ++i)
        if (a.m[i] != b.m[i]) return false;
    return true;
}

class NodeClassDesc : public ClassDesc {
public:
    int IsPublic() override { return 0; }
    // Converts to ReferenceTarget* before void*, so a caller that casts back to ReferenceTarget
    // gets the right subobject.
    void* Create(BOOL) override { return static_cast<ReferenceTarget*>(new INode()); }
    const char* ClassName() override { return "Node"; }
    SClass_ID SuperClassID() override { return BASENODE_CLASS_ID; }
    Class_ID ClassID() override { return INODE_CLASS_ID; }
    const char* Category() override { return ""; }
};

// Nodes are host classes: scene files can always recreate them.
struct RegisterNodeClass {
    NodeClassDesc desc;
    // Adds the description at static initialisation and removes it again at static destruction.
    RegisterNodeClass() { GetClassRegistry().AddClass(&desc); }
    ~RegisterNodeClass() { GetClassRegistry().RemoveClass(&desc); }
};
RegisterNodeClass gRegisterNodeClass;

} // namespace

INode::~INode() {
    DeleteAllRefsFromMe();
}

void INode::SetName(const char* n) {
    name = n ? n : "";
    NotifyDependents(FOREVER, PART_ALL, REFMSG_NODE_NAMECHANGE);
}

Matrix3 INode::GetNodeTM(TimeValue t, Interval* valid) {
    // Without keys the static matrix holds at every time, and valid is left untouched.
    if (keys.empty()) return nodeTM;
    Interval iv;
    Matrix3 tm;
    // Outside the keyed range the nearest end key holds, valid out to the matching infinity.
    if (t <= keys.front().t) {
        iv.Set(TIME_NegInfinity, keys.front().t);
        tm = keys.front().tm;
    } else if (t >= keys.back().t) {
        iv.Set(keys.back().t, TIME_PosInfinity);
        tm = keys.back().tm;
    } else {
        // upper_bound yields the first key later than t, so prev is the last key at or before t; t
        // lies strictly inside the range, so both exist.
        auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                     [](TimeValue v, const TMKey& k) { return v < k.t; });
        auto prev = next - 1;
        if (SameMatrix(prev->tm, next->tm)) {
            iv.Set(prev->t, next->t);
            tm = prev->tm;
        } else {
            iv.SetInstant(t);
            // Example: keys at 0 and 100 with t = 25 give u = 0.25; the differences go through
            // double so large times stay exact.
            float u = float(double(t - prev->t) / double(next->t - prev->t));
            tm = Lerp(prev->tm, next->tm, u);
        }
    }
    // Only narrows the caller's interval, so validity can be gathered over several calls.
    if (valid) *valid &= iv;
    return tm;
}

void INode::SetNodeTM(const Matrix3& tm) {
    nodeTM = tm;
    // Setting a static matrix drops every key, so it wins at all times.
    keys.clear();
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

void INode::SetNodeTMKey(TimeValue t, const Matrix3& tm) {
    // lower_bound finds the first key at or after t; an equal time is overwritten, which keeps
    // keys sorted with no duplicate times, as Load also requires.
    auto at =
        std::lower_bound(keys.begin(), keys.end(), t, [](const TMKey& k, TimeValue v) { return k.t < v; });
    if (at != keys.end() && at->t == t)
        at->tm = tm;
    else
        keys.insert(at, TMKey{t, tm});
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

IOResult INode::Save(ISave* isave) {
    ULONG n = 0;
    // Chunks go out as name, static matrix, keys in time order, then the two render flags; Load
    // takes them in any order except keys among themselves.
    isave->BeginChunk(kNameChunk);
    isave->WriteCString(name.c_str());
    isave->EndChunk();
    isave->BeginChunk(kTMChunk);
    WriteMatrix(isave, nodeTM);
    isave->EndChunk();
    for (const TMKey& k : keys) {
        isave->BeginChunk(kKeyChunk);
        isave->Write(&k.t, sizeof(k.t), &n);
        WriteMatrix(isave, k.tm);
        isave->EndChunk();
    }
    isave->BeginChunk(kRenderChunk);
    isave->Write(&renderable, sizeof(renderable), &n);
    isave->Write(&primaryVisibility, sizeof(primaryVisibility), &n);
    isave->EndChunk();
    return IO_OK;
}

IOResult INode::Load(ILoad* iload) {
    // Read into a fresh node first so a damaged file leaves this one as it was.
    std::string newName;
    Matrix3 newTM;
    std::vector<TMKey> newKeys;
    // Both flags default to 1 when a file has no render chunk.
    int newRenderable = 1, newPrimary = 1;
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        ULONG n = 0;
        switch (iload->CurChunkID()) {
        case kNameChunk: {
            char* text = nullptr;
            res = iload->ReadCStringChunk(&text);
            if (res == IO_OK) newName = text ? text : "";
            break;
        }
        case kTMChunk:
            res = ReadMatrix(iload, newTM);
            break;
        case kKeyChunk: {
            TMKey k{0, Matrix3()};
            res = iload->Read(&k.t, sizeof(k.t), &n);
            if (res == IO_OK) res = ReadMatrix(iload, k.tm);
            if (res == IO_OK) {
                // Times must rise strictly, so a duplicate time also fails.
                if (!newKeys.empty() && newKeys.back().t >= k.t)
                    res = IO_ERROR; // keys come sorted
                else
                    newKeys.push_back(k);
            }
            break;
        }
        case kRenderChunk:
            res = iload->Read(&newRenderable, sizeof(newRenderable), &n);
            if (res == IO_OK) res = iload->Read(&newPrimary, sizeof(newPrimary), &n);
            break;
        default:
            break;
        }
        iload->CloseChunk();
        if (res != IO_OK) return res;
    }
    // A normal end of chunks reports IO_END; any other result is passed back and nothing is
    // committed.
    if (res != IO_END) return res;
    name = std::move(newName);
    nodeTM = newTM;
    keys = std::move(newKeys);
    renderable = newRenderable;
    primaryVisibility = newPrimary;
    return IO_OK;
}
