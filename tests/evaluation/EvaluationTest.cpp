// Whole measurements on small crops of the sample photograph: independence of
// the worker count, the rate curve's reuse of one analysis, the CSV and the
// report page.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/EvaluationFixture.h"
#include "evaluation/EvaluationBatch.h"
#include "evaluation/Report.h"
#include "evaluation/ResultTable.h"

namespace filamorph::evaluation {
namespace {

using EvaluationRunTest = testing::EvaluationTest;

// Compares every field with exact equality, not within a tolerance, so the tests below need the
// same image and settings to give bit-for-bit the same file and measures. Both solvers' measures
// are included.
void expectSamePoint(const CodecPoint& a, const CodecPoint& b) {
  EXPECT_EQ(a.keep, b.keep);
  EXPECT_EQ(a.bytes, b.bytes);
  EXPECT_EQ(a.contours, b.contours);
  EXPECT_EQ(a.points, b.points);
  EXPECT_EQ(a.sweeps, b.sweeps);
  EXPECT_EQ(a.psnr, b.psnr);
  EXPECT_EQ(a.ssim, b.ssim);
  EXPECT_EQ(a.convergedSteps, b.convergedSteps);
  EXPECT_EQ(a.convergedPsnr, b.convergedPsnr);
  EXPECT_EQ(a.convergedSsim, b.convergedSsim);
}

// The same two crops are measured with one worker and with two. Each result must sit at its own
// image's position and match the other run exactly, so spreading the work must change neither the
// order nor any figure.
TEST_F(EvaluationRunTest, ResultsDoNotDependOnTheNumberOfWorkers) {
  // The last two arguments are width and height: the later 60 by 48 crop gives pictures of 48 rows
  // and 60 columns.
  const std::vector<std::string> images = {sampleCrop("a.bmp", 20, 30, 40, 36), sampleCrop("b.bmp", 70, 60, 44, 40)};
  EvaluationSettings settings;
  settings.choice.number = 4;
  const std::vector<ImageEvaluation> alone = evaluateImages(images, settings, 1);
  const std::vector<ImageEvaluation> together = evaluateImages(images, settings, 2);
  ASSERT_EQ(alone.size(), 2u);
  ASSERT_EQ(together.size(), 2u);
  for (std::size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE(images[i]);
    ASSERT_TRUE(alone[i].ok()) << alone[i].error;
    ASSERT_TRUE(together[i].ok()) << together[i].error;
    EXPECT_EQ(alone[i].name, images[i]);
    EXPECT_EQ(together[i].name, images[i]);
    expectSamePoint(alone[i].codec, together[i].codec);
    EXPECT_EQ(alone[i].jpeg.quality, together[i].jpeg.quality);
    EXPECT_EQ(alone[i].jpeg.bytes, together[i].jpeg.bytes);
    // These checks keep the equality tests honest: two empty or failed measurements would also
    // compare equal.
    EXPECT_GT(alone[i].codec.bytes, 0u);
    EXPECT_GT(alone[i].codec.sweeps, 0);
    EXPECT_TRUE(std::isfinite(alone[i].codec.psnr));
  }
  // Different crops must give different sizes, which catches both results having been taken from
  // one image.
  EXPECT_NE(alone[0].codec.bytes, alone[1].codec.bytes);
}

// One analysis is coded at every choice in rateChoices. Each curve point must equal what a
// separate run at that choice gives.
TEST_F(EvaluationRunTest, RateCurvePointsEqualSeparateMeasurements) {
  const std::string image = sampleCrop("c.bmp", 70, 80, 60, 48);
  // The measured file keeps 3 contours; the curve also codes every contour,
  // which must come out as if no selection had ever ranked them.
  ContourChoice few;
  few.number = 3;
  ContourChoice every;
  every.keepAll = true;
  EvaluationSettings report;
  report.choice = few;
  report.withReport = true;
  // The order of rateChoices sets the order of rateCurve: index 0 keeps all contours, and index 1
  // repeats report.choice, so it must equal swept.codec.
  report.rateChoices = {every, few};
  ImageEvaluation swept = evaluateImage(image, report);
  ASSERT_TRUE(swept.ok()) << swept.error;
  ASSERT_EQ(swept.rateCurve.size(), 2u);
  expectSamePoint(swept.rateCurve[1], swept.codec);

  EvaluationSettings alone;
  alone.choice = every;
  const ImageEvaluation separate = evaluateImage(image, alone);
  ASSERT_TRUE(separate.ok()) << separate.error;
  expectSamePoint(swept.rateCurve[0], separate.codec);
  // Keeping every contour must give more contours than keeping three, or the two curve points
  // could not be told apart.
  EXPECT_LT(swept.codec.contours, separate.codec.contours);

  // withReport fills in the pictures, and each picture has the crop's 48 rows and 60 columns.
  ASSERT_TRUE(swept.pictures.has_value());
  const ReportPictures& pictures = *swept.pictures;
  for (const Plane<uint8_t>* plane :
       {&pictures.original, &pictures.edges, &pictures.model, &pictures.reconstruction, &pictures.jpeg}) {
    EXPECT_EQ(plane->rows(), 48);
    EXPECT_EQ(plane->cols(), 60);
  }
  EXPECT_FALSE(swept.jpegCurve.empty());

  // The page stands alone: pictures inline, the plot drawn in place.
  std::vector<ImageEvaluation> results;
  // The result is moved into the list, so swept is not read after this line.
  results.push_back(std::move(swept));
  const std::string html = reportHtml(results, report);
  std::size_t pictureCount = 0;
  // Searching again from at + 1 counts each embedded PNG once; the page is expected to hold six of
  // them.
  for (std::size_t at = html.find("src=\"data:image/png;base64,"); at != std::string::npos;
       at = html.find("src=\"data:image/png;base64,", at + 1)) {
    ++pictureCount;
  }
  EXPECT_EQ(pictureCount, 6u);
  EXPECT_NE(html.find("<svg"), std::string::npos);
  // No image source or link may point to an http address, so the page shows everything without a
  // network.
  EXPECT_EQ(html.find("src=\"http"), std::string::npos);
  EXPECT_EQ(html.find("href=\"http"), std::string::npos);
}

// Both solvers measure the same decoded file by default, each with a fresh
// generator; asking for one solver leaves the other's measures empty and
// changes nothing in its own.
TEST_F(EvaluationRunTest, EachSolverIsMeasuredOnItsOwn) {
  const std::string image = sampleCrop("d.bmp", 40, 50, 52, 44);
  EvaluationSettings both;
  both.choice.number = 4;
  EvaluationSettings convergedOnly = both;
  convergedOnly.exactSolver = false;
  EvaluationSettings exactOnly = both;
  exactOnly.convergedSolver = false;
  const ImageEvaluation all = evaluateImage(image, both);
  const ImageEvaluation converged = evaluateImage(image, convergedOnly);
  const ImageEvaluation exact = evaluateImage(image, exactOnly);
  for (const ImageEvaluation* result : {&all, &converged, &exact}) ASSERT_TRUE(result->ok()) << result->error;

  EXPECT_GT(all.codec.convergedSteps, 0);
  EXPECT_TRUE(std::isfinite(all.codec.convergedPsnr));
  // With the exact solver switched off, its sweep count is zero and its PSNR is NaN. The converged
  // figures must still equal those of the run with both solvers.
  EXPECT_EQ(converged.codec.sweeps, 0);
  EXPECT_TRUE(std::isnan(converged.codec.psnr));
  EXPECT_EQ(converged.codec.convergedPsnr, all.codec.convergedPsnr);
  EXPECT_EQ(converged.codec.convergedSteps, all.codec.convergedSteps);
  EXPECT_EQ(exact.codec.convergedSteps, 0);
  EXPECT_TRUE(std::isnan(exact.codec.convergedPsnr));
  // The exact solver's figures must likewise equal those of the run with both solvers, with the
  // converged ones left at zero steps and NaN.
  EXPECT_EQ(exact.codec.psnr, all.codec.psnr);
  EXPECT_EQ(exact.codec.sweeps, all.codec.sweeps);
}

// A missing file gives InputOutput and a 4-bit palette bitmap gives UnsupportedPixelFormat, each
// recorded at its image's position. The CSV then holds only its header, so failed images write no
// data line.
TEST_F(EvaluationRunTest, FailuresAreRecordedPerImage) {
  const std::vector<ImageEvaluation> results = evaluateImages(
      {file("missing.bmp"), testing::testImage("bmpsuite/g/pal4.bmp").string()}, EvaluationSettings{}, 2);
  EXPECT_EQ(results[0].failure, ErrorKind::InputOutput);
  EXPECT_EQ(results[1].failure, ErrorKind::UnsupportedPixelFormat);
  EXPECT_EQ(formatCsv(results), csvHeader());
}

// The values exercise the CSV's rounding. PSNR gets four decimals (25.23441 prints as 25.2344),
// SSIM six (0.8410812 as 0.841081), and times three (3083.4261 as 3083.426). The converged
// reconstruction time, 41.0376, prints as 41.038 after converged_steps.
ImageEvaluation measured(const std::string& name) {
  ImageEvaluation r;
  r.name = name;
  r.width = 130;
  r.height = 128;
  r.codec = {"255", 3608, 1.734615, 30, 754, 25.23441, 0.8410812, 7033, 26.71203, 0.8512346, 17};
  r.jpeg = {88, 3634, 1.747115, 40.64071, 0.9685613};
  r.times = {0.15, 1.056, 1.3134, 0.322, 0.263, 0.178, 3083.4261, 41.0376};
  r.build = "0.1 (ec4d717-dirty)";
  return r;
}

TEST(ResultTable, CsvHasAHeaderAndOneLinePerImage) {
  std::vector<ImageEvaluation> results;
  results.push_back(measured("photos/a,b.bmp"));
  results.push_back(measured("same.bmp"));
  // A name with a comma is quoted and a plain one is not. An infinite PSNR prints as inf and a NaN
  // SSIM as nan.
  results[1].codec.psnr = INFINITY;
  results[1].codec.ssim = NAN;
  EXPECT_EQ(formatCsv(results),
            "image,width,height,keep,bytes,bpp,contours,points,psnr_db,ssim,sweeps,"
            "jpeg_quality,jpeg_bytes,jpeg_bpp,jpeg_psnr_db,jpeg_ssim,"
            "import_ms,detection_ms,tracing_ms,model_ms,writing_ms,reading_ms,reconstruction_ms,"
            "converged_psnr_db,converged_ssim,converged_steps,converged_reconstruction_ms,build\n"
            "\"photos/a,b.bmp\",130,128,255,3608,1.734615,30,754,25.2344,0.841081,7033,"
            "88,3634,1.747115,40.6407,0.968561,0.150,1.056,1.313,0.322,0.263,0.178,3083.426,"
            "26.7120,0.851235,17,41.038,0.1 (ec4d717-dirty)\n"
            "same.bmp,130,128,255,3608,1.734615,30,754,inf,nan,7033,"
            "88,3634,1.747115,40.6407,0.968561,0.150,1.056,1.313,0.322,0.263,0.178,3083.426,"
            "26.7120,0.851235,17,41.038,0.1 (ec4d717-dirty)\n");
}

}  // namespace
}  // namespace filamorph::evaluation
