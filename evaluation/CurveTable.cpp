/*
 * Renders the curve results as plain text and as CSV. formatCurveTable pads the image column to
 * the longest name and prints the Bjontegaard figures per image and their means. It then prints a
 * row per optimised target, set beside JPEG 2000 at the same setting and the largest JPEG file
 * within the target's byte budget, and lists failed images and messages last. formatCurveCsv
 * writes one row per point of each successful image.
 */
#include "evaluation/CurveTable.h"

#include <algorithm>
#include <cinttypes>
#include <optional>

#include "base/TextFormat.h"
#include "evaluation/CurveComparison.h"
#include "evaluation/TableFields.h"

namespace filamorph::evaluation {
namespace {

// For example, -8.5 prints as "-8.50 %"; an empty value prints as n/a.
std::string percent(const std::optional<double>& value) {
  return value ? format("%+.2f %%", *value) : std::string("n/a");
}
std::string decibels(const std::optional<double>& value) {
  return value ? format("%+.2f dB", *value) : std::string("n/a");
}

std::string psnrRange(const std::optional<DeltaRate>& rate) {
  return rate ? format("%.2f-%.2f dB", rate->lowPsnr, rate->highPsnr) : std::string("no common range");
}

// The point of coder at setting, if it was measured.
const CurvePoint* pointAt(const ImageCurves& curves, CurveCoder coder, const std::string& setting) {
  for (const CurvePoint& point : curves.points) {
    // Matching is on the setting string, so both coders' settings must be formatted alike;
    // rateLabel gives both the same %g form.
    if (point.coder == coder && point.setting == setting) return &point;
  }
  return nullptr;
}

// JPEG's largest file within bytes, if any.
const CurvePoint* largestJpegWithin(const ImageCurves& curves, uint64_t bytes) {
  const CurvePoint* best = nullptr;
  for (const CurvePoint& point : curves.points) {
    // Only a strictly larger size replaces the current best, so among equal sizes the first one
    // stored wins. The result is nullptr when every JPEG file exceeds bytes.
    if (point.coder == CurveCoder::Jpeg && point.bytes <= bytes && (!best || point.bytes > best->bytes)) best = &point;
  }
  return best;
}

std::string pointFields(const CurvePoint* point) {
  // Dashes in the same widths keep the columns aligned for a missing point.
  if (!point) return format("%8s %6s %8s", "-", "-", "-");
  return format("%8" PRIu64 " %6.3f %8s", point->bytes, point->bitsPerPixel, decimal(point->psnr, 2).c_str());
}

// One block per coder compared with: " | rate PSNR range".
constexpr const char* kBlock = " | %10s %9s %15s";

std::string comparisonTable(const std::vector<ImageCurves>& results, int name) {
  std::string table =
      "Bjontegaard figures of the optimising encoder against each coder (delta rate at equal PSNR over the common "
      "PSNR range, delta PSNR at equal rate; codec files rebuilt by the converged fill-in):\n";
  table += format("%-*s", name, "image");
  for (CurveCoder coder : kComparedCoders)
    table += format(" | %-36s", ("against " + std::string(curveCoderName(coder))).c_str());
  table += format("\n%-*s", name, "");
  for (std::size_t i = 0; i < kComparedCoders.size(); ++i) table += format(kBlock, "rate", "PSNR", "common PSNR");
  table += "\n";
  for (const ImageCurves& r : results) {
    // Failed images are left out here and listed after the tables.
    if (!r.ok()) continue;
    table += format("%-*s", name, r.name.c_str());
    for (const CurveComparison& c : compareOptimised(r)) {
      const std::optional<double> rate = c.rate ? std::optional(c.rate->percent) : std::nullopt;
      const std::optional<double> psnr = c.psnr ? std::optional(c.psnr->decibels) : std::nullopt;
      table += format(kBlock, percent(rate).c_str(), decibels(psnr).c_str(), psnrRange(c.rate).c_str());
    }
    table += "\n";
  }
  // Each mean names how many images it is over: those with a common range.
  table += format("%-*s", name, "mean");
  for (const MeanComparison& m : meanComparisons(results)) {
    const std::string over =
        m.rateImages == m.psnrImages ? format("of %d", m.rateImages) : format("of %d/%d", m.rateImages, m.psnrImages);
    table += format(kBlock, percent(m.ratePercent).c_str(), decibels(m.psnrDecibels).c_str(), over.c_str());
  }
  return table + "\n";
}

std::string targetTable(const std::vector<ImageCurves>& results, int name) {
  std::string table = format("\n%-*s %6s | %-25s | %-25s | %-30s\n", name, "image", "target", "optimised (converged)",
                             "JPEG 2000", "largest JPEG within the target");
  table += format("%-*s %6s | %8s %6s %8s | %8s %6s %8s | %4s %8s %6s %8s\n", name, "", "bpp", "bytes", "bpp",
                  "PSNR dB", "bytes", "bpp", "PSNR dB", "q", "bytes", "bpp", "PSNR dB");
  for (const ImageCurves& r : results) {
    if (!r.ok()) continue;
    for (const CurvePoint& target : r.points) {
      if (target.coder != CurveCoder::Optimised) continue;
      // The optimised point's byte budget decides which JPEG file counts as within the target.
      const CurvePoint* jpeg = largestJpegWithin(r, target.targetBytes);
      table +=
          format("%-*s %6s | %s | %s | %4s %s\n", name, r.name.c_str(), target.setting.c_str(),
                 pointFields(&target).c_str(), pointFields(pointAt(r, CurveCoder::Jpeg2000, target.setting)).c_str(),
                 jpeg ? jpeg->setting.c_str() : "-", pointFields(jpeg).c_str());
    }
  }
  return table;
}

}  // namespace

std::string formatCurveTable(const std::vector<ImageCurves>& results) {
  // Starts at the width of the "image" heading.
  std::size_t width = 5;  // "image"
  for (const ImageCurves& r : results) width = std::max(width, r.name.size());
  // Converted for the %*s field width, which takes an int.
  const int name = static_cast<int>(width);
  std::string table = comparisonTable(results, name) + targetTable(results, name);

  bool heading = false;
  for (const ImageCurves& r : results) {
    if (r.ok()) continue;
    // The heading is written once, before the first failed image.
    if (!heading) table += "\nNot measured:\n";
    heading = true;
    table += r.name + " error: " + r.error + "\n";
  }
  return table + messageLines(results, "Messages:");
}

std::string curveCsvHeader() {
  return "image,width,height,coder,setting,target_bytes,bytes,bpp,psnr_db,exact_psnr_db,contours,build\n";
}

std::string formatCurveCsv(const std::vector<ImageCurves>& results) {
  std::string csv = curveCsvHeader();
  for (const ImageCurves& r : results) {
    if (!r.ok()) continue;
    for (const CurvePoint& p : r.points) {
      csv += csvField(r.name);
      csv += format(",%" PRId32 ",%" PRId32 ",%s,%s,", r.width, r.height, curveCoderName(p.coder), p.setting.c_str());
      // Left empty when no target was set, which is the case for default encoder and JPEG points.
      if (p.targetBytes > 0) csv += std::to_string(p.targetBytes);
      csv += format(",%" PRIu64 ",%.6f,%s,%s,%" PRId64 ",", p.bytes, p.bitsPerPixel, decimal(p.psnr, 4).c_str(),
                    decimal(p.exactPsnr, 4).c_str(), p.contours);
      // The build passes through csvField like the image name and ends the row.
      csv += csvField(r.build) + "\n";
    }
  }
  return csv;
}

}  // namespace filamorph::evaluation
