/*
 * Builds File > Recent Files from the list WindowSettings keeps. Each entry emits fileChosen with
 * its full path, and Clear Menu empties the list and rebuilds the menu. refresh() runs at
 * construction and again before each showing, so the entries follow changes to the settings made
 * elsewhere.
 */
#include "app/RecentFilesMenu.h"

#include <QFileInfo>

#include "app/WindowSettings.h"

namespace filamorph {

RecentFilesMenu::RecentFilesMenu(QWidget* parent) : QMenu(QStringLiteral("Recent Files"), parent) {
  setObjectName(QStringLiteral("RecentFiles1"));
  setToolTipsVisible(true);
  connect(this, &QMenu::aboutToShow, this, &RecentFilesMenu::refresh);
  refresh();
}

void RecentFilesMenu::refresh() {
  // An item may be refreshed away while its own signal runs: it goes later.
  for (QAction* item : actions()) {
    removeAction(item);
    item->deleteLater();
  }
  const QStringList files = WindowSettings::recentFiles();
  for (int i = 0; i < files.size(); ++i) {
    const QString& file = files[i];
    // The number becomes the item's keyboard mnemonic (&1, &2, ...). The caption shows only the
    // base name; the tool tip holds the full path.
    QAction* item = addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(file).fileName()));
    item->setToolTip(file);
    connect(item, &QAction::triggered, this, [this, file] { emit fileChosen(file); });
  }
  if (!files.isEmpty()) {
    addSeparator();
    QAction* clearItem = addAction(QStringLiteral("Clear Menu"));
    clearItem->setObjectName(QStringLiteral("ClearRecentFiles"));
    connect(clearItem, &QAction::triggered, this, [this] {
      WindowSettings::clearRecentFiles();
      refresh();
    });
  }
  // With no file, the Recent Files entry in the File menu is greyed out rather than opening an
  // empty menu.
  menuAction()->setEnabled(!files.isEmpty());
}

}  // namespace filamorph
