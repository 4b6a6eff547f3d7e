// JPEG 2000 at a target size: within it, close below it, rising in PSNR with
// it, and a clear answer where no codestream is small enough.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "evaluation/GrayInput.h"
#include "evaluation/Jpeg2000Match.h"
#include "evaluation/Metrics.h"
#include "support/TestPaths.h"

namespace filamorph::evaluation {
namespace {

Plane<uint8_t> photograph() {
  GrayInput input = readGrayInput(testing::testImage("a_camera_256x256_8gray.bmp").string());
  EXPECT_TRUE(input.status) << input.status.message();
  return std::move(input.plane);
}

TEST(Jpeg2000Match, CodesAPhotographAtEachTargetSize) {
  const Plane<uint8_t> gray = photograph();
  double previous = 0.0;
  for (double bitsPerPixel : {0.1, 0.25, 0.5, 1.0}) {
    const auto target = static_cast<uint64_t>(bitsPerPixel * static_cast<double>(gray.size()) / 8.0);
    SCOPED_TRACE(target);
    const Jpeg2000Coding coding = matchJpeg2000Size(gray, target);
    EXPECT_TRUE(coding.withinTarget);
    EXPECT_LE(coding.file.size(), target);
    // The rate allocation lands within a few percent; the search keeps the closest below.
    EXPECT_GE(coding.file.size(), target * 95 / 100);
    // A raw codestream: SOC then SIZ, no JP2 boxes.
    ASSERT_GE(coding.file.size(), 4u);
    EXPECT_EQ(coding.file[0], 0xFF);
    EXPECT_EQ(coding.file[1], 0x4F);
    EXPECT_EQ(coding.file[3], 0x51);
    // Without the library's comment, which costs bytes and says nothing.
    const std::string_view text(reinterpret_cast<const char*>(coding.file.data()), coding.file.size());
    EXPECT_EQ(text.find("OpenJPEG"), std::string_view::npos);
    ASSERT_EQ(coding.decoded.rows(), gray.rows());
    ASSERT_EQ(coding.decoded.cols(), gray.cols());
    const double quality = psnr(gray, coding.decoded);
    EXPECT_GT(quality, previous);
    previous = quality;
  }
  // Photographs this size lose little at 1 bpp.
  EXPECT_GT(previous, 30.0);
}

TEST(Jpeg2000Match, GivesTheSmallestCodestreamForATargetBelowIt) {
  const Plane<uint8_t> gray = photograph();
  const Jpeg2000Coding coding = matchJpeg2000Size(gray, 10);
  EXPECT_FALSE(coding.withinTarget);
  EXPECT_GT(coding.file.size(), 10u);
  // Headers and next to no data: far below what 0.1 bpp buys.
  EXPECT_LT(coding.file.size(), gray.size() / 80);
  EXPECT_EQ(coding.decoded.rows(), gray.rows());
  EXPECT_EQ(coding.decoded.cols(), gray.cols());
}

TEST(Jpeg2000Match, SmallOddPlanesRoundTripAndTheBytesRepeat) {
  // Too small for the default six resolutions: the coder takes fewer.
  for (const auto& [rows, cols] : {std::pair{3, 5}, std::pair{1, 1}, std::pair{17, 40}}) {
    SCOPED_TRACE(::testing::Message() << rows << "x" << cols);
    Plane<uint8_t> gray;
    gray.allocate(rows, cols);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) gray[r][c] = static_cast<uint8_t>((r * 37 + c * 11) % 256);
    }
    const std::vector<uint8_t> file = encodeGrayJpeg2000(gray, 0.0);  // every coding pass
    EXPECT_EQ(encodeGrayJpeg2000(gray, 0.0), file);
    const Plane<uint8_t> decoded = decodeGrayJpeg2000(file);
    ASSERT_EQ(decoded.rows(), rows);
    ASSERT_EQ(decoded.cols(), cols);
    EXPECT_GT(psnr(gray, decoded), 40.0);
  }
}

TEST(Jpeg2000Match, RefusesWhatIsNotACodestream) {
  EXPECT_THROW(decodeGrayJpeg2000({0xFF, 0xD8, 0xFF, 0xE0}), std::runtime_error);
  EXPECT_THROW(decodeGrayJpeg2000({}), std::runtime_error);
}

}  // namespace
}  // namespace filamorph::evaluation
