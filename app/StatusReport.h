#ifndef FILAMORPH_APP_STATUSREPORT_H
#define FILAMORPH_APP_STATUSREPORT_H
// The results that the status area shows after Reconstruct, Compress to File
// and a measure of the contour selection, and the progress window's text
// while the solver runs.

#include <QString>
#include <cstdint>

#include "app/ModelReference.h"
#include "app/SelectionMeasure.h"
#include "commands/ConvergenceProgress.h"
#include "contours/ContourCoder.h"
#include "image/Bitmap.h"
#include "reconstruct/Reconstructor.h"

namespace filamorph {

// Sweeps, time and final mean change; with a reference of the same size, PSNR
// and SSIM of the reconstruction against it.
QString reconstructionReport(const Reconstructor& reconstruction, double seconds,
                             const ModelReference::Reference* reference);

// The coded file's size in bytes and in bits per pixel of the image.
QString compressionReport(const QString& fileName, qint64 bytes, int32_t width, int32_t height);

// The bytes and bits per pixel the selection's file would take, and its
// converged PSNR when it was measured against a reference.
QString selectionReport(const SelectionMeasurement& measurement);

// A picture's size and depth as the file declares it: "130 x 128, 24-bit".
QString pictureDescription(const Bitmap& picture);
// A coded file's image size and contours.
QString codedDescription(const ContourCoder& analysis);
// The values Detect Contours always uses.
QString fixedDetectionValues();

// Sweep, mean change against the tolerance, elapsed time and the estimate.
QString progressReport(const ConvergenceProgress& progress);

}  // namespace filamorph

#endif  // FILAMORPH_APP_STATUSREPORT_H
