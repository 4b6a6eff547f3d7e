#include "app/ImageView.h"

#include <QPainter>
#include <algorithm>

#include "app/PictureConversion.h"

namespace filamorph {

ImageView::ImageView(const ImageControl& control, QPoint origin, QWidget* parent)
    : QWidget(parent), control_(control), origin_(origin) {
  refresh();
}

void ImageView::refresh() {
  // Controls above the parent's top edge are clipped to it rather than lost.
  const int x = std::max(0, control_.left - origin_.x());
  const int y = std::max(0, control_.top - origin_.y());
  setGeometry(x, y, std::max(0, control_.width), std::max(0, control_.height));
  setToolTip(QString::fromStdString(control_.hint));
  // A control without a picture takes no room: the side image of the
  // contour and model views is only placed, never drawn.
  setHidden(control_.picture.empty());
  pictureStale_ = true;
  update();
}

const QImage& ImageView::shownImage() {
  if (pictureStale_) {
    image_ = toQImage(control_.picture);
    pictureStale_ = false;
  }
  return image_;
}

void ImageView::paintEvent(QPaintEvent*) {
  const QImage& image = shownImage();
  if (image.isNull()) return;
  QPainter painter(this);
  // Enlarged, the view shows the true pixels (nearest neighbour); reduced,
  // it averages them, so that fine lines do not break up.
  const bool reduced = width() < image.width() || height() < image.height();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, control_.stretch && reduced);
  if (control_.stretch) {
    painter.drawImage(rect(), image);
  } else if (control_.center) {
    painter.drawImage((width() - image.width()) / 2, (height() - image.height()) / 2, image);
  } else {
    painter.drawImage(0, 0, image);
  }
}

}  // namespace filamorph
