#pragma once
// The QApplication of the widget and panel benchmarks: made once, on first
// use, on the offscreen platform (benchmark_main makes none).

#include <QApplication>

#include <clocale>
#include <cstdlib>

namespace qbbench {

inline QApplication& widgetBenchApplication() {
  static int argc = 1;
  static char name[] = "quillbeam_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto* made = new QApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return made;
  }();
  return *app;
}

}  // namespace qbbench
