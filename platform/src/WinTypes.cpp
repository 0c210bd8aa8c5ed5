// The value types are header-only; this unit keeps the library non-empty.
#include "platform/WinTypes.h"
