// Declares what only the module itself may call; the installed package must
// not let a client link it (see RunInstallCheck.cmake).
#include <NimbrelControls.h>

char* GetString(int id);
ClassDesc2* GetAFCKnotDesc();

int main() {
    return GetString(5) != nullptr && GetAFCKnotDesc() != nullptr;
}
