// The classic parameter block: parameters by index, stamped with a version.
#include <algorithm>
#include "ParamBlockImpl.h"

namespace {
// Scalars are stored as a triple with the value first and zeros after; FloatTriple names the types
// that use all three floats.
std::array<float, 3> Triple(float a, float b, float c) {
    return {a, b, c};
}
bool FloatTriple(ParamType t) {
    return t == TYPE_POINT3 || t == TYPE_RGBA;
}

class ClassicParamBlockDesc : public ClassDesc {
public:
    int IsPublic() override { return 0; }
    void* Create(BOOL) override { return static_cast<ReferenceTarget*>(new ClassicParamBlock()); }
    const char* ClassName() override { return "ParamBlock"; }
    SClass_ID SuperClassID() override { return PARAMETER_BLOCK_CLASS_ID; }
    Class_ID ClassID() override { return PARAMBLOCK_CLASS_ID; }
    const char* Category() override { return ""; }
};

// Chunks of a classic block.
constexpr USHORT kClassicHeaderChunk = 0x0001; // u32 version, u32 parameter count
constexpr USHORT kClassicParamChunk = 0x0002;  // one ParamSlot record
// Caps both the header's count and the number of parameter chunks, which bounds what a damaged
// file can make Load allocate.
constexpr std::uint32_t kMaxParams = 4096;
} // namespace

ClassDesc* GetClassicParamBlockDesc() {
    // Built on the first call and kept for the life of the program.
    static ClassicParamBlockDesc desc;
    return &desc;
}

// Makes one slot for each of the count entries of desc, in order, taking its type, animatable flag
// and id.
ClassicParamBlock::ClassicParamBlock(const ParamBlockDescID* desc, int count, DWORD v) : version(v) {
    for (int i = 0; i < count; ++i) {
        ParamSlot s;
        s.type = desc[i].type;
        s.animatable = desc[i].animatable != 0;
        s.id = int(desc[i].id);
        slots.push_back(s);
    }
}

IParamBlock* CreateParameterBlock(const ParamBlockDescID* pdesc, int count, DWORD version) {
    // A null description or a negative count gives nullptr; a count of zero gives a block with no
    // parameters.
    if (!pdesc || count < 0) return nullptr;
    return new ClassicParamBlock(pdesc, count, version);
}

IParamBlock* CreateParameterBlock(const ParamBlockDesc* pdesc, int count, DWORD version) {
    if (!pdesc || count < 0) return nullptr;
    // Converts to ParamBlockDescID using the position as the id, so entry 2 gets id 2.
    std::vector<ParamBlockDescID> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back({pdesc[i].type, pdesc[i].user, pdesc[i].animatable, DWORD(i)});
    return new ClassicParamBlock(ids.data(), count, version);
}

CStr ClassicParamBlock::SubAnimName(int i) {
    CStr name;
    GetParamName request(name, i);
    // Dependents may fill name through the request; if none does, the fallback for i = 3 is
    // Parameter 3.
    NotifyDependents(FOREVER, reinterpret_cast<PartID>(&request), REFMSG_GET_PARAM_NAME, NOTIFY_ALL, FALSE);
    if (name.isNull()) name.printf("Parameter %d", i);
    return name;
}

RefTargetHandle ClassicParamBlock::Clone(RemapDir&) {
    auto* copy = new ClassicParamBlock();
    // Only slots and version go into the copy.
    copy->slots = slots;
    copy->version = version;
    return copy;
}

ParamType ClassicParamBlock::GetParameterType(int i) {
    // An index with no slot reads as a float parameter that is not animatable and whose id is the
    // index.
    ParamSlot* s = Slot(i);
    return s ? s->type : TYPE_FLOAT;
}
DWORD ClassicParamBlock::GetParamID(int i) {
    ParamSlot* s = Slot(i);
    return s ? DWORD(s->id) : DWORD(i);
}
BOOL ClassicParamBlock::IsAnimatable(int i) {
    ParamSlot* s = Slot(i);
    return s && s->animatable;
}

BOOL ClassicParamBlock::Changed() {
    // Always TRUE, so each setter returns it after notifying dependents.
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    return TRUE;
}

BOOL ClassicParamBlock::SetValue(int i, TimeValue t, float v) {
    ParamSlot* s = Slot(i);
    // A type mismatch or a bad index returns FALSE without touching the slot or notifying anyone.
    if (!s || s->type != TYPE_FLOAT) return FALSE;
    s->Set(t, Triple(v, 0.0f, 0.0f));
    return Changed();
}
BOOL ClassicParamBlock::SetValue(int i, TimeValue, int v) {
    ParamSlot* s = Slot(i);
    if (!s || !s->IsInteger()) return FALSE;
    s->ival = v;
    return Changed();
}
BOOL ClassicParamBlock::SetValue(int i, TimeValue t, const Point3& v) {
    ParamSlot* s = Slot(i);
    if (!s || !FloatTriple(s->type)) return FALSE;
    s->Set(t, Triple(v.x, v.y, v.z));
    return Changed();
}
BOOL ClassicParamBlock::SetValue(int i, TimeValue t, const Color& v) {
    // Colour goes through the Point3 setter, so it works on both point and colour parameters.
    return SetValue(i, t, Point3(v.r, v.g, v.b));
}
BOOL ClassicParamBlock::GetValue(int i, TimeValue t, float& v, Interval& ivalid) {
    ParamSlot* s = Slot(i);
    if (!s || s->type != TYPE_FLOAT) return FALSE;
    v = s->Get(t, ivalid)[0];
    return TRUE;
}
// Integers ignore time and leave the validity interval unchanged.
BOOL ClassicParamBlock::GetValue(int i, TimeValue, int& v, Interval&) {
    ParamSlot* s = Slot(i);
    if (!s || !s->IsInteger()) return FALSE;
    v = s->ival;
    return TRUE;
}
BOOL ClassicParamBlock::GetValue(int i, TimeValue t, Point3& v, Interval& ivalid) {
    ParamSlot* s = Slot(i);
    if (!s || !FloatTriple(s->type)) return FALSE;
    auto r = s->Get(t, ivalid);
    v = Point3(r[0], r[1], r[2]);
    return TRUE;
}
BOOL ClassicParamBlock::GetValue(int i, TimeValue t, Color& v, Interval& ivalid) {
    Point3 p;
    if (!GetValue(i, t, p, ivalid)) return FALSE;
    v = Color(p.x, p.y, p.z);
    return TRUE;
}
BOOL ClassicParamBlock::KeyFrameAtTime(int i, TimeValue t) {
    ParamSlot* s = Slot(i);
    return s && s->KeyAt(t);
}
int ClassicParamBlock::NumKeys(int i) {
    ParamSlot* s = Slot(i);
    return s ? int(s->keys.size()) : 0;
}

IOResult ClassicParamBlock::Save(ISave* isave) {
    ULONG n = 0;
    isave->BeginChunk(kClassicHeaderChunk);
    // The header holds the version and the slot count; Load checks the count against the parameter
    // chunks it finds.
    std::uint32_t head[2] = {version, std::uint32_t(slots.size())};
    isave->Write(head, sizeof head, &n);
    isave->EndChunk();
    for (const ParamSlot& s : slots) {
        isave->BeginChunk(kClassicParamChunk);
        s.Save(isave);
        isave->EndChunk();
    }
    return IO_OK;
}

IOResult ClassicParamBlock::Load(ILoad* iload) {
    std::uint32_t head[2] = {0, 0};
    bool haveHeader = false;
    std::vector<ParamSlot> loaded;
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        ULONG n = 0;
        switch (iload->CurChunkID()) {
        case kClassicHeaderChunk:
            // A failed header read or a count above kMaxParams stops the load; the block keeps its
            // old contents, since nothing is stored until the end.
            if (iload->Read(head, sizeof head, &n) != IO_OK || head[1] > kMaxParams) return IO_ERROR;
            haveHeader = true;
            break;
        case kClassicParamChunk: {
            if (loaded.size() >= kMaxParams) return IO_ERROR;
            ParamSlot s;
            if (s.Load(iload) != IO_OK) return IO_ERROR;
            loaded.push_back(std::move(s));
            break;
        }
        default:
            break;
        }
        if (iload->CloseChunk() != IO_OK) return IO_ERROR;
    }
    // Any end other than IO_ERROR is accepted, but a header must have come and its count must
    // match: a header of 3 with two parameter chunks fails.
    if (res == IO_ERROR || !haveHeader || loaded.size() != head[1]) return IO_ERROR;
    version = head[0];
    // Version and slots change together, and only after every chunk has been read.
    slots = std::move(loaded);
    return IO_OK;
}
