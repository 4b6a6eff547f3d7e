#ifndef FILAMORPH_EVALUATION_RATEPLOT_H
#define FILAMORPH_EVALUATION_RATEPLOT_H
// The rate-distortion plots of one image as inline SVG.

#include <string>
#include <vector>

#include "evaluation/Bjontegaard.h"
#include "evaluation/Evaluation.h"

namespace filamorph::evaluation {

// Bits per pixel against PSNR: the codec's points labelled with their keep
// value, the same files rebuilt by the converged fill-in where it ran, the
// JPEG curve beside them, the measured file and its matched JPEG
// ringed. Points of infinite PSNR (lossless) cannot be placed and are left out.
std::string ratePlotSvg(const std::vector<CodecPoint>& codec, const std::vector<JpegPoint>& jpeg,
                        const CodecPoint& chosen, const JpegPoint& matched);

// One curve of a plot of several: its points as (bits per pixel, PSNR),
// drawn joined in rising rate, each marked and with its label (when labels
// has one per point) as the marker's tooltip.
struct PlotCurve {
  std::string name;  // in the legend
  std::string colour;
  enum class Marker { Circle, Square, Diamond, Triangle } marker = Marker::Circle;
  std::vector<RatePoint> points;
  std::vector<std::string> labels;
};

// Bits per pixel on a logarithmic axis, where a constant ratio of rates is a
// constant distance as in Bjontegaard's figures, against PSNR, with a
// legend of the curves. Points of infinite PSNR or no rate are left out.
std::string curvePlotSvg(const std::vector<PlotCurve>& curves);

}  // namespace filamorph::evaluation

#endif  // FILAMORPH_EVALUATION_RATEPLOT_H
