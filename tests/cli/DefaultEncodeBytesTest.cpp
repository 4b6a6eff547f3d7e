// The plain encoder's files, pinned: what `encode` writes without --optimise
// must stay byte for byte what it wrote before the optimising encoder existed.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cli/CliTestSupport.h"
#include "support/TestPaths.h"

namespace filamorph::testing {
namespace {

// FNV-1a, 64 bits: a pin that a changed byte moves.
uint64_t fingerprint(const std::string& bytes) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (const char byte : bytes) {
    hash ^= static_cast<uint8_t>(byte);
    hash *= 0x100000001b3u;
  }
  return hash;
}

struct PinnedFile {
  const char* picture;
  std::size_t bytes;
  uint64_t fingerprint;
};

class DefaultEncode : public CliTest, public ::testing::WithParamInterface<PinnedFile> {};

TEST_P(DefaultEncode, WritesThePinnedBytes) {
  const CliResult result = runCli({"-q", "encode", testImage(GetParam().picture).string(), path("out.flm")});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string written = readFileBytes(folder / "out.flm");
  EXPECT_EQ(written.size(), GetParam().bytes);
  EXPECT_EQ(fingerprint(written), GetParam().fingerprint);
}

// The 8-bit gray and the 24-bit imports, a small photograph and three with 255 contours.
INSTANTIATE_TEST_SUITE_P(Photographs, DefaultEncode,
                         ::testing::Values(PinnedFile{"a_coffee_130x128_24.bmp", 3608, 0x07fde2d0233e1873u},
                                           PinnedFile{"a_camera_256x256_8gray.bmp", 20587, 0xf4f768e5962ea724u},
                                           PinnedFile{"a_astronaut_512x512_24.bmp", 55544, 0xcef32b539723e31au},
                                           PinnedFile{"a_rocket_639x427_24.bmp", 39093, 0x30d5f237a2930636u}));

}  // namespace
}  // namespace filamorph::testing
