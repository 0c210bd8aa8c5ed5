// Gradient persistence: scene chunks, gradient files, initialisation-file
// presets, restore from a saved copy and the gradient clipboard.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Controller/AFCControl.h"
#include "Gradient/GradCtl.h"
#include "ModuleServices.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Window.h"
#include "host/Core.h"
#include "host/ParamBlock2.h"
#include "host/SceneIO.h"

namespace {
// Version words that name files of other releases, which are passed over
// without a word.
constexpr unsigned kSkippedVersions[] = {80, 92};

constexpr size_t kHeaderBytes = 10; // version, mode, count
constexpr size_t kRecordBytes = 36; // nine floats
constexpr size_t kShortRecordBytes = 16;

CStr StringOf(int id) {
    const char* s = GetString(id);
    return CStr(s ? s : "");
}

GradCtl*& Clipboard() {
    static GradCtl* clip = nullptr;
    return clip;
}

float FloatAt(const unsigned char* p) {
    std::uint32_t bits = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                         std::uint32_t(p[3]) << 24;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::int32_t IntAt(const unsigned char* p) {
    std::uint32_t bits = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                         std::uint32_t(p[3]) << 24;
    return std::int32_t(bits);
}

void PutU32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(v >> (8 * i)));
}

void PutFloat(std::vector<unsigned char>& out, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutU32(out, bits);
}

bool ReadBytes(FILE* file, unsigned char* buf, size_t n) {
    return std::fread(buf, 1, n, file) == n;
}
} // namespace

// ---------------------------------------------------------------------------
// Scene chunks

IOResult GradCtl::Save(ISave* isave) {
    ULONG nb = 0;
    auto chunk = [&](USHORT id, const void* data, ULONG bytes) {
        isave->BeginChunk(id);
        isave->Write(data, bytes, &nb);
        isave->EndChunk();
    };
    chunk(GRADCTL_COUNT_CHUNK, &count, 4);
    isave->BeginChunk(GRADCTL_NAME_CHUNK);
    isave->WriteCString(name.data());
    isave->EndChunk();
    chunk(GRADCTL_START_CHUNK, &start, 4);
    chunk(GRADCTL_END_CHUNK, &end, 4);
    chunk(GRADCTL_STARTCOL_CHUNK, &startColWord, 4);
    chunk(GRADCTL_ENDCOL_CHUNK, &endColWord, 4);
    chunk(GRADCTL_MODE_CHUNK, &mode, 4);
    chunk(GRADCTL_CONTROLLER_CHUNK, &hasController, 4);
    float reset[6] = {resetCol[0].r, resetCol[0].g, resetCol[0].b,
                      resetCol[1].r, resetCol[1].g, resetCol[1].b};
    chunk(GRADCTL_RESETCOL_CHUNK, reset, sizeof reset);
    return IO_OK;
}

IOResult GradCtl::Load(ILoad* iload) {
    IOResult res;
    ULONG nb = 0;
    while ((res = iload->OpenChunk()) == IO_OK) {
        switch (iload->CurChunkID()) {
        case GRADCTL_COUNT_CHUNK: {
            int n = 0;
            res = iload->Read(&n, 4, &nb);
            // The table holds 2 to 100 keys; any other count is a damaged file.
            if (res == IO_OK && (n < 2 || n > GRAD_MAX_KEYS)) res = IO_ERROR;
            if (res == IO_OK) {
                // The host fills the slots with the saved keys.
                DropKeys();
                count = n;
                sel.SetSize(count);
            }
            break;
        }
        case GRADCTL_NAME_CHUNK: {
            char* text = nullptr;
            res = iload->ReadCStringChunk(&text);
            if (res == IO_OK) name = text;
            break;
        }
        case GRADCTL_START_CHUNK:
            res = iload->Read(&start, 4, &nb);
            break;
        case GRADCTL_END_CHUNK:
            res = iload->Read(&end, 4, &nb);
            break;
        case GRADCTL_STARTCOL_CHUNK:
            res = iload->Read(&startColWord, 4, &nb);
            break;
        case GRADCTL_ENDCOL_CHUNK:
            res = iload->Read(&endColWord, 4, &nb);
            break;
        case GRADCTL_MODE_CHUNK:
            res = iload->Read(&mode, 4, &nb);
            break;
        case GRADCTL_CONTROLLER_CHUNK: {
            int flag = 0;
            res = iload->Read(&flag, 4, &nb);
            if (res == IO_OK) hasController = flag ? 1 : 0;
            break;
        }
        case GRADCTL_RESETCOL_CHUNK: {
            float reset[6];
            res = iload->Read(reset, sizeof reset, &nb);
            if (res == IO_OK) {
                resetCol[0] = Color(reset[0], reset[1], reset[2]);
                resetCol[1] = Color(reset[3], reset[4], reset[5]);
            }
            break;
        }
        default:
            break;
        }
        iload->CloseChunk();
        if (res != IO_OK) return res;
    }
    if (res == IO_ERROR) return res;
    ivalid.SetEmpty();
    TableChanged();
    return IO_OK;
}

// ---------------------------------------------------------------------------
// Gradient files

void GradCtl::ReplaceKeys(const std::vector<GradKey*>& fresh) {
    DropKeys();
    count = int(fresh.size());
    for (int i = 0; i < count; ++i) MakeRefByID(FOREVER, i, fresh[size_t(i)]);
    sel.SetSize(count);
    ivalid.SetEmpty();
    TableChanged();
}

void GradCtl::ReportLoadError(int textId) {
    CStr text = StringOf(textId);
    CStr caption = StringOf(IDS_LOAD_ERROR_CAPTION);
    HWND owner = hDlg && IsWindow(hDlg) ? hDlg : nullptr;
    MessageBox(owner, text, caption, MB_OK | MB_ICONERROR);
}

BOOL GradCtl::LoadGradFromFile(FILE* file) {
    if (!file) return FALSE;
    unsigned char head[kHeaderBytes];
    if (!ReadBytes(file, head, 2)) {
        ReportLoadError(IDS_DAMAGED_FILE);
        return FALSE;
    }
    unsigned version = unsigned(head[0]) | unsigned(head[1]) << 8;
    for (unsigned skipped : kSkippedVersions)
        if (version == skipped) {
            ivalid.SetEmpty();
            return FALSE;
        }
    if (version != GRADFILE_VERSION && version != GRADFILE_VERSION_NOSHAPE) {
        ReportLoadError(IDS_OBSOLETE_FILE);
        return FALSE;
    }

    // The whole file is read and checked before the gradient changes.
    if (!ReadBytes(file, head + 2, kHeaderBytes - 2)) {
        ReportLoadError(IDS_DAMAGED_FILE);
        return FALSE;
    }
    int fileMode = IntAt(head + 2);
    int n = IntAt(head + 6);
    if (n < 2 || n > GRAD_MAX_KEYS) {
        ReportLoadError(IDS_DAMAGED_FILE);
        return FALSE;
    }
    const bool shaped = version == GRADFILE_VERSION;
    const size_t recordBytes = shaped ? kRecordBytes : kShortRecordBytes;
    std::vector<unsigned char> records(size_t(n) * recordBytes);
    if (!ReadBytes(file, records.data(), records.size())) {
        ReportLoadError(IDS_DAMAGED_FILE);
        return FALSE;
    }

    std::vector<GradKey*> fresh;
    fresh.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const unsigned char* r = records.data() + size_t(i) * recordBytes;
        float v[9];
        for (size_t j = 0; j < recordBytes / 4; ++j) v[j] = FloatAt(r + 4 * j);
        Color c(v[0], v[1], v[2]);
        if (shaped)
            fresh.push_back(new GradKey(v[3], c, v[4], v[5], v[6], v[7], v[8]));
        else
            fresh.push_back(new GradKey(v[3], c));
    }
    mode = fileMode;
    ReplaceKeys(fresh);
    return TRUE;
}

BOOL GradCtl::SaveGrad(char* fileName) {
    return SaveGrad(static_cast<const char*>(fileName));
}

BOOL GradCtl::SaveGrad(const char* fileName) {
    // Without a name the editor's save dialog asks for one.
    if (!fileName) return FALSE;
    Update(GetCOREInterface()->GetTime());

    std::vector<unsigned char> out;
    int written = 0;
    for (int i = 0; i < count; ++i) written += keys[i] ? 1 : 0;
    out.push_back((unsigned char)(GRADFILE_VERSION & 0xFF));
    out.push_back((unsigned char)(GRADFILE_VERSION >> 8));
    PutU32(out, std::uint32_t(mode));
    PutU32(out, std::uint32_t(written));
    for (int i = 0; i < count; ++i) {
        const GradKey* k = keys[i];
        if (!k) continue;
        for (float f :
             {k->color.r, k->color.g, k->color.b, k->x, k->tens, k->cont, k->bias, k->easeFrom, k->easeTo})
            PutFloat(out, f);
    }

    FILE* file = std::fopen(fileName, "wb");
    bool ok = file != nullptr;
    if (file) {
        ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
        ok = std::fclose(file) == 0 && ok;
    }
    if (!ok) {
        CStr text;
        text.printf(StringOf(IDS_CANT_WRITE_FILE), fileName);
        CStr caption = StringOf(IDS_SAVE_GRADIENT);
        HWND owner = hDlg && IsWindow(hDlg) ? hDlg : nullptr;
        MessageBox(owner, text, caption, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Initialisation-file presets

BOOL GradCtl::SaveToINIFile(char* file, CStr& section) {
    return SaveToINIFile(static_cast<const char*>(file), static_cast<const CStr&>(section));
}

BOOL GradCtl::SaveToINIFile(const char* file, const CStr& section) {
    if (!file) return FALSE;
    Update(GetCOREInterface()->GetTime());
    CStr knots = StringOf(IDS_KNOTS), ranges = StringOf(IDS_RANGES);
    CStr value;
    value.printf("%d", count);
    BOOL ok = WritePrivateProfileString(section, knots, value, file);
    value.printf("%f %f %f %f", start, end, 0.0, 0.0);
    ok = WritePrivateProfileString(section, ranges, value, file) && ok;
    for (int i = 0; i < count; ++i) {
        const GradKey* k = keys[i];
        if (!k) continue;
        CStr key;
        key.printf("%d", i);
        value.printf("%f %f %f %f", k->x, k->color.r, k->color.g, k->color.b);
        ok = WritePrivateProfileString(section, key, value, file) && ok;
    }
    return ok;
}

BOOL GradCtl::LoadFromINIFile(char* file, CStr& section) {
    return LoadFromINIFile(static_cast<const char*>(file), static_cast<const CStr&>(section));
}

BOOL GradCtl::LoadFromINIFile(const char* file, const CStr& section) {
    if (!file) return FALSE;
    char buf[256];
    CStr knots = StringOf(IDS_KNOTS), ranges = StringOf(IDS_RANGES);
    GetPrivateProfileString(section, knots, "", buf, 101, file);
    int n = 0;
    if (std::sscanf(buf, "%d", &n) != 1 || n < 2 || n > GRAD_MAX_KEYS) return FALSE;
    GetPrivateProfileString(section, ranges, "", buf, sizeof buf, file);
    float s = 0.0f, e = 0.0f;
    if (std::sscanf(buf, "%f %f", &s, &e) != 2) return FALSE;

    // Every key's line is read before the gradient changes.
    struct Entry {
        float x;
        Color c;
    };
    std::vector<Entry> entries(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        CStr key;
        key.printf("%d", i);
        GetPrivateProfileString(section, key, "", buf, sizeof buf, file);
        Entry& en = entries[size_t(i)];
        if (std::sscanf(buf, "%f %f %f %f", &en.x, &en.c.r, &en.c.g, &en.c.b) != 4) return FALSE;
    }

    std::vector<GradKey*> fresh;
    fresh.reserve(entries.size());
    for (const Entry& en : entries) fresh.push_back(new GradKey(en.x, en.c));
    start = s;
    end = e;
    ReplaceKeys(fresh);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Restore and clipboard

void GradCtl::RestoreFromSaved(GradCtl* saved) {
    if (!saved || saved == this) return;
    mode = saved->mode;
    DropKeys();
    HWND strip = nullptr;
    const bool hadController = controller != nullptr;
    if (controller) {
        strip = controller->strip;
        DeleteReference(count); // count is 0 here: the controller's index
    }
    controller = nullptr;
    hasController = 0;

    count = std::clamp(saved->count, 0, GRAD_MAX_KEYS);
    sel = saved->sel;
    sel.SetSize(count, 1);
    ivalid.SetEmpty();
    for (int i = 0; i < count; ++i)
        if (saved->keys[i]) MakeRefByID(FOREVER, i, new GradKey(saved->keys[i]));

    if (hadController) {
        // Without a controller to copy, a fresh one keeps the client's strip alive.
        auto* c = saved->controller ? new AFCControl(saved->controller) : new AFCControl();
        hasController = 1;
        MakeRefByID(FOREVER, count, c);
        if (strip) c->SetPaintUI(strip);
        if (saved->controller && AFCControl::GetClipboard()) c->PasteFrom(AFCControl::GetClipboard());
        c->SetEnabled(mode);
        c->Redraw();
    }
    TableChanged();
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    NotifyDependents(FOREVER, PART_ALL, REFMSG_SUBANIM_STRUCTURE_CHANGED);
    InvalidateBar();
}

void GradCtl::Copy() {
    if (this == Clipboard()) return; // it would replace itself
    GradCtl* copy = new GradCtl(this);
    ClearClipboard();
    Clipboard() = copy;
}

BOOL GradCtl::Paste() {
    GradCtl* clip = Clipboard();
    if (!clip) return FALSE;
    RestoreFromSaved(clip);
    Update(lastTime);
    return TRUE;
}

GradCtl* GradCtl::GetClipboard() {
    return Clipboard();
}

void GradCtl::ClearClipboard() {
    if (GradCtl* old = Clipboard()) {
        Clipboard() = nullptr;
        old->DeleteThis();
    }
}
