#ifndef FILAMORPH_BASE_CPULEVEL_H
#define FILAMORPH_BASE_CPULEVEL_H
// The one choice of vector code: every loop compiled for several instruction
// sets runs the compilation of the level chosen here.

#include <string>

namespace filamorph {

// Each level holds the ones before it. AVX-512 is the foundation with the
// byte-and-word, doubleword-and-quadword and vector-length forms: the whole
// set the 512-bit loops are compiled for.
enum class CpuLevel { Baseline, Avx2, Avx512 };

// "baseline", "avx2" or "avx512": the names FILAMORPH_CPU takes.
const char* cpuLevelName(CpuLevel level);

// The widest level the processor and its operating system run, asked once.
CpuLevel processorCpuLevel();

// The level that a value of FILAMORPH_CPU asks for on a processor of level
// `processor`. No value (null or empty) is the processor's level; a level
// wider than the processor's is clamped to it; a value that names no level
// gives the processor's level and a warning to show.
struct CpuLevelChoice {
  CpuLevel level;
  std::string warning;  // empty when the value is valid
};
CpuLevelChoice chooseCpuLevel(const char* requested, CpuLevel processor);

// The level the program runs at: the processor's, or the narrower one that
// FILAMORPH_CPU names. Read once, at the first call, which prints the warning
// of a bad value on stderr.
CpuLevel cpuLevel();

// The one of a loop's three compilations that runs at cpuLevel(). The results
// do not depend on the choice: every lane does one element's own arithmetic.
template <typename Compilation>
Compilation forCpuLevel(Compilation avx512, Compilation avx2, Compilation baseline) {
  switch (cpuLevel()) {
    case CpuLevel::Avx512:
      return avx512;
    case CpuLevel::Avx2:
      return avx2;
    case CpuLevel::Baseline:
      break;
  }
  return baseline;
}

}  // namespace filamorph

#endif  // FILAMORPH_BASE_CPULEVEL_H
