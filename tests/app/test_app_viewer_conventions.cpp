// The window as an image viewer: the permanent status area, the zoom
// conventions, drag and drop, recent files and folders, dialogs that say
// what they write, the question before discarding work, commands that say
// what they need, and the live measure of the contour selection.

#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

#include "GuiHarness.h"
#include "app/ImageView.h"
#include "app/SelectionMeasure.h"
#include "app/StatusReport.h"
#include "evaluation/Metrics.h"

using filamorph::FileDialogRequest;
using filamorph::ImageView;
using filamorph::testing::grayPlaneOf;
using filamorph::testing::GuiHarness;

namespace {

// Returns the text of a permanent status field, or an empty string when the label is missing or
// hidden, so a hidden field reads the same as an empty one.
QString statusField(const GuiHarness& gui, const char* name) {
  const auto* field = gui.find<QLabel>(name);
  return field != nullptr && !field->isHidden() ? field->text() : QString();
}

// Joins the names of every checked zoom item. One name is expected normally and none while fitting
// to the window; a string of two names would show that the items were not kept exclusive.
QString checkedZoom(const GuiHarness& gui) {
  QString checked;
  for (const char* name : {"View10", "View25", "View50", "View70", "View80", "ViewNormal", "View150", "View200",
                           "View250", "View300", "View400"})
    if (gui.action(name)->isChecked()) checked += QLatin1String(name);
  return checked;
}

// Builds a vertical wheel event at the centre of the target and sends it synchronously. A delta of
// 120 is one standard wheel notch.
void wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers) {
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &event);
}

// Sends a drag of the file over the window and drops it; returns whether the
// window took the drag.
bool dropFile(QWidget* window, const QString& file) {
  // A drop is sent only after the drag-enter event has been accepted, as in a real drag, so a
  // refused file kind never reaches the drop handler.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(file)});
  const QPoint at(window->width() / 2, window->height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  return drop.isAccepted();
}

// Squares of six sizes: contours of six lengths, so that each rank holds one.
QImage gradedSquares() {
  // A 160 by 112 dark picture with six light squares of sides 6, 9, 12, 15, 18 and 21. Their
  // centres are at x 32, 80 and 128 and at y 32 and 80; for example, i = 4 is centred at (80, 80)
  // with side 18.
  QImage picture(160, 112, QImage::Format_RGB888);
  picture.fill(QColor(30, 30, 30));
  QPainter painter(&picture);
  for (int i = 0; i < 6; ++i) {
    const int side = 6 + 3 * i;
    painter.fillRect(32 + (i % 3) * 48 - side / 2, 32 + (i / 3) * 48 - side / 2, side, side, QColor(220, 220, 220));
  }
  return picture;
}

// Opens the picture, detects its edges and traces its contours, which is the full path to a
// contour selection.
void traceSquares(GuiHarness& gui, const QImage& squares) {
  gui.triggerWithFile("Image1", gui.writeBitmap("squares.bmp", squares));
  gui.trigger("DetectContours1");
  gui.trigger("TraceContours1");
  QVERIFY(gui.form1->session().hasTracedContours());
}

}  // namespace

class ViewerConventionsTest : public QObject {
  Q_OBJECT

 private slots:
  void statusAreaKeepsItsFieldsThroughStatusTips();
  void zoomItemsStepsWheelAndFitFollowOneAnother();
  void reducedViewsAreSmoothedEnlargedOnesShowPixels();
  void scrollRangeEndsAtThePicture();
  void droppedFilesOpenByKindAndAreRemembered();
  void writingDialogsSayWhatTheyWriteAndAddTheExtension();
  void exitAsksBeforeDiscardingUnwrittenWork();
  void commandsThatCannotActAreDisabledAndSayWhy();
  void liveMeasureIsWhatTheFileWouldWeighAndItsConvergedFillIn();
};

// Status tips sent by walking a menu may change only the transient message; the permanent fields
// must keep their text.
void ViewerConventionsTest::statusAreaKeepsItsFieldsThroughStatusTips() {
  GuiHarness gui;
  gui.form1->show();
  traceSquares(gui, GuiHarness::squares(3, 2));
  QCOMPARE(statusField(gui, "StatusFile"), QStringLiteral("squares.bmp"));
  QCOMPARE(statusField(gui, "StatusPicture"), QStringLiteral("128 x 96, 24-bit"));
  QCOMPARE(statusField(gui, "StatusZoom"), QStringLiteral("Zoom 100%"));
  const QString traced = QStringLiteral("Traced %1 contours").arg(gui.analysis.contourCount);
  QCOMPARE(statusField(gui, "StatusResult"), traced);

  // What a menu sends while it is walked: a tip, then an empty one.
  for (const QString& tip : {QStringLiteral("a status tip"), QString()}) {
    QStatusTipEvent event(tip);
    QApplication::sendEvent(gui.form1.get(), &event);
    QCOMPARE(gui.form1->statusBar()->currentMessage(), tip);
    QCOMPARE(statusField(gui, "StatusResult"), traced);
    QCOMPARE(statusField(gui, "StatusFile"), QStringLiteral("squares.bmp"));
  }

  gui.triggerWithFile("Save1", gui.directory.filePath(QStringLiteral("contours.bmp")));
  QCOMPARE(statusField(gui, "StatusResult"), QStringLiteral("Saved contours.bmp"));
  // A refused pixel format is named as the file declares it.
  const QString mono = gui.directory.filePath(QStringLiteral("mono.bmp"));
  // Saves a white picture converted to one bit per pixel. Opening it is expected to name its
  // format as refused and to clear the result field.
  QVERIFY(GuiHarness::plain(8, 4, Qt::white).convertToFormat(QImage::Format_Mono).save(mono, "BMP"));
  gui.triggerWithFile("Image1", mono);
  QCOMPARE(statusField(gui, "StatusPicture"), QStringLiteral("8 x 4, 1-bit (not supported)"));
  QCOMPARE(statusField(gui, "StatusResult"), QString());
}

// Zoom items, the step commands, Ctrl+wheel and Fit to Window all move one shared zoom state.
void ViewerConventionsTest::zoomItemsStepsWheelAndFitFollowOneAnother() {
  GuiHarness gui;
  gui.form1->resize(900, 700);
  gui.form1->show();
  QVERIFY(QTest::qWaitForWindowExposed(gui.form1.get()));
  // A width of 101 shows how the zoom widths are rounded: 150% gives 151.5 shown as 151, 250%
  // gives 252.5 shown as 252, 10% gives 10, and 400% gives 404.
  gui.triggerWithFile("Image1", gui.writeBitmap("wide.bmp", GuiHarness::plain(101, 50, Qt::darkGray)));
  QCOMPARE(checkedZoom(gui), QStringLiteral("ViewNormal"));
  auto* image2 = gui.find<ImageView>("Image2");
  auto* viewport = gui.find<QScrollArea>("ImageArea")->viewport();

  const struct {
    const char* step;  // an action, or "wheel+" / "wheel-" for Ctrl+wheel
    const char* checked;
    int width;
  } steps[] = {{"View200", "View200", 202},     {"ZoomInStep1", "View250", 252}, {"ZoomOutStep1", "View200", 202},
               {"wheel+", "View250", 252},      {"wheel-", "View200", 202},      {"wheel-", "View150", 151},
               {"View10", "View10", 10},        {"ZoomOutStep1", "View10", 10},  {"View400", "View400", 404}};
  // Stepping in from 200% goes to the next item, 250%. Stepping out at 10% stays there, because
  // 10% is the smallest item.
  for (const auto& step : steps) {
    const QLatin1String name(step.step);
    if (name.startsWith(QLatin1String("wheel")))
      wheel(viewport, name.endsWith(QLatin1Char('+')) ? 120 : -120, Qt::ControlModifier);
    else
      gui.trigger(step.step);
    QCOMPARE(checkedZoom(gui), QLatin1String(step.checked));
    QCOMPARE(image2->width(), step.width);
  }
  QVERIFY(!gui.action("ZoomInStep1")->isEnabled());  // 400% is the largest
  QCOMPARE(statusField(gui, "StatusZoom"), QStringLiteral("Zoom 400%"));
  wheel(viewport, 120, Qt::NoModifier);  // a plain wheel scrolls, it does not zoom
  QCOMPARE(image2->width(), 404);

  // Fit to Window: the limiting side fills the room, no zoom item is checked,
  // and a step goes to the nearest item below.
  gui.trigger("FitToWindow1");
  // The fit is polled, because it settles only after layout. The picture width fills the viewport
  // less 16 pixels, and the height stays within the viewport less 15.
  QTRY_COMPARE(image2->width(), viewport->width() - (8 + 8));
  QVERIFY(image2->height() <= viewport->height() - (7 + 8));
  QCOMPARE(checkedZoom(gui), QString());
  QVERIFY(statusField(gui, "StatusZoom").startsWith(QLatin1String("Fit ")));
  // Resizing the window fits the picture again to the new room.
  gui.form1->resize(700, 600);
  QTRY_COMPARE(image2->width(), viewport->width() - (8 + 8));
  // The fit scale here is above 400%, so a step out goes to 400% and Fit to Window is no longer
  // checked.
  gui.trigger("ZoomOutStep1");
  QCOMPARE(checkedZoom(gui), QStringLiteral("View400"));
  QVERIFY(!gui.action("FitToWindow1")->isChecked());

  // The choice is kept for the next run.
  gui.trigger("FitToWindow1");
  filamorph::ContourCoder analysis;
  filamorph::Reconstructor reconstruction;
  filamorph::TForm1 nextRun(analysis, reconstruction);
  QVERIFY(nextRun.findChild<QAction*>(QStringLiteral("FitToWindow1"))->isChecked());
}

void ViewerConventionsTest::reducedViewsAreSmoothedEnlargedOnesShowPixels() {
  GuiHarness gui;
  gui.form1->show();
  // Columns of black and white, one pixel wide.
  gui.triggerWithFile("Image1", gui.writeBitmap("columns.bmp", GuiHarness::stripes(40, 20, 1)));
  auto* image2 = gui.find<ImageView>("Image2");
  gui.trigger("View50");
  const QColor reduced = image2->grab().toImage().pixelColor(5, 5);
  // Smoothing at 50% blends each pair of columns into a middle grey. Without smoothing, the pixel
  // would be at one extreme or the other.
  QVERIFY2(reduced.red() > 60 && reduced.red() < 190, qPrintable(reduced.name()));
  gui.trigger("View400");
  const QImage enlarged = image2->grab().toImage();
  // At 400% each source pixel covers four screen pixels, so x = 1 and x = 5 fall in different
  // columns and are expected to show the two unblended shades.
  QCOMPARE(enlarged.pixelColor(1, 1), QColor(40, 40, 40));
  QCOMPARE(enlarged.pixelColor(5, 1), QColor(210, 210, 210));
}

void ViewerConventionsTest::scrollRangeEndsAtThePicture() {
  GuiHarness gui;
  traceSquares(gui, GuiHarness::squares(2, 2));
  // The contour view places the side image beside the main one, but it shows nothing.
  const QRect main = gui.find<ImageView>("Image2")->geometry();
  // The third image is placed to the right of the main one.
  QVERIFY(gui.form1->session().image3.left > main.right());
  const auto* canvas = gui.find<QWidget>("ImageCanvas");
  // The canvas is expected to reach only the main image plus an 8-pixel margin, so the scroll
  // range does not grow to take in the side image.
  QCOMPARE(canvas->minimumSize(), QSize(main.right() + 1 + 8, main.bottom() + 1 + 8));
}

void ViewerConventionsTest::droppedFilesOpenByKindAndAreRemembered() {
  GuiHarness gui;
  const QString png = gui.directory.filePath(QStringLiteral("dropped.png"));
  QVERIFY(GuiHarness::squares(2, 1).save(png, "PNG"));
  const QString text = gui.directory.filePath(QStringLiteral("notes.txt"));
  QFile textFile(text);
  QVERIFY(textFile.open(QIODevice::WriteOnly));
  textFile.close();

  // A text file is refused already at drag enter.
  QVERIFY(!dropFile(gui.form1.get(), text));
  QVERIFY(dropFile(gui.form1.get(), png));
  // Opening the dropped file may finish after the drop returns, so the title is polled.
  QTRY_COMPARE(gui.form1->windowTitle(), filamorph::TForm1::captionFor(png));
  QVERIFY(gui.form1->session().hasImage());
  // Detect Contours reloads the converted picture.
  gui.trigger("DetectContours1");
  QVERIFY(gui.form1->session().hasEdges());
  gui.trigger("TraceContours1");
  gui.trigger("ObtainFilamorph1");
  const QString coded = gui.directory.filePath(QStringLiteral("dropped.flm"));
  gui.triggerWithFile("CompresstoFile1", coded);

  {
    // A .flm named on the command line (or dropped) opens as a coded image.
    GuiHarness other;
    other.form1->openFile(coded);
    QVERIFY(other.action("DecompressFilamorph1")->isEnabled());
    // The coded file is expected to report its picture size and the number of contours it holds,
    // not a pixel format.
    QCOMPARE(statusField(other, "StatusPicture"), QStringLiteral("96 x 64, coded: %1 contours")
                                                       .arg(other.analysis.contours.size()));
  }

  // The next run offers both files, most recent first, and its dialogs start
  // in the folder they were last used in.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, gui.settingsDirectory.path());
  // The new window's dialog requests still land in gui's lists, so these are cleared to count only
  // its two requests.
  gui.dialogRequests.clear();
  gui.requestsMade.clear();
  filamorph::ContourCoder analysis;
  filamorph::Reconstructor reconstruction;
  filamorph::TForm1 nextRun(analysis, reconstruction);
  auto* recent = nextRun.findChild<QMenu*>(QStringLiteral("RecentFiles1"));
  QVERIFY(recent->menuAction()->isEnabled());
  // The first recent entry is the dropped picture, and its tool tip holds the full path.
  QCOMPARE(recent->actions().first()->toolTip(), png);
  nextRun.findChild<QAction*>(QStringLiteral("Image1"))->trigger();
  nextRun.findChild<QAction*>(QStringLiteral("CodedImagefilamorph1"))->trigger();
  QCOMPARE(gui.requestsMade.size(), 2);
  // Both dialogs start in the harness folder, because that is where both files were last opened or
  // written.
  for (const FileDialogRequest& request : gui.requestsMade) QCOMPARE(request.directory, gui.directory.path());
}

void ViewerConventionsTest::writingDialogsSayWhatTheyWriteAndAddTheExtension() {
  GuiHarness gui;
  gui.triggerWithFile("Image1", gui.writeBitmap("w.bmp", GuiHarness::squares(2, 1)));
  gui.trigger("DetectContours1");
  gui.trigger("TraceContours1");
  gui.trigger("ObtainFilamorph1");
  const struct {
    const char* command;
    const char* answer;
    const char* written;
    const char* title;
  } writes[] = {{"CompresstoFile1", "model", "model.flm", "Compress to File"},
                {"Save1", "view", "view.bmp", "Save"},
                {"Save1", "view.v2", "view.v2", "Save"}};
  for (const auto& write : writes) {
    gui.triggerWithFile(write.command, gui.directory.filePath(QLatin1String(write.answer)));
    const FileDialogRequest& request = gui.requestsMade.last();
    QCOMPARE(request.kind, FileDialogRequest::Kind::Save);
    QCOMPARE(request.title, QLatin1String(write.title));
    QVERIFY2(QFile::exists(gui.directory.filePath(QLatin1String(write.written))), write.written);
  }
  // Request 0 came from the Image1 open above, so request 1 is the Compress to File dialog.
  QCOMPARE(gui.requestsMade[1].acceptLabel, QStringLiteral("Compress"));
  // None of these writes raised a message box.
  QVERIFY(gui.messages.isEmpty());
}

void ViewerConventionsTest::exitAsksBeforeDiscardingUnwrittenWork() {
  GuiHarness gui;
  gui.form1->show();
  gui.triggerWithFile("Image1", gui.writeBitmap("x.bmp", GuiHarness::stripes(48, 40, 6)));
  gui.trigger("Exit1");  // nothing to lose: no question
  QVERIFY(gui.boxes.isEmpty());
  QVERIFY(!gui.form1->isVisible());

  gui.form1->show();
  gui.trigger("DetectContours1");
  gui.trigger("TraceContours1");
  gui.trigger("ObtainFilamorph1");
  // Each entry answers one confirmation box in turn. Here the answer is false, so the exit is
  // declined and the window stays up.
  gui.confirmations = {false};
  gui.trigger("Exit1");
  QCOMPARE(gui.boxes.size(), 1);
  QVERIFY(gui.boxes.last().text.contains(QStringLiteral("Filamorph model has not been written")));
  QVERIFY(gui.form1->isVisible());

  // Writing the model settles the first question, but reconstructing creates new unsaved work, so
  // the next close asks about that work instead.
  gui.triggerWithFile("CompresstoFile1", gui.directory.filePath(QStringLiteral("x.flm")));
  gui.trigger("Reconstruct1");
  gui.confirmations = {true};
  gui.form1->close();  // the close box asks the same
  QCOMPARE(gui.boxes.size(), 2);
  QVERIFY(gui.boxes.last().text.startsWith(QStringLiteral("The reconstructed image has not been saved")));
  QCOMPARE(gui.boxes.last().confirmButton, QStringLiteral("Exit Without Saving"));
  QVERIFY(!gui.form1->isVisible());
}

void ViewerConventionsTest::commandsThatCannotActAreDisabledAndSayWhy() {
  GuiHarness gui;
  // Before any file the commands keep their design states, and say what they need.
  gui.trigger("TraceContours1");
  // A command that cannot act reports what it needs, naming the missing step and its shortcut.
  QCOMPARE(gui.form1->statusResult(), QStringLiteral("Trace Contours: no edges yet: detect contours first (F8)"));

  // The file has a bitmap name but no bitmap content, so opening it fails.
  const QString bogus = gui.directory.filePath(QStringLiteral("bogus.bmp"));
  QFile file(bogus);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("this is no bitmap");
  file.close();
  gui.triggerWithFile("Image1", bogus);
  const struct {
    const char* name;
    bool enabled;
    const char* toolTip;  // the start of it, when disabled
  } afterFailedOpen[] = {{"DetectContours1", true, ""},
                         {"TraceContours1", false, "Trace Contours: no edges yet"},
                         {"ObtainFilamorph1", false, "Obtain Filamorph: no contours yet"},
                         {"CompresstoFile1", false, "Compress to File: no model yet"},
                         {"Save1", false, "Save: nothing is shown yet"},
                         {"View200", false, "200%: no image to zoom"},
                         {"menuItemShowGrayLevel", false, "GrayLevel: no gray levels yet"}};
  // After the failed open, only edge detection is enabled. Each disabled command's tool tip starts
  // with its name and the thing it lacks.
  for (const auto& expected : afterFailedOpen) {
    QAction* action = gui.action(expected.name);
    QCOMPARE(action->isEnabled(), expected.enabled);
    if (!expected.enabled) QVERIFY2(action->toolTip().startsWith(QLatin1String(expected.toolTip)), expected.name);
  }
  QVERIFY(!gui.find<QToolButton>("CopyButton")->isEnabled());

  // A coded file has contours and a model, but neither gray levels nor edges.
  GuiHarness encoder;
  encoder.triggerWithFile("Image1", encoder.writeBitmap("m.bmp", GuiHarness::squares(2, 2)));
  encoder.trigger("DetectContours1");
  encoder.trigger("TraceContours1");
  encoder.trigger("ObtainFilamorph1");
  const QString coded = encoder.directory.filePath(QStringLiteral("m.flm"));
  encoder.triggerWithFile("CompresstoFile1", coded);
  encoder.triggerWithFile("CodedImagefilamorph1", coded);
  // Commands that need gray levels or edges are disabled and say that a coded file holds none.
  for (const char* name : {"menuItemShowGrayLevel", "menuItemShowEdges", "Invert1", "TraceContours1"}) {
    QVERIFY2(!encoder.action(name)->isEnabled(), name);
    QVERIFY2(encoder.action(name)->toolTip().contains(QLatin1String("a coded file holds no")), name);
  }
  // Commands that need only contours or the model stay enabled.
  for (const char* name : {"menuItemShowDescriptor", "menuItemShowFilamorphModel", "Reconstruct1", "DetectContours1"})
    QVERIFY2(encoder.action(name)->isEnabled(), name);
}

// The six squares of different sizes trace to contours of different lengths, so each selection
// count picks a distinct set.
void ViewerConventionsTest::liveMeasureIsWhatTheFileWouldWeighAndItsConvergedFillIn() {
  GuiHarness gui;
  const QImage squares = gradedSquares();
  traceSquares(gui, squares);
  filamorph::SelectionMeasure& measure = gui.form1->selectionMeasure();
  QSignalSpy measured(&measure, &filamorph::SelectionMeasure::measured);
  auto* count = gui.find<QSlider>("TrackBar6");

  // Each change cancels the one before: only the last is reported.
  count->setValue(2);
  count->setValue(4);
  QCOMPARE(gui.form1->statusResult(), QStringLiteral("Measuring the selection..."));
  // The measurement finishes while the event loop turns. The wait allows it up to two minutes.
  QTRY_VERIFY_WITH_TIMEOUT(!measure.busy() && measured.size() == 1, 120000);
  QTest::qWait(50);  // nothing else arrives
  QCOMPARE(measured.size(), 1);
  // The signal's first argument is a QVariant holding the SelectionMeasurement.
  const auto measurement = measured.first().first().value<filamorph::SelectionMeasurement>();
  QCOMPARE(measurement.contoursWritten, 4);
  // The status text is exactly the report built from the measurement.
  QCOMPARE(gui.form1->statusResult(), filamorph::selectionReport(measurement));
  QVERIFY(gui.form1->statusResult().contains(QStringLiteral("converged PSNR")));

  // The file of that selection weighs what was measured...
  gui.trigger("ObtainFilamorph1");
  const QString coded = gui.directory.filePath(QStringLiteral("four.flm"));
  gui.triggerWithFile("CompresstoFile1", coded);
  // The measured byte count must equal the size of the file written for the same four contours.
  QCOMPARE(static_cast<uint64_t>(QFileInfo(coded).size()), measurement.bytes);
  // ...and its converged fill-in comes as close to the image as measured.
  GuiHarness reader;
  reader.triggerWithFile("CodedImagefilamorph1", coded);
  filamorph::DitherGenerator generator;
  filamorph::ConvergedSolveReport report;
  // A separate reader session fills in the coded file by the converged method. The PSNR of that
  // fill-in against the original gray plane must equal the measured PSNR.
  QVERIFY(reader.form1->session().reconstructConverged(generator, report));
  QVERIFY(measurement.psnr.has_value());
  QCOMPARE(*measurement.psnr, filamorph::evaluation::psnr(grayPlaneOf(squares), reader.reconstruction.grayPlane));

  // A command in between forgets the measure under way.
  count->setValue(3);
  gui.trigger("menuItemShowContours");
  QTRY_VERIFY_WITH_TIMEOUT(!measure.busy(), 120000);
  QTest::qWait(50);
  QCOMPARE(measured.size(), 1);
  QCOMPARE(gui.form1->statusResult(), QString());
}

// QTEST_MAIN runs the slots in an application of its own, and the moc include supplies the
// meta-object code for the class declared here.
QTEST_MAIN(ViewerConventionsTest)
#include "test_app_viewer_conventions.moc"
