#pragma once
// The responder: the one seam through which every modal question of the layer
// (message boxes, popup menus, modal dialogs and file dialogs; the colour
// picker when it arrives) reaches whoever embeds the layer - a test, the workbench or
// an interactive backend. Each question is a plain record; the responder gives
// the answer the user would have given.
//
// Without an installed responder the base behaviour applies: the question is
// written to standard error and answered as if the user took the default.
#include "platform/MessageBox.h"
#include "platform/WinTypes.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nimbrel::platform {

struct MessageBoxQuestion {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = MB_OK; // buttons, icon, default button and modality flags
    UINT Icon() const { return type & MB_ICONMASK; }
    UINT Buttons() const { return type & MB_TYPEMASK; }
};

// One item of a popup menu as the user sees it.
struct MenuItemView {
    UINT id = 0;
    std::string text;
    bool separator = false;
    bool checked = false;
    bool greyed = false; // greyed or disabled: cannot be chosen
    bool popup = false;  // opens a submenu (its items follow in `submenu`)
    std::vector<MenuItemView> submenu;
};

struct PopupMenuQuestion {
    HWND owner = nullptr;
    HWND window = nullptr; // the menu on the screen while the question is open (class "#32768")
    POINT position{0, 0};  // screen
    UINT flags = 0;        // TPM_ flags
    std::vector<MenuItemView> items;
};

// A modal dialog waiting for the user. The responder acts on `dialog` (types
// into its controls, clicks its buttons through platform/Headless.h, sends it
// messages) and normally ends it; a dialog still open when the responder
// returns is cancelled.
struct DialogQuestion {
    HWND dialog = nullptr;
    HWND owner = nullptr;
    std::string title;
    int templateId = 0; // 0 for a template named by text
};

struct FileDialogQuestion {
    bool save = false;
    HWND owner = nullptr;
    HWND dialog = nullptr; // the dialog window, with the caller's child template when it has one
    std::string title;
    std::vector<std::pair<std::string, std::string>> filters; // (description, patterns)
    std::string defaultExtension;
    std::string initialFile;
    std::string folder; // the folder whose files the list shows
    DWORD flags = 0;    // OFN_ flags
};

// A file dialog in progress, as the user drives it.
class FileDialogSession {
public:
    virtual ~FileDialogSession();
    virtual const FileDialogQuestion& Question() const = 0;
    // Selects a file in the list (the hook hears the selection change).
    virtual void Select(const std::string& path) = 0;
    virtual std::string Selected() const = 0;
};

class Responder {
public:
    virtual ~Responder();
    // Answers with the id of one of the box's buttons (MessageBoxButtons), or 0
    // to make the box fail. Base: the default button, reported on stderr.
    virtual int AnswerMessageBox(const MessageBoxQuestion& question);
    // Answers the id of the chosen item, 0 to dismiss the menu. Base: dismissed, reported on stderr.
    virtual UINT AnswerPopupMenu(const PopupMenuQuestion& question);
    // Plays the user of a modal dialog. Base: nothing (the dialog is cancelled), reported on stderr.
    virtual void DriveModalDialog(const DialogQuestion& question);
    // Plays the user of a file dialog: answers true to accept the selected
    // file, false to cancel. Base: cancel, reported on stderr.
    virtual bool AnswerFileDialog(FileDialogSession& session);
};

// Installs `responder` (not owned; null removes it) and returns the previous one.
Responder* SetResponder(Responder* responder);
Responder* GetResponder();

// Installs a responder for the life of a scope and restores the previous one.
class ScopedResponder {
public:
    explicit ScopedResponder(Responder& responder) : previous_(SetResponder(&responder)) {}
    ~ScopedResponder() { SetResponder(previous_); }
    ScopedResponder(const ScopedResponder&) = delete;
    ScopedResponder& operator=(const ScopedResponder&) = delete;

private:
    Responder* previous_;
};

// Records every question and answers from a script; when the script runs out
// it answers as the user pressing the default button would, silently.
class ScriptedResponder : public Responder {
public:
    std::vector<MessageBoxQuestion> messageBoxes;
    std::deque<int> messageBoxAnswers;
    std::vector<PopupMenuQuestion> popupMenus;
    std::deque<UINT> popupMenuAnswers; // then 0: dismissed
    std::vector<DialogQuestion> dialogs;
    std::deque<std::function<void(const DialogQuestion&)>> dialogScripts; // then nothing: cancelled
    std::vector<FileDialogQuestion> fileDialogs;
    std::deque<std::function<bool(FileDialogSession&)>> fileDialogScripts; // then cancel

    int AnswerMessageBox(const MessageBoxQuestion& question) override;
    UINT AnswerPopupMenu(const PopupMenuQuestion& question) override;
    void DriveModalDialog(const DialogQuestion& question) override;
    bool AnswerFileDialog(FileDialogSession& session) override;
};

} // namespace nimbrel::platform
