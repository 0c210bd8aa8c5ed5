// The flow-curve controller: model, value, references, undo, persistence,
// copy and paste. The strip and the input dialogs are in AFCControlPanel.cpp.
#include "Controller/AFCControl.h"
#include <cmath>
#include "Controller/ApcSource.h"
#include "ModuleServices.h"
#include "host/Assert.h"
#include "host/Hold.h"
#include "host/INode.h"
#include "host/SceneIO.h"
#include "platform/Messages.h"
#include "platform/Window.h"

namespace {

// The process-wide controller clipboard; deleted at unload.
struct Clipboard {
    AFCControl* held = nullptr;
    ~Clipboard() { Clear(); }
    void Clear() {
        AFCControl* old = held;
        held = nullptr;
        if (old) old->DeleteThis();
    }
};
Clipboard gClipboard;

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

} // namespace

AFCControl::AFCControl() {
    Reset();
}

AFCControl::AFCControl(AFCControl* from) {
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
    if (gClipboard.held == this) gClipboard.held = nullptr;
    CloseDialogs();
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
            const Point3 p = object->GetNodeTM(t).GetTrans();
            const Point3 q = src->Position(t, index);
            d = Speed(p - q);
        }
        return MapClamped(d, objMin, objMax);
    }
    case AFCMODE_EXPRESSION: {
        const char* text = expr.getExprStr();
        if (!text || !*text) return 0.0f;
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
    UpdateObjectName();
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
    UpdateObjectName();
}

// --- Copy and paste ---------------------------------------------------------

AFCControl* AFCControl::GetClipboard() {
    return gClipboard.held;
}

void AFCControl::ClearClipboard() {
    gClipboard.Clear();
}

void AFCControl::Copy() {
    // Copy first: this controller may be the clipboard's own.
    AFCControl* copy = new AFCControl(this);
    gClipboard.Clear();
    gClipboard.held = copy;
}

void AFCControl::Paste() {
    if (gClipboard.held && gClipboard.held != this) PasteFrom(gClipboard.held);
    Redraw();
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
    currentFrame = 0;
    normalFrame = 0;
    pressedFrame = 1;
    disabledFrame = 2;
    disabledPressedFrame = 2;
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
}

RefResult AFCControl::NotifyRefChanged(Interval, RefTargetHandle hTarget, PartID&, RefMessage message) {
    switch (message) {
    case REFMSG_TARGET_DELETED:
        if (hTarget && hTarget == object) object = nullptr;
        if (mode == AFCMODE_OBJECT_DISTANCE) UpdateObjectName();
        break;
    case REFMSG_CHANGE:
        if (hTarget && hTarget == object && mode == AFCMODE_OBJECT_DISTANCE && enabled)
            NotifyDependents(FOREVER, PART_ALL, REFMSG_AFCCONTROL_OBJECT_CHANGED, NOTIFY_ALL, TRUE);
        break;
    case REFMSG_NODE_NAMECHANGE:
    case REFMSG_SUBANIM_STRUCTURE_CHANGED:
        if (mode == AFCMODE_OBJECT_DISTANCE) UpdateObjectName();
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

namespace {
void WriteChunk(ISave* isave, USHORT id, const void* data, ULONG bytes) {
    ULONG written = 0;
    isave->BeginChunk(id);
    isave->Write(data, bytes, &written);
    isave->EndChunk();
}
} // namespace

IOResult AFCControl::Save(ISave* isave) {
    const float vel[2] = {velMin, velMax};
    const float em[2] = {emMin, emMax};
    const float obj[2] = {objMin, objMax};
    WriteChunk(isave, AFCCONTROL_ENABLED_CHUNK, &enabled, 4);
    WriteChunk(isave, AFCCONTROL_MODE_CHUNK, &mode, 4);
    WriteChunk(isave, AFCCONTROL_VEL_CHUNK, vel, 8);
    WriteChunk(isave, AFCCONTROL_EMITTER_CHUNK, em, 8);
    WriteChunk(isave, AFCCONTROL_OBJECT_CHUNK, obj, 8);
    WriteChunk(isave, AFCCONTROL_PICKED_CHUNK, &objectPicked, 4);
    isave->BeginChunk(AFCCONTROL_EXPR_CHUNK);
    isave->WriteCString(expr.getExprStr());
    isave->EndChunk();
    return IO_OK;
}

namespace {
// One 32-bit field; the field changes only when all four bytes were read.
template <typename T> IOResult ReadField(ILoad* iload, T& field) {
    static_assert(sizeof(T) == 4);
    T value{};
    ULONG n = 0;
    IOResult res = iload->Read(&value, 4, &n);
    if (res == IO_OK) field = value;
    return res;
}

// Two floats; the second read's result decides.
IOResult ReadPair(ILoad* iload, float& a, float& b) {
    ReadField(iload, a);
    return ReadField(iload, b);
}
} // namespace

IOResult AFCControl::Load(ILoad* iload) {
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        switch (iload->CurChunkID()) {
        case AFCCONTROL_MODE_CHUNK:
            res = ReadField(iload, mode);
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
            res = ReadField(iload, objectPicked);
            break;
        case AFCCONTROL_ENABLED_CHUNK:
            res = ReadField(iload, enabled);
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

// --- Pick mode ---------------------------------------------------------------

BOOL AFCControl::HitTest(Interface* ip, HWND hWnd, ViewExp*, IPoint2 m, int) {
    return ip && ip->PickNode(hWnd, m, nullptr) ? TRUE : FALSE;
}

BOOL AFCControl::Pick(Interface*, ViewExp* vpt) {
    INode* node = vpt ? vpt->GetClosestHit() : nullptr;
    if (!node) return FALSE; // the mode goes on
    PickObject(node);
    return TRUE;
}

BOOL AFCControl::RightClick(Interface*, ViewExp*) {
    return TRUE;
}

BOOL AFCControl::Filter(INode*) {
    return TRUE;
}

// --- Owner's mode flag ---------------------------------------------------------

void AFCControl::SetEnabled(int on) {
    enabled = on;
    // The strip redraws itself in the frame that matches.
    if (strip) SendMessage(strip, WM_ENABLE, WPARAM(on), 0);
    if (!on) CloseDialogs();
}
