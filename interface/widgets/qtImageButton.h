#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "std_core/GrowArray.h"

class QMouseEvent;
class QPaintEvent;

// The program's one button widget, drawn from an up and a down image (with an
// optional overlay image and caption). Modes: 0 push, 1 toggle, 2 radio. A
// button keeps the down state of the other buttons of its `group` consistent,
// and shows its `popups` (variants to choose from) while it is held down.
//
// Users set the public fields after construction and tell buttons apart by the
// sender of a signal, reading its `down`, `buttonId` or `rightButtonPressed`.
class qtImageButton : public QWidget {
  Q_OBJECT

 public:
  qtImageButton(QWidget* parent, const QString& upImagePath, const QString& downImagePath,
                bool highDPI, int mode);
  ~qtImageButton() override;

  // The images hold twice the pixels of their on-screen size.
  bool highDPI;
  // The up and down images are deleted with the button. Choosing a pop-up hands
  // the images, with this flag, to the other button.
  bool ownsImages = true;
  QImage* upImage = nullptr;
  QImage* downImage = nullptr;
  // Drawn over the current image; belongs to whoever sets it.
  QImage* overlayImage = nullptr;
  QString caption;
  // Moves the caption's rectangle.
  QPoint captionOffset;
  // Buttons shown below this one on a long press: parentless Qt::ToolTip
  // windows, hidden until then, made and deleted by the owner of this button.
  GrowArray<qtImageButton*> popups;
  // Travels with the images when a pop-up is chosen.
  int buttonId = 0;
  // Buttons whose down state this one adjusts; may list this button itself.
  GrowArray<qtImageButton*> group;
  // A push button reports its click at the press instead of the release.
  bool clickOnPress = false;
  // Where the last press was, in this button's coordinates.
  QPointF pressPosition;
  int mode;
  // 1 when shown pressed (push) or checked (toggle, radio).
  int down = 0;
  // 1 when the last press was made with the right mouse button.
  int rightButtonPressed = 0;
  QTimer longPressTimer;

  // Shows this button down and every other member of its group up, each
  // repainted; emits nothing.
  void markDown();

  // How long a press must be held before the pop-ups appear.
  static constexpr int kLongPressMs = 500;

 signals:
  void buttonClicked();
  void buttonPressed();
  void buttonReleased();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private slots:
  void longPressed();

 private:
  // Sets `down` of every other member of `group` and repaints it.
  void setGroupDown(int value);
  // Takes the images, their ownership and the id of `popup`, handing it ours.
  void swapWith(qtImageButton* popup);
};

// The standard text button: a push button on the "text_button_bg" images with
// `label` as its caption.
qtImageButton* createTextButton(QWidget* parent, const QString& label);
