// The storage of planes: zeroed where asked, also where a freed plane's
// memory is taken over.

#include <gtest/gtest.h>

#include <cstdint>

#include "image/Plane.h"

namespace filamorph {
namespace {

// A plane made where a larger one was just freed may take its memory, which
// holds the old values: zeroFill must still clear them.
TEST(Plane, IsZeroedWhereAskedOverAFreedPlane) {
  {
    Plane<float> old;
    old.allocate(700, 700);
    for (int32_t row = 0; row < 700; ++row)
      for (int32_t col = 0; col < 700; ++col) old[row][col] = 1.0f;
  }
  Plane<float> plane;
  plane.allocate(600, 700, true);
  for (int32_t row = 0; row < 600; ++row)
    for (int32_t col = 0; col < 700; ++col) ASSERT_EQ(plane[row][col], 0.0f) << row << ", " << col;
}

TEST(Plane, AnEmptyPlaneStillExists) {
  Plane<uint8_t> plane;
  plane.allocate(0, 5, true);
  EXPECT_TRUE(plane.exists());
  EXPECT_EQ(plane.size(), 0u);
}

}  // namespace
}  // namespace filamorph
