#pragma once
// What every part of the module needs of the module itself: its instance
// handle, the string loader, the class ids and the descriptors by name. The
// bottom of the module: it includes nothing of the subsystems, so that each
// of them can include it while Library.* (entry points, descriptors, start-up)
// sits on top of them all. Internal: not installed, nothing here is exported.
#include "platform/WinTypes.h"
#include "ClassIds.h"
#include "StringIds.h"

class ClassDesc;
class ClassDesc2;
class ParamBlockDesc2;

// The module's own instance handle, set once at start-up; null before.
extern HINSTANCE hInstance;

// Text of string-table entry `id` (an IDS_ name of StringIds.h) in one shared 256-character buffer that
// the next call overwrites; null before start-up or for a missing entry.
char* GetString(int id);

// The descriptors by index (0 AFCKnot, 1 AFCCtl, 2 GradKey, 3 GradCtl,
// 4 VozazEvu, 5 AFCControl), defined with the entry points in Library.cpp.
ClassDesc2* GetAFCKnotDesc();
ClassDesc2* GetAFCCtlDesc();
ClassDesc2* GetGradKeyDesc();
ClassDesc2* GetGradCtlDesc();
ClassDesc* GetVozazEvuDesc();
ClassDesc* GetAFCControlDesc();

// The parameter-block descriptions that descriptors 0 and 2 own, defined
// beside their classes: "AFC Knot" (AFCKnot.cpp) and "GRD Key" (GradKey.cpp).
ParamBlockDesc2* GetAFCKnotPBDesc();
ParamBlockDesc2* GetGradKeyPBDesc();
