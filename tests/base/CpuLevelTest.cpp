// The choice of vector level from FILAMORPH_CPU: the names, the clamp to the
// processor's level, and what a value that names no level does.

#include <gtest/gtest.h>

#include <string>

#include "base/CpuLevel.h"

namespace filamorph {
namespace {

// Every check below that loops over processor levels runs once on each of these three.
constexpr CpuLevel kLevels[] = {CpuLevel::Baseline, CpuLevel::Avx2, CpuLevel::Avx512};

// A name is never an error here, even when the processor lacks the level it names, so each case
// must come back with no warning.
TEST(CpuLevel, AValidNameRunsAtThatLevelClampedToTheProcessors) {
  struct Case {
    const char* requested;
    CpuLevel processor;
    CpuLevel expected;
  };
  // All nine pairings of the three names with the three processor levels. The expected level is
  // the lower of the two: "avx512" on an Avx2 processor runs at Avx2, and "baseline" on an Avx512
  // processor stays at Baseline.
  const Case cases[] = {
      {"baseline", CpuLevel::Avx512, CpuLevel::Baseline}, {"avx2", CpuLevel::Avx512, CpuLevel::Avx2},
      {"avx512", CpuLevel::Avx512, CpuLevel::Avx512},     {"baseline", CpuLevel::Avx2, CpuLevel::Baseline},
      {"avx2", CpuLevel::Avx2, CpuLevel::Avx2},           {"avx512", CpuLevel::Avx2, CpuLevel::Avx2},
      {"baseline", CpuLevel::Baseline, CpuLevel::Baseline}, {"avx2", CpuLevel::Baseline, CpuLevel::Baseline},
      {"avx512", CpuLevel::Baseline, CpuLevel::Baseline},
  };
  for (const Case& c : cases) {
    const CpuLevelChoice choice = chooseCpuLevel(c.requested, c.processor);
    // The request and the processor are both printed, so a failing pair can be told apart in the
    // output.
    EXPECT_EQ(choice.level, c.expected) << c.requested << " on " << cpuLevelName(c.processor);
    EXPECT_EQ(choice.warning, "") << c.requested << " on " << cpuLevelName(c.processor);
  }
}

TEST(CpuLevel, NoValueRunsAtTheProcessorsLevel) {
  for (const CpuLevel processor : kLevels) {
    // The cast makes both values const char*, so the braced list can deduce one element type. A
    // null value, as for an unset variable, and an empty one are treated alike.
    for (const char* requested : {static_cast<const char*>(nullptr), ""}) {
      const CpuLevelChoice choice = chooseCpuLevel(requested, processor);
      EXPECT_EQ(choice.level, processor);
      EXPECT_EQ(choice.warning, "");
    }
  }
}

// Names are matched exactly, as the warning lists them.
TEST(CpuLevel, AValueNamingNoLevelWarnsAndRunsAtTheProcessorsLevel) {
  for (const CpuLevel processor : kLevels) {
    // Wrong case, a shorter name, an unknown level, a longer name, a leading or trailing space,
    // and a digit: each of these is refused.
    for (const char* requested : {"AVX2", "avx", "sse2", "avx512f", " avx2", "baseline ", "0"}) {
      const CpuLevelChoice choice = chooseCpuLevel(requested, processor);
      EXPECT_EQ(choice.level, processor) << requested;
      // The warning quotes the value as given and names the processor's level that is used
      // instead.
      EXPECT_EQ(choice.warning, "FILAMORPH_CPU=" + std::string(requested) +
                                    " is not baseline, avx2 or avx512; running at " + cpuLevelName(processor) +
                                    ", the widest level of this processor");
    }
  }
}

}  // namespace
}  // namespace filamorph
