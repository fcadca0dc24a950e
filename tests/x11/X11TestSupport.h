#pragma once
// Shared by the tests of the X11 test program.

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>

#include <string>

namespace qbtest {

// The private server's display name; empty when Xvfb could not start (the
// tests then skip).
extern std::string privateDisplay;

#define QB_REQUIRE_X_SERVER() \
  if (qbtest::privateDisplay.empty()) GTEST_SKIP() << "Xvfb could not be started"

// A top-level window of this process filled with one colour, shown at a
// given place (no window manager runs, so it lands where it asks).
class ColourWindow : public QWidget {
 public:
  ColourWindow(QColor colour, int x, int y, int width, int height) : colour_(colour) {
    setGeometry(x, y, width, height);
    show();
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

 private:
  QColor colour_;
};

// Runs Qt's events until condition() holds or two seconds passed.
template <typename Condition>
bool processEventsUntil(Condition condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > 2000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace qbtest
