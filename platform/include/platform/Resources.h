#pragma once
// String resources of a module, found through the module's instance handle.
#include "platform/WinTypes.h"

struct ResourceString {
    UINT id;
    const char* text;
};

// Makes `table` the string table of module `hInst` (replacing any earlier one).
// The table must outlive its registration.
BOOL RegisterStringTable(HINSTANCE hInst, const ResourceString* table, int count);
void UnregisterStringTable(HINSTANCE hInst);

// Copies string `uID` of module `hInstance` into `lpBuffer`, truncated to
// cchBufferMax - 1 characters and zero-terminated; returns the number of
// characters copied, 0 when the module or the string does not exist. With
// cchBufferMax 0, `lpBuffer` receives a read-only pointer to the text itself.
int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);
