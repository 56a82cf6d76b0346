// The run-time choice of instruction set extensions. A build configured with
// SOTTO_SSE2_ONLY makes none of them: it runs the baseline x86-64 code everywhere, as a
// processor without AVX, AVX2, BMI2 or AVX-512 would, so that case can be measured on
// any machine.
#pragma once

#if defined(SOTTO_SSE2_ONLY)
#define SOTTO_CPU_SUPPORTS(feature) false
#define SOTTO_TARGET_CLONES(...)
#else
#define SOTTO_CPU_SUPPORTS(feature) __builtin_cpu_supports(feature)
// A copy of the function for each listed target besides "default", chosen at load time.
#define SOTTO_TARGET_CLONES(...)    [[gnu::target_clones(__VA_ARGS__)]]
#endif
