#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QPaintEvent;

// A still image on a transparent background; high-DPI images hold twice the
// pixels of their on-screen size.
class qtImage : public QWidget {
  Q_OBJECT

 public:
  qtImage(QWidget* parent, const QString& path, bool highDPI);
  ~qtImage() override;

  bool highDPI;
  // The image is deleted with the widget.
  bool ownsImage = true;
  QImage* image;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
