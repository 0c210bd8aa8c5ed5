#pragma once
// Marks the classes and free functions that the module exports; everything
// else in the module is hidden (-fvisibility=hidden).
#define NIMBREL_EXPORT __attribute__((visibility("default")))
// The four library entry points are plain C symbols.
#define NIMBREL_ENTRY extern "C" __attribute__((visibility("default")))
