#pragma once
// The module's string table, generated from strings.txt at build time.
#include "platform/Resources.h"

extern const ResourceString nimbrelStringTable[];
extern const int nimbrelStringTableCount;
