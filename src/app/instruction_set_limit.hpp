#pragma once
// Running an AVX-512 processor as an AVX2 one, for measuring what a processor without AVX-512 sees.

namespace corvalo {

// From now on oneDNN runs at most AVX2, the face search runs its AVX2 build and the model runners
// keep to oneDNN (XNNPACK cannot be limited). Call it before the first model loads. Fails with
// RuntimeError when this processor does not run AVX2 or oneDNN has chosen its instructions already.
void limit_instruction_sets_to_avx2();

}  // namespace corvalo
