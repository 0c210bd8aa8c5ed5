// Gradient persistence: scene chunks, gradient files, initialisation-file
// presets, restore from a saved copy and the gradient clipboard.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "Controller/AFCControl.h"
#include "Gradient/GradCtl.h"
#include "Gradient/GradEditor.h"
#include "Gradient/GradModeCompat.h"
#include "ModuleServices.h"
#include "host/ChunkValues.h"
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
// After the key records, for a mode earlier releases do not know: this tag and
// the mode as a 32-bit number. Earlier readers stop after the records, so
// they take such a file as the linear gradient its header says.
constexpr unsigned char kBlendModeTag[4] = {'B', 'L', 'N', 'D'};
constexpr size_t kBlendModeBytes = 8;

// Turns a missing string resource into an empty CStr, so callers can always format and show the
// result.
CStr StringOf(int id) {
    const char* s = GetString(id);
    return CStr(s ? s : "");
}

// Builds the float from four little-endian bytes whatever the host's byte order. memcpy
// reinterprets the bits without breaking aliasing rules.
float FloatAt(const unsigned char* p) {
    std::uint32_t bits = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                         std::uint32_t(p[3]) << 24;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Reads a little-endian 32-bit word and takes it as signed, so counts or modes that look negative
// are caught by later range checks.
std::int32_t IntAt(const unsigned char* p) {
    std::uint32_t bits = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                         std::uint32_t(p[3]) << 24;
    return std::int32_t(bits);
}

// Writes the least significant byte first, matching FloatAt and IntAt.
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

// The mode after the records, 0 without one; the file is left where the
// records end when what follows is not that trailer.
int ReadBlendModeTrailer(FILE* file) {
    // Reads up to 8 bytes. Only the 4-byte tag followed by a mode word counts as a trailer.
    // Anything else, including a short tail, is put back by seeking back over the bytes read.
    unsigned char tail[kBlendModeBytes];
    const size_t got = std::fread(tail, 1, sizeof tail, file);
    if (got == sizeof tail && std::memcmp(tail, kBlendModeTag, 4) == 0) return IntAt(tail + 4);
    if (got > 0) std::fseek(file, -long(got), SEEK_CUR);
    return 0;
}

// Why the calling thread's latest LoadGradFromFile left its gradient as it
// was ("" after it took a file).
thread_local std::string gGradFileError;

void SetGradFileError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf cuts the reason to 255 characters. The format attribute lets the compiler check the
// arguments against the format.
void SetGradFileError(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gGradFileError = text;
}
} // namespace

// Returns the reason held for the calling thread. The pointer is valid only until the next load on
// that thread changes gGradFileError.
const char* GradCtl::GetLastGradFileError() {
    return gGradFileError.c_str();
}

// ---------------------------------------------------------------------------
// Scene chunks

IOResult GradCtl::Save(ISave* isave) {
    // Each field has its own chunk, which Load reads in any order. Unknown chunks are passed over.
    WriteValueChunk(isave, GRADCTL_COUNT_CHUNK, count);
    isave->BeginChunk(GRADCTL_NAME_CHUNK);
    isave->WriteCString(name.data());
    isave->EndChunk();
    WriteValueChunk(isave, GRADCTL_START_CHUNK, start);
    WriteValueChunk(isave, GRADCTL_END_CHUNK, end);
    WriteValueChunk(isave, GRADCTL_STARTCOL_CHUNK, startColWord);
    WriteValueChunk(isave, GRADCTL_ENDCOL_CHUNK, endColWord);
    // Writes the mode after CompatibleMode, and writes the real mode in GRADCTL_BLENDMODE_CHUNK
    // only for perceptual modes. Load puts the two back together with RestoredMode.
    WriteValueChunk(isave, GRADCTL_MODE_CHUNK, CompatibleMode(mode));
    WriteValueChunk(isave, GRADCTL_CONTROLLER_CHUNK, hasController);
    // Both reset colours go into one chunk as six floats: the r, g, b of the first, then of the
    // second.
    const float reset[6] = {resetCol[0].r, resetCol[0].g, resetCol[0].b,
                            resetCol[1].r, resetCol[1].g, resetCol[1].b};
    WriteValueChunk(isave, GRADCTL_RESETCOL_CHUNK, reset);
    if (IsPerceptualMode(mode)) WriteValueChunk(isave, GRADCTL_BLENDMODE_CHUNK, int(mode));
    return IO_OK;
}

IOResult GradCtl::Load(ILoad* iload) {
    IOResult res;
    int blendMode = 0;
    // Reads until OpenChunk reports something other than IO_OK, which is normally the end of the
    // chunks.
    while ((res = iload->OpenChunk()) == IO_OK) {
        switch (iload->CurChunkID()) {
        case GRADCTL_COUNT_CHUNK: {
            int n = 0;
            res = ReadValue(iload, n);
            // The table holds 2 to 100 keys; any other count is a damaged file.
            if (res == IO_OK && (n < 2 || n > GRAD_MAX_KEYS)) res = IO_ERROR;
            if (res == IO_OK) {
                // The host fills the slots with the saved keys.
                DropKeys();
                // The key slots are only sized here. The selection is sized to match so that sel
                // indices line up with keys.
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
            res = ReadValue(iload, start);
            break;
        case GRADCTL_END_CHUNK:
            res = ReadValue(iload, end);
            break;
        case GRADCTL_STARTCOL_CHUNK:
            res = ReadValue(iload, startColWord);
            break;
        case GRADCTL_ENDCOL_CHUNK:
            res = ReadValue(iload, endColWord);
            break;
        case GRADCTL_MODE_CHUNK:
            res = ReadValue(iload, mode); // any number: a damaged file's mode evaluates as linear
            break;
        case GRADCTL_CONTROLLER_CHUNK: {
            int flag = 0;
            res = ReadValue(iload, flag);
            if (res == IO_OK) hasController = flag ? 1 : 0;
            break;
        }
        case GRADCTL_RESETCOL_CHUNK: {
            float reset[6] = {};
            res = ReadValue(iload, reset);
            if (res == IO_OK) {
                resetCol[0] = Color(reset[0], reset[1], reset[2]);
                resetCol[1] = Color(reset[3], reset[4], reset[5]);
            }
            break;
        }
        case GRADCTL_BLENDMODE_CHUNK:
            res = ReadValue(iload, blendMode);
            break;
        default:
            break;
        }
        // The chunk is closed before an error returns, so the loader stays balanced.
        iload->CloseChunk();
        if (res != IO_OK) return res;
    }
    // Any other result ends the loop normally. The mode is then rebuilt, the cached validity is
    // cleared and the table is announced as changed.
    if (res == IO_ERROR) return res;
    mode = RestoredMode(mode, blendMode);
    ivalid.SetEmpty();
    TableChanged();
    return IO_OK;
}

// ---------------------------------------------------------------------------
// Gradient files

void GradCtl::ReplaceKeys(const std::vector<GradKey*>& fresh) {
    // The mode is set before this runs, so TableChanged sees the final mode.
    table_.Assign(fresh);
    ivalid.SetEmpty();
    TableChanged();
}

void GradCtl::ReportLoadError(int textId) {
    ShowGradFileProblem(*this, StringOf(textId), StringOf(IDS_LOAD_ERROR_CAPTION));
}

BOOL GradCtl::LoadGradFromFile(FILE* file) {
    gGradFileError.clear();
    if (!file) {
        SetGradFileError("no file");
        return FALSE;
    }
    // Offsets in the reasons count from where reading began.
    unsigned char head[kHeaderBytes];
    // Only the 2-byte version word is read first. A file of a skipped release returns without a
    // message box and without touching the keys or mode; it only empties ivalid.
    if (!ReadBytes(file, head, 2)) {
        SetGradFileError("offset 0: truncated, the file ends before its 2-byte version word");
        ReportLoadError(IDS_DAMAGED_FILE);
        return FALSE;
    }
    unsigned version = unsigned(head[0]) | unsigned(head[1]) << 8;
    for (unsigned skipped : kSkippedVersions)
        if (version == skipped) {
            SetGradFileError("offset 0: version word %u, a file of another release, passed over", version);
            ivalid.SetEmpty();
            return FALSE;
        }
    // Accepts exactly two layouts: GRADFILE_VERSION with 36-byte shaped records, and
    // GRADFILE_VERSION_NOSHAPE with 16-byte records of colour and position.
    if (version != GRADFILE_VERSION && version != GRADFILE_VERSION_NOSHAPE) {
        SetGradFileError("offset 0: version word %u is obsolete or unknown (this reader knows %u and %u)",
                         version, unsigned(GRADFILE_VERSION_NOSHAPE), unsigned(GRADFILE_VERSION));
        ReportLoadError(IDS_OBSOLETE_FILE);
        return FALSE;
    }

    // The whole file is read and checked before the gradient changes.
    if (!ReadBytes(file, head + 2, kHeaderBytes - 2)) {
        SetGradFileError("offset 2: truncated, the file ends inside the mode and key count");
        ReportLoadError(IDS_DAMAGED_FILE);
        return FALSE;
    }
    // The header is 2 bytes of version, then a 4-byte mode at offset 2 and a 4-byte key count at
    // offset 6, all little-endian.
    int fileMode = IntAt(head + 2);
    int n = IntAt(head + 6);
    if (n < 2 || n > GRAD_MAX_KEYS) {
        SetGradFileError("offset 6: key count %d outside 2 to %d", n, GRAD_MAX_KEYS);
        ReportLoadError(IDS_DAMAGED_FILE);
        return FALSE;
    }
    const bool shaped = version == GRADFILE_VERSION;
    const size_t recordBytes = shaped ? kRecordBytes : kShortRecordBytes;
    std::vector<unsigned char> records(size_t(n) * recordBytes);
    // Reads all records in one call, so a short file is caught before any key is made. For
    // example, with 3 shaped keys (108 bytes) and only 50 bytes left, the message gives record 1
    // at offset 10 + 50 − 14 = 46.
    const size_t got = std::fread(records.data(), 1, records.size(), file);
    if (got != records.size()) {
        SetGradFileError(
            "offset %zu: truncated in key record %zu: key count %d larger than the %zu bytes left "
            "can hold (%zu bytes each)",
            kHeaderBytes + got - got % recordBytes, got / recordBytes, n, got, recordBytes);
        ReportLoadError(IDS_DAMAGED_FILE);
        return FALSE;
    }

    std::vector<GradKey*> fresh;
    fresh.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const unsigned char* r = records.data() + size_t(i) * recordBytes;
        float v[9];
        // A short record fills only v[0] to v[3], that is colour and position; the shaping values
        // come from the two-argument GradKey constructor.
        for (size_t j = 0; j < recordBytes / 4; ++j) v[j] = FloatAt(r + 4 * j);
        Color c(v[0], v[1], v[2]);
        if (shaped)
            fresh.push_back(new GradKey(v[3], c, v[4], v[5], v[6], v[7], v[8]));
        else
            fresh.push_back(new GradKey(v[3], c));
    }
    // The trailer is looked for only when the header says GRAD_LINEAR, the mode written for
    // perceptual modes. Other modes are taken as they are.
    mode = RestoredMode(fileMode, fileMode == GRAD_LINEAR ? ReadBlendModeTrailer(file) : 0);
    ReplaceKeys(fresh);
    return TRUE;
}

BOOL GradCtl::SaveGrad(char* fileName) {
    // Forwards the non-const overload, so both name types share one path.
    return SaveGrad(static_cast<const char*>(fileName));
}

BOOL GradCtl::SaveGrad(const char* fileName) {
    // Without a name the editor's save dialog asks for one.
    if (!fileName) {
        if (!AskGradSaveName(this)) return FALSE;
        fileName = GradSaveName();
    }
    // Evaluates the gradient at the current scene time first, so the keys written reflect that
    // time.
    Update(GetCOREInterface()->GetTime());

    std::vector<unsigned char> out;
    int written = 0;
    // Null slots are counted out, so the key count in the header equals the number of records
    // written below.
    for (int i = 0; i < count; ++i) written += keys[i] ? 1 : 0;
    out.push_back((unsigned char)(GRADFILE_VERSION & 0xFF));
    out.push_back((unsigned char)(GRADFILE_VERSION >> 8));
    PutU32(out, std::uint32_t(CompatibleMode(mode)));
    PutU32(out, std::uint32_t(written));
    for (int i = 0; i < count; ++i) {
        const GradKey* k = keys[i];
        if (!k) continue;
        // Field order is r, g, b, x, tension, continuity, bias, ease from, ease to, which matches
        // the loader's v[0] to v[8].
        for (float f :
             {k->color.r, k->color.g, k->color.b, k->x, k->tens, k->cont, k->bias, k->easeFrom, k->easeTo})
            PutFloat(out, f);
    }
    if (IsPerceptualMode(mode)) {
        out.insert(out.end(), kBlendModeTag, kBlendModeTag + 4);
        PutU32(out, std::uint32_t(mode));
    }

    FILE* file = std::fopen(fileName, "wb");
    bool ok = file != nullptr;
    if (file) {
        ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
        // fclose is evaluated before the earlier result is tested, so the file is always closed. A
        // failed flush on close also counts as a failure.
        ok = std::fclose(file) == 0 && ok;
    }
    if (!ok) {
        CStr text;
        text.printf(StringOf(IDS_CANT_WRITE_FILE), fileName);
        ShowGradFileProblem(*this, text, StringOf(IDS_SAVE_GRADIENT));
        return FALSE;
    }
    return TRUE;
}
