#pragma once
// The QApplication that widget benchmarks need: the benchmark main makes
// none, so the first widget benchmark to run makes one, on the offscreen
// platform, and it lives until the program ends.
#include <QApplication>

#include <cstdlib>

namespace qbbench {

inline QApplication& widgetBenchApplication() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "quillbeam_bench";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace qbbench
