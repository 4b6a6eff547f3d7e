// encode --optimise: the file it writes is read by info and the converged
// decoder, its statistics tell what it chose and what the decoder gives, a
// size target is met or said to be missed, and --tones-only keeps the size.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliTestSupport.h"
#include "cli/CodecCommands.h"
#include "support/TestPaths.h"

namespace filamorph::testing {
namespace {

const std::string kPicture = "a_coffee_130x128_24.bmp";

// The lines of a run's stderr, without their ends.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// The number after `label` in `line`, e.g. the PSNR after "expected converged PSNR ".
double numberAfter(const std::string& line, const std::string& label) {
  const std::size_t at = line.find(label);
  EXPECT_NE(at, std::string::npos) << label << " not in: " << line;
  return at == std::string::npos ? NAN : std::stod(line.substr(at + label.size()));
}

std::string infoField(const std::string& info, const std::string& name) {
  const std::size_t at = info.find(name + ": ");
  return at == std::string::npos ? "" : info.substr(at + name.size() + 2, info.find('\n', at) - at - name.size() - 2);
}

using OptimiseCommand = CliTest;

TEST_F(OptimiseCommand, OptimisedFileIsReadByInfoAndTheConvergedDecoderAsItsStatisticsSay) {
  const std::string picture = testImage(kPicture).string();
  const CliResult encoded = runCli({"encode", "--optimise", picture, path("optimised.flm")});
  ASSERT_EQ(encoded.status, 0) << encoded.err;
  const std::vector<std::string> lines = linesOf(encoded.err);
  ASSERT_EQ(lines.size(), 2u) << encoded.err;

  const CliResult info = runCli({"info", path("optimised.flm")});
  ASSERT_EQ(info.status, 0) << info.err;
  const std::string bytes = std::to_string(readFileBytes(folder / "optimised.flm").size());
  const std::string contours = infoField(info.out, "contours");
  EXPECT_EQ(infoField(info.out, "bytes"), bytes);
  EXPECT_EQ(lines[0], bytes + " bytes (" + infoField(info.out, "bits per pixel") + " bpp), " + contours +
                          " contours, " + infoField(info.out, "points") + " points");
  EXPECT_TRUE(lines[1].starts_with("optimised at multiplier 2000: " + contours + " contours (")) << lines[1];

  const CliResult decoded =
      runCli({"-q", "decode", "--solver", "converged", path("optimised.flm"), path("decoded.pgm")});
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  const CliResult compared = runCli({"compare", picture, path("decoded.pgm")});
  ASSERT_EQ(compared.status, 0) << compared.err;
  EXPECT_NEAR(numberAfter(compared.out, "PSNR "), numberAfter(lines[1], "expected converged PSNR "), 0.05)
      << compared.out << lines[1];

  // The same bytes again, through standard output.
  const CliResult piped = runCli({"-q", "encode", "--optimise", picture, "-"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, readFileBytes(folder / "optimised.flm"));
}

// A size within 2 %, or the line saying it was missed; a size below the
// smallest file (the header alone) is missed and said to be, naming the file
// written.
TEST_F(OptimiseCommand, TargetSizeIsMetWithinTwoPercentOrSaidToBeMissed) {
  const std::string picture = testImage(kPicture).string();
  for (const int target : {1000, 10}) {
    const std::string out = path("target-" + std::to_string(target) + ".flm");
    const CliResult result = runCli({"encode", "--optimise", "--target-size", std::to_string(target), picture, out});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::size_t bytes = readFileBytes(out).size();
    const std::string missed = "could not reach the target of " + std::to_string(target) +
                               " bytes: the nearest choice is " + std::to_string(bytes) + " bytes (";
    const bool said = result.err.find(missed) != std::string::npos;
    const bool within = std::abs(static_cast<double>(bytes) - target) <= 0.02 * target;
    EXPECT_NE(said, within) << bytes << " bytes for " << target << ":\n" << result.err;
    if (target == 10) {
      EXPECT_TRUE(said) << result.err;
    }
  }
}

TEST(OptimiseStatistics, SayWhatWasChosenAndNameAMissedTargetInItsOwnUnit) {
  OptimiseReport report;
  report.contours = 12;
  report.sharedTriples = 5;
  report.steppedTriples = 7;
  report.solves = 80;
  report.multiplier = 350.0;
  report.bytes = 812;
  report.bitsPerPixel = 0.0390625;
  report.expectedPsnr = 24.104;
  const std::string chosen =
      "optimised at multiplier 350: 12 contours (5 with one weight triple, 7 with stepped triples), 80 solves, "
      "expected converged PSNR 24.10 dB";
  const std::string nearest = ": the nearest choice is 812 bytes (0.039 bpp, 24.10 dB)";
  struct Case {
    RateTarget target;
    bool reached;
    const char* missed;  // the target as the second line names it, or null for no second line
  };
  const Case cases[] = {
      {RateTarget::psnr(24.0), true, nullptr},          {RateTarget::bytes(800.0), true, nullptr},  // 1.5 % over
      {RateTarget::bytes(780.0), true, "780 bytes"},  // 4.1 % over: the ladder's nearest
      {RateTarget::bitsPerPixel(0.039), true, nullptr}, {RateTarget::bitsPerPixel(0.025), false, "0.025 bpp"},
      {RateTarget::psnr(40.0), false, "40 dB"},
  };
  for (const Case& c : cases) {
    report.targetReached = c.reached;
    std::vector<std::string> expected{chosen};
    if (c.missed != nullptr) expected.push_back(std::string("could not reach the target of ") + c.missed + nearest);
    OptimiseSettings settings;
    settings.target = c.target;
    EXPECT_EQ(cli::optimiseStatistics(settings, report), expected);
  }
  // The tones alone keep the file's size: no multiplier, no target to miss.
  OptimiseSettings tones;
  tones.tonesOnly = true;
  report.multiplier = 0.0;
  EXPECT_EQ(cli::optimiseStatistics(tones, report),
            std::vector<std::string>{"optimised the stored gray values alone: 12 contours (5 with one weight triple, "
                                     "7 with stepped triples), 80 solves, expected converged PSNR 24.10 dB"});
}

// The tones alone of a --keep selection: the plain file's bytes count,
// contours and points, and a converged reconstruction at least as good.
TEST_F(OptimiseCommand, TonesOnlyKeepTheSelectionsFileSizeAndImproveItsReconstruction) {
  const std::string picture = testImage(kPicture).string();
  ASSERT_EQ(runCli({"-q", "encode", "--keep", "20", picture, path("plain.flm")}).status, 0);
  const CliResult tones = runCli({"encode", "--optimise", "--tones-only", "--keep", "20", picture, path("tones.flm")});
  ASSERT_EQ(tones.status, 0) << tones.err;
  const std::vector<std::string> lines = linesOf(tones.err);
  ASSERT_EQ(lines.size(), 2u) << tones.err;
  EXPECT_TRUE(lines[1].starts_with("optimised the stored gray values alone: ")) << lines[1];

  EXPECT_EQ(runCli({"info", path("tones.flm")}).out, runCli({"info", path("plain.flm")}).out);
  EXPECT_NE(readFileBytes(folder / "tones.flm"), readFileBytes(folder / "plain.flm"));
  double psnr[2];
  const char* const names[] = {"plain", "tones"};
  for (int k = 0; k < 2; ++k) {
    const std::string name = names[k];
    ASSERT_EQ(runCli({"-q", "decode", "--solver", "converged", path(name + ".flm"), path(name + ".pgm")}).status, 0);
    psnr[k] = numberAfter(runCli({"compare", picture, path(name + ".pgm")}).out, "PSNR ");
  }
  EXPECT_GE(psnr[1], psnr[0]);
  EXPECT_NEAR(psnr[1], numberAfter(lines[1], "expected converged PSNR "), 0.005);
}

}  // namespace
}  // namespace filamorph::testing
