// The warning of a file that cannot hold every selected contour: it names the
// user's file, and says which contours were kept.

#include <gtest/gtest.h>

#include <string>

#include "cli/CliTestSupport.h"
#include "support/TestPaths.h"

namespace filamorph::testing {
namespace {

class LeftOutContours : public CliTest {};

TEST_F(LeftOutContours, WarningNamesTheOutputAndHowTheKeptOnesWereChosen) {
  const std::string photograph = testImage("a_astronaut_512x512_24.bmp").string();
  struct Case {
    const char* keep;
    const char* kept;
  };
  for (const Case& c : {Case{"all", "the first 255 in table order were kept"}, Case{"400", "those of best rank"}}) {
    SCOPED_TRACE(c.keep);
    const std::string out = path(std::string("keep-") + c.keep + ".flm");
    const CliResult run = runCli({"encode", photograph, out, "--keep", c.keep});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("selected contours were left out of " + out + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.kept), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(".flm."), std::string::npos) << "names a temporary file: " << run.err;
  }
  // Standard output is named as such.
  const CliResult piped = runCli({"encode", photograph, "-", "--keep", "all"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_NE(piped.err.find("left out of standard output: "), std::string::npos) << piped.err;
}

}  // namespace
}  // namespace filamorph::testing
