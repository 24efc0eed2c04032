#pragma once

// Which of the wider instruction sets this processor runs, for kernels chosen once at start-up.
#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
 #define BNRL_AVX2_DISPATCH 1
#endif

namespace bnrl
{
inline bool cpuHasAvx2AndFma() noexcept
{
#if BNRL_AVX2_DISPATCH
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}
} // namespace bnrl
