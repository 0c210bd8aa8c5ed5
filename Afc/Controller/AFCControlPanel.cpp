// The controller's strip window and input dialogs: the binding and the
// dialog bookkeeping the model relies on. The strip procedure, the menu, the
// icons and the dialogs themselves come with the panel.
#include "Controller/AFCControl.h"
#include "host/INode.h"
#include "platform/Window.h"

namespace {
// Label of the Object Distance dialog that shows the picked node's name.
constexpr int kObjectNameLabel = 1042;

void Destroy(HWND& dialog) {
    HWND d = dialog;
    dialog = nullptr;
    if (d) DestroyWindow(d);
}
} // namespace

void AFCControl::SetPaintUI(HWND hwnd) {
    strip = hwnd;
    Redraw();
}

void AFCControl::ReleasePaintUI() {}

void AFCControl::CloseDialogs() {
    Destroy(velocityDialog);
    Destroy(emitterDialog);
    Destroy(objectDialog);
    Destroy(expressionDialog);
}

void AFCControl::UpdateObjectName() {
    if (!objectDialog) return;
    SetDlgItemText(objectDialog, kObjectNameLabel, objectPicked && object ? object->GetName() : "none");
}

void AFCControl::Redraw() {
    if (strip) InvalidateRect(strip, nullptr, TRUE);
}

void AFCControl::EnterMode(Interface*) {}

void AFCControl::ExitMode(Interface*) {}
