// encode --optimise: the file it writes is read by info and the converged
// decoder, its statistics tell what it chose and what the decoder gives, and a
// size target is met or said to be missed.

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

// A reachable size within 2 %, or the line saying it was missed; a size below
// any file's is missed and said to be, naming the file written.
TEST_F(OptimiseCommand, TargetSizeIsMetWithinTwoPercentOrSaidToBeMissed) {
  const std::string picture = testImage(kPicture).string();
  for (const int target : {1000, 40}) {
    const std::string out = path("target-" + std::to_string(target) + ".flm");
    const CliResult result = runCli({"encode", "--optimise", "--target-size", std::to_string(target), picture, out});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::size_t bytes = readFileBytes(out).size();
    const std::string missed = "could not reach the target of " + std::to_string(target) +
                               " bytes: the nearest choice is " + std::to_string(bytes) + " bytes (";
    const bool said = result.err.find(missed) != std::string::npos;
    if (target == 40) {
      EXPECT_TRUE(said) << result.err;
    } else {
      EXPECT_TRUE(said || std::abs(static_cast<double>(bytes) - target) <= 0.02 * target)
          << bytes << " bytes for " << target << ":\n"
          << result.err;
    }
  }
}

TEST(OptimiseStatistics, NameTheMissedTargetInItsOwnUnit) {
  OptimiseReport report;
  report.contours = 12;
  report.sharedTriples = 5;
  report.steppedTriples = 7;
  report.solves = 80;
  report.multiplier = 350.0;
  report.bytes = 812;
  report.bitsPerPixel = 0.0390625;
  report.expectedPsnr = 24.104;
  EXPECT_EQ(cli::optimiseStatistics(RateTarget::psnr(40.0), report),
            std::vector<std::string>{"optimised at multiplier 350: 12 contours (5 with one weight triple, 7 with "
                                     "stepped triples), 80 solves, expected converged PSNR 24.10 dB"});
  report.targetReached = false;
  const std::string nearest = ": the nearest choice is 812 bytes (0.039 bpp, 24.10 dB)";
  for (const auto& [target, text] :
       {std::pair{RateTarget::bytes(500.0), "500 bytes"}, std::pair{RateTarget::bitsPerPixel(0.025), "0.025 bpp"},
        std::pair{RateTarget::psnr(40.0), "40 dB"}}) {
    const std::vector<std::string> lines = cli::optimiseStatistics(target, report);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], std::string("could not reach the target of ") + text + nearest);
  }
}

}  // namespace
}  // namespace filamorph::testing
