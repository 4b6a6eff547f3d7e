/*
 * Registers the encode, decode, reconstruct and info subcommands, each with its own argument
 * holder. The action closures capture that holder by shared pointer, so the parsed values stay
 * alive after the add functions return. Each action first checks its options and its output path,
 * then opens the input. It then drives a CodecRun through analysis and either contour selection or
 * the optimising encoder, followed by a reconstruction or a written file, and passes its statistic
 * lines to GlobalOptions. A clash between options is thrown as a StatusError with the kind
 * InvalidArgument.
 */
#include "cli/CodecCommands.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/StatusError.h"
#include "base/TextFormat.h"
#include "cli/CodecRun.h"
#include "cli/CodedFileReport.h"
#include "cli/InputFile.h"
#include "cli/OptimiseProgress.h"
#include "cli/OutputFile.h"
#include "cli/Progress.h"
#include "cli/RateOptions.h"
#include "cli/SelectionOptions.h"
#include "commands/CommandParameters.h"
#include "commands/RateTargetOutcome.h"
#include "reconstruct/Solver.h"

namespace filamorph::cli {
namespace {

// The fields CLI11 fills while parsing one subcommand; `out` stays empty for info, which has no
// output argument.
struct CodecArguments {
  std::string in;
  std::string out;
  SelectionOptions selection;
  // Defaults to the exact solver's name, so decode and reconstruct run the sweeps unless --solver
  // names the converged solver.
  std::string solver{solverName(Solver::Exact)};
};

void addSolverOption(CLI::App& command, CodecArguments& arguments) {
  command
      .add_option("--solver", arguments.solver,
                  "exact: the sweeps of the window's Reconstruct, stopped by their tolerance; converged: the "
                  "fill-in those sweeps tend to, solved to convergence in a fraction of the time")
      ->check(CLI::IsMember(solverNames()))
      ->capture_default_str();
}

CLI::App& addCommand(CLI::App& app, const std::string& name, const std::string& description, CodecArguments& arguments,
                     const std::string& inHelp, const std::string& outHelp) {
  CLI::App& command = *app.add_subcommand(name, description);
  command.add_option("IN", arguments.in, inHelp + ", or - for standard input")->required();
  // An empty outHelp gives a command with an input only, as info is made.
  if (!outHelp.empty()) command.add_option("OUT", arguments.out, outHelp + ", or - for standard output")->required();
  return command;
}

// Reconstruct with progress, then the two statistics of the solve; or the
// converged fill-in and its own statistics.
void reconstructAndReport(CodecRun& run, const GlobalOptions& options, const std::string& solverOption) {
  // The converged solve has its own statistic and shows no sweep progress.
  if (parseSolver(solverOption) == Solver::Converged) {
    options.statistic(convergedSolveStatistic(run.reconstructConverged()));
    return;
  }
  {
    SweepProgress progress(progressLinesFor(options.quiet, options.progress), kReconstructParameters.tolerance);
    run.reconstruct(progress.observer());
  }
  options.statistic(format("%d sweeps, final mean change %.9g", run.reconstruction().sweepCount,
                           static_cast<double>(run.reconstruction().meanChange)));
}

// "4000 bytes", "0.25 bpp", "32 dB" or "multiplier 2000".
std::string targetText(const RateTarget& target) {
  // Multiplier breaks out of the switch to the final return, as any kind outside the four named
  // ones would; Bytes with value 4000 gives "4000 bytes" through %.0f.
  switch (target.kind) {
    case RateTargetKind::Bytes:
      return format("%.0f bytes", target.value);
    case RateTargetKind::BitsPerPixel:
      return format("%g bpp", target.value);
    case RateTargetKind::Psnr:
      return format("%g dB", target.value);
    case RateTargetKind::Multiplier:
      break;
  }
  return format("multiplier %g", target.value);
}

void analyseAndSelect(CodecRun& run, const InputFile& in, const ContourChoice& selection) {
  run.analyseBitmap(in, AnalysisStage::ModelBuilt);
  run.selectContours(selection);
}

// The optimising encoder, with its progress line.
OptimiseReport optimise(CodecRun& run, const GlobalOptions& options, OptimiseSettings settings) {
  OptimiseProgress progress(progressLinesFor(options.quiet, options.progress));
  // settings is a copy, so the progress callback is set on this call's settings alone; `progress`
  // outlives the callback's use because run.optimise returns before it is destroyed.
  settings.progress = progress.callback();
  return run.optimise(settings);
}

void addEncode(CommandLine& line) {
  auto arguments = std::make_shared<CodecArguments>();
  auto rate = std::make_shared<RateOptions>();
  CLI::App& command = addCommand(line.app(), "encode",
                                 "Code a bitmap into a Filamorph file: Open Image, Detect Contours, Trace Contours, "
                                 "Obtain Filamorph, the contour selection (or with --optimise the optimising "
                                 "encoder) and Compress to File",
                                 *arguments, "Bitmap", "Coded file (.flm)");
  arguments->selection.addTo(command, std::to_string(kFileContourLimit));
  rate->addTo(command);
  line.setAction(command, [arguments, rate, &options = line.options()] {
    const std::optional<OptimiseSettings> optimising = rate->parse();
    // Only the full optimisation clashes with --keep and --weights: with --tones-only the
    // perceptual selection is still made first and the stored gray values are optimised
    // afterwards.
    if (optimising && !optimising->tonesOnly && arguments->selection.given()) {
      throw StatusError(ErrorKind::InvalidArgument,
                        "--keep and --weights choose the perceptual selection, which --optimise replaces (unless "
                        "--tones-only)");
    }
    const ContourChoice selection = arguments->selection.parse();
    checkFileOutput(arguments->out);
    // Options and the output path are checked before the input is opened, so a bad command reads
    // no bitmap.
    const InputFile in(arguments->in);
    in.requireBitmap("encode");
    CodecRun run;
    // The file is written from the contours: nothing here reads the model planes.
    run.skipModelPlanes();
    // The full optimisation starts from the built model with no selection made, since it chooses
    // the contours itself.
    if (optimising && !optimising->tonesOnly) {
      run.analyseBitmap(in, AnalysisStage::ModelBuilt);
    } else {
      analyseAndSelect(run, in, selection);
    }
    std::optional<OptimiseReport> optimised;
    if (optimising) optimised = optimise(run, options, *optimising);
    CodedFileInfo summary;
    // The statistic counts what the file holds, read back; --quiet needs no count.
    writeFileOutput(arguments->out, [&](const std::string& path) {
      Status written = run.compressToFile(path);
      if (written && !options.quiet) summary = readCodedFileInfo(InputFile(path));
      return written;
    });
    options.statistic(sizeText(summary) + ", " + std::to_string(summary.contours) + " contours, " +
                      std::to_string(summary.points) + " points");
    // optimised is set only when optimising is, so *optimising is valid here.
    if (optimised) {
      for (const std::string& statistic : optimiseStatistics(*optimising, *optimised)) options.statistic(statistic);
    }
  });
}

void addDecode(CommandLine& line) {
  auto arguments = std::make_shared<CodecArguments>();
  CLI::App& command =
      addCommand(line.app(), "decode", "Rebuild the image of a Filamorph file: Open Coded Image and Reconstruct",
                 *arguments, "Coded file (.flm)", "Reconstructed image (.pgm or .bmp)");
  addSolverOption(command, *arguments);
  line.setAction(command, [arguments, &options = line.options()] {
    checkImageOutput(arguments->out);
    const InputFile in(arguments->in);
    in.requireCodedFile("decode");
    CodecRun run;
    run.openCodedImage(in, options.maxPixels,
                       CodecPipeline::solvingWith(parseSolver(arguments->solver).value_or(Solver::Exact)));
    reconstructAndReport(run, options, arguments->solver);
    writeImageOutput(arguments->out, run.reconstruction().grayPlane);
  });
}

void addReconstruct(CommandLine& line) {
  auto arguments = std::make_shared<CodecArguments>();
  CLI::App& command = addCommand(line.app(), "reconstruct",
                                 "Rebuild a bitmap from its own model, without a file: Open Image, Detect Contours, "
                                 "Trace Contours, Obtain Filamorph and Reconstruct",
                                 *arguments, "Bitmap", "Reconstructed image (.pgm or .bmp)");
  // The default selection here is "all" contours, where encode defaults to kFileContourLimit.
  arguments->selection.addTo(command, "all");
  addSolverOption(command, *arguments);
  line.setAction(command, [arguments, &options = line.options()] {
    const ContourChoice selection = arguments->selection.parse();
    checkImageOutput(arguments->out);
    const InputFile in(arguments->in);
    in.requireBitmap("reconstruct");
    CodecRun run;
    analyseAndSelect(run, in, selection);
    reconstructAndReport(run, options, arguments->solver);
    writeImageOutput(arguments->out, run.reconstruction().grayPlane);
  });
}

void addInfo(CommandLine& line) {
  auto arguments = std::make_shared<CodecArguments>();
  CLI::App& command = addCommand(line.app(), "info",
                                 "Print the image size, contours, points, file size and bits per pixel of a "
                                 "Filamorph file on stdout, without reconstructing",
                                 *arguments, "Coded file (.flm)", "");
  line.setAction(command, [arguments, &options = line.options()] {
    const InputFile in(arguments->in);
    in.requireCodedFile("info");
    // Reading the summary is bounded by the maxPixels option, as decode's opening of the coded
    // image is.
    const CodedFileInfo summary = readCodedFileInfo(in, options.maxPixels);
    // The fixed-width PRId32 and PRId64 macros match the summary's field types, and the byte count
    // is cast to uintmax_t to suit %ju.
    std::printf("width: %" PRId32 "\nheight: %" PRId32 "\ncontours: %" PRId64 "\npoints: %" PRId64
                "\nbytes: %ju\nbits per pixel: %.3f\n",
                summary.width, summary.height, summary.contours, summary.points,
                static_cast<std::uintmax_t>(summary.bytes), summary.bitsPerPixel());
  });
}

}  // namespace

std::vector<std::string> optimiseStatistics(const OptimiseSettings& settings, const OptimiseReport& report) {
  // A tones-only run has no multiplier to name, so its line describes the gray values instead.
  const std::string what = settings.tonesOnly ? std::string("optimised the stored gray values alone")
                                              : format("optimised at multiplier %g", report.multiplier);
  std::vector<std::string> lines{format("%s: %" PRId32 " contours (%" PRId32 " with one weight triple, %" PRId32
                                        " with stepped triples), %" PRId32 " solves, expected converged PSNR %.2f dB",
                                        what.c_str(), report.contours, report.sharedTriples, report.steppedTriples,
                                        report.solves, report.expectedPsnr)};
  // The second line appears only for a full optimisation that missed its target, e.g. a 4000-byte
  // target whose nearest choice holds 4100 bytes reports those 4100 bytes with their bpp and PSNR.
  if (!settings.tonesOnly && !rateTargetMet(settings.target, report)) {
    lines.push_back(format("could not reach the target of %s: the nearest choice is %ju bytes (%.3f bpp, %.2f dB)",
                           targetText(settings.target).c_str(), static_cast<std::uintmax_t>(report.bytes),
                           report.bitsPerPixel, report.expectedPsnr));
  }
  return lines;
}

std::string convergedSolveStatistic(const ConvergedSolveReport& report) {
  // The checks run in order, so a report both unsettled and short of the tolerance is reported as
  // unsettled.
  const char* const outcome = !report.settled            ? "stopped unsettled at the pass limit after"
                              : !report.reachedTolerance ? "stopped short of the tolerance after"
                                                         : "converged in";
  // The plural endings follow the counts: 1 step and 1 pass, but 3 steps and 2 passes.
  return format("%s %d conjugate-gradient step%s (%d pass%s), %" PRId64 " pixels at 0 or 255, relative residual %.3g",
                outcome, report.iterations, report.iterations == 1 ? "" : "s", report.passes,
                report.passes == 1 ? "" : "es", report.boundPixels, report.relativeResidual);
}

void addCodecCommands(CommandLine& line) {
  addEncode(line);
  addDecode(line);
  addReconstruct(line);
  addInfo(line);
}

}  // namespace filamorph::cli
