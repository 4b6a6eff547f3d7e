/*
 * Renders the results as text and as CSV. formatTable writes two aligned tables, the measures and
 * then the stage times in milliseconds, with the name column padded to the longest name. It then
 * appends the codec messages. Failed images show their error in the first table and are skipped in
 * the second. formatCsv writes one line per successful image under csvHeader's columns. Measures
 * go through decimal, and names and builds go through csvField.
 */
#include "evaluation/ResultTable.h"

#include "base/TextFormat.h"
#include "evaluation/TableFields.h"

#include <algorithm>
#include <cinttypes>

namespace filamorph::evaluation {
namespace {

// The width starts at 5, the length of the "image" heading, so the column is never narrower than
// its heading; a longer name widens it.
std::size_t nameWidth(const std::vector<ImageEvaluation>& results) {
  std::size_t width = 5;  // "image"
  for (const ImageEvaluation& result : results) width = std::max(width, result.name.size());
  return width;
}

}  // namespace

std::string formatTable(const std::vector<ImageEvaluation>& results) {
  // The width is cast to int because the * in %-*s takes an int.
  const int name = static_cast<int>(nameWidth(results));
  std::string table = format("%-*s %9s %4s %8s %6s %8s %8s %8s %7s %6s | %4s %8s %6s %8s %7s | %8s %7s %5s\n", name,
                             "image", "size", "keep", "bytes", "bpp", "contours", "points", "PSNR dB", "SSIM", "sweeps",
                             "JPEG", "bytes", "bpp", "PSNR dB", "SSIM", "conv. dB", "SSIM", "steps");
  for (const ImageEvaluation& r : results) {
    if (!r.ok()) {
      table += format("%-*s error: %s\n", name, r.name.c_str(), r.error.c_str());
      continue;
    }
    // The size is assembled first so that "WxH" pads as a single %9s field.
    const std::string size = format("%" PRId32 "x%" PRId32, r.width, r.height);
    // Because measures pass through decimal, an infinite PSNR prints as "inf" and a NaN SSIM as
    // "nan" within their columns. The JPEG quality prints as q plus three characters, so 75
    // appears as "q 75".
    table +=
        format("%-*s %9s %4s %8" PRIu64 " %6.3f %8" PRId64 " %8" PRId64 " %8s %7s %6" PRId32 " | q%3d %8" PRIu64
               " %6.3f %8s %7s | %8s %7s %5" PRId32 "\n",
               name, r.name.c_str(), size.c_str(), r.codec.keep.c_str(), r.codec.bytes, r.codec.bitsPerPixel,
               r.codec.contours, r.codec.points, decimal(r.codec.psnr, 2).c_str(), decimal(r.codec.ssim, 4).c_str(),
               r.codec.sweeps, r.jpeg.quality, r.jpeg.bytes, r.jpeg.bitsPerPixel, decimal(r.jpeg.psnr, 2).c_str(),
               decimal(r.jpeg.ssim, 4).c_str(), decimal(r.codec.convergedPsnr, 2).c_str(),
               decimal(r.codec.convergedSsim, 4).c_str(), r.codec.convergedSteps);
  }

  // The timing table reuses the name width so that its rows line up under the first table's names.
  table += format("\n%-*s %8s %9s %8s %8s %8s %8s %14s %9s   (milliseconds)\n", name, "image", "import", "detection",
                  "tracing", "model", "writing", "reading", "reconstruction", "converged");
  for (const ImageEvaluation& r : results) {
    if (!r.ok()) continue;
    const StageTimes& t = r.times;
    table += format("%-*s %8.1f %9.1f %8.1f %8.1f %8.1f %8.1f %14.1f %9.1f\n", name, r.name.c_str(), t.import,
                    t.detection, t.tracing, t.model, t.writing, t.reading, t.reconstruction, t.convergedReconstruction);
  }

  return table + messageLines(results, "Codec messages:");
}

// The 28 columns must stay in the order formatCsv appends its fields: image, 10 codec fields, 5
// JPEG, 7 stage times, 4 converged fields, build.
std::string csvHeader() {
  return "image,width,height,keep,bytes,bpp,contours,points,psnr_db,ssim,sweeps,"
         "jpeg_quality,jpeg_bytes,jpeg_bpp,jpeg_psnr_db,jpeg_ssim,"
         "import_ms,detection_ms,tracing_ms,model_ms,writing_ms,reading_ms,reconstruction_ms,"
         "converged_psnr_db,converged_ssim,converged_steps,converged_reconstruction_ms,build\n";
}

std::string formatCsv(const std::vector<ImageEvaluation>& results) {
  std::string csv = csvHeader();
  for (const ImageEvaluation& r : results) {
    if (!r.ok()) continue;
    const StageTimes& t = r.times;
    csv += csvField(r.name);
    csv += format(",%" PRId32 ",%" PRId32 ",%s,%" PRIu64 ",%.6f,%" PRId64 ",%" PRId64 ",%s,%s,%" PRId32, r.width,
                  r.height, r.codec.keep.c_str(), r.codec.bytes, r.codec.bitsPerPixel, r.codec.contours,
                  r.codec.points, decimal(r.codec.psnr, 4).c_str(), decimal(r.codec.ssim, 6).c_str(), r.codec.sweeps);
    csv += format(",%d,%" PRIu64 ",%.6f,%s,%s", r.jpeg.quality, r.jpeg.bytes, r.jpeg.bitsPerPixel,
                  decimal(r.jpeg.psnr, 4).c_str(), decimal(r.jpeg.ssim, 6).c_str());
    csv += format(",%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f", t.import, t.detection, t.tracing, t.model, t.writing,
                  t.reading, t.reconstruction);
    // The trailing comma separates the converged time from the build field that follows.
    csv += format(",%s,%s,%" PRId32 ",%.3f,", decimal(r.codec.convergedPsnr, 4).c_str(),
                  decimal(r.codec.convergedSsim, 6).c_str(), r.codec.convergedSteps, t.convergedReconstruction);
    // The build is quoted only when it needs to be, and the line ends with "\n" alone.
    csv += csvField(r.build) + "\n";
  }
  return csv;
}

}  // namespace filamorph::evaluation
