// The gradient's file dialogs: the open dialog with a live preview of the
// selected file below the standard controls, and the save dialog with the
// question before a file is replaced.
#include <cstdio>
#include <filesystem>
#include <string>
#include "Common/WindowBinding.h"
#include "Gradient/GradEditor.h"
#include "Gradient/GradEditorView.h"
#include "Gradient/GradSwatchView.h"
#include "ModuleServices.h"
#include "host/Core.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBox.h"
#include "platform/Windows.h"

namespace {
// Dialog template 117 holds the preview control 1034 and is placed below the standard open
// controls.
constexpr int kPreviewTemplate = 117, kPreviewControl = 1034;
constexpr DWORD kNameSize = 256;

// The last names chosen, which the next dialogs show.
char loadName[kNameSize] = {};
// These buffers hold the names between dialogs. Each is the dialog's in/out file buffer, and its
// size is passed as nMaxFile.
char saveName[kNameSize] = {};

// The open dialog's preview gradient, made by the hook for each dialog.
GradCtl* preview = nullptr;

// "Gradient files(*.vrd)", "*.vrd" as the dialog's filter pairs.
std::string GradientFilter() {
    // The dialog wants NUL-separated pairs, with the list ended by an empty string. std::string
    // keeps the embedded NULs, and the last push_back together with c_str's terminator ends the
    // list.
    std::string filter = GetString(IDS_GRADIENT_FILES);
    filter.push_back('\0');
    filter += "*.vrd";
    filter.push_back('\0');
    filter.push_back('\0');
    return filter;
}

// The record keeps only a pointer into filter, so the caller must keep the string alive until the
// dialog returns. Both callers hold it in a local for that.
OPENFILENAME DialogRecord(HWND owner, const std::string& filter, char* buffer, const char* title,
                          DWORD flags) {
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = hInstance;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = kNameSize;
    ofn.lpstrTitle = title;
    ofn.lpstrDefExt = "vrd";
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | flags;
    return ofn;
}

void PaintPreview(HWND hook) {
    HWND control = GetDlgItem(hook, kPreviewControl);
    if (!preview || !control) return;
    RECT r;
    GetClientRect(control, &r);
    HDC dc = GetDC(control);
    // The box runs to right−1 and bottom−1, the last pixel column and row inside the control. A
    // disabled control is painted as disabled.
    preview->PaintUI(dc, Box2(0.0f, 0.0f, float(r.right - 1), float(r.bottom - 1)),
                     IsWindowEnabled(control) ? 1 : 0);
    ReleaseDC(control, dc);
}

void StartPreview(HWND hook) {
    // Any preview left from an earlier dialog is deleted before a white-to-white placeholder takes
    // its place. interactive = 0 keeps it from taking edits.
    if (preview) preview->DeleteThis();
    preview = new GradCtl(0.0f, 1.0f, Color(1.0f, 1.0f, 1.0f), Color(1.0f, 1.0f, 1.0f), CStr("Gradient"));
    if (HWND control = GetDlgItem(hook, kPreviewControl)) preview->SetPaintUI(control);
    preview->interactive = 0;
}

void EndPreview(HWND hook) {
    if (!preview) return;
    // Unbinds the control and detaches the swatch before DeleteThis, so neither window nor swatch
    // keeps a pointer to the deleted gradient.
    if (HWND control = GetDlgItem(hook, kPreviewControl)) UnbindWindow(control, preview);
    if (GradSwatchView* swatch = preview->Swatch()) swatch->Forget();
    preview->DeleteThis();
    preview = nullptr;
}

void PreviewSelection(HWND hook) {
    char path[kNameSize] = {};
    // The hook's dialog is a child of the explorer-style dialog, so the path is asked of the
    // parent.
    SendMessage(GetParent(hook), CDM_GETFILEPATH, kNameSize, LPARAM(path));
    FILE* file = std::fopen(path, "rb");
    if (!file || !preview) {
        if (file) std::fclose(file);
        return;
    }
    // A file that fails to load leaves the preview's last keys in place.
    preview->LoadGradFromFile(file);
    std::fclose(file);
    preview->Update(0);
    HWND control = GetDlgItem(hook, kPreviewControl);
    // Paints at once and then validates the control, so the invalidated region is not painted
    // again by a later WM_PAINT.
    InvalidateRect(control, nullptr, FALSE);
    PaintPreview(hook);
    ValidateRect(control, nullptr);
}

UINT_PTR PreviewHook(HWND hook, UINT message, WPARAM, LPARAM lp) {
    switch (message) {
    case WM_INITDIALOG:
        StartPreview(hook);
        break;
    case WM_NOTIFY:
        if (reinterpret_cast<NMHDR*>(lp)->code == CDN_SELCHANGE) PreviewSelection(hook);
        break;
    case WM_PAINT:
        PaintPreview(hook);
        break;
    case WM_DESTROY:
        EndPreview(hook);
        break;
    default:
        break;
    }
    // Returning 0 lets the common dialog do its default handling for every message.
    return 0;
}

// With no open editor the dialogs and message boxes get no owner.
HWND DialogOwner(const GradCtl* g) {
    const GradEditorView* editor = g->Editor();
    return editor && editor->IsOpen() ? editor->Dialog() : nullptr;
}
} // namespace

BOOL GradCtl::LoadGrad() {
    const std::string filter = GradientFilter();
    OPENFILENAME ofn = DialogRecord(DialogOwner(this), filter, loadName, GetString(IDS_LOAD_GRADIENT),
                                    OFN_FILEMUSTEXIST | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE);
    ofn.lpfnHook = PreviewHook;
    ofn.lpTemplateName = MAKEINTRESOURCE(kPreviewTemplate);
    for (;;) {
        // The chosen name stays in loadName. If it no longer exists, the dialog opens again. The
        // error_code form of exists throws nothing.
        const BOOL chosen = GetOpenFileName(&ofn);
        // The hook's window is gone with the dialog; so is the preview.
        if (preview) {
            if (GradSwatchView* swatch = preview->Swatch()) swatch->Forget();
            preview->DeleteThis();
            preview = nullptr;
        }
        if (!chosen) return FALSE;
        std::error_code error;
        if (std::filesystem::exists(loadName, error)) break;
    }
    FILE* file = std::fopen(loadName, "rb");
    if (!file) return FALSE;
    const BOOL loaded = LoadGradFromFile(file);
    std::fclose(file);
    // Re-evaluates at the last evaluated time, even when loading failed.
    Update(lastTime);
    return loaded;
}

// The save dialog, then the question before an existing file is replaced;
// FALSE when the user cancelled.
BOOL AskGradSaveName(GradCtl* g) {
    const std::string filter = GradientFilter();
    OPENFILENAME ofn = DialogRecord(DialogOwner(g), filter, saveName, GetString(IDS_SAVE_GRADIENT), 0);
    for (;;) {
        if (!GetSaveFileName(&ofn)) return FALSE;
        std::error_code error;
        // A new name is accepted at once. An existing one is accepted only after a Yes, and a No
        // opens the save dialog again.
        if (!std::filesystem::exists(saveName, error)) return TRUE;
        CStr text;
        text.printf(GetString(IDS_REPLACE_FILE), saveName);
        if (MessageBox(DialogOwner(g), text.data(), GetString(IDS_SAVE_SETTINGS),
                       MB_YESNO | MB_ICONQUESTION) == IDYES)
            return TRUE;
    }
}

const char* GradSaveName() {
    return saveName;
}

void ShowGradFileProblem(const GradCtl& g, const CStr& text, const CStr& caption) {
    MessageBox(DialogOwner(&g), text, caption, MB_OK | MB_ICONERROR);
}
