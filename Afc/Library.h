#pragma once
// The library frame: entry points, the six class descriptors, the module
// instance handle and the string loader.
#include "host/ClassDesc.h"
#include "host/ParamBlock2.h"
#include "NimbrelExport.h"

// Entry points, as the host looks them up.
NIMBREL_ENTRY const char* LibDescription();
NIMBREL_ENTRY int LibNumberClasses();
NIMBREL_ENTRY ClassDesc* LibClassDesc(int i);
NIMBREL_ENTRY ULONG LibVersion();

// Class ids of the module's classes.
constexpr Class_ID AFCKNOT_CLASS_ID(0x14E64403, 0x2F8B19C6);
constexpr Class_ID AFCCTL_CLASS_ID(0x4DDC1551, 0x118452EB);
constexpr Class_ID GRADKEY_CLASS_ID(0x5C8727A8, 0x72577043);
constexpr Class_ID GRADCTL_CLASS_ID(0x4096218C, 0x1BB8133C);
constexpr Class_ID VOZAZEVU_CLASS_ID(0x5C372AB9, 0x26C24E2C);
constexpr Class_ID AFCCONTROL_CLASS_ID(0x7BB368DB, 0x37A056C6);

// Inside the module only (hidden from clients): the instance handle, the
// string loader and the descriptors by name.

// The module's own instance handle, set once at start-up; null before.
extern HINSTANCE hInstance;

// Text of string-table entry `id` in one shared 256-character buffer that
// the next call overwrites; null before start-up or for a missing entry.
char* GetString(int id);

// The descriptors by index (0 AFCKnot, 1 AFCCtl, 2 GradKey, 3 GradCtl,
// 4 VozazEvu, 5 AFCControl).
ClassDesc2* GetAFCKnotDesc();
ClassDesc2* GetAFCCtlDesc();
ClassDesc2* GetGradKeyDesc();
ClassDesc2* GetGradCtlDesc();
ClassDesc* GetVozazEvuDesc();
ClassDesc* GetAFCControlDesc();

// Registers the module's classes with the host's class registry when the
// module is linked into the program rather than opened with dlopen.
inline BOOL RegisterNimbrelControls() {
    return GetClassRegistry().RegisterModule({LibDescription, LibNumberClasses, LibClassDesc, LibVersion});
}
