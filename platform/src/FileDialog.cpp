// The open and save file dialogs. The dialog is a real window (file list,
// file name, type list, buttons) with the caller's child template and hook
// below it; the responder plays the user through a FileDialogSession.
#include "ControlsInternal.h"
#include "ResourcesInternal.h"

#include "platform/Embedding.h"
#include "platform/FileDialogs.h"
#include "platform/Headless.h"
#include "platform/MessageBox.h"
#include "platform/Responder.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

using namespace nimbrel::platform;
using namespace nimbrel::platform::detail;
namespace fs = std::filesystem;

namespace {

// These control ids match the ids in the template registered below, so GetDlgItem and
// SendDlgItemMessageA reach the list, name box, type list and read-only box.
constexpr int kFileList = 1120;
constexpr int kFileName = 1152;
constexpr int kFileTypes = 1136;
constexpr int kReadOnly = 1040;

// Extended error for this thread only, kept apart from SetLastError; Run clears it on entry and
// CommDlgExtendedError reads it.
thread_local DWORD lastError = 0;

// The layer's own templates live under a private instance.
HINSTANCE OwnInstance() {
    // The address of a function-local static is unique and stable for the process, so it serves as
    // an instance handle that the caller's own template instances will not share.
    static char marker;
    return reinterpret_cast<HINSTANCE>(&marker);
}

void RegisterOwnTemplates() {
    // The lambda runs once, on first call, so both templates are registered a single time however
    // many dialogs are opened.
    static const bool done = [] {
        RegisterDialogTemplates(OwnInstance(), R"(
dialog 1 "Open" 0 0 280 150 DS_CENTER
  control STATIC 1091 "Files:" 7 6 60 8
  control LISTBOX 1120 "" 7 17 266 80 LBS_NOTIFY LBS_SORT WS_BORDER WS_VSCROLL WS_TABSTOP
  control STATIC 1090 "File &name:" 7 106 50 8
  control EDIT 1152 "" 60 104 150 12 WS_BORDER ES_AUTOHSCROLL WS_TABSTOP
  control STATIC 1089 "Files of &type:" 7 122 50 8
  control COMBOBOX 1136 "" 60 120 150 60 CBS_DROPDOWNLIST WS_TABSTOP
  control BUTTON 1 "&Open" 220 103 53 14 BS_DEFPUSHBUTTON WS_TABSTOP
  control BUTTON 2 "Cancel" 220 119 53 14 WS_TABSTOP
  control BUTTON 1040 "Open as &read-only" 60 136 100 10 BS_AUTOCHECKBOX WS_TABSTOP
end
dialog 2 "" 0 0 1 1 WS_CHILD DS_CONTROL NOT WS_CAPTION NOT WS_SYSMENU NOT DS_MODALFRAME
end
)");
        return true;
    }();
    (void)done;
}

class Session;
// Maps each main dialog window to its Session; MainProcedure fills it at WM_INITDIALOG and Close
// erases it.
std::map<HWND, Session*>& Sessions() {
    static auto* sessions = new std::map<HWND, Session*>;
    return *sessions;
}

// Carries the hook into HookTrampoline while the child is being created, because the child's
// messages can arrive before CreateDialogParamA has returned its handle; Open sets it just before
// creation and clears it just after.
struct PendingHook {
    LPOFNHOOKPROC hook = nullptr;
};
thread_local PendingHook pending;
std::map<HWND, LPOFNHOOKPROC>& Hooks() {
    static auto* hooks = new std::map<HWND, LPOFNHOOKPROC>;
    return *hooks;
}

// The first message from an unknown child binds that child to the pending hook, and later messages
// find it by handle; before any hook is bound it answers FALSE.
INT_PTR HookTrampoline(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& hooks = Hooks();
    auto it = hooks.find(child);
    if (it == hooks.end()) {
        if (!pending.hook) return FALSE;
        it = hooks.emplace(child, pending.hook).first;
    }
    LPOFNHOOKPROC hook = it->second;
    // The entry is erased before the final call, so a reused window handle cannot pick up this
    // hook, yet the hook still sees WM_NCDESTROY.
    if (message == WM_NCDESTROY) hooks.erase(child);
    return INT_PTR(hook(child, message, wParam, lParam));
}

// The filter is pairs of NUL-terminated strings ended by an empty string; for example
// "Text\0*.txt\0All\0*.*\0\0" gives two pairs, and a description with no pattern after it ends
// parsing and is dropped.
std::vector<std::pair<std::string, std::string>> ParseFilter(LPCSTR filter) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!filter) return out;
    for (const char* p = filter; *p;) {
        std::string description = p;
        p += description.size() + 1;
        if (!*p) break;
        std::string patterns = p;
        p += patterns.size() + 1;
        out.push_back({description, patterns});
    }
    return out;
}

// Patterns are split on ';' and compared case-insensitively: "*.*" or "*" matches anything, "*X"
// matches names ending in X, and anything else must equal the whole name; for "*.txt;README",
// "notes.TXT" matches by its ending ".txt" and "readme" matches outright.
bool Matches(const std::string& name, const std::string& patterns) {
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        std::string p = patterns.substr(start, end - start);
        if (p == "*.*" || p == "*") return true;
        if (p.size() > 1 && p[0] == '*') {
            const std::string tail = p.substr(1);
            if (name.size() >= tail.size() &&
                strcasecmp(name.c_str() + name.size() - tail.size(), tail.c_str()) == 0)
                return true;
        } else if (strcasecmp(p.c_str(), name.c_str()) == 0) {
            return true;
        }
        // When end is the string's size, start becomes size + 1 and the loop stops.
        start = end + 1;
    }
    return false;
}

class Session : public FileDialogSession {
public:
    // strnlen caps the read at nMaxFile, so an initial name with no terminator is not read past
    // the buffer. The folder comes from lpstrInitialDir, else the initial file's parent, else ".";
    // for lpstrFile "docs/a.txt" and no initial folder it is "docs".
    Session(OPENFILENAMEA* ofn, bool save) : ofn_(ofn) {
        q_.save = save;
        q_.owner = ofn->hwndOwner;
        q_.title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
        q_.filters = ParseFilter(ofn->lpstrFilter);
        q_.defaultExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
        q_.initialFile =
            ofn->lpstrFile ? std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile)) : "";
        q_.flags = ofn->Flags;
        selected_ = q_.initialFile;
        fs::path folder = ofn_->lpstrInitialDir ? fs::path(ofn_->lpstrInitialDir) : fs::path();
        if (folder.empty() && !selected_.empty()) folder = fs::path(selected_).parent_path();
        q_.folder = folder.empty() ? std::string(".") : folder.string();
    }

    const FileDialogQuestion& Question() const override { return q_; }
    std::string Selected() const override { return selected_; }

    // Before Open, or after the window is gone, the path is only stored. Otherwise
    // LB_FINDSTRINGEXACT yields LB_ERR (-1) when the name is not listed, and LB_SETCURSEL with -1
    // clears the selection.
    void Select(const std::string& path) override {
        selected_ = path;
        if (!IsWindow(dialog_)) return;
        // The name box shows the file's name; the folder is the list's.
        const std::string name = fs::path(path).filename().string();
        SetDlgItemTextA(dialog_, kFileName, name.c_str());
        HWND list = GetDlgItem(dialog_, kFileList);
        const LRESULT found =
            SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name.c_str()));
        SendMessageA(list, LB_SETCURSEL, WPARAM(found), 0);
        Notify(CDN_SELCHANGE);
        PaintPendingWindows();
    }

    // Answers false when the hook refuses the file.
    bool Notify(UINT code) {
        if (!IsWindow(child_)) return true;
        OFNOTIFYA note{};
        note.hdr.hwndFrom = dialog_;
        note.hdr.idFrom = 0;
        note.hdr.code = code;
        note.lpOFN = ofn_;
        note.pszFile = ofn_->lpstrFile;
        // The result slot is cleared first, so a value left by an earlier message does not carry
        // over into this note's answer.
        SetWindowLongPtrA(child_, DWLP_MSGRESULT, 0);
        const LRESULT r = SendMessageA(child_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
        // Only CDN_FILEOK can refuse, and only while the child still exists; other codes always
        // answer true.
        return !(code == CDN_FILEOK && IsWindow(child_) && r != 0);
    }

    bool Open() {
        RegisterOwnTemplates();
        dialog_ = CreateDialogParamA(OwnInstance(), MAKEINTRESOURCEA(1), q_.owner, MainProcedure,
                                     reinterpret_cast<LPARAM>(this));
        if (!dialog_) return false;
        SetWindowTextA(dialog_, q_.title.c_str());
        if (q_.flags & OFN_HIDEREADONLY) ShowWindow(GetDlgItem(dialog_, kReadOnly), SW_HIDE);
        if (q_.save) SetDlgItemTextA(dialog_, IDOK, "&Save");
        HWND types = GetDlgItem(dialog_, kFileTypes);
        for (const auto& f : q_.filters)
            SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.first.c_str()));
        // nFilterIndex is one-based, with zero taken as the first type; nFilterIndex 2 gives index
        // 1, the second pair. An index past the list shows every file with "*.*".
        const DWORD index = ofn_->nFilterIndex ? ofn_->nFilterIndex - 1 : 0;
        SendMessageA(types, CB_SETCURSEL, index, 0);
        FillList(index < q_.filters.size() ? q_.filters[index].second : "*.*");
        SetDlgItemTextA(dialog_, kFileName, fs::path(selected_).filename().string().c_str());
        const bool hook = (ofn_->Flags & OFN_ENABLEHOOK) && ofn_->lpfnHook;
        const bool childTemplate = (ofn_->Flags & OFN_ENABLETEMPLATE) && ofn_->lpTemplateName;
        // A hook without a template uses the layer's empty child template 2. The child's creation
        // parameter is the OPENFILENAMEA, so the hook's WM_INITDIALOG receives the caller's
        // structure.
        if (hook || childTemplate) {
            pending.hook = hook ? ofn_->lpfnHook : nullptr;
            HINSTANCE instance = childTemplate ? ofn_->hInstance : OwnInstance();
            LPCSTR name = childTemplate ? ofn_->lpTemplateName : MAKEINTRESOURCEA(2);
            child_ = CreateDialogParamA(instance, name, dialog_, hook ? HookTrampoline : nullptr,
                                        reinterpret_cast<LPARAM>(ofn_));
            pending.hook = nullptr;
            if (!child_) {
                // Run keeps this code because lastError is no longer zero when Open fails.
                lastError = CDERR_NOTEMPLATE;
                return false;
            }
            // The child template sits below the standard controls.
            RECT client, childRect, frame;
            GetClientRect(dialog_, &client);
            GetWindowRect(child_, &childRect);
            GetWindowRect(dialog_, &frame);
            // The child starts at the bottom of the standard controls and the frame grows by the
            // child's height; with a client 200 tall and a child 60 tall, the child sits at y 200
            // and the frame gains 60.
            SetWindowPos(child_, nullptr, 0, client.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            SetWindowPos(dialog_, nullptr, 0, 0, frame.right - frame.left,
                         frame.bottom - frame.top + (childRect.bottom - childRect.top),
                         SWP_NOMOVE | SWP_NOZORDER);
            ShowWindow(child_, SW_SHOW);
        }
        ShowWindow(dialog_, SW_SHOW);
        // CDN_INITDONE goes out only once both windows are shown and filled; q_.dialog is set
        // last, so the question carries no window until Open succeeds.
        Notify(CDN_INITDONE);
        PaintPendingWindows();
        q_.dialog = dialog_;
        return true;
    }

    // The map entry is erased even when the window is already gone.
    void Close() {
        if (IsWindow(dialog_)) DestroyWindow(dialog_);
        Sessions().erase(dialog_);
    }

    HWND Dialog() const { return dialog_; }

private:
    void ListChosenType() {
        const LRESULT index = SendDlgItemMessageA(dialog_, kFileTypes, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL gives -1 with no selection, and the bounds test turns that and any stray
        // index into no change.
        if (index < 0 || std::size_t(index) >= q_.filters.size()) return;
        SendDlgItemMessageA(dialog_, kFileList, LB_RESETCONTENT, 0, 0);
        FillList(q_.filters[std::size_t(index)].second);
    }

    // FillList only adds entries; Open fills a fresh list and ListChosenType empties it first. An
    // unreadable folder or iteration error just ends the listing, and at most 500 regular files
    // are added.
    void FillList(const std::string& patterns) {
        HWND list = GetDlgItem(dialog_, kFileList);
        const fs::path folder(q_.folder);
        std::error_code error;
        int added = 0;
        for (fs::directory_iterator it(folder, error), end; !error && it != end && added < 500;
             it.increment(error)) {
            if (!it->is_regular_file(error)) continue;
            const std::string name = it->path().filename().string();
            if (!Matches(name, patterns)) continue;
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
            ++added;
        }
    }

    // At most size - 1 bytes are copied and the buffer always ends in a NUL, but the return is the
    // full length plus one, so callers can spot truncation; "a.txt" with size 4 writes "a.t" and
    // returns 6.
    LRESULT Answer(const std::string& text, WPARAM size, LPARAM buffer) {
        char* out = reinterpret_cast<char*>(buffer);
        if (out && size > 0) {
            const std::size_t n = std::min(text.size(), std::size_t(size) - 1);
            std::memcpy(out, text.data(), n);
            out[n] = '\0';
        }
        return LRESULT(text.size() + 1);
    }

    static INT_PTR MainProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITDIALOG) {
            // The Session pointer arrives as the creation parameter; until this message, and after
            // Close erases the entry, every message answers FALSE.
            Sessions()[dialog] = reinterpret_cast<Session*>(lParam);
            return TRUE;
        }
        auto it = Sessions().find(dialog);
        if (it == Sessions().end()) return FALSE;
        Session& s = *it->second;
        LRESULT answer = 0;
        switch (message) {
        case CDM_GETFILEPATH:
            answer = s.Answer(s.selected_, wParam, lParam);
            break;
        case CDM_GETSPEC:
            answer = s.Answer(fs::path(s.selected_).filename().string(), wParam, lParam);
            break;
        case CDM_GETFOLDERPATH:
            answer = s.Answer(fs::path(s.selected_).parent_path().string(), wParam, lParam);
            break;
        case CDM_SETCONTROLTEXT:
            SetDlgItemTextA(dialog, int(wParam), reinterpret_cast<LPCSTR>(lParam));
            break;
        case CDM_HIDECONTROL:
            ShowWindow(GetDlgItem(dialog, int(wParam)), SW_HIDE);
            break;
        case CDM_SETDEFEXT:
            // The changed extension is read by Run when it completes the next chosen path.
            s.q_.defaultExtension = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
            break;
        case WM_COMMAND:
            // A new file type lists the folder's files of that type; the user's
            // clicks on Open and Cancel are the responder's answer.
            if (LOWORD(wParam) == kFileTypes && HIWORD(wParam) == CBN_SELCHANGE) s.ListChosenType();
            return TRUE;
        default:
            return FALSE;
        }
        // Common-dialog messages return their answer through the result slot, with TRUE meaning it
        // was handled.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, answer);
        return TRUE;
    }

    OPENFILENAMEA* ofn_;
    FileDialogQuestion q_;
    std::string selected_;
    HWND dialog_ = nullptr;
    HWND child_ = nullptr;
};

// "out" with "txt" gives "out.txt"; "out.csv" and a path ending in a separator, whose filename is
// empty, come back unchanged.
std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
    if (extension.empty()) return path;
    const fs::path p(path);
    if (p.has_extension() || p.filename().empty()) return path;
    return path + "." + extension;
}

// A bare name is checked against the current folder. Each refusal ends this attempt only, and Run
// asks the responder again.
bool Acceptable(Session& s, const std::string& path) {
    const FileDialogQuestion& q = s.Question();
    std::error_code error;
    const fs::path p(path);
    const fs::path folder = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    if ((q.flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !fs::is_directory(folder, error)) {
        std::fprintf(stderr, "[file dialog] %s: the folder does not exist\n", path.c_str());
        return false;
    }
    const bool exists = fs::is_regular_file(p, error);
    if ((q.flags & OFN_FILEMUSTEXIST) && !exists) {
        std::fprintf(stderr, "[file dialog] %s: the file does not exist\n", path.c_str());
        return false;
    }
    if (q.save && exists && (q.flags & OFN_OVERWRITEPROMPT)) {
        const std::string text = path + " already exists.\nDo you want to replace it?";
        if (MessageBoxA(s.Dialog(), text.c_str(), q.title.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES)
            return false;
    }
    if (!q.save && !exists && (q.flags & OFN_CREATEPROMPT)) {
        const std::string text = path + "\nThis file does not exist.\nDo you want to create it?";
        if (MessageBoxA(s.Dialog(), text.c_str(), q.title.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    return true;
}

BOOL Write(OPENFILENAMEA* ofn, const std::string& path) {
    // With nMaxFile 8 and "docs/report.txt" (15 bytes), the first two bytes get 16, the size
    // needed with its NUL, capped at 0xFFFF.
    if (path.size() + 1 > ofn->nMaxFile) {
        // The first two bytes tell the size needed.
        if (ofn->nMaxFile >= 2) {
            const WORD need = WORD(std::min<std::size_t>(path.size() + 1, 0xFFFF));
            std::memcpy(ofn->lpstrFile, &need, sizeof need);
        }
        lastError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    // For "docs/report.txt" nFileOffset is 5 and nFileExtension is 12; for "docs.v2/readme" the
    // only dot lies before the name, so nFileExtension is the path length, 14.
    ofn->nFileOffset = WORD(nameStart);
    ofn->nFileExtension = WORD((dot == std::string::npos || dot < nameStart) ? path.size() : dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        const std::string name = path.substr(nameStart);
        // The title is cut to nMaxFileTitle - 1 bytes and NUL-terminated.
        const std::size_t n = std::min<std::size_t>(name.size(), ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, name.data(), n);
        ofn->lpstrFileTitle[n] = '\0';
    }
    ofn->Flags &= ~OFN_READONLY;
    return TRUE;
}

BOOL Run(OPENFILENAMEA* ofn, bool save) {
    lastError = 0;
    // A struct size that ends just before pvReserved is accepted as well as the full size.
    if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEA) &&
                 ofn->lStructSize != offsetof(OPENFILENAMEA, pvReserved))) {
        lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0 || (ofn->hwndOwner && !IsWindow(ofn->hwndOwner))) {
        lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
        lastError = CDERR_NOHOOK;
        return FALSE;
    }
    // The owner's top-level window is disabled while the dialog runs and re-enabled afterwards
    // only if this call disabled it.
    HWND top = ofn->hwndOwner ? GetAncestor(ofn->hwndOwner, GA_ROOT) : nullptr;
    const bool disableOwner = top && IsWindowEnabled(top);
    if (disableOwner) EnableWindow(top, FALSE);
    Session session(ofn, save);
    BOOL result = FALSE;
    if (session.Open()) {
        Responder base;
        // The responder is fetched on every attempt, with a default Responder when none is set.
        // Its false means cancel, leaving result FALSE and lastError zero; an empty or refused
        // path starts the next of at most 16 attempts.
        for (int attempt = 0; attempt < 16; ++attempt) {
            Responder* responder = GetResponder();
            if (!(responder ? responder : &base)->AnswerFileDialog(session)) break;
            const std::string path =
                WithDefaultExtension(session.Selected(), session.Question().defaultExtension);
            if (path.empty() || !Acceptable(session, path)) continue;
            if (!session.Notify(CDN_FILEOK)) continue;
            result = Write(ofn, path);
            break;
        }
    } else if (lastError == 0) {
        lastError = CDERR_INITIALIZATION;
    }
    // Close runs on every path after the Session is built, including a failed Open.
    session.Close();
    if (disableOwner && IsWindow(top)) EnableWindow(top, TRUE);
    return result;
}

} // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn) {
    return Run(ofn, false);
}

BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) {
    return Run(ofn, true);
}

// Zero after success or a cancel; otherwise the code from the last failing dialog call on this
// thread.
DWORD CommDlgExtendedError() {
    return lastError;
}
