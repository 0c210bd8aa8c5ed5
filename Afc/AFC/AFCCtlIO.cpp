// Flow curve: scene chunks, initialisation-file presets, the copy
// constructor, restoring from a saved copy, and the process-wide clipboard.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "AFC/AFCCtl.h"
#include "Controller/AFCControl.h"
#include "Common/Clipboard.h"
#include "Common/PresetScanner.h"
#include "ModuleServices.h"
#include "host/ChunkValues.h"
#include "host/Core.h"
#include "host/ParamBlock2.h"
#include "host/SceneIO.h"
#include "platform/Profile.h"

namespace {
// Scene-file chunks of the curve.
constexpr USHORT kCountChunk = 0x0010;
constexpr USHORT kNameChunk = 0x0100;
constexpr USHORT kXMinChunk = 0x0110;
constexpr USHORT kXMaxChunk = 0x0120;
constexpr USHORT kYMinChunk = 0x0130;
constexpr USHORT kYMaxChunk = 0x0140;
constexpr USHORT kModeChunk = 0x0150;
constexpr USHORT kControllerChunk = 0x0170;

// The curve clipboard: owned by the module, replaced by each copy, emptied
// when the module unloads.
constinit Clipboard<AFCCtl> gClipboard;

CStr KeyName(int id, const char* fallback) {
    const char* text = GetString(id);
    return CStr(text ? text : fallback);
}

struct PresetKnot {
    int type;
    float x, y;
    Point3 in{0.0f, 0.0f, 0.0f}, out{0.0f, 0.0f, 0.0f}; // relative handles
};

// Keys beside the rounded ones that carry what they leave out, exactly:
// "Exact Ranges" the four limits, "Exact <i>" knot i's type, X, Y and both
// handles ("%a", read back bit for bit). Readers that do not know them
// ignore them.
constexpr const char* kExactRangesKey = "Exact Ranges";

CStr ExactKnotKey(int i) {
    CStr s;
    s.printf("Exact %d", i);
    return s;
}

// Reads the exact keys into `knots` and `limits` when every one of them is
// there and agrees with the rounded lines already read into them. Answers
// false when the section has none, or stale ones (a writer that does not
// know them rewrote the rounded lines since): the rounded lines stand then.
// A damaged exact key refuses the section (`refused`).
bool ReadExactCurve(PresetReader& in, int count, PresetKnot* knots, float* limits, bool& refused) {
    refused = false;
    float exactLimits[4];
    if (!in.Optional(kExactRangesKey)) return false;
    for (float& v : exactLimits)
        if (!in.Float(v)) return !(refused = true);
    if (!in.End()) return !(refused = true);
    bool same = true;
    for (int j = 0; j < 4; ++j) same = same && SameRounded(exactLimits[j], limits[j]);
    PresetKnot exact[AFC_MAX_KNOTS];
    for (int i = 0; i < count; ++i) {
        if (!in.Optional(ExactKnotKey(i).data())) return false;
        PresetKnot& k = exact[i];
        if (!in.Int(k.type) || !in.Float(k.x) || !in.Float(k.y) || !in.Float(k.in.x) || !in.Float(k.in.y) ||
            !in.Float(k.in.z) || !in.Float(k.out.x) || !in.Float(k.out.y) || !in.Float(k.out.z) || !in.End())
            return !(refused = true);
        same =
            same && k.type == knots[i].type && SameRounded(k.x, knots[i].x) && SameRounded(k.y, knots[i].y);
    }
    if (!same) return false;
    for (int j = 0; j < 4; ++j) limits[j] = exactLimits[j];
    for (int i = 0; i < count; ++i) knots[i] = exact[i];
    return true;
}
} // namespace

// After a scene is read: slots the file left empty (or filled with something
// that is no knot) are dropped, so every knot slot in use holds a knot.
class AFCCtlPostLoad : public PostLoadCallback {
public:
    explicit AFCCtlPostLoad(AFCCtl* ctl) : ctl_(ctl) {}
    void proc(ILoad*) override { ctl_->RepairAfterLoad(); }
    void DeleteThis() override { delete this; }

private:
    AFCCtl* ctl_;
};

// --- Scene chunks ---------------------------------------------------------

IOResult AFCCtl::Save(ISave* isave) {
    WriteValueChunk(isave, kCountChunk, numKnots);
    isave->BeginChunk(kNameChunk);
    isave->WriteCString(name.data());
    isave->EndChunk();
    WriteValueChunk(isave, kXMinChunk, xmin);
    WriteValueChunk(isave, kXMaxChunk, xmax);
    WriteValueChunk(isave, kYMinChunk, ymin);
    WriteValueChunk(isave, kYMaxChunk, ymax);
    WriteValueChunk(isave, kModeChunk, enabled);
    const int flag = hasController ? 1 : 0;
    WriteValueChunk(isave, kControllerChunk, flag);
    return IO_OK;
}

IOResult AFCCtl::Load(ILoad* iload) {
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        switch (iload->CurChunkID()) {
        case kCountChunk: {
            int count = 0;
            res = ReadValue(iload, count);
            // The knot array holds 2 to 100; any other count is a damaged file.
            if (res == IO_OK && (count < 2 || count > AFC_MAX_KNOTS)) res = IO_ERROR;
            if (res == IO_OK) table_.MakeEmpty(count);
            break;
        }
        case kNameChunk: {
            char* text = nullptr;
            res = iload->ReadCStringChunk(&text);
            if (res == IO_OK) name = text;
            break;
        }
        case kXMinChunk:
            res = ReadValue(iload, xmin);
            break;
        case kXMaxChunk:
            res = ReadValue(iload, xmax);
            break;
        case kYMinChunk:
            res = ReadValue(iload, ymin);
            break;
        case kYMaxChunk:
            res = ReadValue(iload, ymax);
            break;
        case kModeChunk:
            res = ReadValue(iload, enabled);
            break;
        case kControllerChunk: {
            int flag = hasController;
            res = ReadValue(iload, flag);
            if (res == IO_OK) hasController = flag ? 1 : 0;
            break;
        }
        default:
            break;
        }
        if (res != IO_OK) return res;
        res = iload->CloseChunk();
        if (res != IO_OK) return res;
    }
    if (res == IO_ERROR) return IO_ERROR;
    ivalid.SetEmpty();
    iload->RegisterPostLoadCallback(new AFCCtlPostLoad(this));
    return IO_OK;
}

void AFCCtl::RepairAfterLoad() {
    int kept = 0;
    for (int i = 0; i < numKnots; ++i)
        if (knots[i]) knots[kept++] = knots[i];
    if (kept != numKnots) {
        for (int i = kept; i < numKnots; ++i) knots[i] = nullptr;
        numKnots = kept;
        selection.SetSize(numKnots);
        selection.ClearAll();
    }
    if (numKnots < 2)
        table_.Assign({new AFCKnot(baseX0, baseY0, Corner), new AFCKnot(baseX1, baseY1, Corner)});
    if (hasController && !controller) hasController = 0;
    ivalid.SetEmpty();
}

// --- Presets --------------------------------------------------------------

BOOL AFCCtl::SaveToINIFile(char* file, CStr& section) {
    return SaveToINIFile(static_cast<const char*>(file), static_cast<const CStr&>(section));
}

BOOL AFCCtl::SaveToINIFile(const char* file, const CStr& section) {
    if (!file) return FALSE;
    Interval valid;
    Update(GetCOREInterface()->GetTime(), valid);
    const CStr knotsKey = KeyName(IDS_KNOTS, "Knots");
    const CStr rangesKey = KeyName(IDS_RANGES, "Ranges");
    const char* sec = section.data();
    char key[16];
    char value[256];
    BOOL ok = TRUE;
    auto write = [&](const char* k, const char* v) {
        ok &= WritePrivateProfileStringA(sec, k, v, file) ? TRUE : FALSE;
    };
    // The rounded keys, as every reader of presets knows them.
    std::snprintf(value, sizeof value, "%d", numKnots);
    write(knotsKey.data(), value);
    std::snprintf(value, sizeof value, "%f %f %f %f", double(xmin), double(xmax), double(ymin), double(ymax));
    write(rangesKey.data(), value);
    for (int i = 0; i < numKnots; ++i) {
        AFCKnot* k = knots[i];
        if (!k) {
            ok = FALSE;
            continue;
        }
        std::snprintf(key, sizeof key, "%d", i);
        std::snprintf(value, sizeof value, "%d %f %f", k->GetKType(), double(k->x), double(k->y));
        write(key, value);
    }
    // Then what they round or leave out.
    CStr exact;
    exact.printf("%s %s %s %s", ExactFloat(xmin).data(), ExactFloat(xmax).data(), ExactFloat(ymin).data(),
                 ExactFloat(ymax).data());
    write(kExactRangesKey, exact.data());
    for (int i = 0; i < numKnots; ++i) {
        AFCKnot* k = knots[i];
        if (!k) continue;
        // The handles as evaluation reads them: from the block at the curve's
        // time, where the tangent pass wrote them.
        const Point3 in = k->pblock ? k->pblock->GetPoint3(afcknot_invec, curTime) : Point3(0, 0, 0);
        const Point3 out = k->pblock ? k->pblock->GetPoint3(afcknot_outvec, curTime) : Point3(0, 0, 0);
        exact.printf("%d %s %s %s %s %s %s %s %s", k->GetKType(), ExactFloat(k->x).data(),
                     ExactFloat(k->y).data(), ExactFloat(in.x).data(), ExactFloat(in.y).data(),
                     ExactFloat(in.z).data(), ExactFloat(out.x).data(), ExactFloat(out.y).data(),
                     ExactFloat(out.z).data());
        write(ExactKnotKey(i).data(), exact.data());
    }
    return ok;
}

BOOL AFCCtl::LoadFromINIFile(char* file, CStr& section) {
    return LoadFromINIFile(static_cast<const char*>(file), static_cast<const CStr&>(section));
}

BOOL AFCCtl::LoadFromINIFile(const char* file, const CStr& section) {
    presetError_ = "";
    if (!file) {
        presetError_ = "no file name";
        return FALSE;
    }
    const CStr knotsKey = KeyName(IDS_KNOTS, "Knots");
    const CStr rangesKey = KeyName(IDS_RANGES, "Ranges");
    PresetReader in(file, section.data());
    if (!ReadPresetSection(in, knotsKey.data(), rangesKey.data())) {
        presetError_ = in.Reason();
        return FALSE;
    }
    return TRUE;
}

const char* AFCCtl::GetPresetError() const {
    return presetError_.data();
}

bool AFCCtl::ReadPresetSection(PresetReader& in, const char* knotsKey, const char* rangesKey) {
    // The whole section is read and checked before the curve changes.
    int count = 0;
    if (!in.Line(knotsKey, 100) || !in.Int(count) || !in.End()) return false;
    if (count < 2 || count > AFC_MAX_KNOTS) return in.Refuse("%d knots (a curve has 2 to 100)", count);

    float limits[4] = {};
    if (!in.Line(rangesKey)) return false;
    for (float& v : limits)
        if (!in.Float(v)) return false;
    if (!in.End()) return false;

    PresetKnot read[AFC_MAX_KNOTS] = {};
    for (int i = 0; i < count; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%d", i);
        PresetKnot& k = read[i];
        if (!in.Line(key) || !in.Int(k.type) || !in.Float(k.x) || !in.Float(k.y) || !in.End()) return false;
        if (k.type < Smooth || k.type > Bezier) return in.Refuse("knot type %d (0, 1 or 2)", k.type);
    }
    bool refused = false;
    const bool exact = ReadExactCurve(in, count, read, limits, refused);
    if (refused) return false;
    // X must increase; the exact keys tell apart knots that the rounded lines
    // print alike.
    for (int i = 1; i < count; ++i) {
        if (read[i].x > read[i - 1].x) continue;
        char key[16];
        std::snprintf(key, sizeof key, exact ? "Exact %d" : "%d", i);
        in.Name(key);
        return in.Refuse("X %g is not above the previous knot's %g", double(read[i].x),
                         double(read[i - 1].x));
    }

    std::vector<AFCKnot*> fresh;
    for (int i = 0; i < count; ++i) {
        auto* k = new AFCKnot(read[i].x, read[i].y, read[i].type);
        if (exact) {
            // Values for all time, like the ones the constructor set.
            SuspendAnimate();
            k->SetInVec(0, read[i].in);
            k->SetOutVec(0, read[i].out);
            ResumeAnimate();
        }
        fresh.push_back(k);
    }
    xmin = limits[0];
    xmax = limits[1];
    ymin = limits[2];
    ymax = limits[3];
    table_.Assign(fresh);
    ivalid.SetEmpty();
    return true;
}

// --- Copies ---------------------------------------------------------------

AFCCtl::AFCCtl(AFCCtl* from) {
    if (!from) {
        name = "AFC";
        Init(0.0f, 1.0f, 0.0f, 1.0f);
        NotifyStructureChanged();
        return;
    }
    numKnots = from->numKnots;
    selection = from->selection;
    enabled = from->enabled;
    xRangeLo = from->xRangeLo;
    xRangeHi = from->xRangeHi;
    yRangeLo = from->yRangeLo;
    yRangeHi = from->yRangeHi;
    xmin = from->xmin;
    xmax = from->xmax;
    ymin = from->ymin;
    ymax = from->ymax;
    baseX0 = from->baseX0;
    baseY0 = from->baseY0;
    baseX1 = from->baseX1;
    baseY1 = from->baseY1;
    xFormat = from->xFormat;
    yFormat = from->yFormat;
    name = from->name;
    curTime = from->curTime;
    for (int i = 0; i < numKnots; ++i)
        MakeRefByID(FOREVER, i, from->knots[i] ? new AFCKnot(from->knots[i]) : new AFCKnot());
    if (from->hasController && from->controller) table_.AttachController(new AFCControl(from->controller));
    ivalid.SetEmpty();
    NotifyStructureChanged();
}

void AFCCtl::RestoreFromSaved(AFCCtl* from) {
    if (!from || from == this) return;
    enabled = from->enabled;
    // The controller is exchanged only for the source's; a curve whose source
    // has none keeps its own, still bound to the client's strip.
    const bool swapController = hasController && controller && from->hasController && from->controller;
    const HWND strip = swapController ? controller->StripWindow() : nullptr;
    table_.Clear();
    if (swapController) table_.DetachController();
    numKnots = from->numKnots;
    selection = from->selection;
    // The cloned knots' caches are stale whatever the source's validity.
    ivalid.SetEmpty();
    for (int i = 0; i < numKnots; ++i)
        MakeRefByID(FOREVER, i, from->knots[i] ? new AFCKnot(from->knots[i]) : new AFCKnot());
    if (swapController) {
        table_.AttachController(new AFCControl(from->controller));
        if (controller) {
            controller->SetPaintUI(strip);
            controller->SetEnabled(enabled);
            controller->Paste();
        }
    }
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    NotifyStructureChanged();
    ViewsChanged(ViewChange::Shape);
}

// --- Clipboard ------------------------------------------------------------

void AFCCtl::Copy() {
    gClipboard.Replace(new AFCCtl(this));
    if (hasController && controller) controller->Copy();
}

void AFCCtl::Paste() {
    AFCCtl* clip = gClipboard.Get();
    if (!clip) return;
    RestoreFromSaved(clip);
    Interval valid;
    Update(GetCOREInterface()->GetTime(), valid);
}

AFCCtl* AFCCtl::GetClipboard() {
    return gClipboard.Get();
}

void AFCCtl::ClearClipboard() {
    gClipboard.Clear();
}

void AFCCtl::ForgetClipboard(const AFCCtl* dying) {
    gClipboard.Forget(dying);
}
