// The posted-message queue of the user-interface thread.
#include "WindowInternal.h"

#include "platform/Embedding.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

using namespace nimbrel::platform::detail;

namespace {

// One queue for the process. Waiters in GetMessageA sleep on posted, and each post or quit wakes
// them.
struct Queue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<MSG> messages;
    std::optional<int> quit; // exit code once PostQuitMessage was called
};

Queue& TheQueue() {
    static Queue* queue = new Queue;
    return *queue;
}

bool InRange(UINT message, UINT low, UINT high) {
    // A range of 0 to 0 means no filter.
    return (low == 0 && high == 0) || (message >= low && message <= high);
}

// A null filter accepts every message, including thread messages that have no window.
bool ForWindow(HWND target, HWND filter) {
    return filter == nullptr || target == filter || IsChild(filter, target);
}

// The first window (in z-order, parents first) with a paint owed, within the filter.
HWND FindPaint(HWND handle, HWND filter) {
    // Depth-first, with a parent before its children. Only a visible window with a non-empty
    // update region or a pending internal paint is chosen.
    WindowPtr w = FindQuiet(handle);
    if (!w) return nullptr;
    if (ForWindow(handle, filter) && IsVisibleOnScreen(*w) &&
        (!IsEmpty(w->paint.update) || w->paint.internalPaint))
        return handle;
    // The children list is copied, and the search walks the copy.
    for (HWND child : std::vector<HWND>(w->children))
        if (HWND found = FindPaint(child, filter)) return found;
    return nullptr;
}

MSG Make(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{window, message, wParam, lParam, GetTickCount(), {0, 0}};
    GetCursorPos(&m.pt);
    return m;
}

} // namespace

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window posts a thread message. A window that is not found is refused.
    if (window != nullptr && !Find(window)) return FALSE;
    MSG m = Make(window, message, wParam, lParam);
    Queue& q = TheQueue();
    {
        std::lock_guard lock(q.mutex);
        q.messages.push_back(m);
    }
    q.posted.notify_all();
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    Queue& q = TheQueue();
    {
        std::lock_guard lock(q.mutex);
        q.quit = exitCode;
    }
    q.posted.notify_all();
}

namespace {
BOOL PeekQueue(MSG* msg, HWND window, UINT low, UINT high, UINT remove) {
    Queue& q = TheQueue();
    {
        std::lock_guard lock(q.mutex);
        // Posted messages are matched first, oldest first, then WM_QUIT, then a made-up WM_PAINT.
        // WM_PAINT is never queued, so it keeps coming back until the window's paint is no longer
        // owed.
        for (auto it = q.messages.begin(); it != q.messages.end();) {
            // Messages to windows destroyed since they were posted are dropped.
            if (it->hwnd != nullptr && !IsWindow(it->hwnd)) {
                it = q.messages.erase(it);
                continue;
            }
            if (ForWindow(it->hwnd, window) && InRange(it->message, low, high)) {
                *msg = *it;
                if (remove & PM_REMOVE) q.messages.erase(it);
                return TRUE;
            }
            ++it;
        }
        // The quit message is seen only when no matching posted message remains ahead of it.
        if (q.quit && InRange(WM_QUIT, low, high)) {
            *msg = Make(nullptr, WM_QUIT, WPARAM(*q.quit), 0);
            if (remove & PM_REMOVE) q.quit.reset();
            return TRUE;
        }
    }
    if (InRange(WM_PAINT, low, high)) {
        for (HWND top : TopLevelWindows()) {
            if (HWND target = FindPaint(top, window)) {
                *msg = Make(target, WM_PAINT, 0, 0);
                return TRUE;
            }
        }
    }
    return FALSE;
}

} // namespace

BOOL PeekMessageA(MSG* msg, HWND window, UINT low, UINT high, UINT remove) {
    if (msg == nullptr) return FALSE;
    BOOL found = PeekQueue(msg, window, low, high, remove);
    if (found && (remove & PM_REMOVE)) NoteMessage(msg->time, msg->pt);
    return found;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT low, UINT high) {
    if (msg == nullptr) return -1;
    for (;;) {
        // WM_QUIT ends the loop with FALSE. The wait wakes on any post or quit, even one outside
        // the filter, and the loop then peeks again.
        if (PeekMessageA(msg, window, low, high, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE : TRUE;
        Queue& q = TheQueue();
        std::unique_lock lock(q.mutex);
        q.posted.wait(lock, [&] { return !q.messages.empty() || q.quit.has_value(); });
    }
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (msg == nullptr || msg->hwnd == nullptr) return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    if (moduleName == nullptr)
        return reinterpret_cast<HMODULE>(ULONG_PTR(0x400000)); // the program's image base
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

namespace nimbrel::platform {
int DispatchPostedMessages() {
    std::deque<MSG> waiting;
    {
        Queue& q = TheQueue();
        std::lock_guard lock(q.mutex);
        // Thread messages (no window) stay for the program's own loop.
        std::deque<MSG> kept;
        // The posted window messages are taken out under the lock and dispatched after it is
        // released, so messages posted during dispatch wait for the next call. Windows destroyed
        // by then are skipped and not counted.
        for (MSG& m : q.messages) (m.hwnd ? waiting : kept).push_back(m);
        q.messages.swap(kept);
    }
    int dispatched = 0;
    for (const MSG& m : waiting) {
        if (m.hwnd == nullptr || !IsWindow(m.hwnd)) continue;
        DispatchMessageA(&m);
        ++dispatched;
    }
    return dispatched;
}
} // namespace nimbrel::platform
