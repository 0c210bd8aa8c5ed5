// Placeholder until the host stand-in lands.
#include "platform/WinTypes.h"
