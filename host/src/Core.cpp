// The core interface.
#include "host/Core.h"
#include <algorithm>

namespace {
int animateSuspended = 0;
HINSTANCE customControlsInstance = nullptr;

// The platform's classic system colours, by system colour number.
constexpr COLORREF kSystemColors[] = {
    RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128), RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),       RGB(255, 255, 225),
};
} // namespace

void Interface::SetTime(TimeValue t, BOOL) {
    if (t == time_) return;
    time_ = t;
    // A callback may unregister itself (or another) while being called.
    std::vector<TimeChangeCallback*> callbacks = timeCallbacks_;
    for (TimeChangeCallback* tc : callbacks)
        if (std::find(timeCallbacks_.begin(), timeCallbacks_.end(), tc) != timeCallbacks_.end())
            tc->TimeChanged(t);
}

void Interface::RegisterTimeChangeCallback(TimeChangeCallback* tc) {
    if (tc && std::find(timeCallbacks_.begin(), timeCallbacks_.end(), tc) == timeCallbacks_.end())
        timeCallbacks_.push_back(tc);
}

void Interface::UnRegisterTimeChangeCallback(TimeChangeCallback* tc) {
    std::erase(timeCallbacks_, tc);
}

void Interface::SetPickMode(PickModeCallback* pc) {
    if (pickMode_ == pc) return;
    ClearPickMode();
    pickMode_ = pc;
    if (pc) pc->EnterMode(this);
}

void Interface::ClearPickMode() {
    PickModeCallback* old = pickMode_;
    pickMode_ = nullptr;
    if (old) old->ExitMode(this);
}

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
    if (animateSuspended > 0) --animateSuspended;
}

void InitCustomControls(HINSTANCE hInst) {
    customControlsInstance = hInst;
}
HINSTANCE CustomControlsInstance() {
    return customControlsInstance;
}

COLORREF GetCustSysColor(int which) {
    constexpr int n = int(sizeof kSystemColors / sizeof kSystemColors[0]);
    return which >= 0 && which < n ? kSystemColors[which] : kSystemColors[15];
}

COLORREF IColorManager::GetColor(int id) const {
    // Our own interface palette: 4 is the face of a button held down in its
    // "on" state; the rest follow the system colours.
    if (id == 4) return RGB(255, 214, 98);
    return GetCustSysColor(id);
}

IColorManager* ColorMan() {
    static IColorManager manager;
    return &manager;
}
