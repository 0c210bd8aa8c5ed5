// Placeholder until the library frame lands.
#include "NimbrelExport.h"
NIMBREL_ENTRY const char* LibDescription() { return "Nimbrel Custom Controls"; }
