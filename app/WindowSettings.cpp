/*
 * Keeps the window's remembered state in a per-user INI file, opening a fresh QSettings in each
 * call so that nothing is held between a read and a write. Recent files are stored as absolute
 * paths, most recent first, and are filtered to files that still exist on every read. Dialog
 * folders are stored under "folders/" followed by the dialog's name.
 */
#include "app/WindowSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace filamorph {
namespace {

QSettings settings() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Filamorph"),
                   QStringLiteral("filamorph-gui"));
}

const QString kRecentFiles = QStringLiteral("recentFiles");
const QString kFitToWindow = QStringLiteral("view/fitToWindow");

QString folderKey(const QString& dialogName) { return QStringLiteral("folders/") + dialogName; }

}  // namespace

QStringList WindowSettings::recentFiles() {
  QStringList files = settings().value(kRecentFiles).toStringList();
  // addRecentFile builds on this filtered list, so files that have gone are also dropped from what
  // it writes back.
  files.removeIf([](const QString& file) { return !QFileInfo(file).isFile(); });
  return files;
}

void WindowSettings::addRecentFile(const QString& fileName) {
  // An absolute path makes a file given relatively and absolutely one entry; removing it before
  // prepending moves a repeat to the front instead of listing it twice.
  const QString absolute = QFileInfo(fileName).absoluteFilePath();
  QStringList files = recentFiles();
  files.removeAll(absolute);
  files.prepend(absolute);
  while (files.size() > kMaxRecentFiles) files.removeLast();
  settings().setValue(kRecentFiles, files);
}

void WindowSettings::clearRecentFiles() { settings().remove(kRecentFiles); }

QString WindowSettings::folder(const QString& dialogName, const QString& fallback) {
  const QString kept = settings().value(folderKey(dialogName)).toString();
  // A kept folder that has since been deleted gives the fallback, so a dialog does not start in a
  // missing directory.
  return !kept.isEmpty() && QDir(kept).exists() ? kept : fallback;
}

void WindowSettings::setFolder(const QString& dialogName, const QString& folder) {
  settings().setValue(folderKey(dialogName), folder);
}

bool WindowSettings::fitToWindow() { return settings().value(kFitToWindow, false).toBool(); }

void WindowSettings::setFitToWindow(bool fit) { settings().setValue(kFitToWindow, fit); }

}  // namespace filamorph
