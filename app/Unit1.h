#ifndef FILAMORPH_APP_UNIT1_H
#define FILAMORPH_APP_UNIT1_H
// The main window: menu, tool bar, the two image controls and the commands.

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "app/ModelReference.h"
#include "app/UserDialogs.h"
#include "app/Zooming.h"
#include "commands/CommandSession.h"

class QAction;
class QMenu;
class QScrollArea;
class QToolBar;
class QToolButton;

namespace filamorph {

class BitmapInput;
class HelpViewer;
class ImageView;
class RecentFilesMenu;
class SelectionMeasure;
class StatusArea;
class TForm2;
struct SelectionMeasurement;

// Every command runs to its end on the GUI thread through the command
// session, then refreshes both image widgets and the actions' states. Every
// enabled and checked mark is derived in updateActions() from what is loaded
// and from MenuState: a command that cannot act on what is loaded is
// disabled, and its tool tip says what it needs. Until the first file is
// opened the menu keeps its design states, and a command that cannot act yet
// says what it needs in the status area.
class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  TForm1(ContourCoder& analysis, Reconstructor& reconstruction, QWidget* parent = nullptr);
  ~TForm1() override;

  CommandSession& session() { return session_; }
  // The parameters dialog that Detect Contours and Compression Parameters
  // show. The menu's shortcuts act while it has the keyboard too.
  void setParametersDialog(TForm2* dialog);
  // Lays the current zoom onto both image controls and re-reads them into
  // their widgets.
  void refreshImages();

  // Opens a picture (BMP, PNG, PGM or PPM) or, for a name ending in .flm, a
  // coded image, as the Open commands do after their dialogs: the command
  // line, drag and drop and the recent files come here.
  void openFile(const QString& fileName);
  // The parameters dialog changed the contour selection: the status area
  // shows its measure once it is known.
  void selectionChanged();
  SelectionMeasure& selectionMeasure() { return *measure_; }
  // The result field of the status area.
  QString statusResult() const;

  static constexpr const char* kTitle = "Filamorph Codec";
  static QString untitledCaption();
  static QString captionFor(const QString& fileName);

 public slots:
  void Image1Click();
  void CodedImagefilamorph1Click();
  void Save1Click();
  void Exit1Click();
  void Copy1Click();
  void Paste1Click();
  void Invert1Click();
  void Converttograyscale1Click();
  void onActionCommand(QAction* item);
  // Returns false when detection could not run, so that the parameters
  // dialog's accept button stops there.
  bool DetectContours1Click();
  void TraceContours1Click();
  void ObtainFilamorph1Click();
  void CompresstoFile1Click();
  void Best1Click();
  void Fair1Click();
  void Poor1Click();
  void Reconstruct1Click();
  void menuItemShowGrayLevelClick();
  void menuItemShowEdgesClick();
  void menuItemShowContoursClick();
  void menuItemShowDescriptorClick();
  void menuItemShowBoundingBoxClick();
  void menuItemShowFilamorphModelClick();
  void menuItemShowReconstructedImageClick();
  void CompressionParameters1Click();
  void Helpcontent1Click();
  void PBrushClick();
  void fitToWindowToggled(bool fit);
  void zoomStep(bool larger);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class View { None, GrayLevel, Edges, Contours, Descriptor, BoundingBox, FilamorphModel, ReconstructedImage };
  enum class Quality { Best, Fair, Poor };
  struct MenuState {
    bool reconstructedViewEnabled = false;
    bool decompressEnabled = false;
    View shownView = View::None;
    Quality quality = Quality::Best;
    // A file has been opened (or tried): from then on the states follow
    // what is loaded.
    bool fileOpened = false;
    // The data came from a coded file: it has no gray levels or edges of its own.
    bool codedFileShown = false;
    bool modelUnwritten = false;
    // What the picture shown holds that no file does ("The reconstructed
    // image"), or empty.
    QString unsavedPicture;
  };
  // What the status area says about the current file.
  struct FileFacts {
    QString name;
    QString picture;
  };

  void createActions();
  void createMenus();
  QToolBar* createToolBar(QWidget* parent);
  void createImageArea();
  QAction* makeAction(const char* name, const QString& caption, const QKeySequence& shortcut = {});
  QMenu* makeMenu(const char* name, const QString& caption);
  QToolButton* makeToolButton(const char* name, const QString& hint, const QString& icon);
  void addSeparator(QMenu* menu, const char* name);
  void createZoomActions();
  // The commands that keep their design state until the first file is opened.
  QList<QAction*> offeredCommands() const;
  void updateActions();
  // Why a command cannot act on what is loaded now, or an empty text.
  QString missingFor(const QAction* action) const;
  // Ends a command: the zoom, both image widgets, the scroll area and the
  // actions' states; a measure of an earlier selection is forgotten.
  void finishCommand();
  // The zoom, both image widgets and the actions' states, after the zoom or
  // the window's size changed.
  void relayImages();
  // Ends a view command: the view gets the check mark when it was drawn.
  void finishView(bool drawn, View view);
  void showStatus(const Status& status);
  // After a refused pixel format the control holds no pixels: it shows the
  // file as the toolkit reads it, or nothing when the toolkit cannot either.
  void showPictureAsFileHoldsIt(const QString& fileName);
  // Both image controls lose their pictures: nothing shown belongs to a file
  // that could not be read.
  void clearImages();
  QStringList askForFiles(FileDialogRequest& request);
  // The dialog keeps the file for the rest of the run and its folder for the next.
  void rememberChoice(FileDialogRequest& request, const QString& fileName);
  void openParametersDialog();
  void openPictureFile(const QString& fileName);
  void openCodedFile(const QString& fileName);
  void showFileFacts();
  void showResult(const QString& result);
  void showMeasurement(const SelectionMeasurement& measurement);
  // The zoom of the view: the chosen zoom item's factor, or the one that fits.
  std::optional<ZoomFactor> currentZoom() const;
  // Lays the current zoom onto the image controls again, after a command
  // reloaded the picture or the window changed its size.
  void applyZoom();
  bool hasZoomableImage() const;
  QSize roomForPicture() const;

  CommandSession session_;
  MenuState state_;
  FileFacts fileFacts_;
  // The zoom item last chosen; none before any.
  std::optional<ZoomFactor> zoom_;
  std::optional<ZoomFactor> fittedZoom_;
  // The file the codec reads for the current picture: a PNG or PGM as a
  // temporary bitmap, kept while Detect Contours may reload it.
  std::unique_ptr<BitmapInput> pictureInput_;
  std::unique_ptr<StatusArea> statusArea_;
  SelectionMeasure* measure_ = nullptr;
  bool measuring_ = false;
  FileDialogRequest openPictureDialog1_;
  FileDialogRequest openDialog1_;
  FileDialogRequest saveDialog1_;
  TForm2* parametersDialog_ = nullptr;
  ModelReference modelReference_;
  QPointer<HelpViewer> helpViewer_;

  QScrollArea* scrollArea_ = nullptr;
  QWidget* imageCanvas_ = nullptr;
  ImageView* image2View_ = nullptr;
  ImageView* image3View_ = nullptr;

  QAction* Image1 = nullptr;
  QAction* CodedImagefilamorph1 = nullptr;
  QAction* ftp1 = nullptr;
  QAction* Save1 = nullptr;
  QAction* Saveas2 = nullptr;
  QAction* Saveas1 = nullptr;
  QAction* Pagesetup1 = nullptr;
  QAction* Printpreview1 = nullptr;
  QAction* Print1 = nullptr;
  QAction* Exit1 = nullptr;
  QAction* Cut1 = nullptr;
  QAction* Copy1 = nullptr;
  QAction* Paste1 = nullptr;
  QAction* Invert1 = nullptr;
  QAction* Converttograyscale1 = nullptr;
  QAction* DetectContours1 = nullptr;
  QAction* TraceContours1 = nullptr;
  QAction* ObtainFilamorph1 = nullptr;
  QAction* CompresstoFile1 = nullptr;
  QAction* Best1 = nullptr;
  QAction* Fair1 = nullptr;
  QAction* Poor1 = nullptr;
  QAction* DecompressFilamorph1 = nullptr;
  QAction* Reconstruct1 = nullptr;
  QAction* menuItemShowGrayLevel = nullptr;
  QAction* menuItemShowEdges = nullptr;
  QAction* menuItemShowContours = nullptr;
  QAction* menuItemShowDescriptor = nullptr;
  QAction* menuItemShowBoundingBox = nullptr;
  QAction* menuItemShowFilamorphModel = nullptr;
  QAction* menuItemShowReconstructedImage = nullptr;
  QAction* CompressionParameters1 = nullptr;
  QAction* Helpcontent1 = nullptr;
  QAction* ZoomInStep1 = nullptr;
  QAction* ZoomOutStep1 = nullptr;
  QAction* FitToWindow1 = nullptr;
  RecentFilesMenu* RecentFiles1 = nullptr;
  QList<QAction*> zoomItems_;
  QToolButton* copyButton_ = nullptr;
};

}  // namespace filamorph

#endif  // FILAMORPH_APP_UNIT1_H
