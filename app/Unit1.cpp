/*
 * Builds the main window and runs its commands around a CommandSession that holds the analysis and
 * the reconstruction: menus, a tool bar, two image views in a scroll area, and a status bar. Each
 * handler drives the session, updates state_ (the open file, the shown view, unsaved work) and
 * ends in finishCommand(). That call drops the background measure's table, reapplies the zoom,
 * lays out the views again and recomputes the commands' enabled states and tool tips from
 * missingFor(). The session's controls reach their ImageViews through onRepaint callbacks.
 * ModelReference decides which gray levels a reconstruction or a selection measure is scored
 * against.
 */
#include "app/Unit1.h"

#include <QActionGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QPoint>
#include <QProgressDialog>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <iterator>
#include <utility>

#include "app/HelpViewer.h"
#include "app/ImageView.h"
#include "app/PaintProgram.h"
#include "app/PictureConversion.h"
#include "app/RecentFilesMenu.h"
#include "app/SelectionMeasure.h"
#include "app/StatusArea.h"
#include "app/StatusReport.h"
#include "app/Unit2.h"
#include "app/WindowSettings.h"
#include "commands/CommandParameters.h"
#include "commands/ConvergenceProgress.h"
#include "commands/MemoryCheck.h"
#include "image/ImageInput.h"

namespace filamorph {
namespace {

// Heights of the strips above the image area, in window client coordinates:
// the image controls' positions are measured from the top of the bevel.
constexpr int kBevelHeight = 2;
// createToolBar() fixes the tool bar to this height, which keeps kImageAreaOrigin accurate.
constexpr int kToolBarHeight = 39;
// ImageView subtracts this from each control's left and top. A control with top 48 therefore sits
// 48 - 41 = 7 pixels below the tool bar.
constexpr QPoint kImageAreaOrigin(0, kBevelHeight + kToolBarHeight);
// Space kept to the right of and below the pictures. It counts both in the canvas's minimum size
// and in the room a fitted picture may fill.
constexpr int kImageAreaMargin = 8;
constexpr int kHelpContext = 10;
// Show the progress window only for reconstructions that take a while.
constexpr qint64 kProgressDelayMs = 300;
// The progress bar's steps: a tenth of a percent.
constexpr int kProgressSteps = 1000;

// Each entry becomes one checkable zoom action, whose data holds the factor numerator/denominator
// as a QPoint.
struct ZoomItem {
  const char* name;
  const char* caption;
  QKeySequence shortcut;
  int numerator;
  int denominator;
  bool zoomIn;  // in the Zoom In submenu, otherwise Zoom Out (or Normal View)
};

// This order sets only the menu order; stepping sorts by value. For example, 150% is 15/10 and 10%
// is 1/10.
const ZoomItem kZoomItems[] = {
    {"View150", "150%", {}, 15, 10, true},
    {"View200", "200%", QKeySequence(Qt::Key_F2), 2, 1, true},
    {"View250", "250%", {}, 25, 10, true},
    {"View300", "300%", {}, 3, 1, true},
    {"View400", "400%", QKeySequence(Qt::Key_F4), 4, 1, true},
    {"View80", "80%", {}, 8, 10, false},
    {"View70", "70%", {}, 7, 10, false},
    {"View50", "50%", {}, 5, 10, false},
    {"View25", "25%", {}, 1, 4, false},
    {"View10", "10%", {}, 1, 10, false},
    {"ViewNormal", "Normal View", {}, 1, 1, false},
};

// File names pass to and from the codec as 8-bit strings in Qt's file-name encoding, and
// decodeFileName() reverses encodeFileName().
std::string encodeFileName(const QString& fileName) { return QFile::encodeName(fileName).toStdString(); }
QString decodeFileName(const std::string& fileName) {
  return QFile::decodeName(QByteArray::fromStdString(fileName));
}

// The files the window opens, by the end of their names.
const QStringList kPictureSuffixes = {QStringLiteral("bmp"), QStringLiteral("png"), QStringLiteral("pgm"),
                                      QStringLiteral("ppm")};
const QString kCodedSuffix = QStringLiteral("flm");

// The comparison ignores case, so photo.FLM also opens as a coded file.
bool isCodedFileName(const QString& fileName) {
  return QFileInfo(fileName).suffix().compare(kCodedSuffix, Qt::CaseInsensitive) == 0;
}

bool isOpenableFileName(const QString& fileName) {
  // Picture suffixes are compared in lower case, so IMG.PNG opens as a picture.
  return isCodedFileName(fileName) || kPictureSuffixes.contains(QFileInfo(fileName).suffix().toLower());
}

// The first dropped file, when it is one the window opens.
QString droppedFile(const QMimeData* data) {
  // Only the first URL counts. If it is not a local file with an openable name, the drop is
  // refused even when a later file would qualify.
  if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) return {};
  const QUrl url = data->urls().first();
  if (!url.isLocalFile() || !isOpenableFileName(url.toLocalFile())) return {};
  return url.toLocalFile();
}

// Drops the mnemonic ampersands and surrounding spaces, so "&Compress to File" reads "Compress to
// File" and "Obtain Filamorph " loses its trailing space.
QString captionText(const QAction* action) {
  return action->text().remove(QLatin1Char('&')).trimmed();
}

}  // namespace

// The order of construction matters. The actions must exist before the menus and the tool bar use
// them. The views need the session's controls. The status area and the measure must exist before
// finishCommand(), which calls forgetTable() and updateActions().
TForm1::TForm1(ContourCoder& analysis, Reconstructor& reconstruction, QWidget* parent)
    : QMainWindow(parent), session_(analysis, reconstruction) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(untitledCaption());
  resize(695, 480);
  move(446, 471);
  routeCoreMessagesToMessageBox();

  // The image controls' design properties.
  ImageControl& image2 = session_.image2;
  // These are window client coordinates; ImageView subtracts kImageAreaOrigin, so the main image
  // lands at 8, 7 in the canvas.
  image2.left = 8;
  image2.top = 48;
  image2.width = 281;
  image2.height = 258;
  image2.autoSize = true;
  image2.center = true;
  image2.stretch = false;
  ImageControl& image3 = session_.image3;
  image3.left = 545;
  image3.top = 48;
  image3.width = 105;
  image3.height = 105;
  image3.autoSize = true;
  image3.center = true;
  // With stretch set, the side image is scaled to 105 x 105, and ImageView smooths it only when
  // that reduces it.
  image3.stretch = true;

  openPictureDialog1_.name = QStringLiteral("OpenPictureDialog1");
  openPictureDialog1_.title = QStringLiteral("Open");
  openPictureDialog1_.filter = QStringLiteral("Bitmaps (*.bmp);;Pictures (*.bmp *.png *.pgm *.ppm)");
  openPictureDialog1_.mustExist = true;
  openPictureDialog1_.multiSelect = true;
  openDialog1_.name = QStringLiteral("OpenDialog1");
  openDialog1_.title = QStringLiteral("Open");
  openDialog1_.filter = QStringLiteral("Compressed File (*.flm);;Any File (*)");
  saveDialog1_.name = QStringLiteral("SaveDialog1");
  saveDialog1_.kind = FileDialogRequest::Kind::Save;
  saveDialog1_.title = QStringLiteral("Save");
  saveDialog1_.filter = QStringLiteral("Bitmap Image (*.bmp)");
  saveDialog1_.defaultSuffix = QStringLiteral("bmp");
  // Each dialog starts in the folder it was last used in, in this run or an earlier one.
  const std::pair<FileDialogRequest*, QString> startFolders[] = {
      {&openPictureDialog1_, existingDirectoryOrHome(QStringLiteral("d:\\home\\img"))},
      {&openDialog1_, existingDirectoryOrHome(QStringLiteral("d:\\"))},
      {&saveDialog1_, QDir::homePath()}};
  for (const auto& [request, fallback] : startFolders) request->directory = WindowSettings::folder(request->name, fallback);

  // dragEnterEvent() accepts a drag only when it carries an openable local file.
  setAcceptDrops(true);
  createActions();
  createMenus();
  createImageArea();
  auto* statusBar1 = new QStatusBar(this);
  statusBar1->setObjectName(QStringLiteral("StatusBar1"));
  setStatusBar(statusBar1);
  statusArea_ = std::make_unique<StatusArea>(statusBar1);
  measure_ = new SelectionMeasure(this);
  // Run after each command's own handler: one that could not act says what it needs.
  for (QAction* command : offeredCommands()) {
    // Connected after createActions() connected each handler, so Qt runs this lambda second and
    // sees the state the handler left. A command that succeeded has nothing missing and adds no
    // text.
    connect(command, &QAction::triggered, this, [this, command] {
      if (const QString missing = missingFor(command); !missing.isEmpty())
        showResult(QStringLiteral("%1: %2").arg(captionText(command), missing));
    });
  }
  connect(measure_, &SelectionMeasure::measured, this, &TForm1::showMeasurement);
  // Gives the commands, the zoom field and the views their first states before the window is
  // shown.
  finishCommand();
}

TForm1::~TForm1() {
  // Clears the callbacks that capture this window, so a later repaint request from the session
  // calls nothing.
  session_.image2.onRepaint = nullptr;
  session_.image3.onRepaint = nullptr;
}

// Stores the dialog for the Tools command, Detect Contours and Help placement, and lends it every
// action that has a shortcut.
void TForm1::setParametersDialog(TForm2* dialog) {
  parametersDialog_ = dialog;
  // An action with a window shortcut fires in every window it is added to;
  // the dialog's edit fields still take the keys that they edit with.
  for (QAction* action : findChildren<QAction*>())
    if (!action->shortcut().isEmpty()) dialog->addAction(action);
}

QString TForm1::untitledCaption() { return QStringLiteral("Untitled - %1 ").arg(QLatin1String(kTitle)); }

QString TForm1::captionFor(const QString& fileName) {
  return QStringLiteral("  %1  -  %2").arg(fileName, QLatin1String(kTitle));
}

QAction* TForm1::makeAction(const char* name, const QString& caption, const QKeySequence& shortcut) {
  auto* action = new QAction(caption, this);
  action->setObjectName(QLatin1String(name));
  action->setShortcut(shortcut);
  return action;
}

QMenu* TForm1::makeMenu(const char* name, const QString& caption) {
  auto* menu = new QMenu(caption, this);
  menu->setObjectName(QLatin1String(name));
  return menu;
}

void TForm1::addSeparator(QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(QLatin1String(name)); }

// Creates every command action, then connects the handlers. Save as (Export), Page setup, Print
// preview and Print start disabled, and nothing in this window enables them again.
void TForm1::createActions() {
  Image1 = makeAction("Image1", QStringLiteral("Image"), QKeySequence(Qt::CTRL | Qt::Key_O));
  CodedImagefilamorph1 =
      makeAction("CodedImagefilamorph1", QStringLiteral("Coded Image (filamorph)"), QKeySequence(Qt::CTRL | Qt::Key_D));
  ftp1 = makeAction("ftp1", QStringLiteral("Import"));
  Save1 = makeAction("Save1", QStringLiteral("Save"));
  Saveas2 = makeAction("Saveas2", QStringLiteral("Save as"));
  Saveas1 = makeAction("Saveas1", QStringLiteral("Export"));
  Pagesetup1 = makeAction("Pagesetup1", QStringLiteral("Page setup"));
  Printpreview1 = makeAction("Printpreview1", QStringLiteral("Print preview"));
  Print1 = makeAction("Print1", QStringLiteral("Print"));
  Exit1 = makeAction("Exit1", QStringLiteral("Exit"), QKeySequence(Qt::CTRL | Qt::Key_X));
  for (QAction* unavailable : {Saveas1, Pagesetup1, Printpreview1, Print1}) unavailable->setEnabled(false);

  Cut1 = makeAction("Cut1", QStringLiteral("Cut"));
  Copy1 = makeAction("Copy1", QStringLiteral("Copy"));
  Paste1 = makeAction("Paste1", QStringLiteral("Paste"));
  Invert1 = makeAction("Invert1", QStringLiteral("Invert"));
  Converttograyscale1 = makeAction("Converttograyscale1", QStringLiteral("Convert to grayscale"));

  createZoomActions();

  DetectContours1 = makeAction("DetectContours1", QStringLiteral("Detect Contours"), QKeySequence(Qt::Key_F8));
  TraceContours1 = makeAction("TraceContours1", QStringLiteral("Trace Contours"), QKeySequence(Qt::Key_F9));
  ObtainFilamorph1 = makeAction("ObtainFilamorph1", QStringLiteral("Obtain Filamorph "), QKeySequence(Qt::Key_F10));
  CompresstoFile1 = makeAction("CompresstoFile1", QStringLiteral("&Compress to File"));
  Best1 = makeAction("Best1", QStringLiteral("Best"));
  Fair1 = makeAction("Fair1", QStringLiteral("Fair"));
  Poor1 = makeAction("Poor1", QStringLiteral("Poor"));
  // These are not in an action group. updateActions() checks the one that matches state_.quality.
  for (QAction* quality : {Best1, Fair1, Poor1}) quality->setCheckable(true);

  DecompressFilamorph1 = makeAction("DecompressFilamorph1", QStringLiteral("Dec&ompress Filamorph"));
  Reconstruct1 = makeAction("Reconstruct1", QStringLiteral("&Reconstruct"));

  menuItemShowGrayLevel = makeAction("menuItemShowGrayLevel", QStringLiteral("GrayLevel"));
  menuItemShowEdges = makeAction("menuItemShowEdges", QStringLiteral("Edges"));
  menuItemShowContours = makeAction("menuItemShowContours", QStringLiteral("Contours"));
  menuItemShowDescriptor = makeAction("menuItemShowDescriptor", QStringLiteral("Descriptor"));
  menuItemShowBoundingBox = makeAction("menuItemShowBoundingBox", QStringLiteral("Bounding Box"));
  menuItemShowFilamorphModel = makeAction("menuItemShowFilamorphModel", QStringLiteral("Filamorph Model"));
  menuItemShowReconstructedImage =
      makeAction("menuItemShowReconstructedImage", QStringLiteral("R&econstructed Image"));
  auto* showGroup = new QActionGroup(this);
  showGroup->setObjectName(QStringLiteral("ShowGroup"));
  // Checking one view unchecks the others. updateActions() then resets the checks from
  // state_.shownView, so a view that failed to draw does not stay checked.
  showGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  for (QAction* view : {menuItemShowGrayLevel, menuItemShowEdges, menuItemShowContours, menuItemShowDescriptor,
                        menuItemShowBoundingBox, menuItemShowFilamorphModel, menuItemShowReconstructedImage}) {
    view->setCheckable(true);
    showGroup->addAction(view);
  }

  CompressionParameters1 = makeAction("CompressionParameters1", QStringLiteral("Compression Parameters"));
  Helpcontent1 = makeAction("Helpcontent1", QStringLiteral("Help &content"));

  connect(Image1, &QAction::triggered, this, &TForm1::Image1Click);
  connect(CodedImagefilamorph1, &QAction::triggered, this, &TForm1::CodedImagefilamorph1Click);
  connect(Save1, &QAction::triggered, this, &TForm1::Save1Click);
  connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
  connect(Copy1, &QAction::triggered, this, &TForm1::Copy1Click);
  connect(Paste1, &QAction::triggered, this, &TForm1::Paste1Click);
  connect(Invert1, &QAction::triggered, this, &TForm1::Invert1Click);
  connect(Converttograyscale1, &QAction::triggered, this, &TForm1::Converttograyscale1Click);
  connect(DetectContours1, &QAction::triggered, this, &TForm1::DetectContours1Click);
  connect(TraceContours1, &QAction::triggered, this, &TForm1::TraceContours1Click);
  connect(ObtainFilamorph1, &QAction::triggered, this, &TForm1::ObtainFilamorph1Click);
  connect(CompresstoFile1, &QAction::triggered, this, &TForm1::CompresstoFile1Click);
  connect(Best1, &QAction::triggered, this, &TForm1::Best1Click);
  connect(Fair1, &QAction::triggered, this, &TForm1::Fair1Click);
  connect(Poor1, &QAction::triggered, this, &TForm1::Poor1Click);
  connect(Reconstruct1, &QAction::triggered, this, &TForm1::Reconstruct1Click);
  connect(menuItemShowGrayLevel, &QAction::triggered, this, &TForm1::menuItemShowGrayLevelClick);
  connect(menuItemShowEdges, &QAction::triggered, this, &TForm1::menuItemShowEdgesClick);
  connect(menuItemShowContours, &QAction::triggered, this, &TForm1::menuItemShowContoursClick);
  connect(menuItemShowDescriptor, &QAction::triggered, this, &TForm1::menuItemShowDescriptorClick);
  connect(menuItemShowBoundingBox, &QAction::triggered, this, &TForm1::menuItemShowBoundingBoxClick);
  connect(menuItemShowFilamorphModel, &QAction::triggered, this, &TForm1::menuItemShowFilamorphModelClick);
  connect(menuItemShowReconstructedImage, &QAction::triggered, this, &TForm1::menuItemShowReconstructedImageClick);
  connect(CompressionParameters1, &QAction::triggered, this, &TForm1::CompressionParameters1Click);
  connect(Helpcontent1, &QAction::triggered, this, &TForm1::Helpcontent1Click);
}

void TForm1::createZoomActions() {
  // The zoom items show which zoom is current, one at a time; with Fit to
  // Window none of them is.
  auto* zoomGroup = new QActionGroup(this);
  zoomGroup->setObjectName(QStringLiteral("ZoomGroup"));
  zoomGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (const ZoomItem& item : kZoomItems) {
    QAction* action = makeAction(item.name, QLatin1String(item.caption), item.shortcut);
    // The factor is kept as a QPoint (numerator, denominator). onActionCommand(), missingFor(),
    // updateActions() and zoomStep() read it back from here.
    action->setData(QPoint(item.numerator, item.denominator));
    action->setCheckable(true);
    zoomGroup->addAction(action);
    // Each zoom item goes through onActionCommand() with its own action, including when zoomStep()
    // triggers it.
    connect(action, &QAction::triggered, this, [this, action] { onActionCommand(action); });
    zoomItems_.append(action);
  }
  ZoomInStep1 = makeAction("ZoomInStep1", QStringLiteral("Zoom In One Step"));
  // Ctrl+= too: on many keyboards the plus sign needs Shift.
  ZoomInStep1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  ZoomOutStep1 = makeAction("ZoomOutStep1", QStringLiteral("Zoom Out One Step"), QKeySequence(Qt::CTRL | Qt::Key_Minus));
  FitToWindow1 = makeAction("FitToWindow1", QStringLiteral("&Fit to Window"), QKeySequence(Qt::CTRL | Qt::Key_F));
  FitToWindow1->setCheckable(true);
  // Restored from the settings before toggled is connected, so restoring it does not lay the
  // images out.
  FitToWindow1->setChecked(WindowSettings::fitToWindow());
  connect(ZoomInStep1, &QAction::triggered, this, [this] { zoomStep(true); });
  connect(ZoomOutStep1, &QAction::triggered, this, [this] { zoomStep(false); });
  // toggled fires on setChecked() as well as on a click. onActionCommand() blocks it while
  // unchecking, so only user changes reach this slot.
  connect(FitToWindow1, &QAction::toggled, this, &TForm1::fitToWindowToggled);
}

void TForm1::createMenus() {
  QMenuBar* mainMenu1 = menuBar();
  mainMenu1->setObjectName(QStringLiteral("MainMenu1"));

  QMenu* file1 = makeMenu("File1", QStringLiteral("File"));
  QMenu* open1 = makeMenu("Open1", QStringLiteral("Open"));
  open1->addActions({Image1, CodedImagefilamorph1});
  file1->addMenu(open1);
  // openFile() picks the coded or picture path from the suffix of the chosen name.
  RecentFiles1 = new RecentFilesMenu(this);
  connect(RecentFiles1, &RecentFilesMenu::fileChosen, this, &TForm1::openFile);
  file1->addMenu(RecentFiles1);
  file1->addAction(ftp1);
  addSeparator(file1, "N1");
  file1->addActions({Save1, Saveas2, Saveas1});
  addSeparator(file1, "N2");
  file1->addActions({Pagesetup1, Printpreview1, Print1});
  addSeparator(file1, "N3");
  file1->addAction(Exit1);

  QMenu* edit1 = makeMenu("Edit1", QStringLiteral("Edit"));
  edit1->addActions({Cut1, Copy1, Paste1});
  addSeparator(edit1, "N6");
  edit1->addActions({Invert1, Converttograyscale1});

  QMenu* view1 = makeMenu("View1", QStringLiteral("View"));
  QMenu* zoomIn1 = makeMenu("ZoomIn1", QStringLiteral("Zoom In"));
  QMenu* zoomOut1 = makeMenu("ZoomOut1", QStringLiteral("Zoom Out"));
  view1->addMenu(zoomIn1);
  view1->addMenu(zoomOut1);
  // The zoomIn flag sends an item to Zoom In. Normal View goes straight into View, and every other
  // item goes to Zoom Out.
  for (std::size_t i = 0; i < std::size(kZoomItems); ++i) {
    if (kZoomItems[i].zoomIn)
      zoomIn1->addAction(zoomItems_[static_cast<int>(i)]);
    else if (QLatin1String(kZoomItems[i].name) == QLatin1String("ViewNormal"))
      view1->addAction(zoomItems_[static_cast<int>(i)]);
    else
      zoomOut1->addAction(zoomItems_[static_cast<int>(i)]);
  }
  addSeparator(view1, "N8");
  view1->addActions({ZoomInStep1, ZoomOutStep1, FitToWindow1});

  QMenu* compress1 = makeMenu("Compress1", QStringLiteral("Compress"));
  compress1->addActions({DetectContours1, TraceContours1});
  addSeparator(compress1, "N4");
  compress1->addActions({ObtainFilamorph1, CompresstoFile1});
  addSeparator(compress1, "N5");
  QMenu* quality1 = makeMenu("Quality1", QStringLiteral("Quality"));
  quality1->addActions({Best1, Fair1, Poor1});
  compress1->addMenu(quality1);

  QMenu* decompress1 = makeMenu("Decompress1", QStringLiteral("Decompress"));
  decompress1->addActions({DecompressFilamorph1, Reconstruct1});

  QMenu* show1 = makeMenu("Show1", QStringLiteral("&Show"));
  show1->addActions({menuItemShowGrayLevel, menuItemShowEdges, menuItemShowContours, menuItemShowDescriptor,
                     menuItemShowBoundingBox, menuItemShowFilamorphModel});
  addSeparator(show1, "N7");
  show1->addAction(menuItemShowReconstructedImage);

  QMenu* tools1 = makeMenu("Tools1", QStringLiteral("&Tools"));
  tools1->addAction(CompressionParameters1);

  QMenu* help1 = makeMenu("Help1", QStringLiteral("&Help"));
  help1->addAction(Helpcontent1);

  for (QMenu* menu : {file1, edit1, view1, compress1, decompress1, show1, tools1, help1}) {
    // A disabled item's tool tip says what it needs.
    menu->setToolTipsVisible(true);
    mainMenu1->addMenu(menu);
  }
}

// Fixed 25 x 25 buttons, with icons from the resource file drawn at the tool bar's 20 x 20 icon
// size.
QToolButton* TForm1::makeToolButton(const char* name, const QString& hint, const QString& icon) {
  auto* button = new QToolButton(this);
  button->setObjectName(QLatin1String(name));
  button->setToolTip(hint);
  button->setIcon(QIcon(icon));
  button->setFixedSize(25, 25);
  button->setAutoRaise(true);
  return button;
}

QToolBar* TForm1::createToolBar(QWidget* parent) {
  auto* toolBar1 = new QToolBar(parent);
  toolBar1->setObjectName(QStringLiteral("ToolBar1"));
  toolBar1->setFixedHeight(kToolBarHeight);
  toolBar1->setMovable(false);
  toolBar1->setFloatable(false);
  toolBar1->setIconSize(QSize(20, 20));
  toolBar1->setContentsMargins(2, 2, 2, 2);
  QToolButton* pasteButton = makeToolButton("PasteButton", QStringLiteral("Paste"), QStringLiteral(":/icons/edit-paste.png"));
  QToolButton* openButton = makeToolButton("OpenButton", QStringLiteral("Open"), QStringLiteral(":/icons/document-open.png"));
  QToolButton* saveButton = makeToolButton("SaveButton", QStringLiteral("Save"), QStringLiteral(":/icons/document-save.png"));
  QToolButton* printButton = makeToolButton("PrintButton", QStringLiteral("Print"), QStringLiteral(":/icons/document-print.png"));
  QToolButton* cutButton = makeToolButton("CutButton", QStringLiteral("Cut"), QStringLiteral(":/icons/edit-cut.png"));
  QToolButton* copyButton = makeToolButton("CopyButton", QStringLiteral("Copy"), QStringLiteral(":/icons/edit-copy.png"));
  QToolButton* pBrush = makeToolButton("PBrush", QStringLiteral("PaintBrush"), QStringLiteral(":/icons/applications-graphics.png"));
  for (QToolButton* button : {pasteButton, openButton, saveButton, printButton, cutButton, copyButton, pBrush})
    toolBar1->addWidget(button);
  // These buttons are not actions, so the missingFor() report connected in the constructor does
  // not follow them. copyButton_ is kept so updateActions() can mirror Copy1's enabled state on
  // it.
  connect(pasteButton, &QToolButton::clicked, this, &TForm1::Paste1Click);
  connect(openButton, &QToolButton::clicked, this, &TForm1::Image1Click);
  connect(copyButton, &QToolButton::clicked, this, &TForm1::Copy1Click);
  connect(pBrush, &QToolButton::clicked, this, &TForm1::PBrushClick);
  // These three have no command: they say so rather than look clickable.
  const std::pair<QToolButton*, const char*> inert[] = {
      {saveButton, "Save: not available on the tool bar; File > Save saves the picture shown"},
      {printButton, "Print: printing is not available"},
      {cutButton, "Cut: a picture cannot be cut; Copy puts it on the clipboard"}};
  for (const auto& [button, why] : inert) {
    button->setEnabled(false);
    button->setToolTip(QLatin1String(why));
  }
  copyButton_ = copyButton;
  return toolBar1;
}

void TForm1::createImageArea() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  // With no margins or spacing, the bevel and tool bar take exactly kBevelHeight + kToolBarHeight,
  // and the canvas starts at kImageAreaOrigin.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bevel1 = new QFrame(central);
  bevel1->setObjectName(QStringLiteral("Bevel1"));
  bevel1->setFrameShape(QFrame::HLine);
  bevel1->setFrameShadow(QFrame::Sunken);
  bevel1->setFixedHeight(kBevelHeight);
  layout->addWidget(bevel1);

  layout->addWidget(createToolBar(central));

  scrollArea_ = new QScrollArea(central);
  scrollArea_->setObjectName(QStringLiteral("ImageArea"));
  scrollArea_->setFrameShape(QFrame::NoFrame);
  // A resizable widget fills the viewport and grows beyond it only up to its minimum size, which
  // refreshImages() sets from the views' extent.
  scrollArea_->setWidgetResizable(true);
  // The canvas has no layout; ImageView::refresh() places each view with setGeometry().
  imageCanvas_ = new QWidget;
  imageCanvas_->setObjectName(QStringLiteral("ImageCanvas"));
  image2View_ = new ImageView(session_.image2, kImageAreaOrigin, imageCanvas_);
  image2View_->setObjectName(QStringLiteral("Image2"));
  image3View_ = new ImageView(session_.image3, kImageAreaOrigin, imageCanvas_);
  image3View_->setObjectName(QStringLiteral("Image3"));
  scrollArea_->setWidget(imageCanvas_);
  // Ctrl+wheel zooms, and a fitted picture follows the window's size.
  scrollArea_->viewport()->installEventFilter(this);
  layout->addWidget(scrollArea_, 1);
  setCentralWidget(central);

  // The session calls these to make a view reread its control; the destructor clears them.
  session_.image2.onRepaint = [this] { image2View_->refresh(); };
  session_.image3.onRepaint = [this] { image3View_->refresh(); };
}

void TForm1::refreshImages() {
  // A view may have drawn its picture at the control's own size: the zoom
  // is laid on again.
  applyZoom();
  image2View_->refresh();
  image3View_->refresh();
  // The canvas grows with the controls that show a picture, so that the
  // scroll bars reach them and end there.
  QRect extent;
  for (const ImageView* view : {image2View_, image3View_})
    if (!view->isHidden()) extent |= view->geometry();
  // Example: a shown main view at 8, 7 sized 281 x 258 has right 288 and bottom 264, so the canvas
  // needs at least 297 x 273. With both views hidden the extent is null, and the minimum size is
  // set to an empty QSize().
  imageCanvas_->setMinimumSize(extent.isNull() ? QSize() : QSize(extent.right() + 1 + kImageAreaMargin,
                                                                  extent.bottom() + 1 + kImageAreaMargin));
}

// Returns why the action cannot act now, or an empty string when it can or is not one of the
// commands checked here. updateActions() turns the result into the enabled state and tool tip, and
// the constructor's lambda turns it into the result line.
QString TForm1::missingFor(const QAction* action) const {
  const CommandSession& s = session_;
  const QString openImageFirst = QStringLiteral("open an image first (Ctrl+O)");
  const QString traceFirst = QStringLiteral("no contours yet: trace contours first (F9)");
  const QString obtainFirst = QStringLiteral("no model yet: obtain the Filamorph model first (F10) or open a coded image (Ctrl+D)");
  const auto unless = [](bool ready, const QString& missing) { return ready ? QString() : missing; };
  // A coded file brings a model but no picture, so its gray-level and edge commands explain that
  // instead of asking for a file.
  const QString noGray = state_.codedFileShown ? QStringLiteral("a coded file holds no gray levels")
                                               : QStringLiteral("no gray levels yet: ") + openImageFirst;
  const QString noEdges = state_.codedFileShown ? QStringLiteral("a coded file holds no edge map")
                                                : QStringLiteral("no edges yet: detect contours first (F8)");

  if (action == Save1 || action == Copy1)
    return unless(s.image2.picture.hasPixels(), QStringLiteral("nothing is shown yet: ") + openImageFirst);
  if (action == Invert1 || action == Converttograyscale1 || action == menuItemShowGrayLevel)
    return unless(s.hasImage() && !state_.codedFileShown, noGray);
  // Detect Contours reloads the last picture file, so it needs only a file name, not a loaded
  // image.
  if (action == DetectContours1) return unless(!s.lastPictureFile.empty(), openImageFirst);
  if (action == TraceContours1 || action == menuItemShowEdges)
    return unless(s.hasEdges() && !state_.codedFileShown, noEdges);
  // Needs both traced contours and the image's gray levels, although the message names only
  // tracing.
  if (action == ObtainFilamorph1) return unless(s.hasTracedContours() && s.hasImage(), traceFirst);
  if (action == menuItemShowContours || action == menuItemShowDescriptor || action == menuItemShowBoundingBox)
    return unless(s.hasContours(), traceFirst);
  if (action == CompresstoFile1)
    return unless(s.hasFittedModel(), QStringLiteral("no model yet: obtain the Filamorph model first (F10)"));
  // The message offers both ways to get a model: obtaining one (F10) or opening a coded image
  // (Ctrl+D).
  if (action == menuItemShowFilamorphModel || action == Reconstruct1) return unless(s.hasModelPlanes(), obtainFirst);
  if (action == menuItemShowReconstructedImage) {
    // reconstructedViewEnabled is cleared when a picture is opened, so a reconstruction from
    // before is not offered for a new image.
    return unless(state_.reconstructedViewEnabled && s.hasReconstruction(),
                  QStringLiteral("no reconstruction of this model yet: Reconstruct first"));
  }
  if (action == ZoomInStep1 || action == ZoomOutStep1) {
    if (!hasZoomableImage()) return QStringLiteral("no image to zoom: ") + openImageFirst;
    // A step is possible only when nextZoom() finds a factor beyond the current one in the list
    // sorted by value. With no current zoom, the default ZoomFactor is the starting point.
    QList<ZoomFactor> rising;
    for (const QAction* item : zoomItems_) rising.append({item->data().toPoint().x(), item->data().toPoint().y()});
    std::sort(rising.begin(), rising.end(), [](ZoomFactor a, ZoomFactor b) { return a.value() < b.value(); });
    const bool larger = action == ZoomInStep1;
    return unless(nextZoom(rising, currentZoom().value_or(ZoomFactor{}), larger).has_value(),
                  larger ? QStringLiteral("already at the largest zoom") : QStringLiteral("already at the smallest zoom"));
  }
  // Choosing a fixed zoom needs only a zoomable image, even if that item is already checked.
  if (zoomItems_.contains(action)) return unless(hasZoomableImage(), QStringLiteral("no image to zoom: ") + openImageFirst);
  return {};
}

QList<QAction*> TForm1::offeredCommands() const {
  // These commands report what they need when chosen. Reconstruct, the reconstructed view and the
  // two steps are not on the list.
  return QList<QAction*>{Save1,
                         Copy1,
                         Invert1,
                         Converttograyscale1,
                         DetectContours1,
                         TraceContours1,
                         ObtainFilamorph1,
                         CompresstoFile1,
                         menuItemShowGrayLevel,
                         menuItemShowEdges,
                         menuItemShowContours,
                         menuItemShowDescriptor,
                         menuItemShowBoundingBox,
                         menuItemShowFilamorphModel} +
         zoomItems_;
}

void TForm1::updateActions() {
  // Until the first file is opened, the commands keep their design states
  // and say what they need when chosen; from then on, a command that cannot
  // act is disabled.
  const QList<QAction*> offered = offeredCommands();
  const QList<QAction*> derivedFromStart = {Reconstruct1, menuItemShowReconstructedImage, ZoomInStep1, ZoomOutStep1};
  for (QAction* action : offered + derivedFromStart) {
    const QString missing = missingFor(action);
    // Before the first file opens, listed commands stay enabled with an explaining tool tip; Copy
    // is an example. Reconstruct, being in derivedFromStart, is disabled whenever missingFor()
    // objects, even before any file.
    const bool designState = !state_.fileOpened && offered.contains(action);
    action->setEnabled(missing.isEmpty() || designState);
    // A command that can act gets an empty tool tip, which removes an earlier explanation.
    action->setToolTip(missing.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(captionText(action), missing));
  }
  // Decompress follows its own flag, which is set when a coded file is read.
  DecompressFilamorph1->setEnabled(state_.decompressEnabled);
  copyButton_->setEnabled(Copy1->isEnabled());

  const std::pair<QAction*, View> views[] = {
      {menuItemShowGrayLevel, View::GrayLevel},       {menuItemShowEdges, View::Edges},
      {menuItemShowContours, View::Contours},         {menuItemShowDescriptor, View::Descriptor},
      {menuItemShowBoundingBox, View::BoundingBox},   {menuItemShowFilamorphModel, View::FilamorphModel},
      {menuItemShowReconstructedImage, View::ReconstructedImage}};
  // The view checks are rewritten from state_.shownView every time, which undoes the group's own
  // check when a view could not be drawn.
  for (const auto& [action, view] : views) action->setChecked(state_.shownView == view);
  Best1->setChecked(state_.quality == Quality::Best);
  Fair1->setChecked(state_.quality == Quality::Fair);
  Poor1->setChecked(state_.quality == Quality::Poor);

  const bool zoomable = hasZoomableImage();
  for (QAction* item : zoomItems_) {
    const QPoint factor = item->data().toPoint();
    // No zoom item is checked while fitting, because the fitted factor need not match any item's
    // factor.
    item->setChecked(zoomable && !fittedZoom_ && zoom_ == ZoomFactor{factor.x(), factor.y()});
  }
  const std::optional<ZoomFactor> zoom = currentZoom();
  // For example, the field shows "Fit 63%" while fitting at a factor whose percent() is 63, or
  // "Zoom 200%" at a chosen 2/1. Without a zoomable image the field is hidden.
  statusArea_->showZoom(!zoomable || !zoom ? QString()
                                           : QStringLiteral("%1 %2%").arg(fittedZoom_ ? QStringLiteral("Fit")
                                                                                      : QStringLiteral("Zoom"))
                                                 .arg(zoom->percent()));
}

bool TForm1::hasZoomableImage() const {
  const ContourCoder& analysis = session_.analysis;
  // Both the analysis size and either an image or a fitted model are needed.
  return analysis.width > 0 && analysis.height > 0 && (session_.hasImage() || session_.hasFittedModel());
}

// While Fit to Window is on, the fitted factor overrides the chosen zoom_.
std::optional<ZoomFactor> TForm1::currentZoom() const { return fittedZoom_ ? fittedZoom_ : zoom_; }

QSize TForm1::roomForPicture() const {
  // The main image's place in the canvas, and the margin kept after it.
  const QPoint place(session_.image2.left - kImageAreaOrigin.x(), session_.image2.top - kImageAreaOrigin.y());
  // Example: with the main control at 8, 48 the place is 8, 7, so a 600 x 400 viewport leaves 584
  // x 385.
  return scrollArea_->maximumViewportSize() - QSize(place.x() + kImageAreaMargin, place.y() + kImageAreaMargin);
}

void TForm1::applyZoom() {
  // Recomputed at every layout so a fitted factor follows the current size of the viewport.
  fittedZoom_.reset();
  if (!hasZoomableImage()) return;
  if (FitToWindow1->isChecked())
    fittedZoom_ = fitFactor(QSize(session_.analysis.width, session_.analysis.height), roomForPicture());
  // With neither a fitted nor a chosen factor, the session's zoom is left as it was.
  if (const std::optional<ZoomFactor> zoom = currentZoom()) session_.zoom(zoom->numerator, zoom->denominator);
}

void TForm1::relayImages() {
  refreshImages();
  updateActions();
}

// Every command ends here, since any of them may have changed the analysis that the measure's
// copied table came from.
void TForm1::finishCommand() {
  // A measure of the selection belongs to the table it was asked for.
  measure_->forgetTable();
  // Only a "Measuring..." line is cleared. Other results stay, and a handler may overwrite them
  // after this call.
  if (measuring_) {
    measuring_ = false;
    showResult({});
  }
  relayImages();
}

void TForm1::finishView(bool drawn, View view) {
  // The view is recorded only when it was drawn, so a failed Show keeps the previous check.
  if (drawn) state_.shownView = view;
  finishCommand();
}

void TForm1::showStatus(const Status& status) {
  // The import shows a refused pixel format itself.
  if (status.kind() == ErrorKind::UnsupportedPixelFormat) return;
  // A success, or a failure without a message, shows nothing.
  if (!status.ok() && !status.message().empty()) showMessageBox(QString::fromStdString(status.message()));
}

void TForm1::showFileFacts() { statusArea_->showFile(fileFacts_.name, fileFacts_.picture); }

void TForm1::showResult(const QString& result) { statusArea_->showResult(result); }

QString TForm1::statusResult() const { return statusArea_->result(); }

void TForm1::showMeasurement(const SelectionMeasurement& measurement) {
  // Arrives on the GUI thread; the measure has already dropped results from older generations.
  measuring_ = false;
  showResult(selectionReport(measurement));
}

void TForm1::selectionChanged() {
  // The measure fits profiles from the gray levels across traced contours.
  if (!session_.hasTracedContours() || !session_.hasImage()) return;
  // Lets finishCommand() clear the waiting line when a command cancels this measure.
  measuring_ = true;
  showResult(QStringLiteral("Measuring the selection..."));
  // forGrayLevels() is null after Paste or Invert, so the measure then gives no PSNR.
  measure_->measure(session_.analysis, modelReference_.forGrayLevels());
}

void TForm1::showPictureAsFileHoldsIt(const QString& fileName) {
  // Used when the codec refuses the pixel format. Qt may still read the file, and the view then
  // shows it converted to 24 bits. If Qt cannot read it either, the picture is emptied.
  const QImage picture(fileName);
  // The control keeps the size that the file declared.
  if (picture.isNull())
    session_.image2.picture = Bitmap{};
  else
    session_.image2.assign(toBitmap24(picture));
}

void TForm1::clearImages() {
  // Empties both pictures and hints. At the next refresh each view hides, because ImageView hides
  // a control that has no picture.
  for (ImageControl* control : {&session_.image2, &session_.image3}) {
    control->picture = Bitmap{};
    control->hint.clear();
  }
}

QStringList TForm1::askForFiles(FileDialogRequest& request) {
  const QStringList files = runFileDialog(request);
  // Only the first chosen file is remembered and used, although the picture dialog allows choosing
  // several.
  if (!files.isEmpty()) rememberChoice(request, files.first());
  return files;
}

void TForm1::rememberChoice(FileDialogRequest& request, const QString& fileName) {
  request.selectedFile = fileName;
  // The dialog's next start folder and the stored setting both follow the file just chosen.
  request.directory = QFileInfo(fileName).absolutePath();
  WindowSettings::setFolder(request.name, request.directory);
}

void TForm1::openParametersDialog() {
  if (parametersDialog_ == nullptr) return;
  parametersDialog_->show();
}

void TForm1::openFile(const QString& fileName) {
  // The suffix alone decides: a .flm name is read as a coded file, and anything else as a picture.
  if (isCodedFileName(fileName))
    openCodedFile(fileName);
  else
    openPictureFile(fileName);
}

void TForm1::Image1Click() {
  const QStringList files = askForFiles(openPictureDialog1_);
  if (files.isEmpty()) return;
  openPictureFile(files.first());
}

void TForm1::openPictureFile(const QString& fileName) {
  // Remembered before opening, so the folder follows even a file that then fails to open, as when
  // it comes from a recent entry or a drop.
  rememberChoice(openPictureDialog1_, fileName);
  // A PNG or PGM reaches the codec as the bitmap it converts to; one that
  // cannot be converted changes nothing.
  auto input = std::make_unique<BitmapInput>(encodeFileName(fileName));
  // A file that BitmapInput refuses is reported and leaves the window as it was.
  if (!input->status().ok()) {
    showStatus(input->status());
    return;
  }
  // The previous input is replaced only once the new one has a good status.
  pictureInput_ = std::move(input);
  const Status opened = session_.openImage(pictureInput_->path());
  // Read or not, this file is now the current one: the analysis object has
  // been reset and Detect Contours reloads it. The caption says so, and
  // nothing of the previous image stays in view.
  setWindowTitle(captionFor(fileName));
  state_.fileOpened = true;
  state_.codedFileShown = false;
  state_.reconstructedViewEnabled = false;
  state_.modelUnwritten = false;
  state_.unsavedPicture.clear();
  // An unsupported pixel format still counts as readable, so its declared size and depth are
  // described. Any other failure shows "not readable".
  const bool readable = opened.ok() || opened.kind() == ErrorKind::UnsupportedPixelFormat;
  fileFacts_ = {QFileInfo(fileName).fileName(),
                readable ? pictureDescription(session_.image2.picture) : QStringLiteral("not readable")};
  // Any failure other than the pixel format empties both views.
  if (opened.kind() == ErrorKind::UnsupportedPixelFormat)
    showPictureAsFileHoldsIt(fileName);
  else if (!opened.ok())
    clearImages();
  // Called after every open, failed or not, so the previous image's reference does not outlive it.
  modelReference_.imageOpened(session_.analysis, fileName);
  // A new picture starts at its own size, or fitted to the window.
  zoom_ = ZoomFactor{};
  // Only a successful open enters the recent list, but the menu is rebuilt either way.
  if (opened.ok()) WindowSettings::addRecentFile(fileName);
  RecentFiles1->refresh();
  showResult({});
  // finishCommand() runs before the file facts and any message box, so both appear over a window
  // already laid out for the new file.
  finishCommand();
  showFileFacts();
  showStatus(opened);
}

void TForm1::CodedImagefilamorph1Click() {
  const QStringList files = askForFiles(openDialog1_);
  if (files.isEmpty()) return;
  openCodedFile(files.first());
}

void TForm1::openCodedFile(const QString& fileName) {
  rememberChoice(openDialog1_, fileName);
  // Kept so the caption can be put back if the read fails.
  const QString previousCaption = windowTitle();
  setWindowTitle(captionFor(fileName));
  const Status read = session_.openCodedImage(encodeFileName(fileName));
  if (read.ok()) {
    state_.decompressEnabled = true;
    state_.fileOpened = true;
    state_.codedFileShown = true;
    state_.modelUnwritten = false;
    // A model read from a file has no reference, so Reconstruct then reports no PSNR or SSIM.
    modelReference_.modelRead();
    fileFacts_ = {QFileInfo(fileName).fileName(), codedDescription(session_.analysis)};
    // A new coded image starts at the default factor, or fitted to the window.
    zoom_ = ZoomFactor{};
    WindowSettings::addRecentFile(fileName);
    RecentFiles1->refresh();
    showResult({});
  } else {
    // A refused file changes nothing, the caption included: the picture and
    // the model in place still belong to the previous name.
    setWindowTitle(previousCaption);
  }
  finishCommand();
  showFileFacts();
  showStatus(read);
}

void TForm1::Save1Click() {
  // The same test missingFor() makes, repeated because before the first file Save stays enabled in
  // its design state.
  if (!session_.image2.picture.hasPixels()) return;
  const QStringList files = askForFiles(saveDialog1_);
  if (files.isEmpty()) return;
  // Saves whatever picture the main control holds now, whichever view put it there.
  const Status saved = session_.image2.saveToFile(encodeFileName(files.first()));
  if (saved.ok()) {
    // Clears the unsaved-picture warning, whichever picture was saved.
    state_.unsavedPicture.clear();
    showResult(QStringLiteral("Saved %1").arg(QFileInfo(files.first()).fileName()));
  }
  showStatus(saved);
}

void TForm1::Exit1Click() { close(); }

void TForm1::closeEvent(QCloseEvent* event) {
  // Each piece of unsaved work adds one line, and one confirmation covers them all. Exit reaches
  // here through close().
  QStringList unwritten;
  if (state_.modelUnwritten)
    unwritten.append(QStringLiteral("The Filamorph model has not been written to a file (Compress > Compress to File)."));
  if (!state_.unsavedPicture.isEmpty())
    unwritten.append(QStringLiteral("%1 has not been saved (File > Save).").arg(state_.unsavedPicture));
  if (!unwritten.isEmpty() &&
      !askToConfirm(unwritten.join(QLatin1Char('\n')) + QStringLiteral("\n\nExit and discard it?"),
                    QStringLiteral("Exit Without Saving"))) {
    // Ignoring the event keeps the window open, with nothing discarded.
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  // Leaving other drags unaccepted makes the cursor show that they cannot be dropped.
  if (!droppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QString file = droppedFile(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  // Opened once the drop has ended, so that a message box never holds up the
  // program the file was dragged from.
  QTimer::singleShot(0, this, [this, file] { openFile(file); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scrollArea_->viewport()) {
    if (event->type() == QEvent::Wheel) {
      const auto* wheel = static_cast<QWheelEvent*>(event);
      // Each Ctrl+wheel event with a vertical delta moves one zoom step, whatever the delta's
      // size. The event is consumed so the area does not scroll.
      if (wheel->modifiers().testFlag(Qt::ControlModifier) && wheel->angleDelta().y() != 0) {
        zoomStep(wheel->angleDelta().y() > 0);
        return true;
      }
    } else if (event->type() == QEvent::Resize && FitToWindow1->isChecked()) {
      relayImages();
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::Copy1Click() {
  // Copies the main control's picture, whichever view it currently holds, not the file it came
  // from.
  const QImage picture = toQImage(session_.image2.picture);
  if (picture.isNull()) return;
  QGuiApplication::clipboard()->setImage(picture);
}

void TForm1::Paste1Click() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // Clipboard contents that are not an image leave everything unchanged.
  if (data == nullptr || !data->hasImage()) return;
  const QImage picture = QGuiApplication::clipboard()->image();
  if (picture.isNull()) return;
  // A picture the import refuses has been reported by the import itself; the
  // views follow the resulting state either way.
  static_cast<void>(session_.pasteBitmap(toBitmap24(picture)));
  // Called whatever the paste's outcome, so any later model is not scored against the opened
  // file's gray levels.
  modelReference_.grayLevelsReplaced();
  state_.unsavedPicture = QStringLiteral("The pasted picture");
  finishCommand();
}

void TForm1::Invert1Click() {
  // Only a successful invert drops the reference and marks the picture unsaved; finishCommand()
  // runs either way.
  if (session_.invert()) {
    modelReference_.grayLevelsReplaced();
    state_.unsavedPicture = QStringLiteral("The inverted picture");
  }
  finishCommand();
}

void TForm1::Converttograyscale1Click() {
  // Unlike Show > GrayLevel, this does not record the view in state_.shownView, so the Show menu
  // keeps its previous check.
  session_.showGrayLevel();
  finishCommand();
}

void TForm1::onActionCommand(QAction* item) {
  const QPoint factor = item->data().toPoint();
  // A factor with a zero denominator is ignored.
  if (factor.y() == 0) return;
  zoom_ = ZoomFactor{factor.x(), factor.y()};
  // A chosen zoom ends fitting; the toggle lays the zoom out again.
  const QSignalBlocker quiet(FitToWindow1);
  FitToWindow1->setChecked(false);
  WindowSettings::setFitToWindow(false);
  // Set here, and set again by applyZoom() inside relayImages().
  session_.zoom(factor.x(), factor.y());
  relayImages();
}

void TForm1::fitToWindowToggled(bool fit) {
  // Turning fitting off leaves zoom_ as it is, so the picture returns to the last chosen factor.
  WindowSettings::setFitToWindow(fit);
  relayImages();
}

void TForm1::zoomStep(bool larger) {
  if (!hasZoomableImage()) return;
  // The actions are sorted by value, and the factors kept in the same order, so the index
  // nextZoom() returns names the action to trigger.
  QList<QAction*> rising = zoomItems_;
  const auto factorOf = [](const QAction* item) {
    return ZoomFactor{item->data().toPoint().x(), item->data().toPoint().y()};
  };
  std::sort(rising.begin(), rising.end(),
            [&](const QAction* a, const QAction* b) { return factorOf(a).value() < factorOf(b).value(); });
  QList<ZoomFactor> factors;
  for (const QAction* item : rising) factors.append(factorOf(item));
  // Triggering the action, instead of setting zoom_ here, keeps the menu check, the fit toggle and
  // the setting in step through onActionCommand().
  if (const std::optional<std::size_t> next = nextZoom(factors, currentZoom().value_or(ZoomFactor{}), larger))
    rising[static_cast<int>(*next)]->trigger();
}

bool TForm1::DetectContours1Click() {
  // Returns whether edges now exist. Without a picture file to reload it returns false and does
  // nothing else.
  if (session_.lastPictureFile.empty()) return false;
  const Status detected = session_.detectContours();
  // Counts as success only if the status is ok and the session also holds an image and edges.
  const bool hasEdges = detected.ok() && session_.hasImage() && session_.hasEdges();
  if (hasEdges) {
    modelReference_.imageReloaded();
    state_.codedFileShown = false;
    openParametersDialog();
    // Set before finishCommand(), so the Edges check follows the new view.
    state_.shownView = View::Edges;
  } else if (detected.kind() == ErrorKind::UnsupportedPixelFormat) {
    // A refused pixel format shows what Qt can read of the file, as opening a picture does.
    showPictureAsFileHoldsIt(decodeFileName(session_.lastPictureFile));
  }
  finishCommand();
  // Shown after finishCommand(), so clearing a measuring line there cannot erase it.
  if (hasEdges) showResult(QStringLiteral("Edges detected with the fixed values %1").arg(fixedDetectionValues()));
  showStatus(detected);
  return hasEdges;
}

void TForm1::TraceContours1Click() {
  const bool traced = session_.traceContours();
  // The dialog is told the new count only after a successful trace.
  if (traced && parametersDialog_ != nullptr) parametersDialog_->contoursTraced(session_.analysis.contourCount);
  finishView(traced, View::Contours);
  if (traced) showResult(QStringLiteral("Traced %1 contours").arg(session_.analysis.contourCount));
}

void TForm1::ObtainFilamorph1Click() {
  const bool built = session_.obtainFilamorph();
  if (built) {
    // The model is tied to the opened image's gray levels unless Paste or Invert has replaced
    // them.
    modelReference_.modelObtained();
    state_.modelUnwritten = true;
  }
  finishView(built, View::FilamorphModel);
  if (built) {
    // Counts the contours whose selected flag is exactly 1 when the model is built.
    const auto selected = std::count_if(session_.analysis.contours.begin(), session_.analysis.contours.end(),
                                        [](const Contour& contour) { return contour.selected == 1; });
    showResult(QStringLiteral("Filamorph model of %1 selected contours obtained").arg(selected));
  }
}

void TForm1::CompresstoFile1Click() {
  if (!session_.hasFittedModel()) return;
  // The dialog shares its folder and last name with Open Coded Image, and says what it does.
  FileDialogRequest request = openDialog1_;
  request.kind = FileDialogRequest::Kind::Save;
  request.title = QStringLiteral("Compress to File");
  request.acceptLabel = QStringLiteral("Compress");
  request.defaultSuffix = kCodedSuffix;
  const QStringList files = runFileDialog(request);
  if (files.isEmpty()) return;
  const QString fileName = files.first();
  rememberChoice(openDialog1_, fileName);
  const Status written = session_.compressToFile(encodeFileName(fileName));
  if (written.ok()) {
    state_.modelUnwritten = false;
    // The size is read from the file just written, so the report gives what is on disk.
    showResult(compressionReport(fileName, QFileInfo(fileName).size(), session_.analysis.width,
                                 session_.analysis.height));
  }
  showStatus(written);
}

void TForm1::Best1Click() {
  // Only state_.quality and the check marks change here.
  state_.quality = Quality::Best;
  updateActions();
}

void TForm1::Fair1Click() {
  state_.quality = Quality::Fair;
  updateActions();
}

void TForm1::Poor1Click() {
  state_.quality = Quality::Poor;
  updateActions();
}

void TForm1::Reconstruct1Click() {
  if (!session_.hasModelPlanes()) {
    // Nothing is solved; updateActions() refreshes the item's disabled state and its tool tip.
    updateActions();
    return;
  }
  // Refused before the solve makes anything, as the command line refuses it.
  const Status fits =
      requireSolveMemory("Reconstruct", Solver::Exact, session_.analysis.height, session_.analysis.width);
  // A refusal is shown before the progress dialog exists.
  if (!fits) {
    showStatus(fits);
    return;
  }
  QProgressDialog progress(QStringLiteral("Reconstructing the image from the model..."), QStringLiteral("Cancel"), 0,
                           kProgressSteps, this);
  progress.setObjectName(QStringLiteral("ReconstructProgress"));
  progress.setWindowTitle(QStringLiteral("Reconstruct"));
  // Application modal, so no other command can change the session while the observer's
  // processEvents() runs.
  progress.setWindowModality(Qt::ApplicationModal);
  // Above the parameters dialog, which stays on top too.
  progress.setWindowFlag(Qt::WindowStaysOnTopHint);
  // The dialog neither closes nor resets at the maximum, so its last label stays until hide().
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  // The dialog shows itself once the solve has run this long.
  progress.setMinimumDuration(static_cast<int>(kProgressDelayMs));
  progress.setMinimumWidth(420);
  QElapsedTimer clock;
  clock.start();
  // Built with the solver's tolerance, so the progress can relate the mean change to the point
  // where solving stops.
  ConvergenceProgress convergence(kReconstructParameters.tolerance);
  // Called once per sweep. Returning false, after Cancel, asks the solve to stop.
  const auto observer = [&](int sweep, float meanChange) {
    // The clock gives nanoseconds: 1,500,000,000 ns becomes 1.5 s.
    convergence.addSweep(sweep, meanChange, static_cast<double>(clock.nsecsElapsed()) * 1e-9);
    progress.setLabelText(progressReport(convergence));
    // The fraction is scaled to 1000 steps and truncated, so 0.4567 gives 456.
    progress.setValue(static_cast<int>(convergence.fraction() * kProgressSteps));
    // Keeps the dialog painted and its Cancel button working while the solve runs on this thread.
    QCoreApplication::processEvents();
    return !progress.wasCanceled();
  };
  const bool reconstructed = session_.reconstruct(DitherGenerator::programWide(), observer);
  // The time includes the progress updates made during the solve.
  const double seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
  progress.hide();
  if (reconstructed) {
    state_.reconstructedViewEnabled = true;
    state_.unsavedPicture = QStringLiteral("The reconstructed image");
  }
  finishView(reconstructed, View::ReconstructedImage);
  // The reference is the current model's, so a model read from a coded file reports no PSNR or
  // SSIM.
  showResult(reconstructed ? reconstructionReport(session_.reconstruction, seconds, modelReference_.forModel())
                           : QStringLiteral("Reconstruct cancelled: the model and the view are as they were"));
}

// Each Show item records its view only if the session drew it.
void TForm1::menuItemShowGrayLevelClick() { finishView(session_.showGrayLevel(), View::GrayLevel); }
void TForm1::menuItemShowEdgesClick() { finishView(session_.showEdges(), View::Edges); }
void TForm1::menuItemShowContoursClick() { finishView(session_.showContours(), View::Contours); }
void TForm1::menuItemShowDescriptorClick() { finishView(session_.showDescriptor(), View::Descriptor); }
void TForm1::menuItemShowBoundingBoxClick() { finishView(session_.showBoundingBoxes(), View::BoundingBox); }
void TForm1::menuItemShowFilamorphModelClick() { finishView(session_.showModel(), View::FilamorphModel); }
void TForm1::menuItemShowReconstructedImageClick() {
  finishView(session_.showReconstructed(), View::ReconstructedImage);
}

void TForm1::CompressionParameters1Click() { openParametersDialog(); }

void TForm1::Helpcontent1Click() {
  // The viewer is created and placed only once; later calls only show the same context.
  if (helpViewer_ == nullptr) {
    helpViewer_ = new HelpViewer(this);
    // The window frame, the menu and tool bar rectangles, and the parameters dialog's frame (when
    // it is visible) are all handed to placeBeside().
    QRect bars = menuBar()->geometry();
    if (const auto* toolBar = findChild<QToolBar*>(QStringLiteral("ToolBar1")))
      bars |= toolBar->geometry().translated(toolBar->parentWidget()->mapTo(this, QPoint()));
    const bool dialogShown = parametersDialog_ != nullptr && parametersDialog_->isVisible();
    // bars is in window coordinates until mapToGlobal() moves it onto the screen, where
    // frameGeometry() already is.
    helpViewer_->placeBeside(frameGeometry(), bars.translated(mapToGlobal(QPoint())),
                             dialogShown ? parametersDialog_->frameGeometry() : QRect());
  }
  helpViewer_->showContext(kHelpContext);
}

void TForm1::PBrushClick() {
  const std::optional<PaintLaunch> launch = choosePaintProgram(session_.image2.picture);
  // A missing or failed launch shows a warning.
  if (!launch || !startDetached(*launch)) {
    showMessageBox(QStringLiteral("No paint program could be started: install KolourPaint, Pinta or GIMP, "
                                  "or an image viewer for xdg-open."),
                   MessageKind::Warning);
  }
  // Runs whether or not a program started, putting the main picture on the clipboard.
  Copy1Click();
}

}  // namespace filamorph
