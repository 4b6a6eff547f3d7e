// The eval and compare subcommands: output streams, the CSV file, exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/TextFormat.h"
#include "cli/CliTestSupport.h"
#include "evaluation/Bjontegaard.h"
#include "evaluation/CurveTable.h"
#include "evaluation/ResultTable.h"
#include "support/EvaluationFixture.h"
#include "support/TestPaths.h"

namespace filamorph::evaluation {
namespace {

using testing::CliResult;
using testing::readFileBytes;
using testing::runCli;

using EvalCommandTest = testing::EvaluationTest;

// Of two inputs one is a crop and one does not exist. The run still prints the table with an error
// line for the missing image, then exits with status 2. The CSV gets a row only for the image it
// could measure.
TEST_F(EvalCommandTest, MeasuresWhatItCanAndReportsTheFirstFailure) {
  const std::string crop = sampleCrop("crop.bmp", 70, 80, 40, 32);
  const CliResult run = runCli({"eval", crop, file("missing.bmp"), "--keep", "3", "--jobs", "2", "--csv", file("r.csv")});
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.out.find("PSNR dB"), std::string::npos);
  EXPECT_NE(run.out.find(file("missing.bmp") + " error:"), std::string::npos);
  EXPECT_NE(run.err.find("1 of 2 images could not be measured"), std::string::npos);

  const std::string csv = readFileBytes(file("r.csv"));
  const std::string header = csvHeader();
  // rfind from position 0 checks that the file starts with the header.
  ASSERT_EQ(csv.rfind(header, 0), 0u);
  const std::string line = csv.substr(header.size());
  // The row starts with the path, the crop's width 40, its height 32, and the keep count 3.
  EXPECT_EQ(line.rfind(crop + ",40,32,3,", 0), 0u) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  // The row has as many commas as the header, so every column gets a field.
  EXPECT_EQ(std::count(line.begin(), line.end(), ','), std::count(header.begin(), header.end(), ','));
}

// Zero jobs and --weights given with --keep all give status 1. A CSV path inside a folder that
// does not exist gives status 2.
TEST_F(EvalCommandTest, RefusesBadOptionsBeforeAnyWork) {
  const std::string crop = sampleCrop("crop.bmp", 0, 0, 16, 16);
  EXPECT_EQ(runCli({"eval", crop, "--jobs", "0"}).status, 1);
  EXPECT_EQ(runCli({"eval", crop, "--keep", "all", "--weights", "1,1,1"}).status, 1);
  EXPECT_EQ(runCli({"eval", crop, "--csv", file("no/such/folder/r.csv")}).status, 2);
}

TEST_F(EvalCommandTest, CompareAcrossFormats) {
  const std::string crop = sampleCrop("crop.bmp", 10, 10, 24, 20);
  // An image compared with itself gives infinite PSNR and an SSIM of exactly 1.
  const CliResult same = runCli({"compare", crop, crop});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "PSNR inf dB, SSIM 1.0000\n");
  // The imported gray plane written as PGM reads back to the same plane.
  const CliResult dumped = runCli({"dump", "gray", crop, file("gray.pgm")});
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(runCli({"compare", crop, file("gray.pgm")}).out, "PSNR inf dB, SSIM 1.0000\n");
  // A 24x20 image compared with a 20x20 one exits with status 2.
  EXPECT_EQ(runCli({"compare", crop, sampleCrop("other.bmp", 0, 0, 20, 20)}).status, 2);
}

// One CSV line of eval --curve, by the header's names.
struct CurveRow {
  std::string coder;
  std::string setting;
  std::string targetBytes;
  uint64_t bytes = 0;
  double bpp = 0.0;
  double psnr = 0.0;
};

// Each line after the header is split at commas. Fields 3 to 8 become coder, setting, target
// bytes, bytes, bpp and PSNR. A line without exactly 12 fields fails the test and is skipped.
std::vector<CurveRow> curveRows(const std::string& csv) {
  std::vector<CurveRow> rows;
  std::size_t at = csv.find('\n') + 1;  // past the header
  while (at < csv.size()) {
    const std::size_t end = csv.find('\n', at);
    std::vector<std::string> fields;
    // The loop runs while from <= end, so the last field, which ends at the newline rather than at
    // a comma, is taken too. std::min clamps a comma found on a later line back to end. Example:
    // for "a,b\n" with end at 3, the first pass takes "a" and sets from to 2. The second finds no
    // comma, so comma becomes 3, it takes "b", and from becomes 4, which ends the loop.
    for (std::size_t from = at; from <= end;) {
      const std::size_t comma = std::min(csv.find(',', from), end);
      fields.push_back(csv.substr(from, comma - from));
      from = comma + 1;
    }
    EXPECT_EQ(fields.size(), 12u) << csv.substr(at, end - at);
    if (fields.size() == 12) {
      rows.push_back(
          {fields[3], fields[4], fields[5], std::stoull(fields[6]), std::stod(fields[7]), std::stod(fields[8])});
    }
    at = end + 1;
  }
  return rows;
}

TEST_F(EvalCommandTest, CurvesOfEveryCoderWithTheirBjontegaardFigures) {
  const std::string image = filamorph::testing::testImage("a_coffee_130x128_24.bmp").string();
  // The two bpp targets, 0.3 and 0.15, give the optimised and jpeg2000 curves one point each.
  const CliResult run = runCli({"eval", image, "--curve", "--targets", "0.3,0.15", "--csv", file("curves.csv"),
                                "--report", file("report"), "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;

  const std::string csv = readFileBytes(file("curves.csv"));
  ASSERT_EQ(csv.rfind(curveCsvHeader(), 0), 0u);
  std::map<std::string, std::vector<RatePoint>> curves;
  for (const CurveRow& row : curveRows(csv)) {
    SCOPED_TRACE(row.coder + " " + row.setting);
    curves[row.coder].push_back({row.bpp, row.psnr});
    // bpp is bytes times 8 over the 130 x 128 = 16640 pixels; for example, 2080 bytes gives 1.0
    // bpp.
    EXPECT_NEAR(row.bpp, static_cast<double>(row.bytes) * 8.0 / (130.0 * 128.0), 1e-6);
    if (row.coder == "jpeg2000") {
      // A JPEG 2000 row never goes over its target size.
      EXPECT_LE(row.bytes, std::stoull(row.targetBytes));
    } else if (row.coder == "optimised") {
      // Rate control within 2 % of its target, or a message saying it was not met.
      const uint64_t target = std::stoull(row.targetBytes);
      // Integer arithmetic gives 2 % slack: a target of 1000 allows up to 1020 bytes before the
      // message is required.
      if (row.bytes > target * 102 / 100) {
        EXPECT_NE(run.out.find("could not meet " + row.setting + " bpp"), std::string::npos) << run.out;
      }
    } else {
      EXPECT_EQ(row.targetBytes, "");
    }
  }
  ASSERT_EQ(curves["default"].size(), 7u);  // --keep 8, 16, 32, 64, 128, 255, all
  ASSERT_EQ(curves["optimised"].size(), 2u);
  ASSERT_GE(curves["jpeg"].size(), 10u);
  ASSERT_EQ(curves["jpeg2000"].size(), 2u);

  // The printed figures are those of the optimising encoder's curve against each other one.
  std::string expected = image + " |";
  for (const char* reference : {"default", "jpeg", "jpeg2000"}) {
    // Each figure compares the optimised curve against one reference curve. An empty result prints
    // "n/a", or "no common range" for the PSNR span.
    const auto rate = bjontegaardDeltaRate(curves[reference], curves["optimised"]);
    const auto psnr = bjontegaardDeltaPsnr(curves[reference], curves["optimised"]);
    // The expected line is built with the same field widths as the printed row, so a change in
    // spacing fails too. " |" separates the three references, and none follows the last.
    expected += format(" %10s %9s %15s", rate ? format("%+.2f %%", rate->percent).c_str() : "n/a",
                       psnr ? format("%+.2f dB", psnr->decibels).c_str() : "n/a",
                       rate ? format("%.2f-%.2f dB", rate->lowPsnr, rate->highPsnr).c_str() : "no common range");
    if (std::string(reference) != "jpeg2000") expected += " |";
  }
  EXPECT_NE(run.out.find(expected + "\n"), std::string::npos) << expected << "\nin\n" << run.out;
  EXPECT_NE(run.out.find("\nmean "), std::string::npos);

  // The report folder holds an HTML page that must name every coder in its legends and both axes.
  const std::string page = readFileBytes(file("report/report.html"));
  for (const char* legend : {"default encoder", "optimising encoder", "JPEG (libjpeg-turbo)", "JPEG 2000 (OpenJPEG)"}) {
    EXPECT_NE(page.find(legend), std::string::npos) << legend;
  }
  EXPECT_NE(page.find("bits per pixel"), std::string::npos);
  EXPECT_NE(page.find("PSNR (dB)"), std::string::npos);
}

// --targets without --curve, --keep or --out with --curve, and target lists that are empty,
// malformed, zero, negative or infinite are all refused with status 1.
TEST_F(EvalCommandTest, CurveOptionsAreRefusedWhereTheyDoNotApply) {
  const std::string image = filamorph::testing::testImage("a_coffee_130x128_24.bmp").string();
  EXPECT_EQ(runCli({"eval", image, "--targets", "0.1"}).status, 1);
  EXPECT_EQ(runCli({"eval", image, "--curve", "--keep", "8"}).status, 1);
  EXPECT_EQ(runCli({"eval", image, "--curve", "--out", file("out")}).status, 1);
  for (const char* targets : {"0", "-0.1", "0.1,,0.2", "abc", "0.1x", "inf"}) {
    EXPECT_EQ(runCli({"eval", image, "--curve", "--targets", targets}).status, 1) << targets;
  }
}

}  // namespace
}  // namespace filamorph::evaluation
