#pragma once
// Critical sections and thread ids over the C++ standard library.
//
// A critical section is recursive: the owning thread may enter it again and
// must leave it as often. Entering one that was never initialised or was
// deleted is reported on standard error and does nothing.
#include "platform/WinTypes.h"

struct CRITICAL_SECTION {
    void* impl = nullptr; // the lock, made by InitializeCriticalSection
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(CRITICAL_SECTION* section);
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD spinCount);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);

// A non-zero id, unique among the threads of the process for its life.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
void Sleep(DWORD milliseconds);
