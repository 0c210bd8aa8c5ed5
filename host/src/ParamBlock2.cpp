// Parameter blocks addressed by id, their descriptions, and the converter of
// old classic blocks.
#include <algorithm>
#include <cstring>
#include "platform/Resources.h"
#include "ParamBlockImpl.h"

namespace {
// Point and colour parameters take three floats; every other type takes one.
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
// The same cap as classic blocks, applied to both the header count and the parameter chunks.
constexpr std::uint32_t kMaxParams = 4096;

// Floats per parameter in the value array; integers and bools take one float slot that holds the
// int's bits.
int Dimension(int type) {
    return FloatTriple(type) ? 3 : 1;
}
bool IsFloat(int t) {
    return t == TYPE_FLOAT;
}
bool IsInteger(int t) {
    return t == TYPE_INT || t == TYPE_BOOL;
}
// Only animatable, non-integer parameters may carry keys; StoreSlot and the setters check this.
bool IsKeyable(const ParamDef& d) {
    return (d.flags & P_ANIMATABLE) != 0 && !IsInteger(d.type);
}
// Shared empty list that KeysOf returns when a block has no key storage.
const std::vector<ParamKey> kNoKeys;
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
    // Registers with its class description, if it has one, and in the live list that
    // FindParamBlockDesc2 searches.
    if (cd) cd->AddParamBlockDesc(this);
    LiveDescs().push_back(this);
}

ParamBlockDesc2::~ParamBlockDesc2() {
    // Removes this description from the live list, so lookups can no longer find it.
    std::erase(LiveDescs(), this);
}

// Linear search; the first definition with the id wins, and -1 means there is none.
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
    // A description without a class description never matches; block id, class id and super class
    // id must all agree.
    for (ParamBlockDesc2* d : LiveDescs())
        if (d->cd && d->ID == id && d->cd->ClassID() == owner && d->cd->SuperClassID() == sclass) return d;
    return nullptr;
}

// Each getter reads at time t and drops validity; when ParamBlock2Impl's lookup fails, the result
// stays at its initial value, 0 for float and int.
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
    // Lays out storage and fills in the defaults from the description.
    Reset();
}

ParamBlock2Impl::~ParamBlock2Impl() {
    Release();
}

// spilled_ says whether spill_ holds heap storage, and it is deleted only then.
void ParamBlock2Impl::Release() {
    if (spilled_) delete spill_;
    spilled_ = false;
}

// Copies the local values into a heap array one float longer than floats_; a second call does
// nothing, so callers may spill freely.
void ParamBlock2Impl::Spill() {
    if (spilled_) return;
    auto* spill = new Spilled{std::make_unique<float[]>(size_t(floats_) + 1), nullptr};
    std::memcpy(spill->values.get(), local_, size_t(floats_) * sizeof(float));
    spill_ = spill;
    spilled_ = true;
}

// Example: float, point and int parameters sit at offsets 0, 1 and 4, so floats_ is 5; more than
// kLocal floats moves the storage to the heap.
void ParamBlock2Impl::Reset() {
    Release();
    floats_ = std::int16_t(Offset(NumParams()));
    if (floats_ > kLocal) Spill();
    for (int i = 0; i < NumParams(); ++i) {
        const ParamDef& d = desc->paramdefs[size_t(i)];
        float* v = Values() + Offset(i);
        if (IsInteger(d.type)) {
            // Integer defaults are truncated from def.x and stored as int bits, so 2.7 stores 2.
            const int value = int(d.def.x);
            std::memcpy(v, &value, sizeof value);
        } else {
            v[0] = d.def.x;
            if (FloatTriple(d.type)) v[1] = d.def.y, v[2] = d.def.z;
        }
    }
}

const ParamDef* ParamBlock2Impl::Def(int index) const {
    // Null without a description, or when index lies outside 0 to Count() - 1.
    return desc && index >= 0 && index < desc->Count() ? &desc->paramdefs[size_t(index)] : nullptr;
}

// -1 when the id is unknown or accepts rejects its type, so the float setter refuses a point
// parameter.
int ParamBlock2Impl::IndexOf(ParamID id, bool (*accepts)(int type)) const {
    const int i = desc ? desc->IDtoIndex(id) : -1;
    return i >= 0 && accepts(desc->paramdefs[size_t(i)].type) ? i : -1;
}

// Sums the dimensions of the parameters before index, so each lookup walks from the start.
int ParamBlock2Impl::Offset(int index) const {
    int at = 0;
    for (int i = 0; i < index; ++i) at += Dimension(desc->paramdefs[size_t(i)].type);
    return at;
}

std::array<float, 3> ParamBlock2Impl::Triple(int index) const {
    const float* v = Values() + Offset(index);
    // Scalars read back as value, 0, 0; SetTriple writes only the first float for them.
    if (FloatTriple(desc->paramdefs[size_t(index)].type)) return {v[0], v[1], v[2]};
    return {v[0], 0.0f, 0.0f};
}

void ParamBlock2Impl::SetTriple(int index, const std::array<float, 3>& value) {
    float* v = Values() + Offset(index);
    v[0] = value[0];
    if (FloatTriple(desc->paramdefs[size_t(index)].type)) v[1] = value[1], v[2] = value[2];
}

const std::vector<ParamKey>& ParamBlock2Impl::KeysOf(int index) const {
    // Without key storage, every parameter reads as having no keys.
    return HasKeys() ? spill_->keys[index] : kNoKeys;
}

std::vector<ParamKey>& ParamBlock2Impl::MakeKeys(int index) {
    // Key storage forces a spill and is made lazily, as one empty list per parameter.
    Spill();
    if (!spill_->keys) spill_->keys = std::make_unique<std::vector<ParamKey>[]>(size_t(NumParams()));
    return spill_->keys[index];
}

void ParamBlock2Impl::CopyFrom(const ParamBlock2Impl& from) {
    desc = from.desc;
    // Reset lays out the new description's storage before the raw floats are copied, so both
    // blocks have the same floats_.
    Reset();
    std::memcpy(Values(), from.Values(), size_t(floats_) * sizeof(float));
    // Keys are copied per parameter only when the source has key storage.
    if (from.HasKeys())
        for (int i = 0; i < NumParams(); ++i) MakeKeys(i) = from.KeysOf(i);
}

ParamSlot ParamBlock2Impl::SlotAt(int index) const {
    const ParamDef& d = desc->paramdefs[size_t(index)];
    ParamSlot s;
    s.type = ParamType(d.type);
    s.animatable = (d.flags & P_ANIMATABLE) != 0;
    s.id = d.id;
    s.ival = int(d.def.x);
    // For integers, ival comes from the stored bits and v keeps the defaults; for the others, v is
    // the value and ival the truncated default.
    if (IsInteger(d.type)) {
        std::memcpy(&s.ival, Values() + Offset(index), sizeof s.ival);
        s.v = {d.def.x, d.def.y, d.def.z};
    } else {
        s.v = Triple(index);
    }
    s.keys = KeysOf(index);
    return s;
}

void ParamBlock2Impl::StoreSlot(int index, const ParamSlot& s) {
    const ParamDef& d = desc->paramdefs[size_t(index)];
    if (IsInteger(d.type))
        std::memcpy(Values() + Offset(index), &s.ival, sizeof s.ival);
    else
        SetTriple(index, s.v);
    // Keys are kept only for keyable parameters with saved keys; otherwise any keys already there
    // are cleared, so a stored slot never inherits keys it did not bring.
    if (IsKeyable(d) && !s.keys.empty())
        MakeKeys(index) = s.keys;
    else if (HasKeys())
        spill_->keys[index].clear();
}

IParamBlock2* CreateParameterBlock2(ParamBlockDesc2* pdesc, ReferenceMaker* owner) {
    return pdesc ? new ParamBlock2Impl(pdesc, owner) : nullptr;
}

ReferenceMaker* ParamBlock2Impl::GetOwner() {
    // Without an explicit owner, the first dependent stands in, or nullptr when there is none.
    if (owner) return owner;
    return NumDependents() > 0 ? GetDependent(0) : nullptr;
}

ParamID ParamBlock2Impl::IndextoID(int index) {
    const ParamDef* d = Def(index);
    // An unknown index maps to ParamID(-1), and an unknown id gives type -1.
    return d ? d->id : ParamID(-1);
}
int ParamBlock2Impl::IDtoIndex(ParamID id) {
    return desc ? desc->IDtoIndex(id) : -1;
}
ParamType2 ParamBlock2Impl::GetParameterType(ParamID id) {
    const ParamDef* d = Def(IDtoIndex(id));
    return d ? d->type : -1;
}

// Host-given name request first (the owner may know a better name), then
// the description's display name from the owner's module, then its internal name.
CStr ParamBlock2Impl::SubAnimName(int i) {
    CStr name;
    GetParamName request(name, i);
    NotifyDependents(FOREVER, reinterpret_cast<PartID>(&request), REFMSG_GET_PARAM_NAME, NOTIFY_ALL, FALSE);
    // A name from a dependent wins; an index outside the description returns the name unfilled.
    if (!name.isNull() || !desc || i < 0 || i >= desc->Count()) return name;
    const ParamDef& d = desc->paramdefs[size_t(i)];
    char buffer[256];
    // The display name is a string resource of the owner's module; a zero id, or a failed or empty
    // load, falls back to the internal name.
    if (d.local_name && desc->cd && LoadStringA(desc->cd->HInstance(), UINT(d.local_name), buffer, 256) > 0)
        return CStr(buffer);
    return CStr(d.int_name);
}

RefTargetHandle ParamBlock2Impl::Clone(RemapDir&) {
    auto* copy = new ParamBlock2Impl();
    copy->CopyFrom(*this);
    return copy;
}

BOOL ParamBlock2Impl::Changed(ParamID id) {
    // Records which parameter changed last even when notification is off, and returns TRUE for the
    // setters to pass on.
    lastParam = id;
    if (notify) NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    return TRUE;
}

BOOL ParamBlock2Impl::SetValue(ParamID id, TimeValue t, float v, int) {
    const int i = IndexOf(id, IsFloat);
    if (i < 0) return FALSE;
    // Starts from the current value; SetValueAt gets the parameter's own key list only when the
    // parameter is keyable and keys exist or setting makes keys, otherwise a throwaway empty list,
    // so no key storage is made needlessly; the resulting value is then stored.
    std::array<float, 3> value = Triple(i);
    const bool keyable = IsKeyable(*Def(i));
    std::vector<ParamKey> none;
    SetValueAt(value, keyable && (HasKeys() || SettingMakesKeys()) ? MakeKeys(i) : none, keyable, t,
               {v, 0.0f, 0.0f});
    SetTriple(i, value);
    return Changed(id);
}
BOOL ParamBlock2Impl::SetValue(ParamID id, TimeValue, int v, int) {
    const int i = IndexOf(id, IsInteger);
    if (i < 0) return FALSE;
    // Integers are stored as raw bits and ignore time.
    std::memcpy(Values() + Offset(i), &v, sizeof v);
    return Changed(id);
}
BOOL ParamBlock2Impl::SetValue(ParamID id, TimeValue t, const Point3& v, int) {
    const int i = IndexOf(id, FloatTriple);
    if (i < 0) return FALSE;
    std::array<float, 3> value = Triple(i);
    const bool keyable = IsKeyable(*Def(i));
    std::vector<ParamKey> none;
    SetValueAt(value, keyable && (HasKeys() || SettingMakesKeys()) ? MakeKeys(i) : none, keyable, t,
               {v.x, v.y, v.z});
    SetTriple(i, value);
    return Changed(id);
}
BOOL ParamBlock2Impl::SetValue(ParamID id, TimeValue t, const Color& v, int tabIndex) {
    // Colour reuses the Point3 path, so it is accepted for point and colour types alike.
    return SetValue(id, t, Point3(v.r, v.g, v.b), tabIndex);
}
BOOL ParamBlock2Impl::GetValue(ParamID id, TimeValue t, float& v, Interval& ivalid, int) {
    const int i = IndexOf(id, IsFloat);
    if (i < 0) return FALSE;
    v = ValueAt(Triple(i), KeysOf(i), t, ivalid)[0];
    return TRUE;
}
BOOL ParamBlock2Impl::GetValue(ParamID id, TimeValue, int& v, Interval&, int) {
    const int i = IndexOf(id, IsInteger);
    if (i < 0) return FALSE;
    std::memcpy(&v, Values() + Offset(i), sizeof v);
    return TRUE;
}
BOOL ParamBlock2Impl::GetValue(ParamID id, TimeValue t, Point3& v, Interval& ivalid, int) {
    const int i = IndexOf(id, FloatTriple);
    if (i < 0) return FALSE;
    auto r = ValueAt(Triple(i), KeysOf(i), t, ivalid);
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
    const int i = IDtoIndex(id);
    if (i < 0) return FALSE;
    // Any parameter type is checked; those without keys, integers included, never report one.
    const std::vector<ParamKey>& keys = KeysOf(i);
    return std::any_of(keys.begin(), keys.end(), [t](const ParamKey& k) { return k.t == t; });
}
int ParamBlock2Impl::NumKeys(ParamID id) {
    const int i = IDtoIndex(id);
    return i < 0 ? 0 : int(KeysOf(i).size());
}

IOResult ParamBlock2Impl::Save(ISave* isave) {
    // Without a description and its class description the block cannot identify its owner, so
    // saving fails.
    if (!desc || !desc->cd) return IO_ERROR;
    ULONG n = 0;
    Class_ID cid = desc->cd->ClassID();
    // The header carries what FindParamBlockDesc2 needs at load time, plus version and count; the
    // block id passes through int32 to keep its sign.
    std::uint32_t head[6] = {desc->cd->SuperClassID(),
                             cid.PartA(),
                             cid.PartB(),
                             std::uint32_t(std::int32_t(desc->ID)),
                             std::uint32_t(desc->version),
                             std::uint32_t(NumParams())};
    isave->BeginChunk(kHeaderChunk);
    isave->Write(head, sizeof head, &n);
    isave->EndChunk();
    for (int i = 0; i < NumParams(); ++i) {
        isave->BeginChunk(kParamChunk);
        SlotAt(i).Save(isave);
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
            // A count above kMaxParams, or a description that is not registered, fails the load
            // before any state changes.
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
    // A header must have come, and its count must match the parameter chunks read.
    if (res == IO_ERROR || !found || loaded.size() != head[5]) return IO_ERROR;
    // The description decides the layout; saved values fill the parameters
    // whose id and type still match.
    desc = found;
    // Reset comes first, so parameters missing from the file keep their defaults; saved ones whose
    // id is gone or whose type has changed are dropped.
    Reset();
    for (const ParamSlot& saved : loaded) {
        const int i = IDtoIndex(ParamID(saved.id));
        if (i >= 0 && desc->paramdefs[size_t(i)].type == saved.type) StoreSlot(i, saved);
    }
    return IO_OK;
}

ParamBlock2PLCB::ParamBlock2PLCB(const ParamVersionDesc* v, int c, ParamBlockDesc2* pd, ReferenceTarget* t,
                                 int r)
    : versions(v), count(c), pbdesc(pd), targ(t), ref_num(r) {}

void ParamBlock2PLCB::proc(ILoad*) {
    // Converts the classic block held at reference ref_num into a block of pbdesc; an index out of
    // range, or a reference that is not a classic block, is left alone.
    if (!targ || !pbdesc || ref_num < 0 || ref_num >= targ->NumRefs()) return;
    ReferenceTarget* r = targ->GetReference(ref_num);
    if (!r || r->SuperClassID() != PARAMETER_BLOCK_CLASS_ID || r->ClassID() != PARAMBLOCK_CLASS_ID) return;
    auto* old = static_cast<ClassicParamBlock*>(r);
    const ParamVersionDesc* layout = nullptr;
    // The last layout entry whose version matches the old block's version is used; with none, each
    // slot keeps its own id.
    for (int i = 0; i < count; ++i)
        if (versions[i].version == old->version) layout = &versions[i];
    auto* fresh = static_cast<ParamBlock2Impl*>(CreateParameterBlock2(pbdesc, targ));
    for (int i = 0; i < old->NumParams(); ++i) {
        const ParamSlot& from = old->slots[size_t(i)];
        // Example: with a matching layout of 2 entries, slot 3 falls back to its own id, while
        // slots 0 and 1 take the layout's ids.
        int id = layout && i < layout->count ? int(layout->desc[i].id) : from.id;
        for (int j = 0; j < fresh->NumParams(); ++j) {
            const ParamDef& to = fresh->desc->paramdefs[size_t(j)];
            // A value moves only where both id and type match; the other fresh parameters keep
            // their defaults.
            if (to.id != id || to.type != from.type) continue;
            fresh->StoreSlot(j, from);
        }
    }
    // The new block takes the old one's place in the target's reference.
    targ->ReplaceReference(ref_num, fresh);
}

// A knot's or a gradient key's block takes one 96-byte allocation.
static_assert(sizeof(ParamBlock2Impl) <= 88);
