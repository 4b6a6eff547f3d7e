// The solver's and the optimiser's progress on stderr when it is not a
// terminal: only with --progress, as plain lines.

#include <gtest/gtest.h>

#include <string>

#include "cli/CliTestSupport.h"
#include "support/TestPaths.h"

namespace filamorph::testing {
namespace {

// Runs reconstruct on one bitmap three ways: with no flag, with --progress, and with -q before
// --progress. It then checks what each run leaves on stderr.
TEST_F(CliTest, ProgressLinesReachALogOnlyWhenAskedFor) {
  const std::string picture = testImage("bmpsuite/g/rgb24.bmp").string();

  const CliResult plain = runCli({"reconstruct", picture, path("plain.pgm")});
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Without --progress no progress line appears, though the closing statistic is still printed.
  EXPECT_EQ(plain.err.find("reconstructing"), std::string::npos) << plain.err;

  const CliResult logged = runCli({"reconstruct", "--progress", picture, path("logged.pgm")});
  ASSERT_EQ(logged.status, 0) << logged.err;
  // There is no carriage return anywhere, so each progress update ends as a line of its own.
  EXPECT_EQ(logged.err.find('\r'), std::string::npos) << "a log gets plain lines";
  EXPECT_TRUE(logged.err.starts_with("reconstructing: sweep 1, mean change ")) << logged.err;
  EXPECT_NE(logged.err.find(" (tolerance 0.0005), "), std::string::npos) << logged.err;
  // The last progress line is the last sweep, the one the statistic reports.
  const std::size_t statistic = logged.err.rfind('\n', logged.err.size() - 2) + 1;
  // The last line's first word is the sweep count. Searching back from size() - 2 skips the
  // closing newline, so a last line "12 sweeps, final mean change ..." gives "12", and a progress
  // line for sweep 12 must then exist.
  const std::string sweeps = logged.err.substr(statistic, logged.err.find(' ', statistic) - statistic);
  EXPECT_NE(logged.err.find("reconstructing: sweep " + sweeps + ", mean change "), std::string::npos) << logged.err;
  // Asking for progress must not change the solved plane.
  EXPECT_EQ(readFileBytes(folder / "logged.pgm"), readFileBytes(folder / "plain.pgm"));

  const CliResult quiet = runCli({"-q", "--progress", "reconstruct", picture, path("quiet.pgm")});
  EXPECT_TRUE(quiet.err.starts_with("reconstructing: sweep 1")) << "--progress outweighs --quiet";
  // -q still drops the closing statistic even while progress is shown.
  EXPECT_EQ(quiet.err.find("sweeps, final mean change"), std::string::npos) << quiet.err;
}

// The same three runs for encode --optimise, whose progress lines start with "optimising: ".
TEST_F(CliTest, OptimiserProgressReachesALogOnlyWhenAskedFor) {
  const std::string picture = testImage("a_coffee_130x128_24.bmp").string();

  const CliResult plain = runCli({"encode", "--optimise", picture, path("plain.flm")});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err.find("optimising"), std::string::npos) << plain.err;

  const CliResult logged = runCli({"encode", "--optimise", "--progress", picture, path("logged.flm")});
  ASSERT_EQ(logged.status, 0) << logged.err;
  EXPECT_EQ(logged.err.find('\r'), std::string::npos) << "a log gets plain lines";
  EXPECT_TRUE(logged.err.starts_with("optimising: ")) << logged.err;
  // The last progress line is the whole work, just before the statistics.
  const std::size_t statistics = logged.err.find(" bytes (");
  ASSERT_NE(statistics, std::string::npos) << logged.err;
  // The last "optimising: " before the size summary marks the final progress line, which must
  // report 100%.
  const std::size_t last = logged.err.rfind("optimising: ", statistics);
  EXPECT_TRUE(logged.err.substr(last).starts_with("optimising: 100%, ")) << logged.err;
  // Progress output leaves the coded file byte for byte the same.
  EXPECT_EQ(readFileBytes(folder / "logged.flm"), readFileBytes(folder / "plain.flm"));

  const CliResult quiet = runCli({"-q", "--progress", "encode", "--optimise", picture, path("quiet.flm")});
  EXPECT_TRUE(quiet.err.starts_with("optimising:")) << "--progress outweighs --quiet";
  // Under -q the size summary, the line containing "bytes (", is dropped.
  EXPECT_EQ(quiet.err.find("bytes ("), std::string::npos) << quiet.err;
}

}  // namespace
}  // namespace filamorph::testing
