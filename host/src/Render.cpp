// Render notices of the host stand-in.
#include <algorithm>
#include <mutex>
#include <vector>
#include "host/Render.h"

namespace {

std::mutex& ListenersMutex() {
    static auto* m = new std::mutex; // outlives every static listener
    return *m;
}

std::vector<Animatable*>& Listeners() {
    // Like the mutex, the list is never destroyed, so a listener unregistering from a static
    // destructor still finds it.
    static auto* v = new std::vector<Animatable*>;
    return *v;
}

// A copy, so that a listener may register or leave while it is told.
std::vector<Animatable*> Snapshot() {
    std::lock_guard<std::mutex> guard(ListenersMutex());
    return Listeners();
}

// Rechecked for each listener during a notice, so one that an earlier callback unregistered is
// skipped rather than called.
bool StillListening(Animatable* a) {
    std::lock_guard<std::mutex> guard(ListenersMutex());
    auto& v = Listeners();
    return std::find(v.begin(), v.end(), a) != v.end();
}

} // namespace

void RegisterRenderNotify(Animatable* a) {
    if (!a) return;
    std::lock_guard<std::mutex> guard(ListenersMutex());
    auto& v = Listeners();
    // Registering twice changes nothing, so each listener is told once per notice.
    if (std::find(v.begin(), v.end(), a) == v.end()) v.push_back(a);
}

void UnRegisterRenderNotify(Animatable* a) {
    std::lock_guard<std::mutex> guard(ListenersMutex());
    auto& v = Listeners();
    // Removes every copy of `a`; a pointer that was never registered is ignored.
    v.erase(std::remove(v.begin(), v.end(), a), v.end());
}

void NotifyRenderBegin(TimeValue t, ULONG flags) {
    // The lock is not held while listeners run, so they may register or unregister from inside
    // RenderBegin.
    for (Animatable* a : Snapshot())
        if (StillListening(a)) a->RenderBegin(t, flags);
}

void NotifyRenderEnd(TimeValue t) {
    for (Animatable* a : Snapshot())
        if (StillListening(a)) a->RenderEnd(t);
}
