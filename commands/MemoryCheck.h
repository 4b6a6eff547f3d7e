#ifndef FILAMORPH_COMMANDS_MEMORYCHECK_H
#define FILAMORPH_COMMANDS_MEMORYCHECK_H
// The one check that a step's memory fits in what the system can give now, before the step makes anything.

#include <cstdint>
#include <string>

#include "base/Status.h"
#include "reconstruct/Solver.h"

namespace filamorph {

// A CodecStep failure when `bytes` exceed the memory the system can give now
// (base/SystemMemory.h), worded "ACTIVITY needs N MB for WHAT of a C x R
// image, more than the M MB this system can give now".
Status requireMemory(const std::string& activity, const std::string& what, uint64_t bytes, int32_t rows, int32_t cols);
// requireMemory for the peak of a solve by `solver` of a rows x cols image,
// and `besides` bytes more.
Status requireSolveMemory(const std::string& activity, Solver solver, int32_t rows, int32_t cols, uint64_t besides = 0);

}  // namespace filamorph

#endif  // FILAMORPH_COMMANDS_MEMORYCHECK_H
