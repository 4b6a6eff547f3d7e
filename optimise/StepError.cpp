/*
 * Measures what one weight step costs a contour: its samples become a one-contour layout whose
 * groups are runs of `step` points, and the local least-squares misfit of those groups to `levels`
 * is returned.
 */
#include "optimise/StepError.h"

#include <cstddef>
#include <map>

#include "optimise/ToneFit.h"

namespace filamorph {

double stepFitError(const std::vector<ModelSample>& samples, const std::vector<double>& levels, int32_t step) {
  // The samples as a one-contour model whose groups are the runs.
  SampleLayout layout;
  ToneGroups groups;
  std::map<int32_t, std::vector<int32_t>> runs;
  for (std::size_t s = 0; s < samples.size(); ++s) {
    layout.samples.push_back(samples[s]);
    // Step 4 puts points 0 to 3 in run 0 and point 5 in run 1; step 0 puts every sample in run 0.
    runs[step <= 0 ? 0 : samples[s].point / step].push_back(static_cast<int32_t>(s));
  }
  groups.count = static_cast<int32_t>(runs.size());
  groups.groupOfSample.resize(samples.size());
  groups.shared.assign(runs.size(), step <= 0 ? 1 : 0);
  groups.sampleStart.push_back(0);
  int32_t group = 0;
  for (const auto& [run, members] : runs) {
    for (const int32_t s : members) {
      groups.groupOfSample[static_cast<std::size_t>(s)] = group;
      groups.sampleIndex.push_back(s);
    }
    groups.sampleStart.push_back(static_cast<int32_t>(groups.sampleIndex.size()));
    ++group;
  }
  return localFitError(layout, groups, levels);
}

}  // namespace filamorph
