// The responder's answers to menus, modal dialogs and file dialogs: the base
// behaviour (report and take the user's "no") and the scripted responder.
#include "platform/Responder.h"

#include <cstdio>

namespace nimbrel::platform {

FileDialogSession::~FileDialogSession() = default;

// 0 stands for a dismissed menu with no command.
UINT Responder::AnswerPopupMenu(const PopupMenuQuestion& q) {
    std::fprintf(stderr, "[menu] popup menu with %zu items at (%d, %d) -> dismissed\n", q.items.size(),
                 int(q.position.x), int(q.position.y));
    return 0;
}

// Only reports the dialog; it touches no control.
void Responder::DriveModalDialog(const DialogQuestion& q) {
    std::fprintf(stderr, "[dialog] \"%s\" (template %d) -> cancelled\n", q.title.c_str(), q.templateId);
}

bool Responder::AnswerFileDialog(FileDialogSession& session) {
    std::fprintf(stderr, "[file dialog] \"%s\" -> cancelled\n", session.Question().title.c_str());
    return false;
}

// Records every menu, then hands out queued answers in order, and 0 once they run out.
UINT ScriptedResponder::AnswerPopupMenu(const PopupMenuQuestion& question) {
    popupMenus.push_back(question);
    if (popupMenuAnswers.empty()) return 0;
    UINT answer = popupMenuAnswers.front();
    popupMenuAnswers.pop_front();
    return answer;
}

void ScriptedResponder::DriveModalDialog(const DialogQuestion& question) {
    dialogs.push_back(question);
    if (dialogScripts.empty()) return;
    // The script is taken off the queue before it runs, so a script that opens a nested dialog
    // reaches the next script; an empty entry uses up a turn without acting.
    auto script = std::move(dialogScripts.front());
    dialogScripts.pop_front();
    if (script) script(question);
}

// Answers false when no script is left or the entry is empty.
bool ScriptedResponder::AnswerFileDialog(FileDialogSession& session) {
    fileDialogs.push_back(session.Question());
    if (fileDialogScripts.empty()) return false;
    auto script = std::move(fileDialogScripts.front());
    fileDialogScripts.pop_front();
    return script ? script(session) : false;
}

} // namespace nimbrel::platform
