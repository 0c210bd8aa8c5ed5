#pragma once
// For the scene reader, which checks a whole file's references for loops at
// once: ReplaceReference without the per-reference loop search.
#include "host/Reference.h"

RefResult ReplaceReferenceTrusted(ReferenceMaker* maker, int which, ReferenceTarget* target);
