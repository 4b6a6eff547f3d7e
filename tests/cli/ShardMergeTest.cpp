// A corpus measured in shards and merged again: the result folders and the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliTestSupport.h"
#include "support/EvaluationFixture.h"

namespace filamorph::testing {
namespace {

// The CSV without its stage times, which differ from run to run.
std::string withoutStageTimes(const std::string& csv) {
  std::istringstream lines(csv);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
    EXPECT_EQ(fields.size(), 28u) << line;
    fields.erase(fields.begin() + 26);                       // converged_reconstruction_ms
    fields.erase(fields.begin() + 16, fields.begin() + 23);  // import_ms to reconstruction_ms
    for (const std::string& field : fields) kept += field + ",";
    kept += "\n";
  }
  return kept;
}

// The report page without the summary table's total time of each image.
// The summary table without its two time cells: the total after the JPEG
// columns, and the converged solve's at the end of the row.
std::string withoutTotalTimes(const std::string& html) {
  const std::string total = std::regex_replace(html, std::regex("(<td class=\"jpeg\">[^<]*</td>)<td>[0-9.]+</td>"),
                                               "$1<td></td>");
  return std::regex_replace(total, std::regex("<td>[0-9.]+</td></tr>"), "<td></td></tr>");
}

using ShardMergeTest = EvaluationTest;

TEST_F(ShardMergeTest, TwoShardsMergedGiveTheSingleRunsCsvAndReport) {
  // Not in sorted order: the merge follows the list as given.
  const std::vector<std::string> images{sampleCrop("c.bmp", 70, 80, 40, 32), file("a-missing.bmp"),
                                        sampleCrop("d.bmp", 10, 10, 24, 20), sampleCrop("b.bmp", 50, 30, 32, 24)};
  auto eval = [&](std::vector<std::string> options) {
    std::vector<std::string> arguments{"eval", "-q", "--keep", "5", "--jobs", "1"};
    arguments.insert(arguments.end(), images.begin(), images.end());
    arguments.insert(arguments.end(), options.begin(), options.end());
    return runCli(arguments);
  };
  const CliResult single = eval({"--csv", file("single.csv"), "--report", file("single")});
  const CliResult first = eval({"--shard", "0/2", "--out", file("shard0")});
  const CliResult second = eval({"--shard", "1/2", "--out", file("shard1")});
  // The missing image fails in one shard and in the merge, as in the single run.
  EXPECT_EQ(single.status, 2) << single.err;
  EXPECT_EQ(first.status + second.status, 2) << first.err << second.err;

  const CliResult merged = runCli(
      {"report", "-q", file("shard0"), file("shard1"), "--csv", file("merged.csv"), "--report", file("merged")});
  EXPECT_EQ(merged.status, 2) << merged.err;
  EXPECT_NE(merged.err.find("1 of 4 images could not be measured"), std::string::npos) << merged.err;
  const std::string csv = readFileBytes(file("single.csv"));
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4);
  EXPECT_EQ(withoutStageTimes(readFileBytes(file("merged.csv"))), withoutStageTimes(csv));
  EXPECT_EQ(withoutTotalTimes(readFileBytes(file("merged/report.html"))),
            withoutTotalTimes(readFileBytes(file("single/report.html"))));
}

TEST_F(ShardMergeTest, ReportRefusesResultsOfDifferentContourChoices) {
  const std::string crop = sampleCrop("a.bmp", 70, 80, 24, 20);
  ASSERT_EQ(runCli({"eval", "-q", crop, "--keep", "3", "--out", file("three")}).status, 0);
  ASSERT_EQ(runCli({"eval", "-q", crop, "--keep", "4", "--out", file("four")}).status, 0);
  const CliResult merged = runCli({"report", file("three"), file("four")});
  EXPECT_EQ(merged.status, 2);
  EXPECT_NE(merged.err.find("other contours"), std::string::npos) << merged.err;

  ASSERT_EQ(runCli({"eval", "-q", crop, "--keep", "3", "--out", file("again")}).status, 0);
  EXPECT_NE(runCli({"report", file("three"), file("again")}).err.find("measured twice"), std::string::npos);
}

}  // namespace
}  // namespace filamorph::testing
