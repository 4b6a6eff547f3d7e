/*
 * Builds the compression-parameters dialog and ties each control to the main window's command
 * session, so that every change acts at once. The constructor lays out two group-box columns and
 * the note, and only then wires the signals. The edits feed lambda, tau and filter length into the
 * analysis object. The threshold bars re-threshold the existing edges through the session. The
 * weight and count bars keep their values here and rerun the contour selection, which redraws the
 * main image and updates the measure when it succeeds. The accept button runs detection, tracing
 * and the model in that order, and stops when detection fails.
 */
#include "app/Unit2.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>
#include <utility>

#include "app/StatusReport.h"
#include "app/TextScan.h"
#include "app/Unit1.h"

namespace filamorph {
namespace {

// Every tightLayout uses these margins and this spacing; the constructor overrides them for its
// outer rows.
constexpr int kLayoutMargin = 4;
constexpr int kLayoutSpacing = 2;

QGroupBox* makeGroupBox(const char* name, const QString& caption, QWidget* parent) {
  auto* box = new QGroupBox(caption, parent);
  box->setObjectName(QLatin1String(name));
  return box;
}

// The layout is built with the owner as its widget, so it becomes that widget's one layout.
// makeTrackBar therefore leaves each bar alone in its box.
template <typename Layout>
Layout* tightLayout(QWidget* owner) {
  auto* layout = new Layout(owner);
  layout->setContentsMargins(kLayoutMargin, kLayoutMargin, kLayoutMargin, kLayoutMargin);
  layout->setSpacing(kLayoutSpacing);
  return layout;
}

// A track bar of 0..100 with a tick every 5, alone in its captioned group box.
QSlider* makeTrackBar(const char* name, int position, const QString& hint, QGroupBox* box) {
  auto* bar = new QSlider(Qt::Horizontal, box);
  bar->setObjectName(QLatin1String(name));
  bar->setRange(0, 100);
  bar->setValue(position);
  bar->setTickInterval(5);
  bar->setTickPosition(QSlider::TicksBelow);
  bar->setPageStep(5);
  bar->setToolTip(hint);
  tightLayout<QVBoxLayout>(box)->addWidget(bar);
  return bar;
}

// The edits sit inside the bold, blue-captioned group boxes and would inherit that look, so the
// font is set explicitly. The palette then makes only the typed text blue.
QLineEdit* makeEdit(const char* name, const QString& text, const QString& hint, QWidget* parent) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(QLatin1String(name));
  edit->setToolTip(hint);
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setBold(false);  // not the group box's bold caption font
  edit->setFont(font);
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Text, Qt::blue);
  edit->setPalette(palette);
  return edit;
}

QLabel* makeLabel(const char* name, const QString& caption, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

// NoFocus keeps a click on the button from taking the keyboard away from an edit.
QToolButton* makeGlyphButton(const char* name, const QString& hint, const QString& icon, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setToolTip(hint);
  button->setIcon(QIcon(icon));
  button->setIconSize(QSize(24, 24));
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// The group boxes' look: a bold blue serif caption.
void styleGroupBox(QGroupBox* box) {
  QFont font(QStringLiteral("Serif"));
  font.setStyleHint(QFont::Serif);
  font.setBold(true);
  box->setFont(font);
  QPalette palette = box->palette();
  palette.setColor(QPalette::WindowText, Qt::blue);
  box->setPalette(palette);
}

}  // namespace

// With the main window as parent, the dialog is owned by it. WA_QuitOnClose off means closing the
// dialog never counts as closing the application's last window.
TForm2::TForm2(TForm1& form1)
    : QDialog(&form1, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint), form1_(form1) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Compression Parameters"));
  setAttribute(Qt::WA_QuitOnClose, false);
  setModal(false);

  auto* rows = tightLayout<QVBoxLayout>(this);
  // The outer rows get slightly wider margins and spacing than the tight defaults.
  rows->setContentsMargins(6, 6, 6, 4);
  rows->setSpacing(4);
  auto* layout = new QHBoxLayout;
  layout->setSpacing(6);
  // The columns share the width by their stretch alone: a caption that grows
  // ("[100]") must not push them about.
  for (auto [column, stretch] : {std::pair{createEdgeDetectionGroup(), 45}, std::pair{createSelectionGroup(), 55}}) {
    column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(column, stretch);
  }
  rows->addLayout(layout, 1);
  // The fixed values come from fixedDetectionValues(), so the note and the detection code read the
  // same source.
  QLabel* note = makeLabel(
      "FixedValuesNote",
      QStringLiteral("Detect Contours (F8) and the accept button always use %1. "
                     "Live: TLow/THigh re-threshold the current edges; the selection bars choose among the traced "
                     "contours.")
          .arg(fixedDetectionValues()),
      this);
  note->setWordWrap(true);
  QFont small = note->font();
  // The note uses 85% of the inherited size: a 10 pt font becomes 8.5 pt.
  small.setPointSizeF(small.pointSizeF() * 0.85);
  note->setFont(small);
  rows->addWidget(note);
  // The dialog is a window of its own, so move() places it on the screen rather than inside the
  // main window.
  setFixedSize(448, 340);
  move(771, 167);

  // Connected only now: the design values are shown, not stored.
  connect(Edit1, &QLineEdit::textChanged, this, &TForm2::Edit1Change);
  connect(Edit2, &QLineEdit::textChanged, this, &TForm2::Edit2Change);
  connect(Edit3, &QLineEdit::textChanged, this, &TForm2::Edit3Change);
  connect(TrackBar2, &QSlider::valueChanged, this, &TForm2::TrackBar2Change);
  connect(TrackBar1, &QSlider::valueChanged, this, &TForm2::TrackBar1Change);
  connect(TrackBar3, &QSlider::valueChanged, this, &TForm2::TrackBar3Change);
  connect(TrackBar4, &QSlider::valueChanged, this, &TForm2::TrackBar4Change);
  connect(TrackBar5, &QSlider::valueChanged, this, &TForm2::TrackBar5Change);
  connect(TrackBar6, &QSlider::valueChanged, this, &TForm2::TrackBar6Change);
  connect(SpeedButton2, &QToolButton::clicked, this, &TForm2::SpeedButton2Click);
  // SpeedButton1 has no clicked connection; it acts only through eventFilter, on a mouse release.
  SpeedButton1->installEventFilter(this);
}

QWidget* TForm2::createEdgeDetectionGroup() {
  QGroupBox* groupBox1 = makeGroupBox("GroupBox1", QStringLiteral("  Edge Detection  "), this);
  styleGroupBox(groupBox1);
  auto* column = tightLayout<QVBoxLayout>(groupBox1);
  column->setSpacing(6);

  auto* fields = new QGridLayout;
  fields->setHorizontalSpacing(8);
  fields->setVerticalSpacing(4);
  // These texts show the design values only; the analysis object keeps its own values until an
  // edit changes.
  Edit1 = makeEdit("Edit1", QStringLiteral("1.0"), QStringLiteral("Enter Lambda Value"), groupBox1);
  Edit2 = makeEdit("Edit2", QStringLiteral("0.8"), QStringLiteral("Set Tau Value"), groupBox1);
  Edit3 = makeEdit("Edit3", QStringLiteral("7"), QStringLiteral("Set Filter Length"), groupBox1);
  fields->addWidget(makeLabel("Label1", QStringLiteral("\u03bb"), groupBox1), 0, 0);
  fields->addWidget(Edit1, 0, 1);
  fields->addWidget(makeLabel("Label2", QStringLiteral("\u03c4"), groupBox1), 1, 0);
  fields->addWidget(Edit2, 1, 1);
  fields->addWidget(makeLabel("Label3", QStringLiteral("FLength"), groupBox1), 2, 0);
  fields->addWidget(Edit3, 2, 1);
  column->addLayout(fields);

  // The captions' 50% and 75% match the bars' starting positions and acceptedLow_ and
  // acceptedHigh_. All three must change together.
  GroupBox3 = makeGroupBox("GroupBox3", QStringLiteral("  TLow [50%]  "), groupBox1);
  TrackBar2 = makeTrackBar("TrackBar2", 50, QStringLiteral("TLow"), GroupBox3);
  column->addWidget(GroupBox3);
  GroupBox4 = makeGroupBox("GroupBox4", QStringLiteral("  THigh [75%]  "), groupBox1);
  TrackBar1 = makeTrackBar("TrackBar1", 75, QStringLiteral("THigh"), GroupBox4);
  column->addWidget(GroupBox4);

  column->addStretch(1);
  SpeedButton1 = makeGlyphButton("SpeedButton1", QStringLiteral("Accept parameters"),
                                 QStringLiteral(":/icons/system-run.png"), groupBox1);
  column->addWidget(SpeedButton1, 0, Qt::AlignRight);
  return groupBox1;
}

QWidget* TForm2::createSelectionGroup() {
  QGroupBox* groupBox2 = makeGroupBox("GroupBox2", QStringLiteral("Contour Selection"), this);
  styleGroupBox(groupBox2);
  auto* column = tightLayout<QVBoxLayout>(groupBox2);

  QGroupBox* groupBox5 = makeGroupBox("GroupBox5", QStringLiteral("Priority Weight  "), groupBox2);
  auto* weights = tightLayout<QVBoxLayout>(groupBox5);
  // Each "[0.5]" caption matches a starting position of 50 times 0.01 and the 0.5f weight
  // defaults.
  GroupBox7 = makeGroupBox("GroupBox7", QStringLiteral("Length [0.5]  "), groupBox5);
  TrackBar3 = makeTrackBar("TrackBar3", 50, QString(), GroupBox7);
  GroupBox8 = makeGroupBox("GroupBox8", QStringLiteral("Mean Curvature [0.5]  "), groupBox5);
  TrackBar4 = makeTrackBar("TrackBar4", 50, QString(), GroupBox8);
  GroupBox9 = makeGroupBox("GroupBox9", QStringLiteral("Mean Contrast [0.5]  "), groupBox5);
  TrackBar5 = makeTrackBar("TrackBar5", 50, QString(), GroupBox9);
  for (QGroupBox* box : {GroupBox7, GroupBox8, GroupBox9}) weights->addWidget(box);
  column->addWidget(groupBox5);

  GroupBox6 = makeGroupBox("GroupBox6", QStringLiteral("# of Contours Selected"), groupBox2);
  // The count bar starts at 0 on the 0..100 range; contoursTraced sets the real range.
  TrackBar6 = makeTrackBar("TrackBar6", 0, QString(), GroupBox6);
  column->addWidget(GroupBox6);

  SpeedButton2 = makeGlyphButton("SpeedButton2", QStringLiteral("Perceptual Filtering"),
                                 QStringLiteral(":/icons/edit-find.png"), groupBox2);
  column->addWidget(SpeedButton2, 0, Qt::AlignRight);
  return groupBox2;
}

// An edit text that holds no number leaves its parameter as it was: the user
// may be retyping it.
void TForm2::Edit1Change(const QString& text) {
  if (const std::optional<float> value = scanFloat(text)) form1_.session().analysis.setLambda(*value);
}

void TForm2::Edit2Change(const QString& text) {
  if (const std::optional<float> value = scanFloat(text)) form1_.session().analysis.setTau(*value);
}

void TForm2::Edit3Change(const QString& text) {
  if (const std::optional<int32_t> value = scanInt(text)) form1_.session().analysis.setFilterLength(*value);
}

// Both bars are read after the move, so low and high already hold the new position. For example,
// with TLow at 50 and THigh at 75, dragging TLow to 80 gives high 75 < low 80. The bar then
// returns to acceptedLow_, 50. Equal positions pass.
void TForm2::changeThresholds(QSlider* moved, int32_t& accepted, QGroupBox* caption, const char* label) {
  const int32_t low = TrackBar2->value();
  const int32_t high = TrackBar1->value();
  // A move that crosses the bars is refused: the bar goes back to the
  // position its caption shows, and nothing else changes.
  if (high < low) {
    // The blocker keeps the reset from emitting valueChanged and running this handler again.
    const QSignalBlocker quiet(moved);
    moved->setValue(accepted);
    return;
  }
  // accepted changes only after the rule passes, so it always holds the last valid position.
  accepted = moved->value();
  caption->setTitle(QStringLiteral("%1 [%2%]").arg(QLatin1String(label)).arg(accepted));
  // Without edges there is nothing to re-threshold; Detect Contours stores its own values.
  if (form1_.session().rethreshold(low, high)) form1_.refreshImages();
}

void TForm2::TrackBar2Change() { changeThresholds(TrackBar2, acceptedLow_, GroupBox3, "TLow"); }
void TForm2::TrackBar1Change() { changeThresholds(TrackBar1, acceptedHigh_, GroupBox4, "THigh"); }

void TForm2::changeWeight(const QSlider* bar, float& weight, QGroupBox* caption, const char* label) {
  // The bar's 0..100 maps to a weight of 0..1: position 37 gives 0.37 and the caption "Length
  // [0.37]". The selection then reruns with all four current values.
  weight = static_cast<float>(bar->value() * 0.01);
  caption->setTitle(QString::asprintf("%s [%.2f]", label, static_cast<double>(weight)));
  SpeedButton2Click();
}

void TForm2::TrackBar3Change() { changeWeight(TrackBar3, lengthWeight_, GroupBox7, "Length"); }
void TForm2::TrackBar4Change() { changeWeight(TrackBar4, curvatureWeight_, GroupBox8, "Mean Curvature"); }
void TForm2::TrackBar5Change() { changeWeight(TrackBar5, contrastWeight_, GroupBox9, "Mean Contrast"); }

void TForm2::TrackBar6Change() {
  // Only a traced table narrows the bar: a maximum of 0 before tracing would
  // pin it at 0, and it could never be moved to take the real count.
  const CommandSession& session = form1_.session();
  if (session.hasContours()) {
    // A maximum below the position clamps it and runs this handler once more
    // for the clamped position before this run goes on.
    TrackBar6->setMaximum(session.analysis.contourCount);
  }
  // The value read here is the position after any clamp. For example, at position 100 with 40
  // contours, the maximum becomes 40, the value 40 and the caption "[40]". Because of the nested
  // run, the selection then runs twice with the same values.
  numberToSelect_ = TrackBar6->value();
  GroupBox6->setTitle(QStringLiteral("# of Contours Selected [%1]").arg(numberToSelect_));
  SpeedButton2Click();
}

// The images and the measure change only when selectContours returns true; otherwise nothing is
// redrawn.
void TForm2::SpeedButton2Click() {
  if (form1_.session().selectContours(lengthWeight_, curvatureWeight_, contrastWeight_, numberToSelect_))
    selectionDone();
}

// The main image is redrawn first; then the main window learns of the new selection so that its
// status area can show the measure.
void TForm2::selectionDone() {
  form1_.refreshImages();
  form1_.selectionChanged();
}

// Blocking the bar's signals keeps setMaximum and setValue from running TrackBar6Change and a
// selection, so the caption is set by hand. The maximum comes first because setValue clamps to the
// range: a count of 250 under the old maximum of 100 would stick at 100.
void TForm2::contoursTraced(int32_t count) {
  const QSignalBlocker quiet(TrackBar6);
  TrackBar6->setMaximum(count);
  TrackBar6->setValue(count);
  numberToSelect_ = count;
  GroupBox6->setTitle(QStringLiteral("# of Contours Selected [%1]").arg(numberToSelect_));
}

// Tracing and the model are built only after detection reports success, and in this order.
void TForm2::SpeedButton1MouseUp() {
  if (!form1_.DetectContours1Click()) return;
  form1_.TraceContours1Click();
  form1_.ObtainFilamorph1Click();
}

// Only a release whose position lies inside the button acts, so pressing and dragging off cancels,
// as a click would. The event still goes on to the base class.
bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SpeedButton1 && event->type() == QEvent::MouseButtonRelease) {
    const auto* release = static_cast<QMouseEvent*>(event);
    if (SpeedButton1->rect().contains(release->position().toPoint())) SpeedButton1MouseUp();
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace filamorph
