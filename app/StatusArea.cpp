/*
 * Adds four mouse-selectable labels to the status bar as permanent widgets, which status tips do
 * not overwrite. Every label starts hidden, and showText() hides a label again whenever its text
 * is empty, so a field takes no room until it has something to show. Only the result field
 * stretches to use spare width.
 */
#include "app/StatusArea.h"

#include <QLabel>
#include <QStatusBar>

namespace filamorph {
namespace {

QLabel* addField(QStatusBar* bar, const char* name, int stretch) {
  auto* label = new QLabel(bar);
  label->setObjectName(QLatin1String(name));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setContentsMargins(6, 0, 6, 0);
  bar->addPermanentWidget(label, stretch);
  label->hide();
  return label;
}

void showText(QLabel* label, const QString& text) {
  label->setText(text);
  // The tool tip repeats the text, so a result cut off by the window's width can still be read in
  // full.
  label->setToolTip(text);
  label->setVisible(!text.isEmpty());
}

}  // namespace

StatusArea::StatusArea(QStatusBar* bar)
    : result_(addField(bar, "StatusResult", 1)),
      file_(addField(bar, "StatusFile", 0)),
      picture_(addField(bar, "StatusPicture", 0)),
      zoom_(addField(bar, "StatusZoom", 0)) {
  // A long result gives way to the window's width rather than widening it.
  result_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // With the Ignored policy the label could shrink to nothing. The 120-pixel minimum keeps part of
  // a result visible.
  result_->setMinimumWidth(120);
}

void StatusArea::showFile(const QString& fileName, const QString& picture) {
  showText(file_, fileName);
  showText(picture_, picture);
}

void StatusArea::showZoom(const QString& zoom) { showText(zoom_, zoom); }

void StatusArea::showResult(const QString& result) { showText(result_, result); }

QString StatusArea::result() const { return result_->text(); }

}  // namespace filamorph
