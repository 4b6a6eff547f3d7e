#ifndef FILAMORPH_RECONSTRUCT_SOLVER_H
#define FILAMORPH_RECONSTRUCT_SOLVER_H
// The two fill-in solvers a caller can ask for, and their names on command lines and in Python.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace filamorph {

// Exact: the sweeps of Reconstruct, stopped by their tolerance. Converged:
// the fill-in those sweeps tend to, solved to convergence.
enum class Solver { Exact, Converged };

inline constexpr std::array<Solver, 2> kSolvers{Solver::Exact, Solver::Converged};

constexpr std::string_view solverName(Solver solver) {
  return solver == Solver::Exact ? "exact" : "converged";
}

inline std::optional<Solver> parseSolver(std::string_view name) {
  for (Solver solver : kSolvers) {
    if (solverName(solver) == name) return solver;
  }
  return std::nullopt;
}

inline std::vector<std::string> solverNames() {
  std::vector<std::string> names;
  for (Solver solver : kSolvers) names.emplace_back(solverName(solver));
  return names;
}

}  // namespace filamorph

#endif  // FILAMORPH_RECONSTRUCT_SOLVER_H
