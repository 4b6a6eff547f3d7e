/*
 * Compares a step's byte need with availableMemoryBytes and, when it does not fit, returns a
 * CodecStep failure naming the activity, the image size and both amounts in megabytes.
 * requireSolveMemory first adds the solver's peak from solverPeakBytes to any extra bytes.
 */
#include "commands/MemoryCheck.h"

#include "base/SystemMemory.h"
#include "reconstruct/SolverMemory.h"

namespace filamorph {
namespace {

// What is needed rounds up, what is free rounds down: the refusal never reads
// as asking for what it says is there.
std::string megabytesUp(uint64_t bytes) {
  // Adds one whenever bytes remain below a whole MiB; e.g. 1048577 bytes shows 2 MB, exactly
  // 3145728 shows 3 MB.
  return std::to_string((bytes >> 20) + ((bytes & ((1u << 20) - 1)) != 0 ? 1 : 0)) + " MB";
}

std::string megabytesDown(uint64_t bytes) {
  // Truncates; e.g. 3000000 bytes shows 2 MB.
  return std::to_string(bytes >> 20) + " MB";
}

}  // namespace

Status requireMemory(const std::string& activity, const std::string& what, uint64_t bytes, int32_t rows, int32_t cols) {
  const uint64_t available = availableMemoryBytes();
  // A need equal to what is available passes.
  if (bytes <= available) return Status::success();
  return Status::failure(ErrorKind::CodecStep, activity + " needs " + megabytesUp(bytes) + " for " + what + " of a " +
                                                   std::to_string(cols) + " x " + std::to_string(rows) +
                                                   " image, more than the " + megabytesDown(available) +
                                                   " this system can give now");
}

// The message names the solver that was checked.
Status requireSolveMemory(const std::string& activity, Solver solver, int32_t rows, int32_t cols, uint64_t besides) {
  const uint64_t peak = solverPeakBytes(solver, rows, cols);
  return requireMemory(activity, solver == Solver::Converged ? "the converged solver" : "the exact sweeps",
                       besides + peak, rows, cols);
}

}  // namespace filamorph
