#pragma once
// The library frame as the host and the clients see it: the four entry points
// through which the host enumerates the module's classes, and the class ids.
#include "host/ClassDesc.h"
#include "platform/WinTypes.h"
#include "ClassIds.h"
#include "NimbrelExport.h"

// Entry points, as the host looks them up.
NIMBREL_ENTRY const char* LibDescription();
NIMBREL_ENTRY int LibNumberClasses();
NIMBREL_ENTRY ClassDesc* LibClassDesc(int i);
NIMBREL_ENTRY ULONG LibVersion();

// Registers the module's classes with the host's class registry when the
// module is linked into the program rather than opened with dlopen.
inline BOOL RegisterNimbrelControls() {
    return GetClassRegistry().RegisterModule({LibDescription, LibNumberClasses, LibClassDesc, LibVersion});
}
