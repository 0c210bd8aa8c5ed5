// Modal dialogs and file dialogs: the dialog is already a window on the
// screen; the user drives it while a nested loop runs until it ends.
#include "DesktopInternal.h"

#include "platform/Dialogs.h"
#include "platform/Window.h"

#include <filesystem>
#include <map>

namespace nimbrel::platform::desktop {
namespace {

constexpr int kFileList = 1120; // the file dialog's list of files and name box
constexpr int kFileName = 1152;

enum class FileAnswer { Waiting, Accept, Cancel };

// The user's clicks on a file dialog's Open (or Save) and Cancel, and on its
// list, heard by subclassing the dialog window for the length of the question.
struct FileDialogUser {
    FileDialogSession* session = nullptr;
    WNDPROC original = nullptr;
    FileAnswer answer = FileAnswer::Waiting;
};

std::map<HWND, FileDialogUser>& FileDialogUsers() {
    static auto* users = new std::map<HWND, FileDialogUser>;
    return *users;
}

std::string PathInFolder(const FileDialogSession& session, const std::string& name) {
    const std::filesystem::path path(name);
    if (path.is_absolute()) return name;
    return (std::filesystem::path(session.Question().folder) / path).string();
}

std::string TextOf(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string ListSelection(HWND list) {
    const LRESULT index = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (index < 0) return {};
    char text[1024] = {};
    if (SendMessageA(list, LB_GETTEXTLEN, WPARAM(index), 0) >= LRESULT(sizeof text)) return {};
    SendMessageA(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
    return text;
}

void OnFileCommand(HWND dialog, FileDialogUser& user, WORD id, WORD code) {
    switch (id) {
    case IDOK: {
        const std::string name = TextOf(GetDlgItem(dialog, kFileName));
        if (name.empty()) return;
        user.session->Select(PathInFolder(*user.session, name));
        user.answer = FileAnswer::Accept;
        return;
    }
    case IDCANCEL:
        user.answer = FileAnswer::Cancel;
        return;
    case kFileList: {
        if (code != LBN_SELCHANGE && code != LBN_DBLCLK) return;
        const std::string name = ListSelection(GetDlgItem(dialog, kFileList));
        if (name.empty()) return;
        user.session->Select(PathInFolder(*user.session, name));
        if (code == LBN_DBLCLK) user.answer = FileAnswer::Accept;
        return;
    }
    default:
        return;
    }
}

LRESULT CALLBACK FileDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto it = FileDialogUsers().find(dialog);
    if (it == FileDialogUsers().end()) return DefWindowProcA(dialog, message, wParam, lParam);
    const WNDPROC original = it->second.original;
    if (message == WM_COMMAND) OnFileCommand(dialog, it->second, LOWORD(wParam), HIWORD(wParam));
    if (message == WM_NCDESTROY) FileDialogUsers().erase(dialog);
    return CallWindowProcA(original, dialog, message, wParam, lParam);
}

} // namespace

bool InteractiveResponder::RunWhile(const std::function<bool()>& waiting) {
    while (waiting())
        if (!desktop_.Step(16)) return false;
    return true;
}

void InteractiveResponder::DriveModalDialog(const DialogQuestion& question) {
    const HWND dialog = question.dialog;
    ActivateWindow(dialog);
    // EndDialog hides the dialog; the platform destroys it once this returns.
    RunWhile([dialog] { return IsWindow(dialog) && IsWindowVisible(dialog); });
}

bool InteractiveResponder::AnswerFileDialog(FileDialogSession& session) {
    const HWND dialog = session.Question().dialog;
    if (!IsWindow(dialog)) return false;
    ActivateWindow(dialog);
    FileDialogUser& user = FileDialogUsers()[dialog];
    user.session = &session;
    user.answer = FileAnswer::Waiting;
    if (!user.original) {
        user.original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(dialog, GWLP_WNDPROC));
        SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FileDialogProcedure));
    }
    // The subclass stays until the dialog goes: a refused file (the platform
    // asks again) finds it in place.
    RunWhile([&] { return IsWindow(dialog) && user.answer == FileAnswer::Waiting; });
    return IsWindow(dialog) && user.answer == FileAnswer::Accept;
}

} // namespace nimbrel::platform::desktop
