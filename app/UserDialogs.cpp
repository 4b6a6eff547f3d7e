/*
 * Sends every message box and file dialog through a replaceable function object whose defaults are
 * a Qt message box and the toolkit's own file dialog. Each setter swaps the function and returns
 * the previous one. The helpers pick a parent window by a fixed order of preference and make a
 * dialog stay on top when its parent's window does. runFileDialog sets that parent before any
 * dialog function runs and appends the default suffix afterwards. Core messages reach the message
 * box once routeCoreMessagesToMessageBox has installed its handler.
 */
#include "app/UserDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <utility>

#include "base/Messages.h"

namespace filamorph {
namespace {

// Room for long file names and full dates in the file dialog's detail view.
constexpr QSize kFileDialogSize(900, 560);
// The width of column 0, the file name, in the detail view.
constexpr int kFileNameColumnWidth = 380;

// Error, and any value outside the three kinds, shows the critical icon.
QMessageBox::Icon iconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Information:
      return QMessageBox::Information;
    case MessageKind::Warning:
      return QMessageBox::Warning;
    case MessageKind::Error:
      break;
  }
  return QMessageBox::Critical;
}

// A non-empty confirmButton turns the box into a question with Cancel as the default button, so
// Enter does not confirm. The result is true only when the confirm button was clicked; Escape or
// closing the box gives false. A plain message always returns true.
bool defaultMessageBox(const UserMessage& message) {
  const bool question = !message.confirmButton.isEmpty();
  QMessageBox box(question ? QMessageBox::Question : iconOf(message.kind), QApplication::applicationName(),
                  message.text, question ? QMessageBox::Cancel : QMessageBox::Ok, message.parent);
  const QAbstractButton* confirm = question ? box.addButton(message.confirmButton, QMessageBox::AcceptRole) : nullptr;
  if (question) box.setDefaultButton(QMessageBox::Cancel);
  raiseWithParent(&box);
  box.exec();
  return !question || box.clickedButton() == confirm;
}

void widenColumns(QFileDialog& dialog) {
  dialog.resize(kFileDialogSize);
  // Every tree view inside the dialog gets the wide name column; its other columns fit their
  // contents.
  for (QTreeView* view : dialog.findChildren<QTreeView*>()) {
    view->header()->resizeSection(0, kFileNameColumnWidth);
    for (int column = 1; column < view->header()->count(); ++column)
      view->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
}

QStringList defaultFileDialog(const FileDialogRequest& request) {
  QFileDialog dialog(request.parent, request.title, request.directory, request.filter);
  // The toolkit's own dialog: it honours the parent and the stay-on-top hint.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  raiseWithParent(&dialog);
  if (request.kind == FileDialogRequest::Kind::Save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile lets the save dialog accept a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    // An existing file is replaced without a question, as Compress to File does.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // multiSelect takes precedence over mustExist.
    if (request.multiSelect)
      dialog.setFileMode(QFileDialog::ExistingFiles);
    else
      dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  }
  if (!request.acceptLabel.isEmpty()) dialog.setLabelText(QFileDialog::Accept, request.acceptLabel);
  dialog.setDefaultSuffix(request.defaultSuffix);
  dialog.setViewMode(QFileDialog::Detail);
  widenColumns(dialog);
  if (!request.selectedFile.isEmpty()) dialog.selectFile(request.selectedFile);
  // A cancelled dialog gives an empty list.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

MessageBoxFunction& messageBoxFunction() {
  // A function-local static is set on first use and kept for the rest of the run; the setters
  // replace it.
  static MessageBoxFunction function = defaultMessageBox;
  return function;
}

FileDialogFunction& fileDialogFunction() {
  static FileDialogFunction function = defaultFileDialog;
  return function;
}

bool staysOnTop(const QWidget* window) {
  return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

}  // namespace

void showMessageBox(const QString& text, MessageKind kind) {
  // An empty confirm button makes this a plain message, and its result is dropped.
  messageBoxFunction()({text, kind, dialogParent(), {}});
}

bool askToConfirm(const QString& text, const QString& confirmButton) {
  return messageBoxFunction()({text, MessageKind::Warning, dialogParent(), confirmButton});
}

MessageBoxFunction setMessageBoxFunction(MessageBoxFunction function) {
  return std::exchange(messageBoxFunction(), std::move(function));
}

void routeCoreMessagesToMessageBox() {
  // A warning severity becomes a warning box; every other severity becomes an information box.
  setMessageHandler([](const std::string& text, MessageSeverity severity) {
    showMessageBox(QString::fromStdString(text),
                   severity == MessageSeverity::Warning ? MessageKind::Warning : MessageKind::Information);
  });
}

// The order of preference is the active modal widget, then a visible stay-on-top dialog such as
// the parameters window, then the active window, then any main window, and otherwise null.
QWidget* dialogParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget* window : windows)
    if (window->isVisible() && window->windowType() == Qt::Dialog && staysOnTop(window)) return window;
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* window : windows)
    if (qobject_cast<QMainWindow*>(window) != nullptr) return window;
  return nullptr;
}

void raiseWithParent(QWidget* dialog) {
  const QWidget* parent = dialog->parentWidget();
  // Without the hint, the dialog could open behind a stay-on-top parent window.
  if (parent != nullptr && staysOnTop(parent->window())) dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
}

QStringList runFileDialog(FileDialogRequest request) {
  // Whatever parent the caller set is replaced here.
  request.parent = dialogParent();
  QStringList files = fileDialogFunction()(request);
  // Only names with no suffix are extended: "picture" with the default suffix "flm" becomes
  // "picture.flm", while "a.png" stays as it is. This also applies to a replaced dialog function.
  if (!request.defaultSuffix.isEmpty()) {
    for (QString& file : files)
      if (QFileInfo(file).suffix().isEmpty()) file += QLatin1Char('.') + request.defaultSuffix;
  }
  return files;
}

FileDialogFunction setFileDialogFunction(FileDialogFunction function) {
  return std::exchange(fileDialogFunction(), std::move(function));
}

QString existingDirectoryOrHome(const QString& directory) {
  return QDir(directory).exists() ? directory : QDir::homePath();
}

}  // namespace filamorph
