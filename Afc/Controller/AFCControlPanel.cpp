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
    // Binding again moves the strip: the old window no longer names us.
    if (strip && strip != hwnd) UnbindStrip();
    strip = hwnd;
    // The strip finds its controller through the window's user data.
    if (strip && IsWindow(strip)) SetWindowLongPtrA(strip, GWLP_USERDATA, LONG_PTR(this));
    Redraw();
}

void AFCControl::ReleasePaintUI() {}

void AFCControl::UnbindStrip() {
    // A window must never name a controller that is gone: the user data is
    // cleared only while it still names this one (the strip may have been
    // bound to a successor already).
    if (strip && IsWindow(strip) && GetWindowLongPtrA(strip, GWLP_USERDATA) == LONG_PTR(this))
        SetWindowLongPtrA(strip, GWLP_USERDATA, 0);
    strip = nullptr;
}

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
