// String resources by module handle.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include "platform/Resources.h"

namespace {
// A registered table: the pointer to the caller's array is stored, not the entries, so the array
// must stay alive until UnregisterStringTable is called for the module.
struct Table {
    const ResourceString* entries;
    int count;
};
std::mutex& TablesLock() {
    static std::mutex lock;
    return lock;
}
std::map<HINSTANCE, Table>& Tables() {
    static std::map<HINSTANCE, Table> tables;
    return tables;
}
} // namespace

BOOL RegisterStringTable(HINSTANCE hInst, const ResourceString* table, int count) {
    // A null table is accepted only with count 0, which registers an empty table. Registering the
    // same module again replaces its earlier table.
    if (!hInst || (!table && count > 0) || count < 0) return FALSE;
    std::lock_guard<std::mutex> guard(TablesLock());
    Tables()[hInst] = {table, count};
    return TRUE;
}

void UnregisterStringTable(HINSTANCE hInst) {
    std::lock_guard<std::mutex> guard(TablesLock());
    Tables().erase(hInst);
}

int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (!hInstance || !lpBuffer || cchBufferMax < 0) return 0;
    const char* text = nullptr;
    {
        std::lock_guard<std::mutex> guard(TablesLock());
        auto it = Tables().find(hInstance);
        if (it == Tables().end()) return 0;
        const Table& t = it->second;
        // Linear search in table order; when ids repeat, the first entry with the id wins.
        for (int i = 0; i < t.count; ++i)
            if (t.entries[i].id == uID) {
                text = t.entries[i].text;
                break;
            }
    }
    if (!text) return 0;
    int length = int(std::strlen(text));
    // With a zero-sized buffer, the buffer receives a pointer to the stored text instead of a
    // copy, and the full length is returned.
    if (cchBufferMax == 0) {
        *reinterpret_cast<const char**>(lpBuffer) = text;
        return length;
    }
    // Truncated to leave room for the terminator: "Hello" into a buffer of 4 copies "Hel" and
    // returns 3.
    int n = std::min(length, cchBufferMax - 1);
    std::memcpy(lpBuffer, text, size_t(n));
    lpBuffer[n] = '\0';
    return n;
}
