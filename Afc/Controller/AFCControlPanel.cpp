// The controller's side of its views: the operations that are view
// operations by nature (binding the strip, redrawing, closing the dialogs),
// the one channel through which the model tells its views of a change, and
// the pick mode's callbacks, which drive the Object Distance dialog's button.
#include "Controller/AFCControl.h"
#include "Controller/ControllerDialogsView.h"
#include "Controller/ControllerStripView.h"
#include "host/Core.h"

void AFCControl::ViewDeleter::operator()(ControllerStripView* view) const {
    delete view;
}

void AFCControl::ViewDeleter::operator()(ControllerDialogsView* view) const {
    delete view;
}

ControllerStripView& AFCControl::StripView() {
    if (!strip_) strip_.reset(new ControllerStripView(*this));
    return *strip_;
}

ControllerDialogsView& AFCControl::DialogsView() {
    if (!dialogs_) dialogs_.reset(new ControllerDialogsView(*this));
    return *dialogs_;
}

void AFCControl::ViewsChanged(ViewChange what) {
    switch (what) {
    case ViewChange::Enabled:
        // The strip redraws itself in the frame that matches.
        if (strip_) strip_->EnabledChanged(enabled);
        if (!enabled) CloseDialogs();
        break;
    case ViewChange::Settings:
        Redraw();
        break;
    case ViewChange::Pasted:
        if (strip_) strip_->ResetFrames();
        break;
    case ViewChange::Object:
        UpdateObjectName();
        break;
    }
}

void AFCControl::SetPaintUI(HWND hwnd) {
    StripView().Bind(hwnd);
}

void AFCControl::ReleasePaintUI() {
    if (strip_) strip_->ReleaseImages();
}

void AFCControl::UnbindStrip() {
    if (strip_) strip_->Unbind();
}

HWND AFCControl::StripWindow() const {
    return strip_ ? strip_->window : nullptr;
}

void AFCControl::CloseDialogs() {
    if (dialogs_) dialogs_->CloseAll();
}

void AFCControl::UpdateObjectName() {
    if (dialogs_) dialogs_->ShowObjectName();
}

void AFCControl::Redraw() {
    if (strip_) strip_->Redraw();
}

// --- Pick mode ---------------------------------------------------------------

BOOL AFCControl::HitTest(Interface* ip, HWND hWnd, ViewExp*, IPoint2 m, int) {
    return ip && ip->PickNode(hWnd, m, nullptr) ? TRUE : FALSE;
}

BOOL AFCControl::Pick(Interface*, ViewExp* vpt) {
    INode* node = vpt ? vpt->GetClosestHit() : nullptr;
    if (!node) return FALSE; // the mode goes on
    PickObject(node);
    return TRUE;
}

BOOL AFCControl::RightClick(Interface*, ViewExp*) {
    return TRUE;
}

BOOL AFCControl::Filter(INode*) {
    return TRUE;
}

void AFCControl::EnterMode(Interface*) {
    if (dialogs_) dialogs_->PickModeEntered();
}

void AFCControl::ExitMode(Interface*) {
    if (dialogs_) dialogs_->PickModeExited();
}
