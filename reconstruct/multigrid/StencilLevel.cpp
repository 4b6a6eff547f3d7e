/*
 * Stores a coarse level's symmetric operator as half stencils in float runs, one per row and slot,
 * and derives from them what the residual and the disc bound read. The constructor zero-fills the
 * entries and records each slot's cell step in the padded grid. After the entries are filled,
 * `finish` stores each cell's inverse diagonal and, per row, a bit mask of the slots whose whole
 * run equals the reference row's. `residualRow` points each slot at either its own run or the
 * reference run and hands them to a vector kernel; `discBound` reads the same runs row by row.
 */
#include "reconstruct/multigrid/StencilLevel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/VectorKernel.h"

namespace filamorph {

// Every entry starts at 0, so margin cells hold the all-zero stencils the header relies on.
// cellStep_[s] is the distance in cells from p to p + o_s, which the kernel adds to or subtracts
// from the pointer into x.
StencilLevel::StencilLevel(const PaddedGrid& grid)
    : CycleLevel(grid), entries_(grid.cellCount() * kHalfStencilSize, 0.0f) {
  for (int slot = 0; slot < kHalfStencilSize; ++slot)
    cellStep_[slot] = grid_.offset(kHalfOffsets[slot].row, kHalfOffsets[slot].col);
}

// Slot 0 is the centre and is written once. Each other slot fills two positions: for a slot with
// offset (1, -2), [3][0] gets this cell's entry and [1][4] gets the entry of cell (row - 1, col +
// 2), which holds the mirrored coupling.
void StencilLevel::fullStencil(int32_t row, int32_t col, double (&stencil)[5][5]) const {
  for (int slot = 0; slot < kHalfStencilSize; ++slot) {
    const int r = kHalfOffsets[slot].row;
    const int c = kHalfOffsets[slot].col;
    stencil[2 + r][2 + c] = entry(row, col, slot);
    if (slot != 0) stencil[2 - r][2 - c] = entry(row - r, col - c, slot);
  }
}

// repeatedSlots_ has one mask per padded row and starts at 0, so margin rows never report repeats
// and residualRow reads their own zero runs.
void StencilLevel::finish(const SolverThreads* threads) {
  referenceRow_ = grid_.rows / 2;
  repeatedSlots_.assign(static_cast<std::size_t>(grid_.rows + 2 * PaddedGrid::kMargin), 0);
  // Each row compares its entries with the reference row's, which are final.
  const auto finishRows = [&](int32_t firstRow, int32_t endRow) {
    for (int32_t row = firstRow; row < endRow; ++row) {
      for (int32_t col = 0; col < grid_.cols; ++col) finishCell(row, col);
      findRepeatedSlots(row);
    }
  };
  // Each row reads only entries and the reference row's runs, none of which is written here, so
  // blocks of rows can run on separate threads.
  if (threads != nullptr)
    threads->forRows(grid_.rows, grid_.cols * kHalfStencilSize, finishRows);
  else
    finishRows(0, grid_.rows);
}

// Every row's mask compares against the reference row, so a change there forces a full refinish;
// otherwise only the given cells' inverse diagonals and their rows' masks are redone.
void StencilLevel::finish(const std::vector<GridCell>& cells) {
  for (const GridCell& cell : cells) {
    if (cell.row == referenceRow_) {
      finish();
      return;
    }
  }
  for (const GridCell& cell : cells) finishCell(cell.row, cell.col);
  // The cells are in row order.
  for (std::size_t i = 0; i < cells.size(); ++i)
    if (i == 0 || cells[i].row != cells[i - 1].row) findRepeatedSlots(cells[i].row);
}

// memcmp tests bit equality, which is what lets residualRow swap in the reference run and still
// get identical sums. For example, a row whose slots 3 and 5 match gets mask 0b101000, which is
// 40.
void StencilLevel::findRepeatedSlots(int32_t row) {
  uint16_t repeated = 0;
  const auto runBytes = static_cast<std::size_t>(grid_.cols) * sizeof(float);
  for (int slot = 0; slot < kHalfStencilSize; ++slot)
    if (std::memcmp(slotRun(slot, row, 0), slotRun(slot, referenceRow_, 0), runBytes) == 0)
      repeated = static_cast<uint16_t>(repeated | (1u << slot));
  repeatedSlots_[static_cast<std::size_t>(row + PaddedGrid::kMargin)] = repeated;
}

// A zero diagonal, as at margin cells, gives inverse 0 rather than infinity.
void StencilLevel::finishCell(int32_t row, int32_t col) {
  // A cell without a positive diagonal takes no part.
  const float own = entry(row, col, 0);
  inverseDiagonal_[static_cast<std::size_t>(grid_.at(row, col))] = own > 0.0f ? 1.0f / own : 0.0f;
}

namespace {

// b - A x along one row, each cell adding its terms slot by slot.
// forward[s] holds the row's entries in slot s, backward[s] those of the
// cells p - o_s, which hold the mirrored halves.
[[gnu::always_inline]] inline void rowResidualsBody(const float* const* forward, const float* const* backward,
                                                    const std::ptrdiff_t* steps, const float* b, const float* x,
                                                    int32_t cols, float* out) {
  // Local copies, which the stores to `out` cannot touch.
  const float* f[kHalfStencilSize];
  const float* m[kHalfStencilSize];
  const float* ahead[kHalfStencilSize];
  const float* behind[kHalfStencilSize];
  for (int slot = 0; slot < kHalfStencilSize; ++slot) {
    f[slot] = forward[slot];
    m[slot] = backward[slot];
    ahead[slot] = x + steps[slot];
    behind[slot] = x - steps[slot];
  }
  // `out` is a row of its own.
  FILAMORPH_INDEPENDENT_ITERATIONS
  for (int32_t col = 0; col < cols; ++col) {
    // The mirrored term's coefficient comes from cell p - o_s, since A(p, p - o) = A(p - o, p).
    float sum = f[0][col] * x[col];
#pragma GCC unroll 16
    for (int slot = 1; slot < kHalfStencilSize; ++slot)
      sum += f[slot][col] * ahead[slot][col] + m[slot][col] * behind[slot][col];
    out[col] = b[col] - sum;
  }
}
FILAMORPH_VECTOR_KERNEL(void, rowResiduals,
                        (const float* const* forward, const float* const* backward, const std::ptrdiff_t* steps,
                         const float* b, const float* x, int32_t cols, float* out),
                        (forward, backward, steps, b, x, cols, out))

}  // namespace

// For slot s, the mirrored half lies in row row - r_s, shifted by -c_s columns, so
// backward[s][col] is the entry of cell (row - r_s, col - c_s). mirrorRow may fall in the top
// margin: row 0 and r_s = 2 give -2, which is padded row kMargin - 2, whose mask is 0.
void StencilLevel::residualRow(const float* bRow, const float* xRow, float* out, int32_t row) const {
  const float* forward[kHalfStencilSize];
  const float* backward[kHalfStencilSize];
  const uint16_t repeated = repeatedSlots_[static_cast<std::size_t>(row + PaddedGrid::kMargin)];
  for (int slot = 0; slot < kHalfStencilSize; ++slot) {
    const int32_t mirrorRow = row - kHalfOffsets[slot].row;
    const bool mirrorRepeated =
        (repeatedSlots_[static_cast<std::size_t>(mirrorRow + PaddedGrid::kMargin)] >> slot & 1u) != 0;
    forward[slot] = slotRun(slot, (repeated >> slot & 1u) != 0 ? referenceRow_ : row, 0);
    backward[slot] = slotRun(slot, mirrorRepeated ? referenceRow_ : mirrorRow, -kHalfOffsets[slot].col);
  }
  rowResiduals(forward, backward, cellStep_, bRow, xRow, grid_.cols, out);
}

// The result is the largest, over cells with a positive diagonal, of the absolute row sum of the
// full stencil divided by the diagonal. The sum includes |own|, so each ratio is at least 1: an
// own entry of 4 with off-diagonal magnitudes summing to 4 gives 8 / 4 = 2. Rows with no positive
// diagonal contribute 0.
double StencilLevel::discBound(const SolverThreads& threads) const {
  // The largest ratio of each row, then of the rows.
  std::vector<double> rowBounds(static_cast<std::size_t>(grid_.rows), 0.0);
  threads.forRows(grid_.rows, grid_.cols * kHalfStencilSize, [&](int32_t firstRow, int32_t endRow) {
    // One buffer per block, reused for each of its rows.
    std::vector<float> radius(static_cast<std::size_t>(grid_.cols));
    for (int32_t row = firstRow; row < endRow; ++row) {
      const float* own = slotRun(0, row, 0);
      for (int32_t col = 0; col < grid_.cols; ++col) radius[static_cast<std::size_t>(col)] = std::fabs(own[col]);
      for (int slot = 1; slot < kHalfStencilSize; ++slot) {
        const float* forward = slotRun(slot, row, 0);
        const float* backward = slotRun(slot, row - kHalfOffsets[slot].row, -kHalfOffsets[slot].col);
        for (int32_t col = 0; col < grid_.cols; ++col)
          radius[static_cast<std::size_t>(col)] += std::fabs(forward[col]) + std::fabs(backward[col]);
      }
      double bound = 0.0;
      for (int32_t col = 0; col < grid_.cols; ++col)
        if (own[col] > 0.0f)
          bound = std::max(bound, static_cast<double>(radius[static_cast<std::size_t>(col)]) / own[col]);
      rowBounds[static_cast<std::size_t>(row)] = bound;
    }
  });
  return *std::max_element(rowBounds.begin(), rowBounds.end());
}

}  // namespace filamorph
