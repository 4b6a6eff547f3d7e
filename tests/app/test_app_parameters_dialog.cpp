// The compression-parameters dialog: edge values typed key by key, the
// threshold bars with their crossed-bars rule, the selection bars, the note
// on the fixed values and the accept button.

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>
#include <algorithm>

#include "GuiHarness.h"

using filamorph::testing::GuiHarness;

namespace {

// Reads a group box caption by object name; the dialog writes each bar's current value into its
// caption, so most checks read captions and not the bars.
QString title(const GuiHarness& gui, const char* groupBox) { return gui.find<QGroupBox>(groupBox)->title(); }
QSlider* bar(const GuiHarness& gui, const char* name) { return gui.find<QSlider>(name); }

// Opens the squares picture and detects its edges, as the user would.
void detectSquares(GuiHarness& gui, int columns, int rows) {
  // Writes the squares bitmap into the harness folder and opens it through the Image1 command with
  // that file as the dialog's answer. Edge detection then runs on it, which gives the threshold
  // bars edges to re-threshold.
  gui.triggerWithFile("Image1", gui.writeBitmap("squares.bmp", GuiHarness::squares(columns, rows)));
  gui.trigger("DetectContours1");
  // On failure QVERIFY returns from this helper only, so the calling test goes on with whatever
  // the session holds.
  QVERIFY(gui.form1->session().hasEdges());
}

}  // namespace

// Each slot builds its own GuiHarness, so no dialog or analysis state carries from one test to the
// next.
class ParametersDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void dialogShowsItsDesignValues();
  void editFieldsStoreTheScannedNumberAtEachKeyStroke();
  void crossedThresholdsArePutBackWhereTheCaptionIs();
  void equalThresholdsAreAccepted();
  void thresholdCaptionsFollowTheirBarsWithoutEdges();
  void weightBarsSetWeightAndCaption_data();
  void weightBarsSetWeightAndCaption();
  void countBarStartsAtTheTracedContoursAndIsClampedToThem();
  void noteNamesTheFixedValuesAndTheLiveBars();
  void acceptButtonRunsTheAnalysisWithTheFixedValues();
};

// Checks the dialog as built, before any file is open or any control is touched.
void ParametersDialogTest::dialogShowsItsDesignValues() {
  GuiHarness gui;
  QDialog* dialog = gui.form2;
  QCOMPARE(dialog->objectName(), QStringLiteral("Form2"));
  QCOMPARE(dialog->windowTitle(), QStringLiteral("Compression Parameters"));
  QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
  QVERIFY(dialog->isHidden());
  // The dialog is expected to have this fixed size; a later test checks that every control fits
  // inside it.
  QCOMPARE(dialog->size(), QSize(448, 340));

  const struct {
    const char* name;
    const char* text;
    const char* hint;
  } edits[] = {{"Edit1", "1.0", "Enter Lambda Value"}, {"Edit2", "0.8", "Set Tau Value"}, {"Edit3", "7", "Set Filter Length"}};
  for (const auto& edit : edits) {
    QCOMPARE(gui.find<QLineEdit>(edit.name)->text(), QLatin1String(edit.text));
    QCOMPARE(gui.find<QLineEdit>(edit.name)->toolTip(), QLatin1String(edit.hint));
  }
  const struct {
    const char* bar;
    const char* groupBox;
    const char* caption;
    int position;
  } bars[] = {{"TrackBar2", "GroupBox3", "  TLow [50%]  ", 50},     {"TrackBar1", "GroupBox4", "  THigh [75%]  ", 75},
              {"TrackBar3", "GroupBox7", "Length [0.5]  ", 50},    {"TrackBar4", "GroupBox8", "Mean Curvature [0.5]  ", 50},
              {"TrackBar5", "GroupBox9", "Mean Contrast [0.5]  ", 50}, {"TrackBar6", "GroupBox6", "# of Contours Selected", 0}};
  // All six bars share the range 0 to 100 with a tick every 5. Only the initial captions carry the
  // padding spaces; once the dialog rewrites a caption it has none, as in "TLow [60%]" below.
  for (const auto& expected : bars) {
    QSlider* slider = bar(gui, expected.bar);
    QCOMPARE(slider->value(), expected.position);
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 100);
    QCOMPARE(slider->tickInterval(), 5);
    QCOMPARE(title(gui, expected.groupBox), QLatin1String(expected.caption));
  }
  QCOMPARE(title(gui, "GroupBox1"), QStringLiteral("  Edge Detection  "));
  QCOMPARE(title(gui, "GroupBox2"), QStringLiteral("Contour Selection"));
  QCOMPARE(title(gui, "GroupBox5"), QStringLiteral("Priority Weight  "));
  QCOMPARE(gui.find<QToolButton>("SpeedButton1")->toolTip(), QStringLiteral("Accept parameters"));
  QCOMPARE(gui.find<QToolButton>("SpeedButton2")->toolTip(), QStringLiteral("Perceptual Filtering"));
  // The length bar at 50 reads as a weight of 0.5, which is position times 0.01.
  QCOMPARE(gui.form2->lengthWeight(), 0.5f);
  QCOMPARE(gui.form2->numberToSelect(), 0);

  // Nothing of the design values reaches the analysis object.
  QCOMPARE(gui.analysis.lambda, 0.0f);
  // The edit fields show design text, but that text is never copied into the analysis object until
  // it changes.
  QCOMPARE(gui.analysis.filterLength, 0);
  QCOMPARE(gui.analysis.tLow, 0);
}

// Each text change scans a leading number out of the field and stores it at once. Text with no
// leading number leaves the stored value as it was.
void ParametersDialogTest::editFieldsStoreTheScannedNumberAtEachKeyStroke() {
  GuiHarness gui;
  auto* lambda = gui.find<QLineEdit>("Edit1");
  lambda->clear();  // no number: the value stays
  QCOMPARE(gui.analysis.lambda, 0.0f);
  const struct {
    Qt::Key key;
    float stored;
  } strokes[] = {{Qt::Key_1, 1.0f}, {Qt::Key_Period, 1.0f}, {Qt::Key_5, 1.5f}, {Qt::Key_X, 1.5f}};
  for (const auto& stroke : strokes) {
    QTest::keyClick(lambda, stroke.key);
    QCOMPARE(gui.analysis.lambda, stroke.stored);
  }

  const struct {
    const char* edit;
    const char* text;
    float tau;
    int filterLength;
  } texts[] = {{"Edit2", "  0.25 and more", 0.25f, 0}, {"Edit2", "abc", 0.25f, 0},  {"Edit2", "-3e-1", -0.3f, 0},
               {"Edit3", "7.9", -0.3f, 7},             {"Edit3", "", -0.3f, 7},     {"Edit3", " -4x", -0.3f, -4}};
  for (const auto& typed : texts) {
    gui.find<QLineEdit>(typed.edit)->setText(QLatin1String(typed.text));
    QCOMPARE(gui.analysis.tau, typed.tau);
    QCOMPARE(gui.analysis.filterLength, typed.filterLength);
  }
}

// Runs with edges present, because only then do the threshold bars store their values and redraw
// the edge map.
void ParametersDialogTest::crossedThresholdsArePutBackWhereTheCaptionIs() {
  GuiHarness gui;
  detectSquares(gui, 2, 1);
  // TLow at 60 is still below THigh at 75, so it is taken. It is stored, and the caption is
  // rewritten without padding.
  bar(gui, "TrackBar2")->setValue(60);
  QCOMPARE(gui.analysis.tLow, 60);
  QCOMPARE(gui.analysis.tHigh, 75);
  QCOMPARE(title(gui, "GroupBox3"), QStringLiteral("TLow [60%]"));
  // The repaint count is saved so the refused moves below can be shown to draw nothing.
  const int repaints = gui.form1->session().image2.repaintCount;

  // Above THigh at 75, or THigh below TLow: refused, the bar goes back.
  bar(gui, "TrackBar2")->setValue(80);
  QCOMPARE(bar(gui, "TrackBar2")->value(), 60);
  // THigh at 3 would fall below TLow at 60, so the bar returns to 75.
  bar(gui, "TrackBar1")->setValue(3);
  QCOMPARE(bar(gui, "TrackBar1")->value(), 75);
  QCOMPARE(gui.analysis.tLow, 60);
  QCOMPARE(gui.analysis.tHigh, 75);
  QCOMPARE(title(gui, "GroupBox3"), QStringLiteral("TLow [60%]"));
  // THigh was never accepted, so its caption keeps the padded initial text.
  QCOMPARE(title(gui, "GroupBox4"), QStringLiteral("  THigh [75%]  "));
  QCOMPARE(gui.form1->session().image2.repaintCount, repaints);

  // An accepted THigh re-thresholds the current edges and redraws the second image, which the test
  // expects to be hinted as the edge map.
  bar(gui, "TrackBar1")->setValue(90);
  QCOMPARE(gui.analysis.tLow, 60);
  QCOMPARE(gui.analysis.tHigh, 90);
  QCOMPARE(title(gui, "GroupBox4"), QStringLiteral("THigh [90%]"));
  QVERIFY(gui.form1->session().image2.repaintCount > repaints);
  QCOMPARE(gui.form1->session().image2.hint, std::string("Edge Map"));
}

// Crossing means strictly crossing: THigh brought down to the initial TLow of 50 is accepted as
// equal.
void ParametersDialogTest::equalThresholdsAreAccepted() {
  GuiHarness gui;
  detectSquares(gui, 2, 1);
  bar(gui, "TrackBar1")->setValue(50);
  QCOMPARE(gui.analysis.tLow, 50);
  QCOMPARE(gui.analysis.tHigh, 50);
  QCOMPARE(title(gui, "GroupBox4"), QStringLiteral("THigh [50%]"));
}

// With no edges, the bars still keep the crossing rule and their captions still follow them, but
// the analysis object is left alone.
void ParametersDialogTest::thresholdCaptionsFollowTheirBarsWithoutEdges() {
  GuiHarness gui;
  bar(gui, "TrackBar2")->setValue(20);
  bar(gui, "TrackBar1")->setValue(30);
  // TLow at 40 would pass THigh at 30.
  bar(gui, "TrackBar2")->setValue(40);  // crossed: back to 20
  QCOMPARE(bar(gui, "TrackBar2")->value(), 20);
  QCOMPARE(title(gui, "GroupBox3"), QStringLiteral("TLow [20%]"));
  QCOMPARE(title(gui, "GroupBox4"), QStringLiteral("THigh [30%]"));
  // Nothing to re-threshold: nothing is stored or drawn.
  QCOMPARE(gui.analysis.tLow, 0);
  QCOMPARE(gui.analysis.tHigh, 0);
  // The second image stays without pixels, because no edge map was ever drawn.
  QVERIFY(!gui.form1->session().image2.picture.hasPixels());
}

// Each row gives a bar, its group box, a position, the caption expected there and the weight
// expected there. The weight is the position times 0.01, narrowed to float; for example 7 gives
// 0.07, and the caption shows it with two decimals as [0.07].
void ParametersDialogTest::weightBarsSetWeightAndCaption_data() {
  QTest::addColumn<QString>("barName");
  QTest::addColumn<QString>("groupBox");
  QTest::addColumn<int>("position");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<float>("weight");
  QTest::newRow("length 0") << "TrackBar3" << "GroupBox7" << 0 << "Length [0.00]" << 0.0f;
  QTest::newRow("length 100") << "TrackBar3" << "GroupBox7" << 100 << "Length [1.00]" << 1.0f;
  QTest::newRow("curvature 7") << "TrackBar4" << "GroupBox8" << 7 << "Mean Curvature [0.07]"
                               << static_cast<float>(7 * 0.01);
  QTest::newRow("contrast 33") << "TrackBar5" << "GroupBox9" << 33 << "Mean Contrast [0.33]"
                               << static_cast<float>(33 * 0.01);
}

void ParametersDialogTest::weightBarsSetWeightAndCaption() {
  QFETCH(QString, barName);
  QFETCH(QString, groupBox);
  QFETCH(int, position);
  QFETCH(QString, caption);
  QFETCH(float, weight);
  GuiHarness gui;
  // The helpers take C strings, so the QString row values are converted to Latin-1 first.
  bar(gui, barName.toLatin1().constData())->setValue(position);
  QCOMPARE(title(gui, groupBox.toLatin1().constData()), caption);
  // All three weights are read, so the test can check that moving one bar leaves the other two at
  // 0.5.
  const float weights[] = {gui.form2->lengthWeight(), gui.form2->curvatureWeight(), gui.form2->contrastWeight()};
  // The last digit of the bar name picks the slot: TrackBar3 gives 0 (length), TrackBar4 gives 1
  // (curvature) and TrackBar5 gives 2 (contrast), in the order of the array above. This works only
  // for single-digit bar names.
  const int index = barName.back().digitValue() - 3;
  for (int i = 0; i < 3; ++i) QCOMPARE(weights[i], i == index ? weight : 0.5f);
}

// A 4 by 3 grid of squares traces to 12 contours. The count bar's maximum and value are both set
// to that count, and so is the number to select.
void ParametersDialogTest::countBarStartsAtTheTracedContoursAndIsClampedToThem() {
  GuiHarness gui;
  detectSquares(gui, 4, 3);
  gui.trigger("TraceContours1");
  QCOMPARE(gui.analysis.contourCount, 12);
  QCOMPARE(bar(gui, "TrackBar6")->maximum(), 12);
  QCOMPARE(bar(gui, "TrackBar6")->value(), 12);
  QCOMPARE(gui.form2->numberToSelect(), 12);
  QCOMPARE(title(gui, "GroupBox6"), QStringLiteral("# of Contours Selected [12]"));

  // The first weight drag after tracing keeps every contour.
  bar(gui, "TrackBar3")->setValue(80);
  const auto selected = std::count_if(gui.analysis.contours.begin(), gui.analysis.contours.end(),
                                      [](const filamorph::Contour& contour) { return contour.selected == 1; });
  QCOMPARE(selected, 12);

  // QSlider clamps setValue to its range, so 30 becomes the maximum of 12.
  bar(gui, "TrackBar6")->setValue(30);
  QCOMPARE(bar(gui, "TrackBar6")->value(), 12);
  // A value inside the range leaves the maximum where it was; only the number to select and the
  // caption follow.
  bar(gui, "TrackBar6")->setValue(5);
  QCOMPARE(bar(gui, "TrackBar6")->maximum(), 12);
  QCOMPARE(gui.form2->numberToSelect(), 5);
  QCOMPARE(title(gui, "GroupBox6"), QStringLiteral("# of Contours Selected [5]"));

  // A new tracing of fewer contours starts the bar anew.
  detectSquares(gui, 2, 1);
  gui.trigger("TraceContours1");
  QVERIFY(gui.analysis.contourCount < 12);
  QCOMPARE(bar(gui, "TrackBar6")->maximum(), gui.analysis.contourCount);
  QCOMPARE(bar(gui, "TrackBar6")->value(), gui.analysis.contourCount);
}

void ParametersDialogTest::noteNamesTheFixedValuesAndTheLiveBars() {
  GuiHarness gui;
  const QString note = gui.find<QLabel>("FixedValuesNote")->text();
  // QVERIFY2 prints the whole note on failure. The listed numbers are the same fixed values that
  // the accept test expects the analysis to receive.
  QVERIFY2(note.contains(QStringLiteral("\u03bb 1.0, \u03c4 0.1, FLength 5, TLow 70%, THigh 80%")), qPrintable(note));
  QVERIFY(note.contains(QStringLiteral("TLow/THigh re-threshold the current edges")));
  // The note fits in the dialog's fixed size without pushing the bars off.
  gui.form2->show();
  QVERIFY(QTest::qWaitForWindowExposed(gui.form2));
  const QRect dialog = gui.form2->rect();
  for (const char* name : {"FixedValuesNote", "TrackBar1", "TrackBar6", "SpeedButton1", "SpeedButton2"}) {
    auto* widget = gui.find<QWidget>(name);
    // Maps each widget's top-left corner into dialog coordinates and checks that its whole
    // rectangle lies inside the dialog.
    QVERIFY2(dialog.contains(QRect(widget->mapTo(gui.form2, QPoint()), widget->size())), name);
  }
}

// Typed values and a moved bar are stored first, and then accepting replaces them in the analysis
// with the fixed values.
void ParametersDialogTest::acceptButtonRunsTheAnalysisWithTheFixedValues() {
  GuiHarness gui;
  detectSquares(gui, 2, 2);
  gui.find<QLineEdit>("Edit1")->setText(QStringLiteral("2.5"));
  gui.find<QLineEdit>("Edit2")->setText(QStringLiteral("0.3"));
  gui.find<QLineEdit>("Edit3")->setText(QStringLiteral("3"));
  bar(gui, "TrackBar1")->setValue(60);
  QCOMPARE(gui.analysis.lambda, 2.5f);
  QCOMPARE(gui.analysis.tHigh, 60);

  // Only a release is sent, so the accept button is expected to act on the release.
  QTest::mouseRelease(gui.find<QToolButton>("SpeedButton1"), Qt::LeftButton);
  QCOMPARE(gui.analysis.lambda, 1.0f);
  QCOMPARE(gui.analysis.tau, 0.1f);
  QCOMPARE(gui.analysis.filterLength, 5);
  QCOMPARE(gui.analysis.tLow, 70);
  QCOMPARE(gui.analysis.tHigh, 80);
  // Accepting runs the analysis through to a model: Reconstruct becomes available, the model view
  // is checked, and the session holds model planes.
  QVERIFY(gui.action("Reconstruct1")->isEnabled());
  QVERIFY(gui.action("menuItemShowFilamorphModel")->isChecked());
  QVERIFY(gui.form1->session().hasModelPlanes());
  // The dialog keeps showing what the user set.
  QCOMPARE(gui.find<QLineEdit>("Edit1")->text(), QStringLiteral("2.5"));
  QCOMPARE(bar(gui, "TrackBar1")->value(), 60);
}

// QTEST_MAIN creates the application and runs every private slot in turn. The class is declared in
// this .cpp, so its moc output is included below.
QTEST_MAIN(ParametersDialogTest)
#include "test_app_parameters_dialog.moc"
