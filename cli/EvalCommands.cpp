/*
 * Registers the eval and report subcommands. eval picks its images (all of them, or one shard of
 * the list) and either measures rate-distortion curves through runCurves, or runs each image
 * through the codec with one or both solvers and can write per-image result files under --out.
 * report reads such result folders back and presents them the way eval does. Both paths end in
 * present, which prints the table, writes the CSV and the HTML page when asked, and then throws
 * with the kind of the first image that could not be measured. While a batch runs, a progress bar
 * on stderr is drawn only when stderr is a terminal and --quiet is off.
 */
#include "cli/EvalCommands.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/StatusError.h"
#include "base/TextFormat.h"
#include "cli/ExitCodes.h"
#include "cli/OutputFile.h"
#include "cli/SelectionOptions.h"
#include "evaluation/CurveEvaluation.h"
#include "evaluation/CurveReport.h"
#include "evaluation/CurveTable.h"
#include "evaluation/EvaluationBatch.h"
#include "evaluation/Report.h"
#include "evaluation/ResultFiles.h"
#include "evaluation/ResultTable.h"
#include "evaluation/Shard.h"
#include "reconstruct/Solver.h"

namespace filamorph::cli {
namespace {

constexpr int kBarWidth = 30;

// --solver takes a solver's name, or this for both.
constexpr const char* kBothSolvers = "both";

// "both" comes first, then every solver name; the list feeds the IsMember check of --solver.
std::vector<std::string> solverChoices() {
  std::vector<std::string> choices{kBothSolvers};
  for (std::string& name : solverNames()) choices.push_back(std::move(name));
  return choices;
}

struct EvalArguments {
  std::vector<std::string> images;
  SelectionOptions selection;
  // Zero here is only a placeholder; addEvalCommand sets the real default before parsing, and run
  // refuses a zero that the user gives.
  unsigned jobs = 0;
  std::string csv;
  std::string report;
  std::string solver = kBothSolvers;
  std::string shard;
  std::string out;
  bool curve = false;
  std::string targets;
  // Whether --keep and --solver were given, rather than left at their defaults.
  bool keepGiven = false;
  // These two flags are set from the parsed counts in the action, because an option left at its
  // default cannot otherwise be told apart from one given with the same value.
  bool solverGiven = false;
};

struct ReportArguments {
  std::vector<std::string> folders;
  std::string csv;
  std::string report;
};

// A bar of finished images on stderr, only when stderr is a terminal; erased at the end.
class BatchProgressBar {
 public:
  // shown_ decides everything: when it is false the constructor, the callback and the destructor
  // all do nothing. When it is true an empty bar appears as soon as the object is made.
  BatchProgressBar(bool enabled, std::size_t total) : shown_(enabled && isatty(STDERR_FILENO) == 1) {
    if (shown_) show(0, total);
  }
  BatchProgressBar(const BatchProgressBar&) = delete;
  BatchProgressBar& operator=(const BatchProgressBar&) = delete;
  ~BatchProgressBar() {
    // "\r" returns to the start of the line and "\033[K" clears it, so no trace of the bar is left
    // before the table is printed.
    if (shown_) std::fputs("\r\033[K", stderr);
  }

  evaluation::BatchProgress callback() {
    // An empty callback tells the batch that there is no progress to report; the lambda captures
    // nothing and calls the static show.
    if (!shown_) return {};
    return [](std::size_t done, std::size_t total) { show(done, total); };
  }

 private:
  static void show(std::size_t done, std::size_t total) {
    // For example, 7 of 20 done gives 7*30/20 = 10 filled cells and 20 blank ones. A total of 0
    // draws a full bar and so avoids dividing by zero.
    const int filled = total == 0 ? kBarWidth : static_cast<int>(done * kBarWidth / total);
    std::fprintf(stderr, "\r[%s%*s] %zu/%zu images\033[K", std::string(filled, '#').c_str(), kBarWidth - filled, "",
                 done, total);
    std::fflush(stderr);
  }

  bool shown_;
};

void makeFolder(const std::string& folder, const std::string& what) {
  std::error_code error;
  // The error_code overloads report problems without throwing. An existing folder passes, but a
  // path that exists as a file fails the is_directory test.
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder, error)) {
    throw StatusError(ErrorKind::InputOutput, "cannot make the " + what + " folder " + folder);
  }
}

// What present() shows of a batch of results.
struct Presentation {
  std::string table;
  std::function<std::string()> csv;
  std::function<Status(const std::string& page)> report;
};

// The table on stdout, the CSV and the report page as asked, then the exit
// status of the first image that could not be measured.
template <typename Result>
void present(const std::vector<Result>& results, const Presentation& presentation, const std::string& csv,
             const std::string& report, const GlobalOptions& options) {
  // With the CSV on standard output the table goes to stderr, as statistics do.
  if (csv == "-") {
    // With the CSV on standard output the table goes through statistic instead, so --quiet hides
    // it and the CSV stays alone on stdout.
    options.statistic(presentation.table);
  } else {
    std::fputs(presentation.table.c_str(), stdout);
    std::fflush(stdout);
  }
  if (!csv.empty()) writeTextOutput(csv, presentation.csv());
  if (!report.empty()) {
    // --report names a folder, and the page is always report.html inside it.
    const std::string page = (std::filesystem::path(report) / "report.html").string();
    const Status written = presentation.report(page);
    if (!written) throw StatusError(ErrorKind::InputOutput, written.message());
    options.statistic("report: " + page);
  }

  // Failures are counted only after every output is written, so the measured images still reach
  // the table, the CSV and the report. The first failure supplies the exit kind and the message,
  // and the count is added to it.
  std::size_t failed = 0;
  const Result* first = nullptr;
  for (const Result& result : results) {
    if (result.ok()) continue;
    ++failed;
    if (!first) first = &result;
  }
  if (first) {
    throw StatusError(first->failure, std::to_string(failed) + " of " + std::to_string(results.size()) +
                                          " images could not be measured; first: " + first->name + ": " + first->error);
  }
}

void present(const std::vector<evaluation::ImageEvaluation>& results, const evaluation::EvaluationSettings& settings,
             const std::string& csv, const std::string& report, const GlobalOptions& options) {
  // The lambdas capture results and settings by reference; this is sound because present uses them
  // before this function returns.
  const Presentation presentation{
      evaluation::formatTable(results), [&] { return evaluation::formatCsv(results); },
      [&](const std::string& page) { return evaluation::writeReport(page, results, settings); }};
  present(results, presentation, csv, report, options);
}

// --targets: bits per pixel, comma-separated, each a number above 0; rising, each once.
std::vector<double> parseTargets(const std::string& text) {
  std::vector<double> targets;
  std::size_t from = 0;
  // Using <= lets the piece after the last comma be parsed as well; when the last piece ends the
  // text, from becomes size + 1 and the loop stops.
  while (from <= text.size()) {
    // find returns npos when no comma is left, and min clamps that to the end of the text.
    const std::size_t comma = std::min(text.find(',', from), text.size());
    double target = 0.0;
    const char* begin = text.data() + from;
    const char* end = text.data() + comma;
    const auto [stop, error] = std::from_chars(begin, end, target);
    // stop != end rejects trailing characters, as in "0.5x", which from_chars would otherwise
    // accept up to the x.
    if (begin == end || error != std::errc() || stop != end || !std::isfinite(target) || target <= 0.0) {
      throw StatusError(ErrorKind::InvalidArgument,
                        "--targets: \"" + std::string(begin, end) + "\" is not a rate (bits per pixel above 0)");
    }
    targets.push_back(target);
    from = comma + 1;
  }
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  return targets;
}

// eval --curve: the rate-distortion curves of every image, their table, CSV and report.
void runCurves(const EvalArguments& arguments, const std::vector<std::string>& images, const ContourChoice& selection,
               const GlobalOptions& options) {
  // --curve keeps no per-image result files and fixes its own --keep sweep, so --out and --keep
  // are refused up front.
  if (!arguments.out.empty()) {
    throw StatusError(ErrorKind::InvalidArgument, "--out: result files hold eval's own measurements, not --curve's");
  }
  if (arguments.keepGiven) {
    throw StatusError(ErrorKind::InvalidArgument,
                      "--keep: --curve codes the default encoder at --keep 8 to all; give --weights only");
  }
  evaluation::CurveSettings settings;
  settings.choice = selection;
  if (!arguments.targets.empty()) settings.targets = parseTargets(arguments.targets);
  // The curves are the converged fill-in's; --solver exact or both adds the sweeps.
  settings.exactSolver = arguments.solverGiven && parseSolver(arguments.solver) != Solver::Converged;
  if (!arguments.csv.empty()) checkFileOutput(arguments.csv);
  if (!arguments.report.empty()) makeFolder(arguments.report, "report");

  std::vector<evaluation::ImageCurves> results;
  {
    BatchProgressBar bar(!options.quiet, images.size());
    results = evaluation::evaluateCurveImages(images, settings, arguments.jobs, bar.callback());
  }
  const Presentation presentation{
      evaluation::formatCurveTable(results), [&] { return evaluation::formatCurveCsv(results); },
      [&](const std::string& page) { return evaluation::writeCurveReport(page, results, settings); }};
  present(results, presentation, arguments.csv, arguments.report, options);
}

void run(const EvalArguments& arguments, const GlobalOptions& options) {
  const ContourChoice selection = arguments.selection.parse();
  // At least one worker is needed, so an explicit --jobs 0 is refused here.
  if (arguments.jobs == 0) throw StatusError(ErrorKind::InvalidArgument, "--jobs: give at least 1 worker");
  // Positions in the list as given: the result files carry them, so merged shards keep the list's order.
  std::vector<std::size_t> positions(arguments.images.size());
  std::iota(positions.begin(), positions.end(), std::size_t{0});
  if (!arguments.shard.empty()) {
    const std::optional<evaluation::Shard> shard = evaluation::parseShard(arguments.shard);
    if (!shard) {
      throw StatusError(ErrorKind::InvalidArgument, "--shard: \"" + arguments.shard + "\" is not K/N with 0 <= K < N");
    }
    // The shard keeps only some positions, and the image list is then rebuilt in that order, so
    // positions[i] stays the place of images[i] in the list as given.
    positions = evaluation::shardPositions(arguments.images, *shard);
  }
  std::vector<std::string> images;
  for (std::size_t position : positions) images.push_back(arguments.images[position]);
  if (arguments.curve) {
    runCurves(arguments, images, selection, options);
    return;
  }
  // --targets means nothing without --curve, so it is refused instead of being ignored.
  if (!arguments.targets.empty()) throw StatusError(ErrorKind::InvalidArgument, "--targets: give --curve as well");
  if (!arguments.csv.empty()) checkFileOutput(arguments.csv);
  if (!arguments.report.empty()) makeFolder(arguments.report, "report");
  if (!arguments.out.empty()) makeFolder(arguments.out, "results");

  evaluation::EvaluationSettings settings;
  settings.choice = selection;
  // Either solver by its name, or both.
  const std::optional<Solver> solver = parseSolver(arguments.solver);
  // parseSolver returns an optional, and an empty optional compares unequal to every Solver value,
  // so it turns both flags on.
  settings.exactSolver = solver != Solver::Converged;
  settings.convergedSolver = solver != Solver::Exact;
  // The result files carry everything the report shows, so that report can build it later.
  settings.withReport = !arguments.report.empty() || !arguments.out.empty();
  // Rate choices are filled in only when a report or result files need them, which spares the
  // extra measurements otherwise.
  if (settings.withReport) settings.rateChoices = evaluation::standardRateChoices(settings.choice);

  std::vector<evaluation::ImageEvaluation> results;
  {
    BatchProgressBar bar(!options.quiet, images.size());
    results = evaluation::evaluateImages(images, settings, arguments.jobs, bar.callback());
  }
  if (!arguments.out.empty()) {
    for (std::size_t i = 0; i < results.size(); ++i) {
      // results[i] is paired with positions[i], so the batch must return its results in the order
      // of images.
      const Status written = evaluation::writeResultFiles(arguments.out, results[i], positions[i], settings);
      // The loop stops at the first failed write; files already written stay in the folder.
      throwIfFailed(written);
    }
  }
  present(results, settings, arguments.csv, arguments.report, options);
}

void runReport(const ReportArguments& arguments, const GlobalOptions& options) {
  if (!arguments.csv.empty()) checkFileOutput(arguments.csv);
  if (!arguments.report.empty()) makeFolder(arguments.report, "report");
  evaluation::ResultCollection collection;
  // A failed read ends the command before any table is printed.
  if (const Status read = evaluation::readResultFolders(arguments.folders, collection); !read) {
    throw StatusError(read);
  }
  present(collection.results, collection.settings, arguments.csv, arguments.report, options);
}

void addReportCommand(CommandLine& line) {
  auto arguments = std::make_shared<ReportArguments>();
  CLI::App& command = *line.app().add_subcommand(
      "report",
      "Build the table, CSV and HTML report from the result folders of eval --out, e.g. of many shards: "
      "the same as one eval over all their images, timings aside");
  command.add_option("DIR", arguments->folders, "Folders written by eval --out")->required();
  command.add_option("--csv", arguments->csv, "Write one CSV line per image, with a header, to OUT (- for stdout)")
      ->type_name("OUT");
  command.add_option("--report", arguments->report, "Write DIR/report.html")->type_name("DIR");
  line.setAction(command, [arguments, &options = line.options()] { runReport(*arguments, options); });
}

}  // namespace

void addEvalCommand(CommandLine& line) {
  auto arguments = std::make_shared<EvalArguments>();
  CLI::App& command = *line.app().add_subcommand(
      "eval",
      "Measure images through the codec (encode and decode as the menu commands do): file size, bits per "
      "pixel, contours, points, PSNR, SSIM, solver sweeps and the time of each stage, beside the baseline gray "
      "JPEG of the closest file size");
  command.add_option("IMAGE", arguments->images, "Images: BMP (8 or 24 bits), PNG or PGM/PPM")->required();
  arguments->selection.addTo(command, std::to_string(kFileContourLimit));
  // hardware_concurrency may return 0 when the count is unknown, so the default is at least one
  // worker.
  arguments->jobs = std::max(1u, std::thread::hardware_concurrency());
  command.add_option("-j,--jobs", arguments->jobs, "Images measured at once, each on its own worker thread")
      ->capture_default_str();
  command
      .add_option("--csv", arguments->csv, "Also write one CSV line per image, with a header, to OUT (- for stdout)")
      ->type_name("OUT");
  command
      .add_option("--report", arguments->report,
                  "Write DIR/report.html: the pictures of every stage, the JPEG of matched size and "
                  "rate-distortion curves over --keep 8 to all")
      ->type_name("DIR");
  command
      .add_option("--solver", arguments->solver,
                  "Reconstruct each file by the window's sweeps (exact), by the converged fill-in (converged, "
                  "much quicker), or by both, each measured in its own columns")
      ->check(CLI::IsMember(solverChoices()))
      ->capture_default_str();
  command
      .add_option("--shard", arguments->shard,
                  "Measure only the images whose position in the sorted list is K modulo N, so that N jobs "
                  "cover the list once")
      ->type_name("K/N");
  command
      .add_option("--out", arguments->out,
                  "Also write each image's results into DIR, one file set per image written whole, for "
                  "filamorph report; jobs may share DIR. Measures the report's pictures and rate curves")
      ->type_name("DIR");
  command.add_flag("--curve", arguments->curve,
                   "Measure rate-distortion curves instead: the default encoder over --keep 8 to all, the "
                   "optimising encoder and JPEG 2000 at each target rate, JPEG at every quality, all rebuilt by "
                   "the converged fill-in; one CSV line per operating point; Bjontegaard figures of the "
                   "optimising encoder against the others");
  std::string defaultTargets;
  // The default targets are joined with commas in %g form, matching what --targets accepts, and
  // shown in the help text.
  for (double target : evaluation::defaultCurveTargets()) {
    defaultTargets += (defaultTargets.empty() ? "" : ",") + format("%g", target);
  }
  command
      .add_option("--targets", arguments->targets,
                  "The target rates of --curve in bits per pixel (default " + defaultTargets + ")")
      ->type_name("BPP,...");
  // command is captured by reference: it is owned by the application, and count is read only after
  // parsing, when it tells a given option from a default one.
  line.setAction(command, [arguments, &command, &options = line.options()] {
    arguments->keepGiven = command.count("--keep") > 0;
    arguments->solverGiven = command.count("--solver") > 0;
    run(*arguments, options);
  });
  addReportCommand(line);
}

}  // namespace filamorph::cli
