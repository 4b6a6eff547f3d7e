// Exit statuses and messages of failing runs, and that a failing run leaves nothing at OUT.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli/CliTestSupport.h"
#include "support/TestPaths.h"

namespace filamorph::testing {
namespace {

// One failing invocation: a label, the arguments, the expected exit status, and a piece of text
// that stderr must contain.
struct FailureCase {
  const char* label;
  // An argument starting with "data:" names a test image, and one starting with "scratch:" names a
  // file in the scratch folder. Any other argument is passed as it is.
  std::vector<std::string> arguments;  // {in} and {out} stand for files of the scratch folder
  int status;
  const char* stderrPart;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.label; }

// A coded file whose size segment is followed by an unknown segment marker.
const std::string kUnknownMarkerFile("\xFF\xD0\x08\x03\x05\xFF\x42\x00", 8);

// Each case runs in a fresh CliTest scratch folder.
class FailingRun : public CliTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailingRun, ExitsWithItsStatusAndWritesNothing) {
  // Both coded files are written before the snapshot, so they count as already present. Only a
  // file the run creates would change the listing.
  writeFileBytes(folder / "unknown-marker.flm", kUnknownMarkerFile);
  writeFileBytes(folder / "truncated.flm", std::string("\xFF\xD0", 2));
  const std::vector<std::string> before = folderContents();

  std::vector<std::string> arguments;
  for (const std::string& argument : GetParam().arguments) {
    // substr(5) drops "data:", and substr(8) below drops "scratch:".
    if (argument.starts_with("data:")) {
      arguments.push_back(testImage(argument.substr(5)).string());
    } else if (argument.starts_with("scratch:")) {
      arguments.push_back(path(argument.substr(8)));
    } else {
      arguments.push_back(argument);
    }
  }
  const CliResult result = runCli(arguments);

  EXPECT_EQ(result.status, GetParam().status) << result.err;
  // Only part of stderr is checked, so the rest of a message, such as a full path, may vary.
  EXPECT_NE(result.err.find(GetParam().stderrPart), std::string::npos) << result.err;
  // The listing must equal the snapshot, so neither a finished nor a partial output may remain.
  EXPECT_EQ(folderContents(), before) << "a failed run left a file behind";
}

// Status 3 is for pixel formats the codec refuses. Status 2 is for missing, cut-short or
// wrong-kind inputs and for a missing output folder. Status 1 is for usage errors: unknown or
// malformed options, options missing the one they need or given with one they exclude, a missing
// operand, and no subcommand. The final lambda names each test after its label.
INSTANTIATE_TEST_SUITE_P(
    Cli, FailingRun,
    ::testing::Values(
        FailureCase{"UnsupportedPixelFormatDump", {"dump", "gray", "data:bmpsuite/g/pal4.bmp", "scratch:out.pgm"},
                    3, "Does not support this Pixel Format.\n"},
        FailureCase{"CompressedBitmapEncode", {"encode", "data:bmpsuite/g/pal4rle.bmp", "scratch:out.flm"}, 3,
                    "Does not support this Pixel Format.\n"},
        FailureCase{"MissingBitmap", {"encode", "scratch:missing.bmp", "scratch:out.flm"}, 2, "missing.bmp"},
        FailureCase{"MissingCodedFile", {"decode", "scratch:missing.flm", "scratch:out.pgm"}, 2, "missing.flm"},
        FailureCase{"UnknownSegmentMarker", {"decode", "scratch:unknown-marker.flm", "scratch:out.pgm"}, 2,
                    "End of the file"},
        FailureCase{"CodedFileCutShort", {"info", "scratch:truncated.flm"}, 2, "truncated.flm"},
        FailureCase{"BitmapGivenToDecode", {"decode", "data:a_coffee_130x128_24.bmp", "scratch:out.pgm"}, 2,
                    "not a coded file"},
        FailureCase{"CodedFileGivenToReconstruct", {"reconstruct", "scratch:unknown-marker.flm", "scratch:out.pgm"},
                    2, "takes a bitmap"},
        FailureCase{"OutputFolderMissing", {"encode", "data:a_coffee_130x128_24.bmp", "scratch:no/out.flm"}, 2,
                    "no/out.flm"},
        FailureCase{"UnknownImageExtension", {"dump", "gray", "data:a_coffee_130x128_24.bmp", "scratch:out.png"},
                    1, ".pgm or .bmp"},
        FailureCase{"KeepNotACount", {"encode", "--keep", "many", "data:a_coffee_130x128_24.bmp", "scratch:o.flm"},
                    1, "--keep"},
        FailureCase{"WeightsNotThree", {"encode", "--weights", "1,2", "data:a_coffee_130x128_24.bmp",
                                        "scratch:o.flm"},
                    1, "--weights"},
        FailureCase{"WeightsWithoutSelection", {"reconstruct", "--weights", "1,1,1",
                                                "data:a_coffee_130x128_24.bmp", "scratch:out.pgm"},
                    1, "--keep"},
        FailureCase{"SelectionOfACodedFile", {"dump", "contours", "--keep", "3", "scratch:unknown-marker.flm",
                                              "scratch:out.csv"},
                    1, "bitmap"},
        FailureCase{"TargetWithoutOptimise", {"encode", "--target-size", "4000", "data:a_coffee_130x128_24.bmp",
                                              "scratch:o.flm"},
                    1, "give --optimise as well"},
        FailureCase{"TwoTargets", {"encode", "--optimise", "--target-size", "4000", "--target-psnr", "30",
                                   "data:a_coffee_130x128_24.bmp", "scratch:o.flm"},
                    1, "at most one of"},
        FailureCase{"TargetAndMultiplier", {"encode", "--optimise", "--multiplier", "100", "--target-bpp", "0.2",
                                            "data:a_coffee_130x128_24.bmp", "scratch:o.flm"},
                    1, "at most one of"},
        FailureCase{"TargetZero", {"encode", "--optimise", "--target-bpp", "0", "data:a_coffee_130x128_24.bmp",
                                   "scratch:o.flm"},
                    1, "--target-bpp: \"0\" is not a positive finite number"},
        FailureCase{"TargetNotFinite", {"encode", "--optimise", "--target-psnr", "inf",
                                        "data:a_coffee_130x128_24.bmp", "scratch:o.flm"},
                    1, "--target-psnr: \"inf\" is not a positive finite number"},
        FailureCase{"MultiplierNegative", {"encode", "--optimise", "--multiplier", "-5",
                                           "data:a_coffee_130x128_24.bmp", "scratch:o.flm"},
                    1, "--multiplier: \"-5\""},
        FailureCase{"TargetSizeNotWhole", {"encode", "--optimise", "--target-size", "2.5e3",
                                           "data:a_coffee_130x128_24.bmp", "scratch:o.flm"},
                    1, "whole number of bytes"},
        FailureCase{"KeepWithOptimise", {"encode", "--optimise", "--keep", "10", "data:a_coffee_130x128_24.bmp",
                                         "scratch:o.flm"},
                    1, "which --optimise replaces"},
        FailureCase{"TonesOnlyWithoutOptimise", {"encode", "--tones-only", "data:a_coffee_130x128_24.bmp",
                                                 "scratch:o.flm"},
                    1, "give --optimise as well"},
        FailureCase{"TonesOnlyWithTarget", {"encode", "--optimise", "--tones-only", "--target-size", "900",
                                            "data:a_coffee_130x128_24.bmp", "scratch:o.flm"},
                    1, "--tones-only keeps"},
        FailureCase{"UnknownOption", {"encode", "--fast", "data:a_coffee_130x128_24.bmp", "scratch:out.flm"}, 1,
                    "--fast"},
        FailureCase{"UnknownSolver", {"decode", "--solver", "fast", "scratch:unknown-marker.flm", "scratch:out.pgm"},
                    1, "--solver"},
        FailureCase{"MissingOperand", {"decode", "scratch:unknown-marker.flm"}, 1, "OUT"},
        FailureCase{"NoCommand", {}, 1, "subcommand"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

// An encode that fails with status 3 must leave the earlier out.flm as it was and add no file
// beside it.
TEST_F(CliTest, FailedRunKeepsAnExistingOutputAsItWas) {
  writeFileBytes(folder / "out.flm", "earlier result");
  const CliResult result = runCli({"encode", testImage("bmpsuite/g/pal4.bmp").string(), path("out.flm")});
  EXPECT_EQ(result.status, 3);
  // Exact equality: nothing comes before or after the codec's message.
  EXPECT_EQ(result.err, "Does not support this Pixel Format.\n");  // the codec's message alone
  EXPECT_EQ(readFileBytes(folder / "out.flm"), "earlier result");
  EXPECT_EQ(folderContents(), std::vector<std::string>{"out.flm"});
}

// --help exits 0 and lists each exit status with its meaning, the same codes the failing cases
// above expect.
TEST(CliHelp, DocumentsTheExitStatuses) {
  const CliResult result = runCli({"--help"});
  EXPECT_EQ(result.status, 0);
  for (const char* line : {"0  success", "1  usage error", "2  input/output error", "3  unsupported pixel format"}) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace filamorph::testing
