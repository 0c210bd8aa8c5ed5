#pragma once
// The responder: the one seam through which every modal question of the layer
// (message boxes now; popup menus, dialogs, file dialogs and the colour picker
// as they arrive) reaches whoever embeds the layer - a test, the workbench or
// an interactive backend. Each question is a plain record; the responder gives
// the answer the user would have given.
//
// Without an installed responder the base behaviour applies: the question is
// written to standard error and answered as if the user took the default.
#include "platform/MessageBox.h"
#include "platform/WinTypes.h"

#include <deque>
#include <string>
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

class Responder {
public:
    virtual ~Responder();
    // Answers with the id of one of the box's buttons (MessageBoxButtons), or 0
    // to make the box fail. Base: the default button, reported on stderr.
    virtual int AnswerMessageBox(const MessageBoxQuestion& question);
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

    int AnswerMessageBox(const MessageBoxQuestion& question) override;
};

} // namespace nimbrel::platform
