#pragma once
// The controller's input dialogs: the three modeless range dialogs (Particle
// Velocity, Emitter Distance, Object Distance with its Pick and Remove image
// buttons) and the Expression dialog with its modal Function List, at most
// one open at a time, as children of the strip's window. Each dialog finds
// its controller through its user data; the controller holds this view.
#include <memory>
#include "platform/WinTypes.h"

class AFCControl;
class ISpinnerControl;
class NBButton;

class ControllerDialogsView {
public:
    explicit ControllerDialogsView(AFCControl& model);
    ~ControllerDialogsView();
    ControllerDialogsView(const ControllerDialogsView&) = delete;
    ControllerDialogsView& operator=(const ControllerDialogsView&) = delete;

    // Opens the input dialog of the controller's mode (Particle Age has none)
    // just below the strip: an open one comes to the front, else every other
    // one closes first.
    void OpenForMode();
    // Destroys every open input dialog (each reads its fields back first).
    void CloseAll();
    // The node's name, or "none", in an open Object Distance dialog.
    void ShowObjectName() const;
    // The pick mode began (the click has switched "Pick Object" on: show it)
    // or ended ("Pick Object" goes off).
    void PickModeEntered() const;
    void PickModeExited() const;

    HWND velocityDialog = nullptr;
    HWND emitterDialog = nullptr;
    HWND objectDialog = nullptr;
    HWND expressionDialog = nullptr;
    // The range dialogs' spinners while open.
    ISpinnerControl* velMinSpin = nullptr;
    ISpinnerControl* velMaxSpin = nullptr;
    ISpinnerControl* emMinSpin = nullptr;
    ISpinnerControl* emMaxSpin = nullptr;
    ISpinnerControl* objMinSpin = nullptr;
    ISpinnerControl* objMaxSpin = nullptr;
    // The Object Distance dialog's "Pick Object" and "Remove Object".
    std::unique_ptr<NBButton> pickButton;
    std::unique_ptr<NBButton> removeButton;

private:
    AFCControl& model_;
};
