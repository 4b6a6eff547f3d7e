#ifndef FILAMORPH_RECONSTRUCT_GRID_FLATSTARTLEVEL_H
#define FILAMORPH_RECONSTRUCT_GRID_FLATSTARTLEVEL_H
// The one level that both solvers start from where nothing is known.

namespace filamorph {

// The level the sweeps start every pixel without a sample from, and that a
// line without samples gives its pixels here.
inline constexpr double kFlatStartLevel = 128.0;

}  // namespace filamorph

#endif  // FILAMORPH_RECONSTRUCT_GRID_FLATSTARTLEVEL_H
