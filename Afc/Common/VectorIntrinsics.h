#pragma once
// The x86 vector intrinsics, for the batch forms' vector paths. GCC 12's
// AVX-512 headers trip its own maybe-uninitialized warning, a warning clang
// does not know.
#if defined(__x86_64__)
#if defined(__clang__)
#include <immintrin.h>
#else
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif
#endif
