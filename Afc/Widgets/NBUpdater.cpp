// The news dialog and its fetch.
#include "Widgets/NBUpdater.h"

#include "ModuleServices.h"
#include "Widgets/NewsSettings.h"
#include "platform/Dialogs.h"
#include "platform/Gdi.h"
#include "platform/Messages.h"
#include "platform/Window.h"

#include <cstring>

namespace {

constexpr int kNewsDialog = 114;
constexpr int kNewsIcon = 104;
constexpr int kSearchButton = 1015;
constexpr int kPageEdit = 1019;
constexpr int kStatusLabel = 1020;
constexpr const char* kAgent = "Nimbrel";
// The page is read in one request of this size; the rest is never fetched.
constexpr DWORD kReadSize = 1024;

void SetStatus(HWND dialog, const char* text) {
    SetDlgItemTextA(dialog, kStatusLabel, text);
}

NBUpdater* UpdaterOf(HWND dialog) {
    return reinterpret_cast<NBUpdater*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

// Closing clears the field too: a handle value is never used after it is gone.
void CloseRequest(NBUpdater& u) {
    if (u.request) InternetCloseHandle(u.request);
    u.request = nullptr;
}
void CloseConnection(NBUpdater& u) {
    if (u.internet) InternetCloseHandle(u.internet);
    u.internet = nullptr;
}

// One read into a zeroed buffer with room for a terminating zero; the edit
// shows it as plain text up to the first zero byte.
void ShowPage(HWND dialog, NBUpdater& u) {
    char buffer[kReadSize + 1];
    std::memset(buffer, 0, sizeof buffer);
    SetStatus(dialog, "Reading news");
    DWORD read = 0;
    InternetReadFile(u.request, buffer, kReadSize, &read);
    SetDlgItemTextA(dialog, kPageEdit, buffer);
}

void Fetch(HWND dialog, NBUpdater& u) {
    u.busy = true;
    SetStatus(dialog, "Opening connection");
    const NewsSettings settings = ReadNewsSettings();
    u.internet = InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (u.internet) {
        // Bounded waits: a dead server ends in "Error reading news", not a frozen dialog.
        DWORD connect = settings.connectTimeoutMs, receive = settings.receiveTimeoutMs;
        InternetSetOptionA(u.internet, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
        InternetSetOptionA(u.internet, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
        SetStatus(dialog, "Opening URL");
        u.request = InternetOpenUrlA(u.internet, NewsPageUrl(settings).c_str(), nullptr, 0, 0, 0);
        if (u.request)
            ShowPage(dialog, u);
        else
            SetStatus(dialog, "Error reading news");
        CloseRequest(u);
    }
    CloseConnection(u);
    SetStatus(dialog, "Done");
    u.busy = false;
}

INT_PTR OnInitDialog(HWND dialog, NBUpdater* u) {
    SendMessageA(dialog, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconA(hInstance, MAKEINTRESOURCEA(kNewsIcon))));
    SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(u));
    return TRUE;
}

INT_PTR OnCommand(HWND dialog, int id) {
    NBUpdater* u = UpdaterOf(dialog);
    if (id == kSearchButton && u) Fetch(dialog, *u);
    return TRUE;
}

INT_PTR OnClose(HWND dialog) {
    if (NBUpdater* u = UpdaterOf(dialog); u && u->busy) {
        CloseRequest(*u);
        CloseConnection(*u);
        u->busy = false;
    }
    EndDialog(dialog, 0);
    return TRUE;
}

INT_PTR CALLBACK NewsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog, reinterpret_cast<NBUpdater*>(lParam));
    case WM_COMMAND:
        return OnCommand(dialog, LOWORD(wParam));
    case WM_CLOSE:
        return OnClose(dialog);
    default:
        return FALSE;
    }
}

} // namespace

NBUpdater::NBUpdater() : internet(nullptr), request(nullptr), busy(false) {}

NBUpdater::~NBUpdater() {}

void NBUpdater::CheckForUpdates(HWND owner) {
    DialogBoxParamA(hInstance, MAKEINTRESOURCEA(kNewsDialog), owner, NewsDialogProc,
                    reinterpret_cast<LPARAM>(this));
}
