/*
 * Draws the current document's animation timeline: one row per layer below the master and one
 * column per frame. paintEvent rebuilds every hit area (cells, frame headers, layer names, "T" and
 * "IK" toggles) on each paint. The mouse, menu and tooltip handlers look points up in those areas,
 * so they always act on the last paint. A press sets clickedCell and clickedFrame, makes that
 * layer and frame current in the document and emits changedFrame; a right click or double click
 * then opens the keyframe menu for a selected cell or the frame menu for a header. A left drag
 * between headers moves a frame. Copied keyframes live in a clipboard owned by the timeline. The
 * settings panel is an overlay reparented onto the top-level window each time it opens.
 */
#include "interface/panels/qtAnimationTimeline.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameRateRange.h"
#include "document/LayerTree.h"
#include "document/undo/UndoCommandAnimationChange.h"
#include "effects/EffectMath.h"
#include "interface/widgets/DialogFunctions.h"
#include "interface/widgets/MouseWheelWidgetAdjustmentGuard.h"
#include "interface/widgets/StyleSheets.h"
#include "interface/widgets/qtImageButton.h"
#include "interface/widgets/qtLambdaEventFilter.h"
#include "interface/widgets/qtStackableWidget.h"

namespace {

const QColor kPanelColour(0x30, 0x30, 0x30);
const QColor kCurrentRowColour(0x3c, 0x3c, 0x3c);
const QColor kRowColour(0x28, 0x28, 0x28);
const QColor kAccentColour(0x4f, 0x9c, 0xcc);
const QColor kEmptyCellColour(0, 0, 0);
// The alpha used for the names and key dots of hidden layers and for toggles that are off.
constexpr int kFadedAlpha = 60;

const char* const kImageKeyAllTip =
    "Toggles whether all frames for this layer should automatically be made image keyframes "
    "(Image Keyframe All).";
const char* const kTweenTip =
    "Toggles whether frames between image keyframes should be tweened on this vector layer.";

// One grid row: the layer and its nesting depth, which sets the name's indent.
struct TimelineRow {
  DocumentLayer* layer;
  int depth;  // 0 for the master's children
};

// Every layer below the master, each before its children, with its depth.
std::vector<TimelineRow> timelineRows(DocumentLayer* master) {
  // Depth lookup relies on every parent preceding its children: a layer's children are given depth
  // + 1 before they are reached. Layers missing from the map are the master's children, at depth
  // 0.
  const GrowArray<DocumentLayer*> layers = collectDescendants(master->children);
  std::unordered_map<const DocumentLayer*, int> depths;
  depths.reserve(static_cast<size_t>(layers.count));
  std::vector<TimelineRow> rows;
  rows.reserve(static_cast<size_t>(layers.count));
  for (int i = 0; i < layers.count; ++i) {
    DocumentLayer* layer = layers[i];
    const auto found = depths.find(layer);
    const int depth = found == depths.end() ? 0 : found->second;
    rows.push_back({layer, depth});
    for (int c = 0; c < layer->children.count; ++c) depths[layer->children[c]] = depth + 1;
  }
  return rows;
}

// Tweening in effect: the flag set and frame 0's image absent or tweenable.
bool tweeningInEffect(const DocumentLayer* layer) {
  if (!layer->tweening) return false;
  // A layer with no records, or no image at frame 0, counts as tweenable.
  const FrameImageData* first = layer->frames.count > 0 ? layer->frames[0].image : nullptr;
  return !first || first->canTween();
}

// An effect keyframe at f (every effect has one at frame 0).
bool effectKeyAt(const DocumentLayer* layer, int f) {
  if (layer->effects.count == 0) return false;
  // Any effect at all makes frame 0 a key.
  if (f == 0) return true;
  for (int e = 0; e < layer->effects.count; ++e) {
    for (const EffectKeyframe& k : layer->effects[e]->keyframes) {
      if (k.frame == f) return true;
    }
  }
  return false;
}

// A key of any kind at f: what the cell's dot shows.
bool keyAt(const DocumentLayer* layer, int f) {
  if (f < 0 || f >= layer->frames.count) return false;
  const LayerFrame& record = layer->frames[f];
  // With perFrameImages set, every frame that has a record counts as a key. Frames beyond the
  // records never count.
  return record.keyTransform || record.keyVisibility || record.keyImage ||
         layer->perFrameImages || effectKeyAt(layer, f);
}

// A layer with no records returns true.
bool everyFrameIsImageKey(const DocumentLayer* layer) {
  for (int f = 0; f < layer->frames.count; ++f) {
    if (!layer->frames[f].keyImage) return false;
  }
  return true;
}

bool inTree(AppDocument* document, const DocumentLayer* layer) {
  // The master itself counts as in the tree, not just its descendants.
  return layer == &document->master || isDescendantOf(&document->master, layer);
}

// The first area containing the point, or -1.
int areaAt(const std::vector<TimelineHitArea>& areas, QPoint point) {
  // Areas are tested in stored order, and the first hit wins.
  for (size_t i = 0; i < areas.size(); ++i) {
    if (areas[i].rect.contains(point)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

qtAnimationTimeline::qtAnimationTimeline(QWidget* parent) : QWidget(parent) {
  // Appended to any existing style sheet. Transparent scroll bars let the panel colour painted in
  // paintEvent show behind them.
  setStyleSheet(styleSheet() +
                QStringLiteral("QScrollBar {background:none; background-color: transparent;}") +
                QStringLiteral("QToolTip {") + sharedStyleStrings[1] + QStringLiteral("}"));

  keyframeMenu = new QMenu(this);
  keyframeMenu->setStyleSheet(getMenuStyleSheet());
  transformKeyframeAction = keyframeMenu->addAction(QStringLiteral("Transform Keyframe"));
  visibilityKeyframeAction = keyframeMenu->addAction(QStringLiteral("Visibility Keyframe"));
  imageKeyframeAction = keyframeMenu->addAction(QStringLiteral("Image Keyframe"));
  fxKeyframeAction = keyframeMenu->addAction(QStringLiteral("FX Keyframe"));
  // Checkable, so by the time the triggered handlers run, isChecked already holds the new state
  // the user chose.
  for (QAction* action : {transformKeyframeAction, visibilityKeyframeAction, imageKeyframeAction,
                          fxKeyframeAction}) {
    action->setCheckable(true);
  }
  keyframeMenu->addSeparator();
  copyKeyframeAction = keyframeMenu->addAction(QStringLiteral("Copy Keyframe"));
  pasteKeyframeAction = keyframeMenu->addAction(QStringLiteral("Paste Keyframe"));
  connect(transformKeyframeAction, &QAction::triggered, this,
          &qtAnimationTimeline::transformKeyframeTriggered);
  connect(visibilityKeyframeAction, &QAction::triggered, this,
          &qtAnimationTimeline::visibilityKeyframeTriggered);
  connect(imageKeyframeAction, &QAction::triggered, this,
          &qtAnimationTimeline::imageKeyframeTriggered);
  connect(fxKeyframeAction, &QAction::triggered, this, &qtAnimationTimeline::fxKeyframeTriggered);
  connect(copyKeyframeAction, &QAction::triggered, this,
          &qtAnimationTimeline::copyKeyframeTriggered);
  connect(pasteKeyframeAction, &QAction::triggered, this,
          &qtAnimationTimeline::pasteKeyframeTriggered);

  frameMenu = new QMenu(this);
  frameMenu->setStyleSheet(getMenuStyleSheet());
  connect(frameMenu->addAction(QStringLiteral("Duplicate Frame")), &QAction::triggered, this,
          &qtAnimationTimeline::duplicateFrameTriggered);
  connect(frameMenu->addAction(QStringLiteral("Clear Frame Keyframes")), &QAction::triggered,
          this, &qtAnimationTimeline::clearFrameKeyframesTriggered);
  connect(frameMenu->addAction(QStringLiteral("Delete Frame")), &QAction::triggered, this,
          &qtAnimationTimeline::deleteFrameTriggered);

  verticalScrollBar = new QScrollBar(Qt::Vertical, this);
  horizontalScrollBar = new QScrollBar(Qt::Horizontal, this);
  // Scrolling only changes the offset that paintEvent reads, so a repaint is all a value change
  // needs.
  for (QScrollBar* bar : {verticalScrollBar, horizontalScrollBar}) {
    bar->setSingleStep(20);
    connect(bar, &QScrollBar::valueChanged, this, [this] { update(); });
  }

  // Each button loads ":/img/button_<name>_up.png" and "_down.png" from the resources.
  const auto makeButton = [this](const char* image, const char* tooltip) {
    const QString base = QStringLiteral(":/img/button_") + QLatin1String(image);
    auto* button = new qtImageButton(this, base + QStringLiteral("_up.png"),
                                     base + QStringLiteral("_down.png"), true, 0);
    button->setToolTip(QString::fromUtf8(tooltip));
    return button;
  };
  addFrameButton = makeButton("layer_add", "Add a frame after the current frame.");
  deleteFrameButton = makeButton("layer_delete", "Delete the current frame.");
  duplicateFrameButton = makeButton("layer_copy", "Duplicate the current frame.");
  playButton = makeButton("play", "Play the animation in the preview window.");
  settingsButton = makeButton("settings", "Animation Settings");
  connect(addFrameButton, &qtImageButton::buttonClicked, this,
          &qtAnimationTimeline::addFrameButtonClicked);
  connect(deleteFrameButton, &qtImageButton::buttonClicked, this,
          &qtAnimationTimeline::deleteFrameButtonClicked);
  connect(duplicateFrameButton, &qtImageButton::buttonClicked, this,
          &qtAnimationTimeline::duplicateFrameButtonClicked);
  // Built from the constructor because the panel and the click catcher are created as children of
  // parentWidget().
  buildSettingsPanel();
  connect(settingsButton, &qtImageButton::buttonClicked, this,
          &qtAnimationTimeline::settingsButtonClicked);
  connect(playButton, &qtImageButton::buttonClicked, this,
          &qtAnimationTimeline::playButtonClicked);
}

void qtAnimationTimeline::buildSettingsPanel() {
  QWidget* owner = parentWidget();
  // The catcher is an invisible widget spread behind the open panel. Any press on it closes both,
  // and the filter returns true so that press goes no further.
  settingsClickCatcher = new QWidget(owner);
  settingsClickCatcher->hide();
  settingsClickCatcher->installEventFilter(
      new qtLambdaEventFilter(settingsClickCatcher, [this](QObject*, QEvent* event) {
        if (event->type() != QEvent::MouseButtonPress) return false;
        settingsPanel->hide();
        settingsClickCatcher->hide();
        return true;
      }));

  settingsPanel = new QWidget(owner);
  settingsPanel->resize(330, 300);
  settingsPanel->hide();
  settingsPanel->setStyleSheet(QStringLiteral("QWidget {") + sharedStyleStrings[0] +
                               QStringLiteral(" border-radius: 4px;}") + getComboBoxStyleSheet() +
                               styleSheet());

  playbackModeRow = new qtStackableWidgetDropdown(settingsPanel);
  playbackModeRow->gap = 10;
  playbackModeRow->label = new QLabel(QStringLiteral("Playback Mode"), playbackModeRow);
  playbackModeRow->label->setStyleSheet(QStringLiteral("background:transparent;"));
  QComboBox* combo = new QComboBox(playbackModeRow);
  playbackModeRow->combo = combo;
  combo->setFocusPolicy(Qt::StrongFocus);
  // The guard keeps the wheel from changing the combo unless the combo has focus.
  combo->installEventFilter(new MouseWheelWidgetAdjustmentGuard(combo));
  combo->setFixedHeight(26);
  combo->addItems({QStringLiteral("Forward"), QStringLiteral("Boomerang"), QStringLiteral("Reverse")});
  // The combo's index change goes through the row's choiceChanged, which reaches
  // playbackModeChanged; that handler reads the combo index itself.
  connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), playbackModeRow,
          &qtStackableWidgetDropdown::choiceChanged);
  connect(playbackModeRow, &qtStackableWidgetDropdown::choiceChanged, this,
          &qtAnimationTimeline::playbackModeChanged);

  framesPerSecondRow = new qtStackableWidgetInput(settingsPanel, "Frames Per Second", 1);
  connect(framesPerSecondRow, &qtStackableWidgetInput::inputChanged, this,
          &qtAnimationTimeline::framesPerSecondChanged);
  // Two fields: fields[0] holds the start and fields[1] the end, both shown counting from 1.
  customStartEndRow = new qtStackableWidgetInput(settingsPanel, "Custom Start/End Frames", 2);
  connect(customStartEndRow, &qtStackableWidgetInput::inputChanged, this,
          &qtAnimationTimeline::customStartEndChanged);
  closeButton = createTextButton(settingsPanel, QStringLiteral("Close"));
  connect(closeButton, &qtImageButton::buttonClicked, this,
          &qtAnimationTimeline::settingsCloseClicked);

  // Rows stacked 10 apart inside a 14-pixel margin; "Close" centred below.
  const int panelWidth = settingsPanel->width();
  int y = 14;
  for (qtStackableWidget* row :
       std::initializer_list<qtStackableWidget*>{playbackModeRow, framesPerSecondRow,
                                                 customStartEndRow}) {
    row->layoutForWidth(panelWidth - 28);
    row->move(14, y);
    y += row->height() + 10;
  }
  // The last row leaves y 10 px below it. The Close button sits 14 px above the bottom, which
  // leaves 20 px between the last row and Close.
  const int panelHeight = y + 24 + closeButton->height();
  settingsPanel->resize(panelWidth, panelHeight);
  closeButton->move((panelWidth - closeButton->width()) / 2,
                    panelHeight - closeButton->height() - 14);
}

qtAnimationTimeline::~qtAnimationTimeline() {
  // The clipboard frame, its cloned image and the copied effects belong to the timeline and are
  // freed here.
  clearClipboard();
  // Made without a parent (a timeline without one) and never opened: ours.
  if (!settingsPanel->parent()) delete settingsPanel;
  if (!settingsClickCatcher->parent()) delete settingsClickCatcher;
}

void qtAnimationTimeline::clearClipboard() {
  // The record's image is the clone made in copyKeyframeTriggered, so it is deleted along with the
  // record.
  if (clipboardFrame) {
    delete clipboardFrame->image;
    delete clipboardFrame;
    clipboardFrame = nullptr;
  }
  for (ImageEffect* effect : clipboardEffects) delete effect;
  clipboardEffects.clear();
}

void qtAnimationTimeline::setDocument(AppDocument* newDocument) {
  document = newDocument;
  followCurrentFrame();
  update();
}

void qtAnimationTimeline::followCurrentFrame() {
  // The selected cell survives only while the document's current frame still equals the clicked
  // frame. A frame change made elsewhere clears the cell and adopts the new frame.
  if (document && document->currentFrame != clickedFrame) {
    clickedCell = -1;
    clickedFrame = document->currentFrame;
  }
}

const TimelineHitArea* qtAnimationTimeline::selectedCell() const {
  // clickedCell indexes the cellAreas of the last paint, which may have shrunk since; out of range
  // means no selection.
  if (clickedCell < 0 || clickedCell >= static_cast<int>(cellAreas.size())) return nullptr;
  return &cellAreas[static_cast<size_t>(clickedCell)];
}

// ---- painting -----------------------------------------------------------

void qtAnimationTimeline::paintEvent(QPaintEvent* event) {
  // A selection on a layer that is no longer current, for example after a layer change made
  // elsewhere, is dropped before drawing.
  if (document) {
    const TimelineHitArea* cell = selectedCell();
    if (cell && cell->layer != document->currentLayer) clickedCell = -1;
  }
  QPainter painter(this);
  QStyleOption option;
  option.initFrom(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
  QWidget::paintEvent(event);
  painter.setRenderHint(QPainter::Antialiasing);
  const int W = width();
  const int H = height();
  painter.setPen(Qt::NoPen);
  painter.setBrush(kPanelColour);
  // The rectangle reaches 6 px below the widget, so only its top corners show as rounded.
  painter.drawRoundedRect(QRect(0, 0, W, H + 6), 3, 3);

  qtImageButton* const buttons[] = {duplicateFrameButton, deleteFrameButton, addFrameButton,
                                    playButton, settingsButton};
  // Every hit list is emptied here. Without a document they stay empty, so presses and tooltips
  // find nothing.
  cellAreas.clear();
  frameHeaderAreas.clear();
  layerNameAreas.clear();
  tweenAreas.clear();
  imageKeyframeAllAreas.clear();
  if (!document) {
    verticalScrollBar->hide();
    horizontalScrollBar->hide();
    for (qtImageButton* button : buttons) button->hide();
    return;
  }
  for (qtImageButton* button : buttons) button->show();

  const std::vector<TimelineRow> rows = timelineRows(&document->master);
  const int R = static_cast<int>(rows.size());
  const int F = document->frameCount;
  const int cell = rowHeight;

  verticalScrollBar->setFixedHeight(H);
  verticalScrollBar->move(W - verticalScrollBar->width(), 0);
  verticalScrollBar->setPageStep(H);
  // Content height minus the visible height. Example, with a cell of 20, 10 rows, top margin 40,
  // side margin 10 and H 200: 200 + 40 + 10 - 200 = 50, so the bar scrolls 0..50.
  const int verticalOverflow = cell * R + topMargin + sideMargin - H;
  if (verticalOverflow >= 1) {
    if (verticalScrollBar->maximum() != verticalOverflow) {
      verticalScrollBar->setMaximum(verticalOverflow);
    }
    verticalScrollBar->show();
  } else {
    verticalScrollBar->hide();
  }
  // A hidden bar contributes no offset, even if it still holds an old value.
  const int vs = verticalScrollBar->isHidden() ? 0 : verticalScrollBar->value();

  // Only rows and columns meeting the exposed rectangle are drawn; every
  // hit area is recorded.
  const QRect exposed = event->rect() & rect();
  const int rowsTop = topMargin - vs;
  const auto rowY = [&](int r) { return rowsTop + cell * r; };
  // A row is drawn when any of its pixels falls inside the exposed rectangle.
  const auto rowDrawn = [&](int r) {
    return rowY(r) + cell > exposed.top() && rowY(r) <= exposed.bottom();
  };

  const QColor text = palette().color(QPalette::Text);
  QColor fadedText = text;
  fadedText.setAlpha(kFadedAlpha);
  const QFontMetrics metrics(font());
  std::vector<QString> names(static_cast<size_t>(R));
  // The name column ends at the widest indented name, but never earlier than minNameColumnWidth
  // past the side margin.
  int nameEnd = sideMargin + minNameColumnWidth;
  for (int r = 0; r < R; ++r) {
    const TimelineRow& row = rows[static_cast<size_t>(r)];
    names[static_cast<size_t>(r)] = QString::fromUtf8(row.layer->name.getCString());
    const int textX = sideMargin + depthIndent * row.depth + nameInset;
    nameEnd = std::max(nameEnd, textX + metrics.horizontalAdvance(names[static_cast<size_t>(r)]));
  }

  // Visibility at the layer's own current frame, for drawn rows only.
  std::vector<signed char> shown(static_cast<size_t>(R), -1);
  // Cached per row: -1 means not yet computed, 0 hidden, 1 shown. Only rows that are drawn pay for
  // the visibility query.
  const auto rowShown = [&](int r) {
    signed char& s = shown[static_cast<size_t>(r)];
    if (s < 0) {
      const DocumentLayer* layer = rows[static_cast<size_t>(r)].layer;
      s = layer->visibilityInForce(layer->currentFrame) ? 1 : 0;
    }
    return s == 1;
  };

  layerNameAreas.reserve(static_cast<size_t>(R));
  imageKeyframeAllAreas.reserve(static_cast<size_t>(R));
  for (int r = 0; r < R; ++r) {
    DocumentLayer* layer = rows[static_cast<size_t>(r)].layer;
    const int y = rowY(r);
    const int textX = sideMargin + depthIndent * rows[static_cast<size_t>(r)].depth + nameInset;
    // Name and toggle areas are recorded for every row, including rows scrolled out of view; frame
    // -1 marks them as not a frame.
    layerNameAreas.push_back({QRect(QPoint(textX, y), QPoint(nameEnd, y + cell - 1)), -1, layer});
    const QRect tweenRect(nameEnd, y, toggleWidth, cell);
    const QRect imageKeyRect(nameEnd + toggleWidth, y, toggleWidth, cell);
    const bool vector = layer->getLayerType() == DocumentLayer::TYPE_VECTOR;
    // Only vector layers get a "T" toggle, so tweenAreas can be shorter than the row list and its
    // indices differ from row numbers.
    if (vector) tweenAreas.push_back({tweenRect, -1, layer});
    imageKeyframeAllAreas.push_back({imageKeyRect, -1, layer});
    if (!rowDrawn(r)) continue;
    painter.setPen(Qt::NoPen);
    painter.setBrush(layer == document->currentLayer ? kCurrentRowColour : kRowColour);
    painter.drawRoundedRect(QRect(sideMargin, y + 1, W - 2 * sideMargin, cell - 2), cornerRadius,
                            cornerRadius);
    painter.setPen(rowShown(r) ? text : fadedText);
    painter.drawText(QRect(textX, y, W - 2 * sideMargin, cell), Qt::AlignLeft | Qt::AlignVCenter,
                     names[static_cast<size_t>(r)]);
    if (vector) {
      painter.setPen(tweeningInEffect(layer) ? text : fadedText);
      painter.drawText(tweenRect, Qt::AlignCenter, QStringLiteral("T"));
    }
    painter.setPen(layer->perFrameImages ? text : fadedText);
    painter.drawText(imageKeyRect, Qt::AlignCenter, QStringLiteral("IK"));
  }

  // The frame grid starts after the two toggle columns. The five buttons are laid right to left,
  // ending at gridStart, in the header row just above the first layer row.
  const int gridStart = nameEnd + 2 * toggleWidth;
  int buttonX = gridStart;
  for (qtImageButton* button : buttons) {
    buttonX -= button->width();
    button->move(buttonX, rowsTop - cell);
    buttonX -= buttonSpacing;
  }

  const int firstColumnX = gridStart + sideMargin;
  // Width needed by all columns, including room for the vertical bar, minus the widget width; 1 or
  // more shows the horizontal bar.
  const int horizontalOverflow =
      firstColumnX + cell * F + sideMargin + verticalScrollBar->width() - W;
  if (horizontalOverflow < 1) {
    horizontalScrollBar->hide();
  } else {
    // The horizontal bar spans from the first column to the vertical bar, at the top of the
    // widget.
    const int barWidth = verticalScrollBar->x() - firstColumnX;
    horizontalScrollBar->setFixedWidth(std::max(barWidth, 0));
    horizontalScrollBar->setPageStep(barWidth);
    horizontalScrollBar->setMaximum(horizontalOverflow);
    horizontalScrollBar->move(firstColumnX, 0);
    horizontalScrollBar->show();
  }
  const int hs = horizontalScrollBar->isHidden() ? 0 : horizontalScrollBar->value();

  const int headerY = rowsTop - cell;
  const QRect clip(firstColumnX, headerY, W - 2 * sideMargin, cell * (R + 1));
  // x of column 0: one pixel in from firstColumnX, shifted left by the horizontal scroll.
  const int columnsLeft = firstColumnX + 1 - hs;
  frameHeaderAreas.resize(static_cast<size_t>(F));
  // cellAreas is column-major: the cell for frame f and row r is at f * R + r. clickedCell uses
  // the same index, and the painting loop compares against it.
  cellAreas.resize(static_cast<size_t>(F) * static_cast<size_t>(R));
  for (int f = 0; f < F; ++f) {
    const int x = columnsLeft + cell * f;
    frameHeaderAreas[static_cast<size_t>(f)] = {QRect(x, headerY, cell, cell), f, nullptr};
    TimelineHitArea* column = cellAreas.data() + static_cast<size_t>(f) * static_cast<size_t>(R);
    for (int r = 0; r < R; ++r) {
      column[r] = {QRect(x, rowY(r), cell, cell), f, rows[static_cast<size_t>(r)].layer};
    }
  }

  const QRect drawArea = exposed & clip;
  if (!drawArea.isEmpty() && F > 0) {
    painter.save();
    painter.setClipRect(clip);
    // Columns and rows that meet the drawn area (one more each side for the
    // tabs and outlines that reach over their neighbours).
    const int firstF = std::max(0, (drawArea.left() - columnsLeft) / cell - 1);
    const int lastF = std::min(F - 1, (drawArea.right() - columnsLeft) / cell + 1);
    const int firstR = std::max(0, (drawArea.top() - rowsTop) / cell - 1);
    const int lastR = std::min(R - 1, (drawArea.bottom() - rowsTop) / cell + 1);
    const QPen outline(kPanelColour, 2);
    QColor fadedDot(255, 255, 255, kFadedAlpha);
    for (int f = firstF; f <= lastF; ++f) {
      const int x = columnsLeft + cell * f;
      const bool currentColumn = f == document->currentFrame;
      painter.setPen(Qt::NoPen);
      painter.setBrush(currentColumn ? kAccentColour : kRowColour);
      // Each header tab is cell + 8 tall and reaches into the first row, which is why an extra
      // column and row are drawn and the clip is set.
      painter.drawRoundedRect(QRect(x + 1, headerY, cell - 2, cell + 8), cornerRadius,
                              cornerRadius);
      painter.setPen(text);
      painter.drawText(QRect(x, headerY, cell, cell), Qt::AlignCenter, QString::number(f + 1));
      for (int r = firstR; r <= lastR; ++r) {
        const int index = f * R + r;
        painter.setPen(outline);
        // The selected cell is drawn in the accent colour, the rest of the current frame's column
        // is highlighted, and other cells are black.
        painter.setBrush(index == clickedCell ? kAccentColour
                         : currentColumn      ? kCurrentRowColour
                                              : kEmptyCellColour);
        painter.drawRect(QRect(x, rowY(r), cell, cell));
        const DocumentLayer* layer = rows[static_cast<size_t>(r)].layer;
        if (keyAt(layer, f)) {
          painter.setPen(Qt::NoPen);
          painter.setBrush(rowShown(r) ? QColor(255, 255, 255) : fadedDot);
          // A 9 px dot centred in the cell marks a key of any kind, faded when the layer is hidden
          // at its current frame.
          painter.drawEllipse(QRect(x + 9, rowY(r) + 9, 9, 9));
        }
      }
    }
    painter.restore();
  }

  // Drop marker while a header is dragged: a bar on the target's left edge when moving earlier, on
  // its right edge when moving later, running through the header and every row.
  if (dragTargetFrame >= 0 && dragTargetFrame != clickedFrame &&
      dragTargetFrame < static_cast<int>(frameHeaderAreas.size())) {
    const QRect header = frameHeaderAreas[static_cast<size_t>(dragTargetFrame)].rect;
    const double x = dragTargetFrame < clickedFrame ? header.left() - 2.5 : header.right() - 1.5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAccentColour);
    painter.drawRoundedRect(QRectF(x, header.top(), 5.0, static_cast<double>(cell * (R + 1))), 2,
                            2);
  }
  for (QScrollBar* bar : {verticalScrollBar, horizontalScrollBar}) {
    // Gives the transparent scroll bars the panel colour as their backdrop instead of the grid.
    if (!bar->isHidden()) painter.fillRect(bar->geometry(), kPanelColour);
  }
}

// Intentionally empty: all layout, including the scroll bars and buttons, happens in paintEvent.
void qtAnimationTimeline::resizeEvent(QResizeEvent*) {}

bool qtAnimationTimeline::event(QEvent* event) {
  // Only tooltip events are handled here; everything else goes to QWidget.
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  auto* help = static_cast<QHelpEvent*>(event);
  if (areaAt(imageKeyframeAllAreas, help->pos()) >= 0) {
    QToolTip::showText(help->globalPos(), QString::fromUtf8(kImageKeyAllTip));
    return true;
  }
  if (areaAt(tweenAreas, help->pos()) >= 0) {
    QToolTip::showText(help->globalPos(), QString::fromUtf8(kTweenTip));
    return true;
  }
  // Outside the two toggle columns no tip is shown. The event is still consumed, so no other
  // tooltip appears.
  QToolTip::hideText();
  event->ignore();
  return true;
}

void qtAnimationTimeline::wheelEvent(QWheelEvent* event) {
  // The wheel goes to each visible bar, so with both bars shown one wheel step can scroll both.
  if (!verticalScrollBar->isHidden()) QApplication::sendEvent(verticalScrollBar, event);
  if (!horizontalScrollBar->isHidden()) QApplication::sendEvent(horizontalScrollBar, event);
  update();
}

// ---- mouse --------------------------------------------------------------

void qtAnimationTimeline::mousePressEvent(QMouseEvent* event) {
  if (!document) return;
  const QPoint point = event->pos();
  // Each press starts with no selection; only what the point hits below is selected.
  clickedCell = -1;
  clickedFrame = -1;
  dragTargetFrame = -1;
  DocumentLayer* candidate = nullptr;

  // A header press selects its frame, and a left press on it also starts a frame drag. A cell hit
  // after it replaces clickedFrame with the cell's frame and proposes the cell's layer.
  const int header = areaAt(frameHeaderAreas, point);
  if (header >= 0) {
    clickedFrame = header;
    if (event->button() == Qt::LeftButton) dragTargetFrame = header;
  }
  const int cellIndex = areaAt(cellAreas, point);
  if (cellIndex >= 0) {
    clickedCell = cellIndex;
    clickedFrame = cellAreas[static_cast<size_t>(cellIndex)].frame;
    candidate = cellAreas[static_cast<size_t>(cellIndex)].layer;
  }
  bool toggled = false;
  const int tween = areaAt(tweenAreas, point);
  // Sets the flag to the opposite of what the "T" shows, then drops the render cache so frames
  // re-render.
  if (tween >= 0) {
    DocumentLayer* layer = tweenAreas[static_cast<size_t>(tween)].layer;
    layer->tweening = !tweeningInEffect(layer);
    document->dropRenderCache();
    toggled = true;
    update();
  } else {
    const int imageKeys = areaAt(imageKeyframeAllAreas, point);
    if (imageKeys >= 0) {
      DocumentLayer* layer = imageKeyframeAllAreas[static_cast<size_t>(imageKeys)].layer;
      const bool perFrame = layer->perFrameImages;
      bool copy = false;
      // The question comes only when switching per-frame images on for a layer with records where
      // some frame lacks an image key. Cancel (0) returns before any layer or frame is selected.
      if (!perFrame && layer->frames.count > 0 && !everyFrameIsImageKey(layer)) {
        const int answer = showQuestionDialog(
            parentWidget(),
            "Do you want to add blank keyframe images or copy the previous keyframe image into "
            "each new keyframe?",
            {"Cancel", "Blank", "Copy Existing"});
        if (answer == 0) return;
        copy = answer == 2;
      }
      // The snapshot is taken before setPerFrameImages changes the layer.
      auto* step = new UndoCommandAnimationChange(document);
      layer->setPerFrameImages(!perFrame, copy);
      document->history.addCommand(step);
      document->dropRenderCache();
      toggled = true;
      update();
    } else {
      // Name areas are checked only when neither toggle was hit.
      const int name = areaAt(layerNameAreas, point);
      if (name >= 0) candidate = layerNameAreas[static_cast<size_t>(name)].layer;
    }
  }
  bool layerChanged = false;
  if (candidate && candidate != document->currentLayer) {
    document->setCurrentLayer(candidate);
    layerChanged = true;
  }
  // clickedFrame may come from a header or from a cell. A press on a name or toggle alone leaves
  // it -1, so the current frame stays.
  const bool frameSet = clickedFrame >= 0;
  if (frameSet) document->setCurrentFrame(clickedFrame);
  if (frameSet || toggled || layerChanged) emit changedFrame();
  update();
  // A right press on a cell opens the keyframe menu; otherwise the frame menu opens, and it
  // appears only if a header was hit.
  if (event->button() == Qt::RightButton) {
    if (selectedCell()) {
      showKeyframeMenu();
    } else {
      popUpFrameMenu();
    }
  }
}

// Uses the selection set by the press just before the double click.
void qtAnimationTimeline::mouseDoubleClickEvent(QMouseEvent*) {
  if (!document) return;
  if (selectedCell()) {
    showKeyframeMenu();
  } else {
    popUpFrameMenu();
  }
}

void qtAnimationTimeline::popUpFrameMenu() {
  // Needs a frame from a header or cell that is still within the last paint's headers.
  if (clickedFrame < 0 || clickedFrame >= static_cast<int>(frameHeaderAreas.size())) return;
  const QRect header = frameHeaderAreas[static_cast<size_t>(clickedFrame)].rect;
  frameMenu->popup(mapToGlobal(header.topRight() + QPoint(5, 0)));
}

void qtAnimationTimeline::showKeyframeMenu() {
  const TimelineHitArea* cell = selectedCell();
  if (!cell) return;
  const DocumentLayer* layer = cell->layer;
  const int f = cell->frame;
  // A cell can lie beyond the layer's records, since records can be fewer than frameCount. There
  // no record-based key is checked and copying is disabled.
  const bool valid = f >= 0 && f < layer->frames.count;
  const LayerFrame* record = valid ? &layer->frames[f] : nullptr;
  transformKeyframeAction->setChecked(record && record->keyTransform);
  visibilityKeyframeAction->setChecked(record && record->keyVisibility);
  imageKeyframeAction->setChecked(record && (record->keyImage || layer->perFrameImages));
  fxKeyframeAction->setChecked(valid && effectKeyAt(layer, f));
  copyKeyframeAction->setEnabled(keyAt(layer, f));
  pasteKeyframeAction->setEnabled(
      clipboardFrame &&
      (!clipboardFrame->image || clipboardFrame->image->getType() == layer->getLayerType()));
  keyframeMenu->popup(mapToGlobal(cell->rect.topRight() + QPoint(5, 0)));
}

void qtAnimationTimeline::mouseMoveEvent(QMouseEvent* event) {
  // Drag tracking runs only after a left press on a header, which set dragTargetFrame.
  if (!document || dragTargetFrame == -1) return;
  const int x = event->pos().x();
  for (size_t i = 0; i < frameHeaderAreas.size(); ++i) {
    const QRect& area = frameHeaderAreas[i].rect;
    // Only x is compared, so the drag keeps following columns while the pointer is over the rows.
    if (x >= area.left() && x <= area.right() && static_cast<int>(i) != dragTargetFrame) {
      dragTargetFrame = static_cast<int>(i);
      update();
      break;
    }
  }
}

void qtAnimationTimeline::mouseReleaseEvent(QMouseEvent*) {
  if (!document) return;
  const int source = clickedFrame;
  const int target = dragTargetFrame;
  // Releasing over the source header, or with no drag, only clears the marker.
  if (target == -1 || target == source) {
    dragTargetFrame = -1;
    update();
    return;
  }
  // The frame is moved only from a valid source. The current frame still jumps to the target.
  if (source >= 0 && source < document->frameCount && target < document->frameCount) {
    document->moveFrame(source, target);
  }
  document->setCurrentFrame(target);
  emit changedFrame();
  dragTargetFrame = -1;
  update();
}

// ---- commands -----------------------------------------------------------

void qtAnimationTimeline::toggleSelectedKey(int kind, bool on, bool copyExisting) {
  const TimelineHitArea* cell = selectedCell();
  if (!document || !cell) {
    update();
    return;
  }
  // The kind, the wanted state and the copy choice go to the document along with the cell's layer.
  document->toggleLayerKeyframe(cell->layer, kind, on, copyExisting);
  update();
  emit changedFrame();
}

void qtAnimationTimeline::transformKeyframeTriggered() {
  // The action is already toggled when it triggers, so isChecked gives the state to set.
  toggleSelectedKey(DocumentLayer::KEY_TRANSFORM, transformKeyframeAction->isChecked(), true);
}

void qtAnimationTimeline::visibilityKeyframeTriggered() {
  toggleSelectedKey(DocumentLayer::KEY_VISIBILITY, visibilityKeyframeAction->isChecked(), true);
}

void qtAnimationTimeline::fxKeyframeTriggered() {
  toggleSelectedKey(DocumentLayer::KEY_EFFECTS, fxKeyframeAction->isChecked(), true);
}

void qtAnimationTimeline::imageKeyframeTriggered() {
  const TimelineHitArea* cell = selectedCell();
  if (!document || !cell) {
    update();
    return;
  }
  const bool on = imageKeyframeAction->isChecked();
  // Removing an image key keeps copy as true; the question is asked only when adding one.
  bool copy = true;
  if (on) {
    copy = showQuestionDialog(parentWidget(),
                       "Do you want to add a blank keyframe image or copy from the previous "
                       "existing keyframe image?",
                       {"Blank", "Copy Existing"}) != 0;
  } else if (cell->layer->perFrameImages) {
    // Only a message: the toggle below is still requested.
    showQuestionDialog(parentWidget(),
                "Can't remove individual image keyframes while the IK button (Image Keyframe "
                "All) is checked for this layer.",
                {});
  }
  toggleSelectedKey(DocumentLayer::KEY_IMAGE, on, copy);
}

void qtAnimationTimeline::copyKeyframeTriggered() {
  const TimelineHitArea* cell = selectedCell();
  if (!document || !cell) return;
  const DocumentLayer* layer = cell->layer;
  const int f = cell->frame;
  clearClipboard();
  // The source frame is kept even when the layer has no record there, because effect values are
  // read at it during paste.
  clipboardFrameIndex = f;
  if (f >= 0 && f < layer->frames.count) {
    clipboardFrame = new LayerFrame(layer->frames[f]);
    // The image is cloned, so the clipboard keeps its own copy however the layer changes
    // afterwards.
    if (clipboardFrame->image) clipboardFrame->image = clipboardFrame->image->clone(true);
  }
  for (int e = 0; e < layer->effects.count; ++e) {
    // Every effect is copied whole, with all its keyframes; paste picks out the source frame's
    // values.
    clipboardEffects.push_back(copyEffect(*layer->effects[e]));
  }
}

void qtAnimationTimeline::pasteKeyframeTriggered() {
  const TimelineHitArea* cell = selectedCell();
  if (!document || !cell) {
    update();
    return;
  }
  DocumentLayer* layer = cell->layer;
  const int F = cell->frame;
  UndoHistory& history = document->history;
  // One undo group wraps the whole paste and is closed on every path that leaves after this.
  history.beginGroup();
  if (F >= 0 && clipboardFrame && clipboardFrame->image &&
      clipboardFrame->image->getType() != layer->getLayerType()) {
    showQuestionDialog(parentWidget(), "You can only paste frames copied from layers of the same type.",
                {});
    history.endGroup();
    emit changedFrame();
    update();
    return;
  }
  // The record is pasted only onto a layer that is still in the document and has a record at F.
  const bool pasteRecord =
      F >= 0 && clipboardFrame && inTree(document, layer) && F < layer->frames.count;
  // Effects are pasted only when the layer has the same number of effects as the clipboard, of the
  // same types in the same order.
  bool effectsMatch = layer->effects.count > 0 &&
                      static_cast<int>(clipboardEffects.size()) == layer->effects.count;
  for (int e = 0; effectsMatch && e < layer->effects.count; ++e) {
    effectsMatch = clipboardEffects[static_cast<size_t>(e)]->getTypeId() ==
                   layer->effects[e]->getTypeId();
  }
  // One snapshot holds the records and the effects of every layer.
  UndoCommandAnimationChange* step =
      pasteRecord || effectsMatch ? new UndoCommandAnimationChange(document) : nullptr;
  if (pasteRecord) {
    // The edited copy of the records goes back through setFrames, leaving the layer's own records
    // untouched until then.
    GrowArray<LayerFrame> records = layer->frames;
    LayerFrame& record = records[F];
    record.keyTransform = clipboardFrame->keyTransform;
    record.keyVisibility = clipboardFrame->keyVisibility;
    record.keyImage = clipboardFrame->keyImage;
    record.visible = clipboardFrame->visible;
    record.transform = clipboardFrame->transform;
    // The record's own image, when replaced, stays with the snapshot.
    if (clipboardFrame->image) record.image = clipboardFrame->image->clone(true);
    layer->setFrames(records, false, layer->perFrameImages);
  }
  if (effectsMatch && F >= 0) {
    for (int e = 0; e < layer->effects.count; ++e) {
      const ImageEffect* copied = clipboardEffects[static_cast<size_t>(e)];
      // A copied effect is keyed at the source frame when that frame is 0, where every effect has
      // a key, or when one of its keyframes lies there. Unkeyed effects are skipped.
      bool keyed = clipboardFrameIndex == 0;
      for (const EffectKeyframe& k : copied->keyframes) {
        keyed = keyed || k.frame == clipboardFrameIndex;
      }
      if (!keyed) continue;
      std::vector<LxParameter> values = copied->getParamsAtFrame(clipboardFrameIndex);
      ImageEffect* effect = layer->effects[e];
      // A keyframe already at F takes the values; else a new one is made.
      EffectKeyframe* existing = nullptr;
      for (EffectKeyframe& k : effect->keyframes) {
        if (k.frame == F) existing = &k;
      }
      if (existing) {
        existing->params = std::move(values);
      } else {
        effect->setKeyframe(F, true, values);
      }
    }
  }
  if (step) {
    document->dropRenderCache();
    history.addCommand(step);
  }
  history.endGroup();
  emit changedFrame();
  update();
}

void qtAnimationTimeline::duplicateCurrentFrame() {
  // The duplicate lands at frame + 1 and becomes current, and followCurrentFrame moves the
  // selection to it.
  const int frame = document->currentFrame;
  document->duplicateFrame(frame);
  document->setCurrentFrame(frame + 1);
  followCurrentFrame();
  update();
  emit changedFrame();
}

void qtAnimationTimeline::deleteClickedFrame() {
  // Deletes the clicked frame, which need not be the document's current frame.
  if (clickedFrame < 0 || clickedFrame >= document->frameCount) {
    update();
    return;
  }
  document->deleteFrame(clickedFrame);
  followCurrentFrame();
  update();
  emit changedFrame();
}

void qtAnimationTimeline::duplicateFrameTriggered() {
  if (!document) {
    update();
    return;
  }
  duplicateCurrentFrame();
}

void qtAnimationTimeline::deleteFrameTriggered() {
  if (!document) {
    update();
    return;
  }
  deleteClickedFrame();
}

void qtAnimationTimeline::clearFrameKeyframesTriggered() {
  if (!document || clickedFrame < 0 || clickedFrame >= document->frameCount) {
    update();
    return;
  }
  auto* step = new UndoCommandAnimationChange(document);
  // Clears transform, visibility and image keys at the clicked frame on every layer below the
  // master; effect keyframes are left as they are.
  const GrowArray<DocumentLayer*> layers = collectDescendants(document->master.children);
  for (int i = 0; i < layers.count; ++i) {
    // Images taken out with the image keys stay with the snapshot.
    for (int kind : {DocumentLayer::KEY_TRANSFORM, DocumentLayer::KEY_VISIBILITY,
                     DocumentLayer::KEY_IMAGE}) {
      layers[i]->setKeyframe(kind, false, clickedFrame, true);
    }
  }
  document->dropRenderCache();
  document->history.addCommand(step);
  emit changedFrame();
  update();
}

void qtAnimationTimeline::duplicateFrameButtonClicked() {
  // The frame buttons act only while the current layer belongs to the document's tree.
  if (!document || !document->currentLayerInTree()) return;
  duplicateCurrentFrame();
}

void qtAnimationTimeline::deleteFrameButtonClicked() {
  if (!document || !document->currentLayerInTree()) return;
  deleteClickedFrame();
}

void qtAnimationTimeline::playButtonClicked() { emit playPauseClicked(); }

void qtAnimationTimeline::settingsButtonClicked() {
  if (!document) return;
  // The panel goes onto the top-level widget under the timeline's origin, falling back to this
  // widget's window.
  QWidget* target = QApplication::topLevelAt(mapToGlobal(QPoint(0, 0)));
  if (!target) target = window();
  framesPerSecondRow->fields[0]->setText(QString::number(document->framesPerSecond, 'g', 6));
  // Frames are shown counting from 1, and -1 shows as an empty field. The widening to int64 keeps
  // INT32_MAX + 1 from overflowing.
  const auto frameText = [](int32_t frame) {
    return frame < 0 ? QString() : QString::number(static_cast<int64_t>(frame) + 1);
  };
  customStartEndRow->fields[0]->setText(frameText(document->customStartFrame));
  customStartEndRow->fields[1]->setText(frameText(document->customEndFrame));
  if (document->animationStyle >= 0 && document->animationStyle <= 2) {
    playbackModeRow->combo->setCurrentIndex(document->animationStyle);
  }
  // Both widgets are reparented on each open. The catcher spans 30000 px from (-10000, -10000)
  // behind the panel, so any press outside the panel closes it.
  settingsClickCatcher->setParent(target);
  settingsClickCatcher->move(-10000, -10000);
  settingsClickCatcher->resize(30000, 30000);
  settingsClickCatcher->raise();
  settingsClickCatcher->show();
  settingsPanel->setParent(target);
  const QPoint button = target->mapFromGlobal(settingsButton->mapToGlobal(QPoint(0, 0)));
  // The panel opens with its bottom 10 px above the settings button.
  settingsPanel->move(button.x(), button.y() - 10 - settingsPanel->height());
  settingsPanel->raise();
  settingsPanel->show();
}

void qtAnimationTimeline::settingsCloseClicked() {
  settingsPanel->hide();
  settingsClickCatcher->hide();
}

void qtAnimationTimeline::playbackModeChanged() {
  const int index = playbackModeRow->combo->currentIndex();
  // Only indices 0 to 2 ("Forward", "Boomerang", "Reverse") are stored.
  if (document && index >= 0 && index <= 2) document->animationStyle = index;
}

void qtAnimationTimeline::framesPerSecondChanged() {
  if (!document) return;
  bool number = false;
  const float value = framesPerSecondRow->fields[0]->text().toFloat(&number);
  // "inf" and "nan" read as numbers; neither is a rate.
  if (!number || !std::isfinite(value) || !(value > 0.0f)) return;
  // Held to the rates a project file keeps, so a saved document opens with it.
  document->framesPerSecond = clampedFramesPerSecond(value);
}

void qtAnimationTimeline::customStartEndChanged(int index) {
  if (!document) return;
  int32_t frames[2] = {document->customStartFrame, document->customEndFrame};
  // Any other index rewrites both values unchanged.
  if (index == 0 || index == 1) {
    const QString text = customStartEndRow->fields[index]->text();
    bool number = false;
    const float value = text.toFloat(&number);
    if (number) {
      // Shown from 1, stored from 0; huge values saturate, non-finite ones
      // change nothing.
      if (std::isfinite(value)) frames[index] = qb::saturatingInt(value - 1.0f);
    } else if (text.isEmpty()) {
      frames[index] = -1;
    }
  }
  document->customStartFrame = frames[0];
  document->customEndFrame = frames[1];
}

void qtAnimationTimeline::addFrameButtonClicked() {
  if (!document || !document->currentLayerInTree()) return;
  // The new frame goes right after the current one and becomes current.
  const int frame = document->currentFrame + 1;
  document->insertFrame(frame);
  document->setCurrentFrame(frame);
  followCurrentFrame();
  update();
  emit changedFrame();
}
