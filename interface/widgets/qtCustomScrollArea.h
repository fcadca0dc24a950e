#pragma once

#include <QScrollArea>

class QResizeEvent;

// A scroll area that announces every resize, after adjusting its viewport, so
// that its owner can lay out the contents again.
class qtCustomScrollArea : public QScrollArea {
  Q_OBJECT

 public:
  explicit qtCustomScrollArea(QWidget* parent) : QScrollArea(parent) {}

 signals:
  void resizedViewport();

 protected:
  void resizeEvent(QResizeEvent* event) override;
};
