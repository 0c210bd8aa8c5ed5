// Flow curve: scene chunks, initialisation-file presets, the copy
// constructor, restoring from a saved copy, and the process-wide clipboard.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "AFC/AFCCtl.h"
#include "Controller/AFCControl.h"
#include "ModuleServices.h"
#include "platform/Profile.h"
#include "host/Core.h"
#include "host/ParamBlock2.h"
#include "host/SceneIO.h"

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

// The curve clipboard: owned by the module, replaced by each copy, kept for
// the life of the process.
AFCCtl* gClipboard = nullptr;

template <typename T> void WriteChunk(ISave* isave, USHORT id, const T& value) {
    static_assert(sizeof(T) == 4);
    ULONG written = 0;
    isave->BeginChunk(id);
    isave->Write(&value, sizeof value, &written);
    isave->EndChunk();
}

// Reads a 4-byte field; `field` changes only when the read succeeds.
template <typename T> IOResult ReadField(ILoad* iload, T& field) {
    static_assert(sizeof(T) == 4);
    T value{};
    ULONG read = 0;
    const IOResult res = iload->Read(&value, sizeof value, &read);
    if (res == IO_OK) field = value;
    return res;
}

CStr KeyName(int id, const char* fallback) {
    const char* text = GetString(id);
    return CStr(text ? text : fallback);
}

// Whitespace-separated numbers that fill the whole text, nothing more.
class NumberScanner {
public:
    explicit NumberScanner(const char* text) : p_(text) {}
    bool Int(int& out) {
        Skip();
        if (!*p_) return false;
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(p_, &end, 10);
        if (end == p_ || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L) return false;
        if (*end && !IsBlank(*end)) return false;
        p_ = end;
        out = int(v);
        return true;
    }
    bool Float(float& out) {
        Skip();
        if (!*p_) return false;
        char* end = nullptr;
        const float v = std::strtof(p_, &end);
        if (end == p_ || !std::isfinite(v)) return false;
        if (*end && !IsBlank(*end)) return false;
        p_ = end;
        out = v;
        return true;
    }
    bool AtEnd() {
        Skip();
        return *p_ == '\0';
    }

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    void Skip() {
        while (IsBlank(*p_)) ++p_;
    }
    const char* p_;
};

// Reads `key` of the section; false when it is missing, empty or longer
// than the buffer holds.
bool ReadKey(const char* file, const char* section, const char* key, char* buf, DWORD size) {
    const DWORD n = GetPrivateProfileStringA(section, key, "", buf, size, file);
    return n > 0 && n < size - 1;
}

struct PresetKnot {
    int type;
    float x, y;
};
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
    WriteChunk(isave, kCountChunk, numKnots);
    isave->BeginChunk(kNameChunk);
    isave->WriteCString(name.data());
    isave->EndChunk();
    WriteChunk(isave, kXMinChunk, xmin);
    WriteChunk(isave, kXMaxChunk, xmax);
    WriteChunk(isave, kYMinChunk, ymin);
    WriteChunk(isave, kYMaxChunk, ymax);
    WriteChunk(isave, kModeChunk, enabled);
    const int flag = hasController ? 1 : 0;
    WriteChunk(isave, kControllerChunk, flag);
    return IO_OK;
}

IOResult AFCCtl::Load(ILoad* iload) {
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        switch (iload->CurChunkID()) {
        case kCountChunk: {
            int count = 0;
            res = ReadField(iload, count);
            // The knot array holds 2 to 100; any other count is a damaged file.
            if (res == IO_OK && (count < 2 || count > AFC_MAX_KNOTS)) res = IO_ERROR;
            if (res == IO_OK) {
                ReleaseKnots();
                numKnots = count;
                selection.SetSize(count);
                selection.ClearAll();
            }
            break;
        }
        case kNameChunk: {
            char* text = nullptr;
            res = iload->ReadCStringChunk(&text);
            if (res == IO_OK) name = text;
            break;
        }
        case kXMinChunk:
            res = ReadField(iload, xmin);
            break;
        case kXMaxChunk:
            res = ReadField(iload, xmax);
            break;
        case kYMinChunk:
            res = ReadField(iload, ymin);
            break;
        case kYMaxChunk:
            res = ReadField(iload, ymax);
            break;
        case kModeChunk:
            res = ReadField(iload, enabled);
            break;
        case kControllerChunk: {
            int flag = hasController;
            res = ReadField(iload, flag);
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
    if (numKnots < 2) {
        ReleaseKnots();
        numKnots = 2;
        MakeRefByID(FOREVER, 0, new AFCKnot(baseX0, baseY0, Corner));
        MakeRefByID(FOREVER, 1, new AFCKnot(baseX1, baseY1, Corner));
        selection.SetSize(2);
        selection.ClearAll();
    }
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
    std::snprintf(value, sizeof value, "%d", numKnots);
    ok &= WritePrivateProfileStringA(sec, knotsKey.data(), value, file) ? TRUE : FALSE;
    std::snprintf(value, sizeof value, "%f %f %f %f", double(xmin), double(xmax), double(ymin), double(ymax));
    ok &= WritePrivateProfileStringA(sec, rangesKey.data(), value, file) ? TRUE : FALSE;
    for (int i = 0; i < numKnots; ++i) {
        AFCKnot* k = knots[i];
        if (!k) {
            ok = FALSE;
            continue;
        }
        std::snprintf(key, sizeof key, "%d", i);
        std::snprintf(value, sizeof value, "%d %f %f", k->GetKType(), double(k->x), double(k->y));
        ok &= WritePrivateProfileStringA(sec, key, value, file) ? TRUE : FALSE;
    }
    return ok;
}

BOOL AFCCtl::LoadFromINIFile(char* file, CStr& section) {
    return LoadFromINIFile(static_cast<const char*>(file), static_cast<const CStr&>(section));
}

BOOL AFCCtl::LoadFromINIFile(const char* file, const CStr& section) {
    if (!file) return FALSE;
    const char* sec = section.data();
    const CStr knotsKey = KeyName(IDS_KNOTS, "Knots");
    const CStr rangesKey = KeyName(IDS_RANGES, "Ranges");
    char buf[256];

    // The whole section is read and checked before the curve changes.
    int count = 0;
    if (!ReadKey(file, sec, knotsKey.data(), buf, 100)) return FALSE;
    NumberScanner countText(buf);
    if (!countText.Int(count) || !countText.AtEnd() || count < 2 || count > AFC_MAX_KNOTS) return FALSE;

    float limits[4] = {};
    if (!ReadKey(file, sec, rangesKey.data(), buf, sizeof buf)) return FALSE;
    NumberScanner rangesText(buf);
    for (float& v : limits)
        if (!rangesText.Float(v)) return FALSE;
    if (!rangesText.AtEnd()) return FALSE;

    PresetKnot read[AFC_MAX_KNOTS] = {};
    for (int i = 0; i < count; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%d", i);
        if (!ReadKey(file, sec, key, buf, sizeof buf)) return FALSE;
        NumberScanner text(buf);
        PresetKnot& k = read[i];
        if (!text.Int(k.type) || !text.Float(k.x) || !text.Float(k.y) || !text.AtEnd()) return FALSE;
        if (k.type < Smooth || k.type > Bezier) return FALSE;
        if (i > 0 && !(k.x > read[i - 1].x)) return FALSE;
    }

    ReleaseKnots();
    numKnots = count;
    xmin = limits[0];
    xmax = limits[1];
    ymin = limits[2];
    ymax = limits[3];
    selection.SetSize(count);
    selection.ClearAll();
    for (int i = 0; i < count; ++i) MakeRefByID(FOREVER, i, new AFCKnot(read[i].x, read[i].y, read[i].type));
    ivalid.SetEmpty();
    return TRUE;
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
    if (from->hasController && from->controller) {
        hasController = 1;
        MakeRefByID(FOREVER, numKnots, new AFCControl(from->controller));
        if (!controller) hasController = 0;
    }
    ivalid.SetEmpty();
    NotifyStructureChanged();
}

void AFCCtl::RestoreFromSaved(AFCCtl* from) {
    if (!from || from == this) return;
    enabled = from->enabled;
    ReleaseKnots();
    // The controller is exchanged only for the source's; a curve whose source
    // has none keeps its own, still bound to the client's strip.
    const bool swapController = hasController && controller && from->hasController && from->controller;
    HWND strip = nullptr;
    if (swapController) {
        strip = controller->strip;
        DeleteReference(numKnots);
        controller = nullptr;
    }
    numKnots = from->numKnots;
    selection = from->selection;
    // The cloned knots' caches are stale whatever the source's validity.
    ivalid.SetEmpty();
    for (int i = 0; i < numKnots; ++i)
        MakeRefByID(FOREVER, i, from->knots[i] ? new AFCKnot(from->knots[i]) : new AFCKnot());
    if (swapController) {
        MakeRefByID(FOREVER, numKnots, new AFCControl(from->controller));
        if (controller) {
            controller->SetPaintUI(strip);
            controller->SetEnabled(enabled);
            controller->Paste();
        } else {
            hasController = 0;
        }
    }
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    NotifyStructureChanged();
    RepaintGraph();
}

// --- Clipboard ------------------------------------------------------------

void AFCCtl::Copy() {
    AFCCtl* copy = new AFCCtl(this);
    AFCCtl* old = gClipboard;
    gClipboard = copy;
    if (old) old->DeleteThis();
    if (hasController && controller) controller->Copy();
}

void AFCCtl::Paste() {
    if (!gClipboard) return;
    RestoreFromSaved(gClipboard);
    Interval valid;
    Update(GetCOREInterface()->GetTime(), valid);
}

AFCCtl* AFCCtl::GetClipboard() {
    return gClipboard;
}
