// Critical sections over a recursive mutex; thread ids from a process counter.
#include "platform/Sync.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// The owner is tracked so that a thread leaving a section it does not hold is
// reported instead of corrupting the lock.
struct SectionLock {
    std::recursive_mutex mutex;
    std::atomic<std::thread::id> owner{};
    int depth = 0; // touched only by the owner
};

SectionLock* Lock(CRITICAL_SECTION* section, const char* operation) {
    if (section == nullptr || section->impl == nullptr) {
        std::fprintf(stderr, "[critical section] %s on a section that is not initialised\n", operation);
        return nullptr;
    }
    return static_cast<SectionLock*>(section->impl);
}

void Acquired(SectionLock* s) {
    s->owner.store(std::this_thread::get_id());
    ++s->depth;
}

std::atomic<DWORD> nextThreadId{0x1004};

} // namespace

void InitializeCriticalSection(CRITICAL_SECTION* section) {
    if (section) section->impl = new SectionLock;
}

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD) {
    InitializeCriticalSection(section);
    return section ? TRUE : FALSE;
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
    if (auto* s = Lock(section, "enter")) {
        s->mutex.lock();
        Acquired(s);
    }
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
    auto* s = Lock(section, "try-enter");
    if (!s || !s->mutex.try_lock()) return FALSE;
    Acquired(s);
    return TRUE;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
    auto* s = Lock(section, "leave");
    if (!s) return;
    if (s->owner.load() != std::this_thread::get_id()) {
        std::fprintf(stderr, "[critical section] leave by a thread that does not hold it\n");
        return;
    }
    if (--s->depth == 0) s->owner.store(std::thread::id{});
    s->mutex.unlock();
}

void DeleteCriticalSection(CRITICAL_SECTION* section) {
    if (section == nullptr) return;
    delete static_cast<SectionLock*>(section->impl);
    section->impl = nullptr;
}

DWORD GetCurrentThreadId() {
    // Ids are multiples of four, as the platform's are, and never zero.
    thread_local const DWORD id = nextThreadId.fetch_add(4);
    return id;
}

DWORD GetCurrentProcessId() {
    return DWORD(getpid());
}

void Sleep(DWORD milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
