#pragma once
// The host's core interface: current time and its callbacks, animate mode,
// main window, pick mode, and the custom-control start-up.
#include <string>
#include <vector>
#include "host/Types.h"

class INode;
class Interface;

class TimeChangeCallback {
public:
    virtual ~TimeChangeCallback() = default;
    virtual void TimeChanged(TimeValue t) = 0;
};

// The hits of a viewport pick, closest first.
class ViewExp {
public:
    INode* GetClosestHit() const { return hits_.empty() ? nullptr : hits_.front(); }
    int HitCount() const { return int(hits_.size()); }
    void ClearHitList() { hits_.clear(); }
    void LogHit(INode* node) { hits_.push_back(node); }

private:
    std::vector<INode*> hits_;
};

class PickNodeCallback {
public:
    virtual ~PickNodeCallback() = default;
    virtual BOOL Filter(INode* node) = 0;
};

class PickModeCallback {
public:
    virtual ~PickModeCallback() = default;
    virtual BOOL HitTest(Interface* ip, HWND hWnd, ViewExp* vpt, IPoint2 m, int flags) = 0;
    // TRUE ends the mode.
    virtual BOOL Pick(Interface* ip, ViewExp* vpt) = 0;
    // TRUE ends the mode.
    virtual BOOL RightClick(Interface*, ViewExp*) { return FALSE; }
    virtual void EnterMode(Interface*) {}
    virtual void ExitMode(Interface*) {}
    virtual PickNodeCallback* GetFilter() { return nullptr; }
    virtual BOOL AllowMultiSelect() { return FALSE; }
};

// Directories of the application (Interface::GetDir).
constexpr int APP_PLUGCFG_DIR = 9; // plug-ins' settings files

class Interface {
public:
    TimeValue GetTime() const { return time_; }
    // Sets the current time and calls every registered callback when it changed.
    void SetTime(TimeValue t, BOOL redraw = TRUE);
    void RegisterTimeChangeCallback(TimeChangeCallback* tc);
    void UnRegisterTimeChangeCallback(TimeChangeCallback* tc);
    int NumTimeChangeCallbacks() const { return int(timeCallbacks_.size()); }

    // Animate mode: while on, setting an animatable parameter sets a key.
    void SetAnimateMode(BOOL on) { animate_ = on != 0; }
    BOOL GetAnimateMode() const { return animate_; }

    // The application's main window: the owner of the host's modeless windows
    // (editors, colour pickers). Null until the application (the workbench, a
    // test) sets one, and again once that window is destroyed.
    HWND GetMainWindow() const;
    void SetMainWindow(HWND w) { mainWindow_ = w; }

    // The host's keyboard shortcuts. A dialog turns them off while one of its
    // text fields has the focus, so that typed keys reach the field. Not
    // counted: one EnableAccelerators undoes any number of DisableAccelerators.
    void DisableAccelerators() { accelerators_ = false; }
    void EnableAccelerators() { accelerators_ = true; }
    BOOL AcceleratorsEnabled() const { return accelerators_ ? TRUE : FALSE; }

    // One pick mode at a time: setting a mode leaves the previous one.
    void SetPickMode(PickModeCallback* pc);
    void ClearPickMode();
    PickModeCallback* GetCurPickMode() const { return pickMode_; }
    // The node under the cursor (stand-in: the node placed there with
    // SetNodeUnderCursor) that passes `filter`, or null.
    INode* PickNode(HWND hWnd, IPoint2 pt, PickNodeCallback* filter = nullptr);
    void SetNodeUnderCursor(INode* node) { nodeUnderCursor_ = node; }
    // Delivers a click at `pt` to the current pick mode: hit test, then pick
    // with the closest hit; the mode ends when the callback says so.
    BOOL SimulatePick(HWND hWnd, IPoint2 pt);
    BOOL SimulateRightClick();

    void RedrawViews(TimeValue, int = 0) {}

    // A directory of the application ("" for one the stand-in does not keep).
    // The plug-in settings directory is the current directory (".") until the
    // embedding side points it elsewhere with SetDir.
    const char* GetDir(int which) const { return which == APP_PLUGCFG_DIR ? plugCfgDir_.c_str() : ""; }
    void SetDir(int which, const char* path) {
        if (which == APP_PLUGCFG_DIR) plugCfgDir_ = path && *path ? path : ".";
    }

private:
    TimeValue time_ = 0;
    bool animate_ = false;
    bool accelerators_ = true;
    HWND mainWindow_ = nullptr;
    std::vector<TimeChangeCallback*> timeCallbacks_;
    PickModeCallback* pickMode_ = nullptr;
    INode* nodeUnderCursor_ = nullptr;
    std::string plugCfgDir_ = ".";
};

Interface* GetCOREInterface();

// Shorthands for the animate mode of the core interface.
BOOL Animating();
void AnimateOn();
void AnimateOff();
// Suspends key-setting for a stretch of code (nests); values then behave as
// with animation off.
void SuspendAnimate();
void ResumeAnimate();

// Makes the host's custom controls ("CustEdit", "CustButton",
// "SpinnerControl") available to dialogs of the module `hInst`.
void InitCustomControls(HINSTANCE hInst);
HINSTANCE CustomControlsInstance();

// Colour manager: the host's interface colours, which are the platform's
// system colours (GetSysColor), so that host-painted parts match the dialogs
// around them: 4 menu, 15 button face, 16 button shadow, 20 button highlight.
// Numbers the platform does not know give the button face.
COLORREF GetCustSysColor(int which);
class IColorManager {
public:
    COLORREF GetColor(int id) const;
};
IColorManager* ColorMan();
