#ifndef FILAMORPH_APP_WINDOWSETTINGS_H
#define FILAMORPH_APP_WINDOWSETTINGS_H
// What the window remembers between runs: recent files, the folders of its
// file dialogs and the fit-to-window choice.

#include <QString>
#include <QStringList>

namespace filamorph {

// Each call reads or writes the user's settings file at once, so that a test
// that points QSettings at a temporary folder (QSettings::setPath for the INI
// format) before it runs never touches the user's own settings.
class WindowSettings {
 public:
  static constexpr int kMaxRecentFiles = 8;

  // Most recent first; names of files that no longer exist are dropped.
  static QStringList recentFiles();
  static void addRecentFile(const QString& fileName);
  static void clearRecentFiles();

  // The folder a file dialog (by its component name) last chose a file in,
  // or fallback when none was kept or it no longer exists.
  static QString folder(const QString& dialogName, const QString& fallback);
  static void setFolder(const QString& dialogName, const QString& folder);

  static bool fitToWindow();
  static void setFitToWindow(bool fit);
};

}  // namespace filamorph

#endif  // FILAMORPH_APP_WINDOWSETTINGS_H
