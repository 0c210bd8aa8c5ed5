#pragma once
// Nimbrel Custom Controls: everything a client plug-in uses, in one header.
// The module's own sources include what they use instead.

// The platform and host stand-ins the module is written against.
#include "platform/WinTypes.h"
#include "platform/Resources.h"
#include "host/Max.h"

// The module.
#include "NimbrelExport.h"
#include "Library.h"
#include "AFC/AFCKnot.h"
#include "AFC/AFCCtl.h"
