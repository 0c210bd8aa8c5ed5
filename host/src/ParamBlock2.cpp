// Parameter blocks addressed by id, their descriptions, and the converter of
// old classic blocks.
#include <algorithm>
#include "platform/Resources.h"
#include "ParamBlockImpl.h"

namespace {
std::array<float, 3> Triple(float a, float b, float c) {
    return {a, b, c};
}
bool FloatTriple(int t) {
    return t == TYPE_POINT3 || t == TYPE_RGBA;
}

// Every live description; never freed so that descriptions of modules that
// are torn down late can still unregister.
std::vector<ParamBlockDesc2*>& LiveDescs() {
    static auto* descs = new std::vector<ParamBlockDesc2*>();
    return *descs;
}

class ParamBlock2ClassDesc : public ClassDesc {
public:
    int IsPublic() override { return 0; }
    void* Create(BOOL) override { return static_cast<ReferenceTarget*>(new ParamBlock2Impl()); }
    const char* ClassName() override { return "ParamBlock2"; }
    SClass_ID SuperClassID() override { return PARAMETER_BLOCK2_CLASS_ID; }
    Class_ID ClassID() override { return PARAMBLOCK2_CLASS_ID; }
    const char* Category() override { return ""; }
};

// Chunks of a block: which description it belongs to, then one record per parameter.
constexpr USHORT kHeaderChunk =
    0x0001; // u32 owner super class, u32 class a, b, i32 block id, i32 version, u32 count
constexpr USHORT kParamChunk = 0x0002;
constexpr std::uint32_t kMaxParams = 4096;

ParamSlot SlotFor(const ParamDef& d) {
    ParamSlot s;
    s.type = ParamType(d.type);
    s.animatable = (d.flags & P_ANIMATABLE) != 0;
    s.id = d.id;
    s.ival = int(d.def.x);
    s.v = {d.def.x, d.def.y, d.def.z};
    return s;
}
} // namespace

ClassDesc* GetParamBlock2Desc() {
    static ParamBlock2ClassDesc desc;
    return &desc;
}

ParamBlockDesc2::ParamBlockDesc2(BlockID id, const char* intName, int localName, ClassDesc2* classDesc,
                                 USHORT blockFlags, int refNo, std::initializer_list<ParamDef> params,
                                 int ver)
    : ID(id), int_name(intName), local_name(localName), cd(classDesc), flags(blockFlags), ref_no(refNo),
      version(ver), paramdefs(params) {
    if (cd) cd->AddParamBlockDesc(this);
    LiveDescs().push_back(this);
}

ParamBlockDesc2::~ParamBlockDesc2() {
    std::erase(LiveDescs(), this);
}

int ParamBlockDesc2::IDtoIndex(ParamID id) const {
    for (int i = 0; i < Count(); ++i)
        if (paramdefs[size_t(i)].id == id) return i;
    return -1;
}

const ParamDef* ParamBlockDesc2::GetParamDef(ParamID id) const {
    int i = IDtoIndex(id);
    return i < 0 ? nullptr : &paramdefs[size_t(i)];
}

ParamBlockDesc2* FindParamBlockDesc2(SClass_ID sclass, const Class_ID& owner, BlockID id) {
    for (ParamBlockDesc2* d : LiveDescs())
        if (d->cd && d->ID == id && d->cd->ClassID() == owner && d->cd->SuperClassID() == sclass) return d;
    return nullptr;
}

float IParamBlock2::GetFloat(ParamID id, TimeValue t) {
    float v = 0.0f;
    Interval iv = FOREVER;
    GetValue(id, t, v, iv);
    return v;
}
int IParamBlock2::GetInt(ParamID id, TimeValue t) {
    int v = 0;
    Interval iv = FOREVER;
    GetValue(id, t, v, iv);
    return v;
}
Point3 IParamBlock2::GetPoint3(ParamID id, TimeValue t) {
    Point3 v;
    Interval iv = FOREVER;
    GetValue(id, t, v, iv);
    return v;
}
Color IParamBlock2::GetColor(ParamID id, TimeValue t) {
    Color v;
    Interval iv = FOREVER;
    GetValue(id, t, v, iv);
    return v;
}

ParamBlock2Impl::ParamBlock2Impl(ParamBlockDesc2* d, ReferenceMaker* o) : desc(d), owner(o) {
    for (const ParamDef& p : d->paramdefs) slots.push_back(SlotFor(p));
}

IParamBlock2* CreateParameterBlock2(ParamBlockDesc2* pdesc, ReferenceMaker* owner) {
    return pdesc ? new ParamBlock2Impl(pdesc, owner) : nullptr;
}

ReferenceMaker* ParamBlock2Impl::GetOwner() {
    if (owner) return owner;
    return NumDependents() > 0 ? GetDependent(0) : nullptr;
}

ParamSlot* ParamBlock2Impl::Slot(ParamID id) {
    for (ParamSlot& s : slots)
        if (s.id == id) return &s;
    return nullptr;
}

ParamID ParamBlock2Impl::IndextoID(int index) {
    return index >= 0 && index < NumParams() ? ParamID(slots[size_t(index)].id) : ParamID(-1);
}
int ParamBlock2Impl::IDtoIndex(ParamID id) {
    for (int i = 0; i < NumParams(); ++i)
        if (slots[size_t(i)].id == id) return i;
    return -1;
}
ParamType2 ParamBlock2Impl::GetParameterType(ParamID id) {
    ParamSlot* s = Slot(id);
    return s ? s->type : -1;
}

// Host-given name request first (the owner may know a better name), then
// the description's display name from the owner's module, then its internal name.
CStr ParamBlock2Impl::SubAnimName(int i) {
    CStr name;
    GetParamName request(name, i);
    NotifyDependents(FOREVER, reinterpret_cast<PartID>(&request), REFMSG_GET_PARAM_NAME, NOTIFY_ALL, FALSE);
    if (!name.isNull() || !desc || i < 0 || i >= desc->Count()) return name;
    const ParamDef& d = desc->paramdefs[size_t(i)];
    char buffer[256];
    if (d.local_name && desc->cd && LoadStringA(desc->cd->HInstance(), UINT(d.local_name), buffer, 256) > 0)
        return CStr(buffer);
    return CStr(d.int_name);
}

RefTargetHandle ParamBlock2Impl::Clone(RemapDir&) {
    auto* copy = new ParamBlock2Impl();
    copy->desc = desc;
    copy->slots = slots;
    return copy;
}

BOOL ParamBlock2Impl::Changed(ParamID id) {
    lastParam = id;
    if (notify) NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    return TRUE;
}

BOOL ParamBlock2Impl::SetValue(ParamID id, TimeValue t, float v, int) {
    ParamSlot* s = Slot(id);
    if (!s || s->type != TYPE_FLOAT) return FALSE;
    s->Set(t, Triple(v, 0.0f, 0.0f));
    return Changed(id);
}
BOOL ParamBlock2Impl::SetValue(ParamID id, TimeValue, int v, int) {
    ParamSlot* s = Slot(id);
    if (!s || !s->IsInteger()) return FALSE;
    s->ival = v;
    return Changed(id);
}
BOOL ParamBlock2Impl::SetValue(ParamID id, TimeValue t, const Point3& v, int) {
    ParamSlot* s = Slot(id);
    if (!s || !FloatTriple(s->type)) return FALSE;
    s->Set(t, Triple(v.x, v.y, v.z));
    return Changed(id);
}
BOOL ParamBlock2Impl::SetValue(ParamID id, TimeValue t, const Color& v, int tabIndex) {
    return SetValue(id, t, Point3(v.r, v.g, v.b), tabIndex);
}
BOOL ParamBlock2Impl::GetValue(ParamID id, TimeValue t, float& v, Interval& ivalid, int) {
    ParamSlot* s = Slot(id);
    if (!s || s->type != TYPE_FLOAT) return FALSE;
    v = s->Get(t, ivalid)[0];
    return TRUE;
}
BOOL ParamBlock2Impl::GetValue(ParamID id, TimeValue, int& v, Interval&, int) {
    ParamSlot* s = Slot(id);
    if (!s || !s->IsInteger()) return FALSE;
    v = s->ival;
    return TRUE;
}
BOOL ParamBlock2Impl::GetValue(ParamID id, TimeValue t, Point3& v, Interval& ivalid, int) {
    ParamSlot* s = Slot(id);
    if (!s || !FloatTriple(s->type)) return FALSE;
    auto r = s->Get(t, ivalid);
    v = Point3(r[0], r[1], r[2]);
    return TRUE;
}
BOOL ParamBlock2Impl::GetValue(ParamID id, TimeValue t, Color& v, Interval& ivalid, int tabIndex) {
    Point3 p;
    if (!GetValue(id, t, p, ivalid, tabIndex)) return FALSE;
    v = Color(p.x, p.y, p.z);
    return TRUE;
}
BOOL ParamBlock2Impl::KeyFrameAtTime(ParamID id, TimeValue t, int) {
    ParamSlot* s = Slot(id);
    return s && s->KeyAt(t);
}
int ParamBlock2Impl::NumKeys(ParamID id) {
    ParamSlot* s = Slot(id);
    return s ? int(s->keys.size()) : 0;
}

IOResult ParamBlock2Impl::Save(ISave* isave) {
    if (!desc || !desc->cd) return IO_ERROR;
    ULONG n = 0;
    Class_ID cid = desc->cd->ClassID();
    std::uint32_t head[6] = {desc->cd->SuperClassID(),
                             cid.PartA(),
                             cid.PartB(),
                             std::uint32_t(std::int32_t(desc->ID)),
                             std::uint32_t(desc->version),
                             std::uint32_t(slots.size())};
    isave->BeginChunk(kHeaderChunk);
    isave->Write(head, sizeof head, &n);
    isave->EndChunk();
    for (const ParamSlot& s : slots) {
        isave->BeginChunk(kParamChunk);
        s.Save(isave);
        isave->EndChunk();
    }
    return IO_OK;
}

IOResult ParamBlock2Impl::Load(ILoad* iload) {
    std::uint32_t head[6] = {};
    ParamBlockDesc2* found = nullptr;
    std::vector<ParamSlot> loaded;
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        ULONG n = 0;
        switch (iload->CurChunkID()) {
        case kHeaderChunk:
            if (iload->Read(head, sizeof head, &n) != IO_OK || head[5] > kMaxParams) return IO_ERROR;
            found = FindParamBlockDesc2(head[0], Class_ID(head[1], head[2]), BlockID(std::int32_t(head[3])));
            if (!found) return IO_ERROR;
            break;
        case kParamChunk: {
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
    if (res == IO_ERROR || !found || loaded.size() != head[5]) return IO_ERROR;
    // The description decides the layout; saved values fill the parameters
    // whose id and type still match.
    desc = found;
    slots.clear();
    for (const ParamDef& d : desc->paramdefs) slots.push_back(SlotFor(d));
    for (ParamSlot& saved : loaded) {
        ParamSlot* s = Slot(ParamID(saved.id));
        if (!s || s->type != saved.type) continue;
        s->ival = saved.ival;
        s->v = saved.v;
        s->keys = s->Keyable() ? std::move(saved.keys) : std::vector<ParamKey>();
    }
    return IO_OK;
}

ParamBlock2PLCB::ParamBlock2PLCB(const ParamVersionDesc* v, int c, ParamBlockDesc2* pd, ReferenceTarget* t,
                                 int r)
    : versions(v), count(c), pbdesc(pd), targ(t), ref_num(r) {}

void ParamBlock2PLCB::proc(ILoad*) {
    if (!targ || !pbdesc || ref_num < 0 || ref_num >= targ->NumRefs()) return;
    ReferenceTarget* r = targ->GetReference(ref_num);
    if (!r || r->SuperClassID() != PARAMETER_BLOCK_CLASS_ID || r->ClassID() != PARAMBLOCK_CLASS_ID) return;
    auto* old = static_cast<ClassicParamBlock*>(r);
    const ParamVersionDesc* layout = nullptr;
    for (int i = 0; i < count; ++i)
        if (versions[i].version == old->version) layout = &versions[i];
    auto* fresh = static_cast<ParamBlock2Impl*>(CreateParameterBlock2(pbdesc, targ));
    for (int i = 0; i < old->NumParams(); ++i) {
        const ParamSlot& from = old->slots[size_t(i)];
        int id = layout && i < layout->count ? int(layout->desc[i].id) : from.id;
        for (ParamSlot& to : fresh->slots) {
            if (to.id != id || to.type != from.type) continue;
            to.ival = from.ival;
            to.v = from.v;
            to.keys = to.Keyable() ? from.keys : std::vector<ParamKey>();
        }
    }
    targ->ReplaceReference(ref_num, fresh);
}
