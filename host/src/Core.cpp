// The core interface.
#include "host/Core.h"
#include "platform/Window.h"

#include <algorithm>

namespace {
// Nesting count of SuspendAnimate calls: Animating reports false while it is above zero, even when
// animate mode is on.
int animateSuspended = 0;
} // namespace

HWND Interface::GetMainWindow() const {
    // A handle whose window has been destroyed is reported as null, so callers never get a dead
    // window.
    return IsWindow(mainWindow_) ? mainWindow_ : nullptr;
}

void Interface::SetTime(TimeValue t, BOOL) {
    // Setting the same time again returns early, so callbacks only hear real changes.
    if (t == time_) return;
    time_ = t;
    // A callback may unregister itself (or another) while being called.
    std::vector<TimeChangeCallback*> callbacks = timeCallbacks_;
    // Iterates a copy and checks each entry against the live list, so a callback removed earlier
    // in this pass is skipped; one added during the pass is first called on the next change.
    for (TimeChangeCallback* tc : callbacks)
        if (std::find(timeCallbacks_.begin(), timeCallbacks_.end(), tc) != timeCallbacks_.end())
            tc->TimeChanged(t);
}

void Interface::RegisterTimeChangeCallback(TimeChangeCallback* tc) {
    // Null and already-registered callbacks are ignored, so each one hears a change at most once.
    if (tc && std::find(timeCallbacks_.begin(), timeCallbacks_.end(), tc) == timeCallbacks_.end())
        timeCallbacks_.push_back(tc);
}

void Interface::UnRegisterTimeChangeCallback(TimeChangeCallback* tc) {
    // Removing a callback that was never registered does nothing.
    std::erase(timeCallbacks_, tc);
}

void Interface::SetPickMode(PickModeCallback* pc) {
    // Setting the current mode again is a no-op; otherwise the old mode exits before the new one
    // is stored and entered, and null just clears.
    if (pickMode_ == pc) return;
    ClearPickMode();
    pickMode_ = pc;
    if (pc) pc->EnterMode(this);
}

void Interface::ClearPickMode() {
    PickModeCallback* old = pickMode_;
    // The field is cleared before ExitMode runs, so a ClearPickMode or SetPickMode called from
    // inside ExitMode finds no mode to exit a second time.
    pickMode_ = nullptr;
    if (old) old->ExitMode(this);
}

// Window and point are ignored: the answer is nodeUnderCursor_, if the filter accepts it.
INode* Interface::PickNode(HWND, IPoint2, PickNodeCallback* filter) {
    if (!nodeUnderCursor_) return nullptr;
    if (filter && !filter->Filter(nodeUnderCursor_)) return nullptr;
    return nodeUnderCursor_;
}

BOOL Interface::SimulatePick(HWND hWnd, IPoint2 pt) {
    PickModeCallback* pc = pickMode_;
    if (!pc) return FALSE;
    ViewExp vpt;
    if (INode* node = PickNode(hWnd, pt, pc->GetFilter())) vpt.LogHit(node);
    if (!pc->HitTest(this, hWnd, &vpt, pt, 0)) return FALSE;
    // Pick may switch to another mode; the mode is cleared only if it is still the one that
    // picked.
    if (pc->Pick(this, &vpt) && pickMode_ == pc) ClearPickMode();
    return TRUE;
}

BOOL Interface::SimulateRightClick() {
    PickModeCallback* pc = pickMode_;
    if (!pc) return FALSE;
    ViewExp vpt;
    if (pc->RightClick(this, &vpt) && pickMode_ == pc) ClearPickMode();
    return TRUE;
}

Interface* GetCOREInterface() {
    // One instance, made on first call and shared by every free function below.
    static Interface core;
    return &core;
}

BOOL Animating() {
    return GetCOREInterface()->GetAnimateMode() && animateSuspended == 0;
}
void AnimateOn() {
    GetCOREInterface()->SetAnimateMode(TRUE);
}
void AnimateOff() {
    GetCOREInterface()->SetAnimateMode(FALSE);
}
void SuspendAnimate() {
    ++animateSuspended;
}
void ResumeAnimate() {
    // An unbalanced resume leaves the count at zero instead of going negative.
    if (animateSuspended > 0) --animateSuspended;
}
