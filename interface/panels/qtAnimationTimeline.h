#pragma once

#include <QRect>
#include <QWidget>

#include <cstdint>
#include <vector>

class AppDocument;
class DocumentLayer;
class ImageEffect;
class QAction;
class QMenu;
class QScrollBar;
class qtImageButton;
class qtStackableWidgetDropdown;
class qtStackableWidgetInput;
struct LayerFrame;

// A place the timeline's mouse handlers and tooltips test, recorded by the
// last paint: a cell (frame and layer), a frame header (frame, no layer), a
// name or a toggle (frame -1, the row's layer).
struct TimelineHitArea {
  QRect rect;
  int32_t frame = -1;
  DocumentLayer* layer = nullptr;
};

// The animation timeline: one row per layer below the master (depth first,
// collapsed layers' children included) and one square column per frame, with
// numbered header tabs, a dot wherever a layer has a key of any kind, the "T"
// (tweening) and "IK" (image key on every frame) toggles and five header
// buttons. Clicks select layers, frames and cells; headers drag frames; the
// menus and buttons edit keys and frames with undo. Everything shown is read
// from the document at paint time.
class qtAnimationTimeline : public QWidget {
  Q_OBJECT

 public:
  explicit qtAnimationTimeline(QWidget* parent);
  ~qtAnimationTimeline() override;

  int32_t topMargin = 45;           // y of the first row before scrolling
  int32_t sideMargin = 10;
  int32_t depthIndent = 10;         // per level of the layer tree
  int32_t buttonSpacing = 5;
  int32_t rowHeight = 27;           // also the width of a frame column
  int32_t nameInset = 10;
  int32_t cornerRadius = 4;
  int32_t minNameColumnWidth = 120;
  int32_t toggleWidth = 17;
  int32_t clickedCell = -1;         // index into cellAreas, -1: none
  int32_t clickedFrame = -1;        // also the source column of a frame drag
  int32_t dragTargetFrame = -1;     // -1: no frame drag
  std::vector<TimelineHitArea> cellAreas;         // column by column: f x rows + r
  std::vector<TimelineHitArea> frameHeaderAreas;  // index = frame
  std::vector<TimelineHitArea> layerNameAreas;    // one per row
  AppDocument* document = nullptr;  // not owned; null when none
  QMenu* keyframeMenu = nullptr;
  QMenu* frameMenu = nullptr;
  QAction* transformKeyframeAction = nullptr;
  QAction* visibilityKeyframeAction = nullptr;
  QAction* imageKeyframeAction = nullptr;
  QAction* fxKeyframeAction = nullptr;
  QAction* copyKeyframeAction = nullptr;
  QAction* pasteKeyframeAction = nullptr;
  QScrollBar* verticalScrollBar = nullptr;
  QScrollBar* horizontalScrollBar = nullptr;
  qtImageButton* playButton = nullptr;
  qtImageButton* settingsButton = nullptr;
  qtImageButton* addFrameButton = nullptr;
  qtImageButton* deleteFrameButton = nullptr;
  qtImageButton* duplicateFrameButton = nullptr;
  // The floating "Animation Settings" panel, a child of the timeline's parent
  // at construction and of the top-level window under the timeline while open.
  QWidget* settingsPanel = nullptr;
  qtStackableWidgetDropdown* playbackModeRow = nullptr;
  qtStackableWidgetInput* framesPerSecondRow = nullptr;
  qtStackableWidgetInput* customStartEndRow = nullptr;
  qtImageButton* closeButton = nullptr;
  std::vector<TimelineHitArea> imageKeyframeAllAreas;  // one per row
  std::vector<TimelineHitArea> tweenAreas;             // one per vector-layer row
  // The timeline's own keyframe clipboard: a frame record with its own image
  // and copies of the copied layer's effects; owned.
  LayerFrame* clipboardFrame = nullptr;
  std::vector<ImageEffect*> clipboardEffects;
  int32_t clipboardFrameIndex = -1;

  // Points the timeline at a document (null: none): a current frame other
  // than the selected one drops the selected cell and selects that frame.
  void setDocument(AppDocument* newDocument);
  // Sets the keyframe menu's checks for the selected cell and pops it up.
  void showKeyframeMenu();

  // Keyframe menu.
  void transformKeyframeTriggered();
  void visibilityKeyframeTriggered();
  void imageKeyframeTriggered();
  void fxKeyframeTriggered();
  void copyKeyframeTriggered();
  void pasteKeyframeTriggered();
  // Frame menu and header buttons.
  void duplicateFrameTriggered();
  void clearFrameKeyframesTriggered();
  void deleteFrameTriggered();
  void duplicateFrameButtonClicked();
  void deleteFrameButtonClicked();
  void addFrameButtonClicked();
  // Playback: the play button, and the settings panel, which writes the
  // document's playback fields directly (no undo, no signal).
  void playButtonClicked();
  void settingsButtonClicked();
  void settingsCloseClicked();
  void playbackModeChanged();
  void framesPerSecondChanged();
  void customStartEndChanged(int index);

 signals:
  void changedFrame();
  void playPauseClicked();

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The selected cell when it indexes cellAreas, else null.
  const TimelineHitArea* selectedCell() const;
  void popUpFrameMenu();
  // Keeps the selection on the document's current frame.
  void followCurrentFrame();
  // A key of `kind` at the selected cell's frame, set or cleared by its menu entry.
  void toggleSelectedKey(int kind, bool on, bool copyExisting);
  void duplicateCurrentFrame();
  void deleteClickedFrame();
  void clearClipboard();
  void buildSettingsPanel();

  // Behind the open settings panel, covering the window: a press on it
  // closes the panel.
  QWidget* settingsClickCatcher = nullptr;
};
