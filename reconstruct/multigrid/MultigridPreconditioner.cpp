#include "reconstruct/multigrid/MultigridPreconditioner.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "reconstruct/factor/BandOrder.h"
#include "reconstruct/multigrid/GalerkinCoarsening.h"

namespace filamorph {

namespace {

// A level with this many unknowns or fewer is solved directly.
constexpr std::size_t kDirectSolveLimit = 400;
// An axis shorter than this is not halved.
constexpr int32_t kShortestHalvedAxis = 6;
// The cells of the first coarse level that one solve may coarsen again around
// held pixels: a share of the level, about a conjugate-gradient step's worth
// of work, but at least this many. Past that the levels stay as they are.
constexpr std::size_t kRedoneCellShare = 32;
constexpr std::size_t kLeastRedoneCells = 1024;
// In a deep hierarchy the levels from the third coarse one on are visited
// twice per visit of the level above (a W-cycle there): a photograph scaled
// from 0.27 to 12 megapixels took 17, 17, 19 and 21 steps with single
// visits and 17, 16, 16 and 16 with these. Below that depth the extra
// visits of the small levels cost more than the steps they save.
constexpr std::size_t kFirstLevelVisitedTwice = 3;
constexpr std::size_t kLeastLevelsForTwiceVisits = 8;

}  // namespace

MultigridPreconditioner::Level::Level(std::unique_ptr<CycleLevel> level, bool image, const SolverThreads& threads)
    : op(std::move(level)),
      b(op->grid().cellCount(), 0.0f),
      x(op->grid().cellCount(), 0.0f),
      d(op->grid().cellCount(), 0.0f),
      smoother(*op, image, threads) {}

MultigridPreconditioner::MultigridPreconditioner(const FineOperator& fine, const SolverThreads& threads)
    : fine_(fine), threads_(threads) {
  auto image = std::make_unique<FineCycleLevel>(fine);
  image_ = image.get();
  levels_.emplace_back(std::move(image), true, threads);
  PaddedGrid grid = fine.grid();
  while (grid.unknownCount() > kDirectSolveLimit) {
    rowTransfers_.push_back(AxisTransfer::make(grid.rows, grid.rows >= kShortestHalvedAxis));
    colTransfers_.push_back(AxisTransfer::make(grid.cols, grid.cols >= kShortestHalvedAxis));
    grid = PaddedGrid{rowTransfers_.back().coarseCount, colTransfers_.back().coarseCount};
    auto coarse = std::make_unique<StencilLevel>(grid);
    if (levels_.size() == 1)
      coarsenImageOperator(fine, rowTransfers_.back(), colTransfers_.back(), *coarse, threads);
    else
      coarsenLevel(static_cast<const StencilLevel&>(*levels_.back().op), rowTransfers_.back(), colTransfers_.back(),
                   *coarse, threads);
    levels_.emplace_back(std::move(coarse), false, threads);
  }
  for (std::size_t index = 0; index < levels_.size(); ++index)
    if (visitedTwice(index)) levels_[index].firstVisit.assign(levels_[index].x.size(), 0.0f);
  if (levels_.size() > 1)
    redoneCellBudget_ = std::max(levels_[1].op->grid().unknownCount() / kRedoneCellShare, kLeastRedoneCells);
  recoarsenAroundChanges();
  factorCoarsest();
}

void MultigridPreconditioner::followFixedPixels() {
  image_->followFixedPixels();
  if (recoarsenAroundChanges() || levels_.size() == 1) factorCoarsest();
}

bool MultigridPreconditioner::recoarsenAroundChanges() {
  if (levels_.size() > 1 && redoneCellBudget_ == 0) return false;
  const std::vector<GridCell>& fixed = image_->fixedPixels();
  std::vector<GridCell> changed;
  std::set_symmetric_difference(coarsenedFixed_.begin(), coarsenedFixed_.end(), fixed.begin(), fixed.end(),
                                std::back_inserter(changed));
  if (changed.empty()) return false;
  if (levels_.size() == 1) {
    coarsenedFixed_ = fixed;
    return true;
  }
  // Many held pixels at once (a model of extreme samples holds thousands)
  // would cost more to coarsen again than the steps it saves. The levels then
  // stay those of the set they were last made for, which keeps the cycle
  // symmetric and positive definite all the same, and the budget is spent.
  std::vector<GridCell> cells = coarseCellsReading(rowTransfers_[0], colTransfers_[0], changed);
  if (cells.size() > redoneCellBudget_) {
    redoneCellBudget_ = 0;
    return false;
  }
  redoneCellBudget_ -= cells.size();
  coarsenedFixed_ = fixed;
  for (std::size_t index = 1; index < levels_.size(); ++index) {
    if (index > 1) cells = coarseCellsReading(rowTransfers_[index - 1], colTransfers_[index - 1], cells);
    auto& coarse = static_cast<StencilLevel&>(*levels_[index].op);
    if (index == 1)
      recoarsenImageCells(fine_, rowTransfers_[0], colTransfers_[0], cells, coarse);
    else
      recoarsenCells(static_cast<const StencilLevel&>(*levels_[index - 1].op), rowTransfers_[index - 1],
                     colTransfers_[index - 1], cells, coarse);
  }
  return true;
}

void MultigridPreconditioner::factorCoarsest() {
  const CycleLevel& level = *levels_.back().op;
  const PaddedGrid& grid = level.grid();
  const std::size_t n = grid.unknownCount();
  const BandOrder order(PixelWindow{0, grid.rows, 0, grid.cols});
  coarsest_.reset(n, order.bandWidth());
  const bool image = levels_.size() == 1;
  const float* inverse = level.inverseDiagonal();
  const auto takesPart = [&](int32_t row, int32_t col) { return inverse[grid.at(row, col)] != 0.0f; };
  for (int32_t row = 0; row < grid.rows; ++row) {
    for (int32_t col = 0; col < grid.cols; ++col) {
      double stencil[5][5];
      if (image) {
        fine_.energyStencil(row, col, stencil);
        stencil[2][2] = fine_.diagonal(row, col);
      } else {
        static_cast<const StencilLevel&>(level).fullStencil(row, col, stencil);
      }
      const std::size_t i = order.index(row, col);
      // A cell that takes no part is cut loose, with its own diagonal or, when
      // the held pixels have left it none, with 1; its value is dropped.
      coarsest_.at(i, i) = stencil[2][2] > 0.0 ? stencil[2][2] : 1.0;
      if (!takesPart(row, col)) continue;
      for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
          const int32_t otherRow = row + r - 2;
          const int32_t otherCol = col + c - 2;
          if ((r == 2 && c == 2) || stencil[r][c] == 0.0 || otherRow < 0 || otherRow >= grid.rows || otherCol < 0 ||
              otherCol >= grid.cols || !takesPart(otherRow, otherCol))
            continue;
          // The lower triangle, from the row of the later cell.
          const std::size_t j = order.index(otherRow, otherCol);
          if (j < i) coarsest_.at(i, j) = stencil[r][c];
        }
      }
    }
  }
  coarsest_.factor();
  coarsestValues_.assign(n, 0.0);
}

void MultigridPreconditioner::solveCoarsest(Level& level) {
  const PaddedGrid& grid = level.op->grid();
  const float* inverse = level.op->inverseDiagonal();
  const BandOrder order(PixelWindow{0, grid.rows, 0, grid.cols});
  for (int32_t row = 0; row < grid.rows; ++row)
    for (int32_t col = 0; col < grid.cols; ++col)
      coarsestValues_[order.index(row, col)] = level.b[static_cast<std::size_t>(grid.at(row, col))];
  coarsest_.solve(coarsestValues_);
  for (int32_t row = 0; row < grid.rows; ++row) {
    for (int32_t col = 0; col < grid.cols; ++col) {
      const auto cell = static_cast<std::size_t>(grid.at(row, col));
      const double value = coarsestValues_[order.index(row, col)];
      level.x[cell] = inverse[cell] != 0.0f ? static_cast<float>(value) : 0.0f;
    }
  }
}

const float* MultigridPreconditioner::apply() {
  cycle(0);
  return levels_.front().x.data();
}

void MultigridPreconditioner::cycle(std::size_t index) {
  Level& here = levels_[index];
  if (index + 1 == levels_.size()) {
    solveCoarsest(here);
    return;
  }
  const CycleLevel& op = *here.op;
  Level& below = levels_[index + 1];
  // The residual after the smoothing goes straight to the level below.
  const ResidualRestriction restriction(rowTransfers_[index], colTransfers_[index], below.op->grid(), below.b.data());
  here.smoother.smooth(op, here.b.data(), here.x, here.d, true, threads_, &restriction);
  correct(index + 1);
  // Fixed pixels take no part in the correction.
  prolongateAdd(rowTransfers_[index], colTransfers_[index], below.op->grid(), below.x.data(), op,
                index == 0 && image_->hasFixedPixels(), here.x.data(), threads_);
  here.smoother.smooth(op, here.b.data(), here.x, here.d, false, threads_);
}

bool MultigridPreconditioner::visitedTwice(std::size_t index) const {
  return levels_.size() >= kLeastLevelsForTwiceVisits && index >= kFirstLevelVisitedTwice && index + 1 < levels_.size();
}

void MultigridPreconditioner::correct(std::size_t index) {
  cycle(index);
  if (!visitedTwice(index)) return;
  Level& level = levels_[index];
  const PaddedGrid& grid = level.op->grid();
  // The second visit solves for what the first left: its right-hand side is
  // the first's residual, which nothing reads the level's b for afterwards.
  std::swap(level.x, level.firstVisit);
  threads_.forRows(grid.rows, grid.cols, [&](int32_t firstRow, int32_t endRow) {
    thread_local std::vector<float> residual;
    residual.resize(static_cast<std::size_t>(grid.cols));
    for (int32_t row = firstRow; row < endRow; ++row) {
      float* b = level.b.data() + grid.at(row, 0);
      level.op->residualRow(b, level.firstVisit.data() + grid.at(row, 0), residual.data(), row);
      std::copy(residual.begin(), residual.end(), b);
    }
  });
  cycle(index);
  threads_.forCells(grid, [&](std::size_t first, std::size_t end) {
    for (std::size_t cell = first; cell < end; ++cell) level.x[cell] += level.firstVisit[cell];
  });
}

}  // namespace filamorph
