/*
 * Lays out the sample pixels of a model and sorts them into tone groups, each group owning one
 * stored triple. layOutSamples walks the model's pixels in rasterisation order and records, for
 * each pixel, its grid cell, its owning contour and point, and the two integer weights its triple
 * multiplies. groupTones numbers the groups contour by contour and then counting-sorts the
 * samples, so that each group's samples lie together in sampleIndex. groupOf reads
 * firstGroupOfContour, so it only works on a ToneGroups that groupTones has filled.
 */
#include "optimise/ToneGroups.h"

#include <cstdlib>

#include "model/ModelWalk.h"

namespace filamorph {

SampleLayout layOutSamples(const ContourCoder& model, const PaddedGrid& grid) {
  SampleLayout layout;
  layout.mask.allocate(grid.rows, grid.cols, true);
  walkModelPixels(model, layout.mask, [&](std::size_t c, std::size_t j, int32_t offset, int32_t row, int32_t col) {
    const ContourPoint& point = model.contours[c].points[j];
    // The right weight is minus the other two: a (|t + L| - |t - R|) + b (|t| - |t - R|) + c.
    const int32_t toRight = std::abs(offset - point.rightExtent);
    layout.samples.push_back({grid.at(row, col), static_cast<int32_t>(c), static_cast<int32_t>(j),
                              std::abs(offset + point.leftExtent) - toRight, std::abs(offset) - toRight});
  });
  return layout;
}

int32_t ToneGroups::groupOf(const Contour& contour, int32_t contourIndex, int32_t point) const {
  const int32_t first = firstGroupOfContour[static_cast<std::size_t>(contourIndex)];
  // A step of 0 or less puts every point in the contour's one group. Otherwise point 9 with step 4
  // falls in group first + 2.
  return contour.weightStep <= 0 ? first : first + point / contour.weightStep;
}

ToneGroups groupTones(const SampleLayout& layout, const ContourCoder& model) {
  ToneGroups groups;
  groups.firstGroupOfContour.reserve(model.contours.size() + 1);
  for (const Contour& contour : model.contours) {
    groups.firstGroupOfContour.push_back(groups.count);
    const auto points = static_cast<int32_t>(contour.points.size());
    // Ceiling division: 10 points with step 4 give 3 groups.
    const int32_t count = contour.weightStep <= 0 ? 1 : (points + contour.weightStep - 1) / contour.weightStep;
    // Only contours with selected == 1 add groups. The others still get a first index, equal to
    // the next contour's, so they span no groups.
    groups.count += contour.selected == 1 ? count : 0;
    groups.shared.insert(groups.shared.end(), static_cast<std::size_t>(contour.selected == 1 ? count : 0),
                         contour.weightStep <= 0 ? 1 : 0);
  }
  // The closing entry lets firstGroupOfContour[c + 1] mark the end of the last contour's groups.
  groups.firstGroupOfContour.push_back(groups.count);

  groups.groupOfSample.reserve(layout.samples.size());
  // Each count is stored one slot up, so the running sum below turns counts into start offsets.
  groups.sampleStart.assign(static_cast<std::size_t>(groups.count) + 1, 0);
  for (const ModelSample& sample : layout.samples) {
    const int32_t group =
        groups.groupOf(model.contours[static_cast<std::size_t>(sample.contour)], sample.contour, sample.point);
    groups.groupOfSample.push_back(group);
    ++groups.sampleStart[static_cast<std::size_t>(group) + 1];
  }
  // Counts {0, 2, 3} become starts {0, 2, 5}: group 0 holds entries 0..2 and group 1 holds entries
  // 2..5.
  for (std::size_t g = 0; g < static_cast<std::size_t>(groups.count); ++g)
    groups.sampleStart[g + 1] += groups.sampleStart[g];
  groups.sampleIndex.resize(layout.samples.size());
  // next holds one write cursor per group. Because samples are placed in layout order, each
  // group's samples keep their rasterisation order.
  std::vector<int32_t> next(groups.sampleStart.begin(), groups.sampleStart.end() - 1);
  for (std::size_t s = 0; s < layout.samples.size(); ++s) {
    groups.sampleIndex[static_cast<std::size_t>(next[static_cast<std::size_t>(groups.groupOfSample[s])]++)] =
        static_cast<int32_t>(s);
  }
  return groups;
}

}  // namespace filamorph
