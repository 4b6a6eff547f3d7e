// The optimising encoder through the pipeline: what its files hold, their
// sizes against the targets, and their sameness from run to run.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "codecfile/CodedBytes.h"
#include "commands/CodecPipeline.h"

namespace filamorph {
namespace {

// Joins FILAMORPH_SOURCE_DIR, a macro not defined in this file, with the test image folder and the
// file name.
std::string photograph(const char* name) {
  return std::string(FILAMORPH_SOURCE_DIR) + "/tests/data/images/" + name;
}

constexpr const char* kCoffee = "a_coffee_130x128_24.bmp";
constexpr const char* kCamera = "a_camera_256x256_8gray.bmp";

// The report of one optimising run together with the coded bytes written from the analysis that
// run left behind.
struct Optimised {
  OptimiseReport report;
  std::vector<uint8_t> bytes;
};

// The caller passes `kept` to inspect the pipeline afterwards; otherwise the local one, built with
// settings.threads, is used and dropped on return. The checks are EXPECT, so a failed step is
// recorded but the function still returns whatever `result` holds.
Optimised optimise(const char* name, const OptimiseSettings& settings, CodecPipeline* kept = nullptr) {
  CodecPipeline own(settings.threads);
  CodecPipeline& pipeline = kept != nullptr ? *kept : own;
  Optimised result;
  EXPECT_TRUE(pipeline.analyse(photograph(name), AnalysisStage::ModelBuilt).ok());
  // Only tones-only runs select a default ContourChoice before optimising; whole-model runs
  // optimise straight from the built model.
  if (settings.tonesOnly) {
    EXPECT_TRUE(pipeline.select(ContourChoice{}).ok());
  }
  const Status status = pipeline.optimise(settings, result.report);
  EXPECT_TRUE(status.ok()) << status.message();
  EXPECT_TRUE(writeCodedBytes(pipeline.analysis(), result.bytes).ok());
  return result;
}

// The file reads back into exactly the model the analysis object holds.
void expectReadsBackAsWritten(CodecPipeline& pipeline, const Optimised& optimised) {
  ContourCoder decoded;
  ASSERT_TRUE(readCodedBytes(optimised.bytes, decoded).ok());
  const ContourCoder& written = pipeline.analysis();
  std::size_t next = 0;
  // The file holds contours in the order planCodedContours gives them, so the next decoded contour
  // pairs with written contour `coded.index`.
  for (const ContourCoder::CodedContour& coded : pipeline.analysis().planCodedContours()) {
    // Stops before indexing past the decoded contours when the plan lists more than the file
    // holds.
    ASSERT_LT(next, decoded.contours.size());
    const Contour& from = written.contours[static_cast<std::size_t>(coded.index)];
    const Contour& read = decoded.contours[next++];
    ASSERT_EQ(read.points.size(), static_cast<std::size_t>(coded.pointCount));
    EXPECT_EQ(read.extentStep, from.extentStep);
    EXPECT_EQ(read.weightStep, from.weightStep);
    for (std::size_t j = 0; j < read.points.size(); ++j) {
      const ContourPoint& a = from.points[j];
      const ContourPoint& b = read.points[j];
      ASSERT_EQ(b.row, a.row);
      ASSERT_EQ(b.col, a.col);
      EXPECT_EQ(b.leftExtent, a.leftExtent);
      EXPECT_EQ(b.rightExtent, a.rightExtent);
      EXPECT_EQ(b.weightLeft, a.weightLeft);
      EXPECT_EQ(b.weightMiddle, a.weightMiddle);
      EXPECT_EQ(b.baseLevel, a.baseLevel);
    }
  }
  // Every decoded contour was matched, with none left over.
  EXPECT_EQ(next, decoded.contours.size());
  // The report's counts must agree with the bytes actually written and the contours read back.
  EXPECT_EQ(optimised.report.bytes, optimised.bytes.size());
  EXPECT_EQ(optimised.report.contours, static_cast<int32_t>(decoded.contours.size()));
}

TEST(OptimisingEncoder, FilesReadBackIntoTheModelWritten) {
  // Both kinds of run keep the caller's pipeline, so its analysis can be compared against the
  // file.
  for (const bool tonesOnly : {false, true}) {
    SCOPED_TRACE(tonesOnly ? "tones only" : "whole model");
    OptimiseSettings settings;
    settings.tonesOnly = tonesOnly;
    CodecPipeline pipeline;
    const Optimised optimised = optimise(kCoffee, settings, &pipeline);
    expectReadsBackAsWritten(pipeline, optimised);
    EXPECT_GT(optimised.report.contours, 0);
    EXPECT_LE(optimised.report.contours, 255);
  }
}

// The plain file from the default selection is written first, then tones alone are optimised on
// the same pipeline. Its size must stay the same, and its expected PSNR must beat the plain file's
// measured PSNR by more than 2 dB.
TEST(OptimisingEncoder, TonesOnlyKeepTheFileSizeAndRaiseThePsnr) {
  CodecPipeline pipeline;
  ASSERT_TRUE(pipeline.analyse(photograph(kCoffee), AnalysisStage::ModelBuilt).ok());
  ASSERT_TRUE(pipeline.select(ContourChoice{}).ok());
  std::vector<uint8_t> plain;
  ASSERT_TRUE(writeCodedBytes(pipeline.analysis(), plain).ok());
  OptimiseSettings settings;
  settings.tonesOnly = true;
  OptimiseReport report;
  ASSERT_TRUE(pipeline.optimise(settings, report).ok());
  EXPECT_EQ(report.bytes, plain.size());

  CodecPipeline decoder;
  // The plain bytes pass through a temporary file because the decoder reads from a path.
  const std::string path = testing::TempDir() + "/plain.flm";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(plain.data(), 1, plain.size(), file), plain.size());
  std::fclose(file);
  ASSERT_TRUE(decoder.readCodedFile(path, CodecPipeline::CodedFileUse::ConvergedSolve).ok());
  ConvergedSolveReport solved;
  ASSERT_TRUE(decoder.reconstructConverged(solved).ok());
  double squares = 0.0;
  const Plane<uint8_t>& original = pipeline.importedGray();
  for (int32_t row = 0; row < original.rows(); ++row) {
    for (int32_t col = 0; col < original.cols(); ++col) {
      const double miss = static_cast<double>(decoder.reconstruction().grayPlane[row][col]) - original[row][col];
      squares += miss * miss;
    }
  }
  // PSNR is 10·log10(255²·pixels / sum of squared misses). For example, a mean squared miss of
  // 65.025 gives 10·log10(1000) = 30 dB.
  const double plainPsnr = 10.0 * std::log10(255.0 * 255.0 * original.rows() * original.cols() / squares);
  EXPECT_GT(report.expectedPsnr, plainPsnr + 2.0);
}

TEST(OptimisingEncoder, SizeTargetsAreMetWithinTwoPercent) {
  struct Case {
    RateTarget target;
    double bytes;
  };
  // 0.2 bits per pixel on the 256 x 256 camera picture is 0.2·65536/8 = 1638.4 bytes. Each file
  // must land between 98 % and 100 % of its target.
  for (const Case& c : {Case{RateTarget::bytes(1200), 1200.0}, Case{RateTarget::bitsPerPixel(0.2), 0.2 * 65536 / 8}}) {
    OptimiseSettings settings;
    settings.target = c.target;
    const Optimised optimised = optimise(kCamera, settings);
    EXPECT_TRUE(optimised.report.targetReached);
    EXPECT_LE(static_cast<double>(optimised.bytes.size()), c.bytes);
    EXPECT_GE(static_cast<double>(optimised.bytes.size()), 0.98 * c.bytes);
  }
}

TEST(OptimisingEncoder, PsnrTargetIsReached) {
  OptimiseSettings settings;
  settings.target = RateTarget::psnr(24.0);
  const Optimised optimised = optimise(kCoffee, settings);
  EXPECT_TRUE(optimised.report.targetReached);
  EXPECT_GE(optimised.report.expectedPsnr, 24.0);
}

// The thread count must not change the output, and a repeated two-thread run must give the same
// bytes. The PSNR is compared exactly, not within a margin.
TEST(OptimisingEncoder, SameBytesOnOneAndTwoThreadsAndEveryRun) {
  OptimiseSettings settings;
  settings.threads = 1;
  const Optimised one = optimise(kCoffee, settings);
  settings.threads = 2;
  const Optimised two = optimise(kCoffee, settings);
  const Optimised again = optimise(kCoffee, settings);
  EXPECT_EQ(one.bytes, two.bytes);
  EXPECT_EQ(two.bytes, again.bytes);
  EXPECT_EQ(one.report.expectedPsnr, two.report.expectedPsnr);
}

// An analysis stopped at Traced, short of ModelBuilt, must make optimise fail with a CodecStep
// error.
TEST(OptimisingEncoder, NeedsTheModelBuilt) {
  CodecPipeline pipeline;
  ASSERT_TRUE(pipeline.analyse(photograph(kCoffee), AnalysisStage::Traced).ok());
  OptimiseReport report;
  EXPECT_EQ(pipeline.optimise({}, report).kind(), ErrorKind::CodecStep);
}

}  // namespace
}  // namespace filamorph
