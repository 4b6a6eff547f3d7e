#ifndef FILAMORPH_EVALUATION_CURVEREPORT_H
#define FILAMORPH_EVALUATION_CURVEREPORT_H
// The self-contained HTML report of the rate-distortion curves.

#include <string>
#include <vector>

#include "base/Status.h"
#include "evaluation/CurveEvaluation.h"

namespace filamorph::evaluation {

// One page with no outside references: Bjontegaard's figures of the
// optimising encoder against the default encoder, JPEG and JPEG 2000 per
// image and as a mean, with their common ranges; then for every measured
// image its four curves (inline SVG) and the points at the targets; failed
// images are listed with their errors. Written as writePage writes.
std::string curveReportHtml(const std::vector<ImageCurves>& results, const CurveSettings& settings);
Status writeCurveReport(const std::string& page, const std::vector<ImageCurves>& results,
                        const CurveSettings& settings);

}  // namespace filamorph::evaluation

#endif  // FILAMORPH_EVALUATION_CURVEREPORT_H
