#pragma once
// A function marked YB_WIDE_VECTORS is built twice, for the processors with 256-bit vectors and
// for the rest, and the one to run is chosen when the program starts. Wider vectors only do more
// of the same additions, products and comparisons side by side (none fused into one), so the
// answer is the same to the bit on every processor. The same processors count a word's bits in
// one instruction, where the rest call a library function for it: a function that ranks places
// by the bits set before them is marked too.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define YB_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define YB_WIDE_VECTORS
#endif
