// The module's instance handle and string loader.
#include "ModuleServices.h"
#include "platform/Resources.h"

HINSTANCE hInstance = nullptr;

namespace {
char stringBuffer[256];
} // namespace

char* GetString(int id) {
    if (!hInstance) return nullptr;
    if (LoadStringA(hInstance, UINT(id), stringBuffer, sizeof stringBuffer) <= 0) return nullptr;
    return stringBuffer;
}
