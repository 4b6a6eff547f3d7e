#ifndef FILAMORPH_RECONSTRUCT_SOLVERMEMORY_H
#define FILAMORPH_RECONSTRUCT_SOLVERMEMORY_H
// The most memory each fill-in solver holds at once, by image size, so that a
// caller can refuse an image before solving it.

#include <cstdint>

#include "reconstruct/Solver.h"

namespace filamorph {

// The bytes a solve of a rows x cols model allocates at its peak, on one
// thread or two, beside the model planes it reads: its work plane, its
// vectors and scratch, and the gray plane of the output. Measured, with a
// margin (tests/reconstruct/SolverMemoryTest.cpp holds it to the peaks).
uint64_t solverPeakBytes(Solver solver, int32_t rows, int32_t cols);

}  // namespace filamorph

#endif  // FILAMORPH_RECONSTRUCT_SOLVERMEMORY_H
