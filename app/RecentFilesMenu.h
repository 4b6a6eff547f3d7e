#ifndef FILAMORPH_APP_RECENTFILESMENU_H
#define FILAMORPH_APP_RECENTFILESMENU_H
// File > Recent Files: the files last opened, kept between runs.

#include <QMenu>

namespace filamorph {

// Rebuilt from the settings each time it opens and at every refresh(); it is
// disabled while it has no file to offer.
class RecentFilesMenu : public QMenu {
  Q_OBJECT
 public:
  explicit RecentFilesMenu(QWidget* parent = nullptr);
  void refresh();

 signals:
  void fileChosen(const QString& fileName);
};

}  // namespace filamorph

#endif  // FILAMORPH_APP_RECENTFILESMENU_H
