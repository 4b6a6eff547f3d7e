#ifndef FILAMORPH_APP_STATUSAREA_H
#define FILAMORPH_APP_STATUSAREA_H
// The status bar's permanent fields: the last result, the file, the picture's
// size and depth, and the zoom. Status tips never wipe them.

#include <QString>

class QLabel;
class QStatusBar;

namespace filamorph {

class StatusArea {
 public:
  explicit StatusArea(QStatusBar* bar);

  // Empty texts hide their fields.
  void showFile(const QString& fileName, const QString& picture);
  void showZoom(const QString& zoom);
  void showResult(const QString& result);

  QString result() const;

 private:
  QLabel* result_;
  QLabel* file_;
  QLabel* picture_;
  QLabel* zoom_;
};

}  // namespace filamorph

#endif  // FILAMORPH_APP_STATUSAREA_H
