/*
 * Turns the results of Reconstruct, Compress to File and the selection measure, and the solver's
 * progress, into the texts shown in the status area and the progress window. Sizes become bytes
 * and bits per pixel of the image. Quality becomes PSNR and SSIM against a reference, but only
 * when its size matches. Durations under a minute are written as seconds with decimals; longer
 * ones go through describeDuration().
 */
#include "app/StatusReport.h"

#include <QFileInfo>
#include <cmath>
#include <optional>

#include "commands/CommandParameters.h"
#include "evaluation/Metrics.h"

namespace filamorph {
namespace {

// 'g' with six significant digits switches to exponent form for small values, so a mean change of
// 0.00001 reads 1e-05 instead of 0.
QString number(double value, int precision = 6) {
  return QString::number(value, 'g', precision);
}

QString duration(double seconds) {
  return QString::fromStdString(describeDuration(seconds));
}

QString psnrText(double psnr) {
  return std::isinf(psnr) ? QStringLiteral("identical") : QStringLiteral("%1 dB").arg(psnr, 0, 'f', 2);
}

// Example: 1024 bytes for a 128 x 64 image give 8192 bits over 8192 pixels, "1.000". Both callers
// check that width and height are positive before calling.
QString bitsPerPixel(uint64_t bytes, int32_t width, int32_t height) {
  const double pixels = static_cast<double>(width) * static_cast<double>(height);
  return QString::number(static_cast<double>(bytes) * 8.0 / pixels, 'f', 3);
}

QString qualityAgainst(const Reconstructor& reconstruction, const ModelReference::Reference& reference) {
  const Plane<uint8_t>& rebuilt = reconstruction.grayPlane;
  // When the sizes differ or the reconstruction is empty, no quality part is added, and the report
  // ends after the mean change.
  if (reference.gray.rows() != rebuilt.rows() || reference.gray.cols() != rebuilt.cols() || rebuilt.size() == 0)
    return {};
  const double psnr = evaluation::psnr(reference.gray, rebuilt);
  const double ssim = evaluation::ssim(reference.gray, rebuilt);
  // SSIM needs an image at least as large as its window.
  const QString ssimText = std::isnan(ssim) ? QStringLiteral("n/a") : QString::number(ssim, 'f', 4);
  // Only the reference's base name appears, not its folder.
  return QStringLiteral("; against the gray levels of %1: PSNR %2, SSIM %3")
      .arg(QFileInfo(reference.fileName).fileName(), psnrText(psnr), ssimText);
}

}  // namespace

// Time examples: 3.456 s reads "3.46 s", 42.25 s reads "42.3 s" (one decimal from ten seconds on),
// and 75 s goes to describeDuration().
QString reconstructionReport(const Reconstructor& reconstruction, double seconds,
                             const ModelReference::Reference* reference) {
  // Short solves in hundredths of a second: whole seconds would read "0 s".
  const QString time = seconds < 60.0 ? QStringLiteral("%1 s").arg(seconds, 0, 'f', seconds < 10.0 ? 2 : 1)
                                      : duration(seconds);
  QString report = QStringLiteral("Reconstructed in %1 sweeps (%2), final mean change %3")
                       .arg(reconstruction.sweepCount)
                       .arg(time)
                       .arg(number(static_cast<double>(reconstruction.meanChange)));
  // A null reference, as for a model read from a coded file, leaves out PSNR and SSIM.
  if (reference != nullptr) report += qualityAgainst(reconstruction, *reference);
  return report;
}

// The caller passes the written file's size on disk. A width or height of zero or less drops the
// bits-per-pixel part and keeps the byte count.
QString compressionReport(const QString& fileName, qint64 bytes, int32_t width, int32_t height) {
  QString report = QStringLiteral("Wrote %1: %2 bytes").arg(QFileInfo(fileName).fileName()).arg(bytes);
  if (width > 0 && height > 0) {
    report += QStringLiteral(", %1 bits per pixel of the %2 x %3 image")
                  .arg(bitsPerPixel(static_cast<uint64_t>(bytes), width, height))
                  .arg(width)
                  .arg(height);
  }
  return report;
}

// The size comes from the measured coder. The PSNR part appears only when the measure had a
// reference of the same size.
QString selectionReport(const SelectionMeasurement& measurement) {
  QString report = QStringLiteral("Selection of %1 contours: the file would take %2 bytes")
                       .arg(measurement.contoursWritten)
                       .arg(measurement.bytes);
  if (measurement.width > 0 && measurement.height > 0)
    report += QStringLiteral(", %1 bits per pixel").arg(bitsPerPixel(measurement.bytes, measurement.width, measurement.height));
  if (measurement.psnr) {
    report += QStringLiteral("; converged PSNR %1 against %2")
                  .arg(psnrText(*measurement.psnr), QFileInfo(measurement.referenceName).fileName());
  }
  return report;
}

QString pictureDescription(const Bitmap& picture) {
  // PixelFormat::None, and any value the switch does not list, leave the text "no pixels".
  const char* depth = "no pixels";
  switch (picture.format) {
    case PixelFormat::None: break;
    case PixelFormat::Bits1: depth = "1-bit"; break;
    case PixelFormat::Bits2: depth = "2-bit"; break;
    case PixelFormat::Bits4: depth = "4-bit"; break;
    case PixelFormat::Bits8: depth = "8-bit"; break;
    case PixelFormat::Bits16: depth = "16-bit"; break;
    case PixelFormat::Bits24: depth = "24-bit"; break;
    case PixelFormat::Bits32: depth = "32-bit"; break;
    case PixelFormat::Bits64: depth = "64-bit"; break;
    case PixelFormat::Compressed: depth = "compressed"; break;
  }
  QString text = QStringLiteral("%1 x %2, %3").arg(picture.width).arg(picture.height).arg(QLatin1String(depth));
  // A picture whose pixels the program cannot use still shows its declared size and depth,
  // followed by "(not supported)".
  if (!picture.hasPixels()) text += QStringLiteral(" (not supported)");
  return text;
}

// The size is the analysis's as read from the coded file; the count is the length of its contour
// list.
QString codedDescription(const ContourCoder& analysis) {
  return QStringLiteral("%1 x %2, coded: %3 contours")
      .arg(analysis.width)
      .arg(analysis.height)
      .arg(analysis.contours.size());
}

QString fixedDetectionValues() {
  const EdgeParameters& p = kDetectContoursParameters;
  // Reads the constants Detect Contours runs with. Lambda and tau get one decimal under their
  // Greek letters, and the two thresholds are followed by a percent sign.
  return QStringLiteral("\u03bb %1, \u03c4 %2, FLength %3, TLow %4%, THigh %5%")
      .arg(static_cast<double>(p.lambda), 0, 'f', 1)
      .arg(static_cast<double>(p.tau), 0, 'f', 1)
      .arg(p.filterLength)
      .arg(p.lowThreshold)
      .arg(p.highThreshold);
}

QString progressReport(const ConvergenceProgress& progress) {
  QString text = QStringLiteral("Sweep %1\nMean change %2 (tolerance %3)\nElapsed %4")
                     .arg(progress.sweep())
                     .arg(number(static_cast<double>(progress.meanChange())))
                     .arg(number(static_cast<double>(progress.tolerance())))
                     .arg(duration(progress.elapsedSeconds()));
  const std::optional<double> remaining = progress.remainingSeconds();
  // The estimate joins the third line. Until ConvergenceProgress can give one, the text says the
  // time left is still being estimated.
  text += remaining ? QStringLiteral(", about %1 left").arg(duration(*remaining))
                    : QStringLiteral(", estimating the time left");
  return text;
}

}  // namespace filamorph
