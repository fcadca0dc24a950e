#pragma once
// The QApplication that widget benchmarks need: benchmark_main makes none.
// Created once, on first use, on the offscreen platform.

#include <QApplication>

#include <cstdlib>

namespace qbbench {

inline QApplication& widgetBenchApplication() {
  static int argc = 1;
  static char name[] = "quillbeam_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace qbbench
