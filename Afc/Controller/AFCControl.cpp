// The flow-curve controller: model, value, references, undo, persistence,
// copy and paste. Its views (the strip and the input dialogs) and the pick
// mode's callbacks are in AFCControlPanel.cpp and the view units.
#include "Controller/AFCControl.h"
#include <algorithm>
#include <cmath>
#include <iterator>
#include "Common/Clipboard.h"
#include "Controller/ApcSource.h"
#include "ModuleServices.h"
#include "host/Assert.h"
#include "host/Hold.h"
#include "host/INode.h"
#include "host/ChunkValues.h"
#include "host/SceneIO.h"

namespace {

// The process-wide controller clipboard, shared by the controllers of every
// owner; emptied when the module unloads.
constinit Clipboard<AFCControl> gClipboard;

const char* UndoName(int id, const char* fallback) {
    const char* s = GetString(id);
    return s ? s : fallback;
}

// (v - lo) / (hi - lo); a collapsed range is a threshold at lo.
inline float MapOpen(float v, float lo, float hi) {
    const float span = hi - lo;
    if (span == 0.0f) return v > lo ? 1.0f : 0.0f;
    return (v - lo) / span;
}

// As MapOpen, but 0 below the minimum and 1 above the maximum (strict
// comparisons: the ends themselves go through the division).
inline float MapClamped(float v, float lo, float hi) {
    if (v < lo) return 0.0f;
    if (v > hi) return 1.0f;
    return MapOpen(v, lo, hi);
}

inline float Speed(const Point3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

std::atomic<std::uint64_t> gNextSerial{1};

// The expression's variable values of a thread other than a controller's
// home thread, for one controller: a few sets per thread, as a particle reads
// a curve's and a gradient's controller in turn.
struct ThreadRegisters {
    std::uint64_t owner = 0; // the controller's serial
    float scalars[3] = {};
    Point3 vectors[3] = {};
    ExprWorkArea area;
};
constexpr int kThreadRegisterSets = 8;

ThreadRegisters& RegistersOf(std::uint64_t serial) {
    struct Sets {
        ThreadRegisters sets[kThreadRegisterSets];
        int next = 0;
    };
    thread_local Sets mine;
    for (ThreadRegisters& r : mine.sets)
        if (r.owner == serial) return r;
    // Oldest out: a controller evaluated again later starts afresh.
    ThreadRegisters& r = mine.sets[mine.next];
    mine.next = (mine.next + 1) % kThreadRegisterSets;
    r.owner = serial;
    std::fill(std::begin(r.scalars), std::end(r.scalars), 0.0f);
    std::fill(std::begin(r.vectors), std::end(r.vectors), Point3(0.0f, 0.0f, 0.0f));
    return r;
}

} // namespace

// --- Node position cache ------------------------------------------------------
// Writers keep the order sequence (odd), data, sequence (even) through release
// stores; readers read sequence, data, sequence through acquire loads, so a
// reader that saw any of a store's data also sees its odd sequence.

bool AFCControl::NodePositionCache::Find(int t, Point3& p) const {
    const unsigned before = sequence_.load(std::memory_order_acquire);
    if (before & 1u) return false;
    const bool held = held_.load(std::memory_order_acquire);
    const int time = time_.load(std::memory_order_acquire);
    p = Point3(x_.load(std::memory_order_acquire), y_.load(std::memory_order_acquire),
               z_.load(std::memory_order_acquire));
    return held && time == t && sequence_.load(std::memory_order_relaxed) == before;
}

bool AFCControl::NodePositionCache::Begin(unsigned& sequence) {
    sequence = sequence_.load(std::memory_order_relaxed);
    return !(sequence & 1u) &&
           sequence_.compare_exchange_strong(sequence, sequence + 1, std::memory_order_acquire,
                                             std::memory_order_relaxed);
}

void AFCControl::NodePositionCache::Store(int t, const Point3& p) {
    unsigned sequence;
    if (!Begin(sequence)) return;
    time_.store(t, std::memory_order_release);
    x_.store(p.x, std::memory_order_release);
    y_.store(p.y, std::memory_order_release);
    z_.store(p.z, std::memory_order_release);
    held_.store(true, std::memory_order_release);
    sequence_.store(sequence + 2, std::memory_order_release);
}

void AFCControl::NodePositionCache::Clear() {
    unsigned sequence;
    // Only edits clear, on the user-interface thread; a store in progress
    // ends within a few instructions.
    while (!Begin(sequence)) {
    }
    held_.store(false, std::memory_order_release);
    sequence_.store(sequence + 2, std::memory_order_release);
}

// --- Controller -----------------------------------------------------------------

AFCControl::AFCControl()
    : homeThread_(std::this_thread::get_id()), serial_(gNextSerial.fetch_add(1, std::memory_order_relaxed)) {
    Reset();
}

AFCControl::AFCControl(AFCControl* from)
    : homeThread_(std::this_thread::get_id()), serial_(gNextSerial.fetch_add(1, std::memory_order_relaxed)) {
    DeclareVariables();
    if (from) {
        const char* text = from->expr.getExprStr();
        if (text && *text) expr.load(text);
        velMin = from->velMin;
        velMax = from->velMax;
        emMin = from->emMin;
        emMax = from->emMax;
        objMin = from->objMin;
        objMax = from->objMax;
        mode = from->mode;
        pressed = from->pressed;
        if (from->object) {
            objectPicked = 1; // counted before the host fills slot 0
            MakeRefByID(FOREVER, 0, from->object);
            if (!object) objectPicked = 0;
        } else {
            object = nullptr;
            objectPicked = 0;
        }
    }
    NotifyChanged();
}

AFCControl::~AFCControl() {
    // A pick mode left running would call back into a deleted object.
    Interface* ip = GetCOREInterface();
    if (ip && ip->GetCurPickMode() == this) ip->ClearPickMode();
    gClipboard.Forget(this);
    UnbindStrip();
    CloseDialogs();
    // An owner that swaps its controller under a bound strip (restore from
    // saved) deletes the old one without releasing its icons.
    ReleasePaintUI();
    DeleteAllRefsFromMe();
    object = nullptr;
    expr.deleteAllVars();
}

void AFCControl::DeclareVariables() {
    expr.deleteAllVars();
    pageVar = expr.defVar(SCALAR_VAR, "Page");
    pvelVar = expr.defVar(SCALAR_VAR, "Pvel");
    pedistVar = expr.defVar(SCALAR_VAR, "PEdist");
    pposWVar = expr.defVar(VECTOR_VAR, "PposW");
    pposLVar = expr.defVar(VECTOR_VAR, "PposL");
    // Fixed names on an emptied table: the slots are 0, 1, 2 and 0, 1.
    DbgAssert(pageVar >= 0 && pvelVar >= 0 && pedistVar >= 0 && pposWVar >= 0 && pposLVar >= 0);
}

void AFCControl::Reset() {
    velMin = 0.0f;
    velMax = 20.0f;
    emMin = 0.0f;
    emMax = 100.0f;
    objMin = 0.0f;
    objMax = 100.0f;
    DeclareVariables();
}

void AFCControl::NotifyChanged() {
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE, NOTIFY_ALL, TRUE);
}

float AFCControl::GetValue(int t, float age, ApcSource* src, int index, Point3 vel, float emitterDist,
                           Point3 localPos) {
    switch (mode) {
    case AFCMODE_VELOCITY:
        return MapOpen(Speed(vel), velMin, velMax);
    case AFCMODE_EMITTER_DISTANCE:
        return MapClamped(emitterDist, emMin, emMax);
    case AFCMODE_OBJECT_DISTANCE: {
        if (!object) return 0.0f;
        float d = emitterDist;
        if (src) {
            // The node's transform once per evaluation time, not per particle.
            Point3 p;
            if (!nodePosition_.Find(t, p)) {
                p = object->GetNodeTM(t).GetTrans();
                nodePosition_.Store(t, p);
            }
            const Point3 q = src->Position(t, index);
            d = Speed(p - q);
        }
        return MapClamped(d, objMin, objMax);
    }
    case AFCMODE_EXPRESSION: {
        const char* text = expr.getExprStr();
        if (!text || !*text) return 0.0f;
        if (std::this_thread::get_id() != homeThread_) {
            const Point3 world = src ? src->Position(t, index) : Point3(0.0f, 0.0f, 0.0f);
            return EvaluateOnOtherThread(age, Speed(vel), emitterDist, src ? &world : nullptr, localPos);
        }
        scalarRegs[pageVar] = age;
        scalarRegs[pvelVar] = Speed(vel);
        scalarRegs[pedistVar] = emitterDist;
        if (src) vectorRegs[pposWVar] = src->Position(t, index);
        vectorRegs[pposLVar] = localPos;
        float ans[3] = {0.0f, 0.0f, 0.0f};
        expr.eval(ans, 3, scalarRegs, 2, vectorRegs);
        return std::isfinite(ans[0]) ? ans[0] : 0.0f;
    }
    case AFCMODE_AGE:
    default: // a damaged file's mode reads as the age
        return age;
    }
}

float AFCControl::EvaluateOnOtherThread(float age, float speed, float emitterDist, const Point3* worldPos,
                                        const Point3& localPos) {
    ThreadRegisters& r = RegistersOf(serial_);
    r.scalars[pageVar] = age;
    r.scalars[pvelVar] = speed;
    r.scalars[pedistVar] = emitterDist;
    if (worldPos) r.vectors[pposWVar] = *worldPos;
    r.vectors[pposLVar] = localPos;
    float ans[3] = {0.0f, 0.0f, 0.0f};
    expr.eval(r.area, ans, 3, r.scalars, 2, r.vectors);
    return std::isfinite(ans[0]) ? ans[0] : 0.0f;
}

// --- Object -----------------------------------------------------------------

void AFCControl::SetObjectReference(INode* node) {
    if (!object)
        MakeRefByID(FOREVER, 0, node);
    else if (object != node)
        ReplaceReference(0, node);
}

BOOL AFCControl::PickObject(INode* node) {
    if (!node) return FALSE;
    theHold.Begin();
    // Count the reference before it is made, so the host sees slot 0.
    objectPicked = 1;
    SetObjectReference(node);
    if (!object) objectPicked = 0; // the host refused the reference (a loop)
    theHold.Accept(UndoName(IDS_PICK_OBJECT, "Pick Object"));
    NotifyChanged();
    ViewsChanged(ViewChange::Object);
    return TRUE;
}

void AFCControl::RemoveObject() {
    if (object) {
        theHold.Begin();
        DeleteReference(0);
        object = nullptr;
        theHold.Accept(UndoName(IDS_REMOVE_OBJECT, "Remove Object"));
    }
    objectPicked = 0;
    NotifyChanged();
    ViewsChanged(ViewChange::Object);
}

// --- Copy and paste ---------------------------------------------------------

AFCControl* AFCControl::GetClipboard() {
    return gClipboard.Get();
}

void AFCControl::ClearClipboard() {
    gClipboard.Clear();
}

void AFCControl::Copy() {
    // Copy first: this controller may be the clipboard's own.
    gClipboard.Replace(new AFCControl(this));
}

void AFCControl::Paste() {
    AFCControl* clip = gClipboard.Get();
    if (clip && clip != this) PasteFrom(clip);
    ViewsChanged(ViewChange::Settings);
}

void AFCControl::PasteFrom(AFCControl* src) {
    if (!src || src == this) return;
    velMin = src->velMin;
    velMax = src->velMax;
    emMin = src->emMin;
    emMax = src->emMax;
    objMin = src->objMin;
    objMax = src->objMax;
    mode = src->mode;
    pressed = src->pressed;
    const char* text = src->expr.getExprStr();
    if (text && *text) expr.load(text);
    ViewsChanged(ViewChange::Pasted);
    if (src->object) {
        objectPicked = 1;
        SetObjectReference(src->object);
    } else {
        if (object) DeleteReference(0);
        object = nullptr;
        objectPicked = 0;
    }
    NotifyChanged();
}

// --- Host protocol ----------------------------------------------------------

RefTargetHandle AFCControl::GetReference(int i) {
    return i == 0 ? object : nullptr;
}

void AFCControl::SetReference(int i, RefTargetHandle rtarg) {
    // A damaged scene could bind another class here; only a node is kept.
    if (i == 0) object = dynamic_cast<INode*>(rtarg);
    nodePosition_.Clear();
}

RefResult AFCControl::NotifyRefChanged(Interval, RefTargetHandle hTarget, PartID&, RefMessage message) {
    // The node moved or went: its position is taken afresh.
    if (message == REFMSG_CHANGE || message == REFMSG_TARGET_DELETED) nodePosition_.Clear();
    switch (message) {
    case REFMSG_TARGET_DELETED:
        if (hTarget && hTarget == object) object = nullptr;
        if (mode == AFCMODE_OBJECT_DISTANCE) ViewsChanged(ViewChange::Object);
        break;
    case REFMSG_CHANGE:
        if (hTarget && hTarget == object && mode == AFCMODE_OBJECT_DISTANCE && enabled)
            NotifyDependents(FOREVER, PART_ALL, REFMSG_AFCCONTROL_OBJECT_CHANGED, NOTIFY_ALL, TRUE);
        break;
    case REFMSG_NODE_NAMECHANGE:
    case REFMSG_SUBANIM_STRUCTURE_CHANGED:
        if (mode == AFCMODE_OBJECT_DISTANCE) ViewsChanged(ViewChange::Object);
        break;
    default:
        break;
    }
    return REF_SUCCEED;
}

void AFCControl::GetClassName(CStr& s) {
    const char* name = GetString(IDS_AFCCONTROL_CLASS_NAME);
    s = name ? name : "AFC Controller";
}

Class_ID AFCControl::ClassID() {
    return AFCCONTROL_CLASS_ID;
}

// --- Persistence ------------------------------------------------------------

IOResult AFCControl::Save(ISave* isave) {
    const float vel[2] = {velMin, velMax};
    const float em[2] = {emMin, emMax};
    const float obj[2] = {objMin, objMax};
    WriteValueChunk(isave, AFCCONTROL_ENABLED_CHUNK, enabled);
    WriteValueChunk(isave, AFCCONTROL_MODE_CHUNK, mode);
    WriteValueChunk(isave, AFCCONTROL_VEL_CHUNK, vel);
    WriteValueChunk(isave, AFCCONTROL_EMITTER_CHUNK, em);
    WriteValueChunk(isave, AFCCONTROL_OBJECT_CHUNK, obj);
    WriteValueChunk(isave, AFCCONTROL_PICKED_CHUNK, objectPicked);
    isave->BeginChunk(AFCCONTROL_EXPR_CHUNK);
    isave->WriteCString(expr.getExprStr());
    isave->EndChunk();
    return IO_OK;
}

namespace {
// Two floats; the second read's result decides.
IOResult ReadPair(ILoad* iload, float& a, float& b) {
    ReadValue(iload, a);
    return ReadValue(iload, b);
}
} // namespace

IOResult AFCControl::Load(ILoad* iload) {
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        switch (iload->CurChunkID()) {
        case AFCCONTROL_MODE_CHUNK:
            res = ReadValue(iload, mode);
            break;
        case AFCCONTROL_VEL_CHUNK:
            res = ReadPair(iload, velMin, velMax);
            break;
        case AFCCONTROL_EMITTER_CHUNK:
            res = ReadPair(iload, emMin, emMax);
            break;
        case AFCCONTROL_OBJECT_CHUNK:
            res = ReadPair(iload, objMin, objMax);
            break;
        case AFCCONTROL_PICKED_CHUNK:
            res = ReadValue(iload, objectPicked);
            break;
        case AFCCONTROL_ENABLED_CHUNK:
            res = ReadValue(iload, enabled);
            break;
        case AFCCONTROL_EXPR_CHUNK: {
            char* text = nullptr;
            res = iload->ReadCStringChunk(&text);
            if (res == IO_OK) expr.load(text);
            break;
        }
        default:
            break;
        }
        iload->CloseChunk();
        if (res != IO_OK) return res;
    }
    return res == IO_END ? IO_OK : res;
}

// --- Owner's mode flag ---------------------------------------------------------

void AFCControl::SetEnabled(int on) {
    enabled = on;
    // The strip takes the frame that matches; off closes every input dialog.
    ViewsChanged(ViewChange::Enabled);
}
