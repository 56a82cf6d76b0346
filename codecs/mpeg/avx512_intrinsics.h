// For the files of AVX-512 kernels: the intrinsics, without the warnings g++ 12 gives
// for them. Its AVX-512 intrinsics start from a deliberately undefined register
// (_mm512_undefined_pd and the like), which it then reports as used uninitialized once
// they are inlined into a function compiled for a smaller target.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>
