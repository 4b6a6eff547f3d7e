// Lays the selected contours' profile models into the two model planes.

#include "contours/ContourCoder.h"
#include "model/ModelWalk.h"
#include "model/ProfileModel.h"

namespace filamorph {

// Each pixel the walk hands over is already marked in sparsenessPlane; depthPlane receives that
// profile's gray level at the same place.
void ContourCoder::renderModel(Plane<uint8_t>& sparsenessPlane, Plane<uint8_t>& depthPlane) const {
  walkModelPixels(*this, sparsenessPlane, [&](std::size_t c, std::size_t j, int32_t offset, int32_t row, int32_t col) {
    const ContourPoint& point = contours[c].points[j];
    // The walk is bounded by sparsenessPlane only, so this keeps a smaller depthPlane from being
    // written out of range.
    if (row >= depthPlane.rows() || col >= depthPlane.cols()) return;
    const ProfileWeights weights{point.weightLeft, point.weightMiddle, point.weightRight, point.baseLevel};
    // The three offsets are measured from the profile's left end, its point and its right end:
    // leftExtent 1, rightExtent 1, offset -1 gives 0, -1, -2.
    const float value =
        clampGrayLevel(profileModelValue(weights, offset + point.leftExtent, offset, offset - point.rightExtent));
    depthPlane[row][col] = static_cast<uint8_t>(value);
  });
}

}  // namespace filamorph
