// The controller's strip window and input dialogs. Minimal binding only: the
// strip procedure, menu, icons and dialogs come with the panel.
#include "Controller/AFCControl.h"

void AFCControl::SetPaintUI(HWND hwnd) {
    strip = hwnd;
}

void AFCControl::ReleasePaintUI() {}

void AFCControl::CloseDialogs() {}

void AFCControl::UpdateObjectName() {}

void AFCControl::Redraw() {}

void AFCControl::EnterMode(Interface*) {}

void AFCControl::ExitMode(Interface*) {}
