/*
 * Settles the instruction-set level once per process. processorCpuLevel probes the processor
 * through compiler built-ins, chooseCpuLevel reconciles that with the text of FILAMORPH_CPU, and
 * cpuLevel combines the two with the environment. Each result is kept in a function-local static
 * that is set on its first call.
 */
#include "base/CpuLevel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace filamorph {
namespace {

// Listed narrowest to widest, the enum's own order, which std::min in chooseCpuLevel relies on to
// clamp a request to the narrower level.
constexpr CpuLevel kLevels[] = {CpuLevel::Baseline, CpuLevel::Avx2, CpuLevel::Avx512};

}  // namespace

const char* cpuLevelName(CpuLevel level) {
  switch (level) {
    case CpuLevel::Avx512:
      return "avx512";
    case CpuLevel::Avx2:
      return "avx2";
    case CpuLevel::Baseline:
      break;
  }
  return "baseline";
}

CpuLevel processorCpuLevel() {
  static const CpuLevel level = [] {
#if defined(__x86_64__) || defined(__i386__)
    // The compiler's runtime counts a feature only when the operating system
    // also saves its registers. Each level holds the ones before it.
    const bool avx2 = __builtin_cpu_supports("avx2");
    // All four AVX-512 subsets must be present; a processor with the foundation but not, say,
    // byte-and-word runs at Avx2.
    if (avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
      return CpuLevel::Avx512;
    if (avx2) return CpuLevel::Avx2;
#endif
    // Builds for processors other than x86 always report Baseline.
    return CpuLevel::Baseline;
  }();
  return level;
}

CpuLevelChoice chooseCpuLevel(const char* requested, CpuLevel processor) {
  if (requested == nullptr || *requested == '\0') return {processor, {}};
  for (const CpuLevel level : kLevels) {
    // Matching is exact and case-sensitive, so "AVX2" gets the warning. For example, "avx512" on
    // an Avx2 processor gives Avx2 and no warning.
    if (std::string_view(requested) == cpuLevelName(level)) return {std::min(level, processor), {}};
  }
  return {processor, "FILAMORPH_CPU=" + std::string(requested) + " is not baseline, avx2 or avx512; running at " +
                         cpuLevelName(processor) + ", the widest level of this processor"};
}

CpuLevel cpuLevel() {
  static const CpuLevel level = [] {
    const CpuLevelChoice choice = chooseCpuLevel(std::getenv("FILAMORPH_CPU"), processorCpuLevel());
    // The warning is printed at most once, because the lambda runs only at the first call.
    if (!choice.warning.empty()) std::fprintf(stderr, "filamorph: %s\n", choice.warning.c_str());
    return choice.level;
  }();
  return level;
}

}  // namespace filamorph
