#include "tone/cpu_features.h"

namespace zuzuviz::detail {

#if defined(__x86_64__) || defined(__i386__)

bool HasWideByteLookup() {
    // Idempotent, and needed if a host calls in before the runtime's own
    // start-up code has filled in the feature bits.
    __builtin_cpu_init();
    // The runtime clears the AVX-512 bits when the operating system does
    // not enable their register state.
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}

bool HasWideRampArithmetic() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

#else

bool HasWideByteLookup() { return false; }

bool HasWideRampArithmetic() { return false; }

#endif

}  // namespace zuzuviz::detail
