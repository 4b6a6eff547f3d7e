/*
 * Registers encode's contour selection options, --keep and --weights, and turns their texts into a
 * ContourChoice. addTo binds the texts and keeps the option pointers. given() uses those pointers
 * to tell whether the user set either option. parse() checks the count and splits the weights.
 */
#include "cli/SelectionOptions.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/StatusError.h"
#include "base/TextFormat.h"
#include "cli/ExitCodes.h"
#include "cli/NumberText.h"

namespace filamorph::cli {
namespace {

constexpr const char* kNoSelection = "all";

// Rejects trailing text, infinities, NaN and negative numbers; zero passes, so "0,1,1" is
// accepted.
float parseWeight(std::string_view text) {
  float weight = 0.0f;
  if (!parseWhole(text, weight) || !std::isfinite(weight) || weight < 0.0f) {
    throw StatusError(ErrorKind::InvalidArgument,
                      "--weights: \"" + std::string(text) + "\" is not a weight (a number from 0 up)");
  }
  return weight;
}

std::string defaultWeights() {
  return format("%g,%g,%g", static_cast<double>(kDefaultSelectionWeights.length),
                static_cast<double>(kDefaultSelectionWeights.curvature),
                static_cast<double>(kDefaultSelectionWeights.contrast));
}

}  // namespace

void SelectionOptions::addTo(CLI::App& command, const std::string& defaultKeep) {
  // keep starts at the command's default, and capture_default_str shows that value in --help.
  keep = defaultKeep;
  keepOption_ =
      command
          .add_option("--keep", keep,
                      "Rank the contours by length, mean curvature and mean contrast and keep the best N "
                      "(contours of equal priority share a rank, so ties may keep more); 'all' keeps every contour")
          ->type_name("N|all")
          ->capture_default_str();
  weightsOption_ =
      command
          .add_option("--weights", weights,
                      "Weights of length, mean curvature and mean contrast (default " + defaultWeights() + ")")
          ->type_name("L,C,K");
}

// A null pointer means addTo never ran, which counts as nothing given.
bool SelectionOptions::given() const {
  return (keepOption_ != nullptr && keepOption_->count() > 0) ||
         (weightsOption_ != nullptr && weightsOption_->count() > 0);
}

ContourChoice SelectionOptions::parse() const {
  ContourChoice selection;
  // "all" is compared before any number is parsed, so it is the only text other than a count that
  // --keep accepts. Weights given together with "all" are refused.
  if (keep == kNoSelection) {
    if (!weights.empty())
      throw StatusError(ErrorKind::InvalidArgument, "--weights needs a selection: give --keep N as well");
    selection.keepAll = true;
    return selection;
  }
  // "5x" and an empty text fail parseWhole; a negative count such as "-1" parses and is then
  // refused by the range test.
  if (!parseWhole(keep, selection.number) || selection.number < 0) {
    throw StatusError(ErrorKind::InvalidArgument, "--keep: \"" + keep + "\" is neither a count from 0 up nor 'all'");
  }
  // Without --weights, the weights stay as ContourChoice starts them.
  if (weights.empty()) return selection;
  // Exactly two commas are needed: "1,2,3" gives first 1 and second 3, and the fields "1", "2" and
  // "3". An empty field, as in "1,,3", passes this comma test, but parseWeight then rejects its
  // empty text.
  const std::size_t first = weights.find(',');
  const std::size_t second = first == std::string::npos ? first : weights.find(',', first + 1);
  if (second == std::string::npos || weights.find(',', second + 1) != std::string::npos) {
    throw StatusError(ErrorKind::InvalidArgument, "--weights: \"" + weights + "\" is not three weights L,C,K");
  }
  const std::string_view text(weights);
  selection.lengthWeight = parseWeight(text.substr(0, first));
  selection.curvatureWeight = parseWeight(text.substr(first + 1, second - first - 1));
  selection.contrastWeight = parseWeight(text.substr(second + 1));
  return selection;
}

}  // namespace filamorph::cli
