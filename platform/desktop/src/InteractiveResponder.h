#pragma once
// The responder of a person at the screen: every modal question becomes a
// window the user answers with the mouse and keys, in a nested event loop
// that runs until the answer is given (or the desktop quits, which answers
// as cancelling).
#include "platform/Desktop.h"
#include "platform/Responder.h"

#include <functional>

namespace nimbrel::platform::desktop {

class InteractiveResponder : public Responder {
public:
    explicit InteractiveResponder(Desktop::Impl& desktop) : desktop_(desktop) {}

    int AnswerMessageBox(const MessageBoxQuestion& question) override;
    UINT AnswerPopupMenu(const PopupMenuQuestion& question) override;
    void DriveModalDialog(const DialogQuestion& question) override;
    bool AnswerFileDialog(FileDialogSession& session) override;

private:
    // Steps the desktop while `waiting` answers true; answers false when the
    // desktop quit before.
    bool RunWhile(const std::function<bool()>& waiting);

    Desktop::Impl& desktop_;
};

} // namespace nimbrel::platform::desktop
