#ifndef FILAMORPH_CLI_CODECCOMMANDS_H
#define FILAMORPH_CLI_CODECCOMMANDS_H
// The coding round trip: encode, decode, reconstruct and info.

#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "optimise/OptimisingEncoder.h"
#include "reconstruct/converged/ConvergedSolver.h"

namespace filamorph::cli {

void addCodecCommands(CommandLine& line);

// The statistic line of a converged fill-in. A solve whose held set did not
// settle says so: its result is not the constrained minimiser.
std::string convergedSolveStatistic(const ConvergedSolveReport& report);

// The statistic lines of the optimising encoder: what it chose, and when the
// target was not met (rateTargetMet), a line saying so and what it gave instead.
std::vector<std::string> optimiseStatistics(const OptimiseSettings& settings, const OptimiseReport& report);

}  // namespace filamorph::cli

#endif  // FILAMORPH_CLI_CODECCOMMANDS_H
