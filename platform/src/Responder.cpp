// The responder seam and the message box that asks through it.
#include "platform/Responder.h"

#include "platform/Messages.h"
#include "platform/Window.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace nimbrel::platform {
namespace {

// Process-wide responder, not owned here; atomic, so it can be swapped while another thread reads
// it.
std::atomic<Responder*> installed{nullptr};

const char* IconName(UINT icon) {
    switch (icon) {
    case MB_ICONERROR:
        return "error";
    case MB_ICONQUESTION:
        return "question";
    case MB_ICONWARNING:
        return "warning";
    case MB_ICONINFORMATION:
        return "information";
    default:
        return "none";
    }
}

const char* AnswerName(int id) {
    static const char* const names[] = {"0",     "IDOK", "IDCANCEL", "IDABORT", "IDRETRY",    "IDIGNORE",
                                        "IDYES", "IDNO", "IDCLOSE",  "IDHELP",  "IDTRYAGAIN", "IDCONTINUE"};
    // Ids outside the table's range give "?".
    return (id >= 0 && id <= IDCONTINUE) ? names[id] : "?";
}

} // namespace

// Buttons in display order, with IDHELP appended for MB_HELP: MB_YESNO | MB_HELP gives {IDYES,
// IDNO, IDHELP}.
std::vector<int> MessageBoxButtons(UINT type) {
    std::vector<int> buttons;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = {IDOK, IDCANCEL};
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = {IDABORT, IDRETRY, IDIGNORE};
        break;
    case MB_YESNOCANCEL:
        buttons = {IDYES, IDNO, IDCANCEL};
        break;
    case MB_YESNO:
        buttons = {IDYES, IDNO};
        break;
    case MB_RETRYCANCEL:
        buttons = {IDRETRY, IDCANCEL};
        break;
    case MB_CANCELTRYCONTINUE:
        buttons = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
        break;
    default:
        buttons = {IDOK};
        break; // MB_OK and unknown button sets
    }
    if (type & MB_HELP) buttons.push_back(IDHELP);
    return buttons;
}

int MessageBoxDefaultButton(UINT type) {
    std::vector<int> buttons = MessageBoxButtons(type);
    // The default-button bits give an index into the buttons. An index of 1 on MB_YESNO picks
    // IDNO; an index of 2 exceeds the two buttons and falls back to IDYES.
    std::size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

Responder::~Responder() = default;

// Reports the question on stderr and answers the default button at once.
int Responder::AnswerMessageBox(const MessageBoxQuestion& q) {
    int answer = MessageBoxDefaultButton(q.type);
    std::fprintf(stderr, "[message box] \"%s\": \"%s\" (icon %s) -> %s\n", q.caption.c_str(), q.text.c_str(),
                 IconName(q.Icon()), AnswerName(answer));
    return answer;
}

// Answers the previous responder, so a caller can restore it; null brings back the base behaviour.
Responder* SetResponder(Responder* responder) {
    return installed.exchange(responder);
}
Responder* GetResponder() {
    return installed.load();
}

// Records every question, then uses the queued answers first in, first out; when they run out, the
// default button answers.
int ScriptedResponder::AnswerMessageBox(const MessageBoxQuestion& question) {
    messageBoxes.push_back(question);
    if (messageBoxAnswers.empty()) return MessageBoxDefaultButton(question.type);
    int answer = messageBoxAnswers.front();
    messageBoxAnswers.pop_front();
    return answer;
}

} // namespace nimbrel::platform

using namespace nimbrel::platform;

// An owner that is not a window gives 0 with the error set. A missing caption reads "Error". An
// answer of 0 is passed through unchecked, while any other answer that is not one of the box's
// buttons is replaced by the default button.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (owner != nullptr && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        std::fprintf(stderr, "[message box] not shown: owner %p is not a window: \"%s\"\n",
                     static_cast<void*>(owner), text ? text : "");
        return 0;
    }
    MessageBoxQuestion q;
    q.owner = owner;
    q.text = text ? text : "";
    q.caption = caption ? caption : "Error";
    q.type = type;
    Responder base;
    Responder* responder = GetResponder();
    int answer = (responder ? responder : &base)->AnswerMessageBox(q);
    if (answer == 0) return 0;
    std::vector<int> buttons = MessageBoxButtons(type);
    if (std::find(buttons.begin(), buttons.end(), answer) == buttons.end()) {
        // A box can only answer with one of its own buttons.
        int fallback = MessageBoxDefaultButton(type);
        std::fprintf(stderr,
                     "[message box] \"%s\": the responder answered %d, not a button of the box; %s taken\n",
                     q.caption.c_str(), answer, AnswerName(fallback));
        return fallback;
    }
    return answer;
}
