// Start-up to first paint: the editor, started as main starts it, against a
// bare QMainWindow with one painted central widget. Each sample is a fresh
// child process (this program run again) on a private Xvfb, timed from its
// start until it reports that the first paint was handled; medians of 5.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "interface/app/ProgramStart.h"
#include "interface/app/qtCustomApplication.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/widgets/qtLambdaEventFilter.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace {

const char* const kChildVariable = "QB_STARTUP_CHILD";
const char* const kPaintedLine = "QB_FIRST_PAINT_HANDLED";

// Once `watched` has handled its first paint event: report it and quit.
void reportFirstPaint(QWidget* watched) {
  auto* filter = new qtLambdaEventFilter(watched);
  filter->filterFunction = [filter](QObject*, QEvent* event) {
    if (event->type() == QEvent::Paint && filter->filterFunction) {
      // Runs after the paint event has been handled.
      QTimer::singleShot(0, []() {
        std::printf("%s\n", kPaintedLine);
        std::fflush(stdout);
        QCoreApplication::quit();
      });
      filter->filterFunction = nullptr;
    }
    return false;
  };
  watched->installEventFilter(filter);
}

int runEditor() {
  static char name[] = "quillbeam";
  static char* argv[] = {name, nullptr};
  int argc = 1;
  prepareProcess();
  qtCustomApplication app(argc, argv);
  prepareApplication(app);
  int result = 0;
  {
    qtMainAppWindow window;
    reportFirstPaint(window.canvas);
    startWindow(&app, window);
    result = runEventLoop(app);
  }
  return result;
}

class PaintedWidget : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(40, 40, 40)); }
};

int runBare() {
  static char name[] = "bare";
  static char* argv[] = {name, nullptr};
  int argc = 1;
  QApplication app(argc, argv);
  QMainWindow window;
  auto* central = new PaintedWidget;
  window.setCentralWidget(central);
  window.resize(1100, 750);
  reportFirstPaint(central);
  window.show();
  return app.exec();
}

// Runs this program as a child of `kind` and returns the milliseconds from
// its start until it reported its first paint; negative on failure.
double sampleMilliseconds(const std::string& kind, const std::string& display,
                          const std::string& dataHome) {
  int fds[2];
  if (pipe(fds) != 0) return -1.0;
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("QT_QPA_PLATFORM=", 0) == 0 ||
        entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind(kChildVariable, 0) == 0)
      continue;
    env.push_back(entry);
  }
  env.push_back("DISPLAY=" + display);
  env.push_back("QT_QPA_PLATFORM=xcb");
  env.push_back("XDG_DATA_HOME=" + dataHome);
  env.push_back(std::string(kChildVariable) + "=" + kind);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string filter = "--benchmark_filter=BM_StartupToFirstPaint";
  std::string self = "/proc/self/exe";
  char* argv[] = {self.data(), filter.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return -1.0;
  }
  double elapsed = -1.0;
  std::string line;
  char c = 0;
  while (read(fds[0], &c, 1) == 1) {
    if (c != '\n') {
      line += c;
      continue;
    }
    if (line == kPaintedLine) {
      elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
    }
    line.clear();
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1.0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_StartupToFirstPaint(benchmark::State& state) {
  if (const char* kind = std::getenv(kChildVariable)) {
    // The child: start once, report, and leave without the framework's output.
    std::fflush(stdout);
    const int result = std::strcmp(kind, "editor") == 0 ? runEditor() : runBare();
    std::fflush(stdout);
    _exit(result);
  }
  qbtest::PrivateXServer server("1440x900x24");
  if (server.name().empty()) {
    state.SkipWithError("Xvfb could not be started");
    return;
  }
  qbtest::TempFolder dataHome;
  const std::string home = dataHome.root().string();
  // Seeds the data folder (its preferences) and warms the file cache.
  if (sampleMilliseconds("editor", server.name(), home) < 0 ||
      sampleMilliseconds("bare", server.name(), home) < 0) {
    state.SkipWithError("a start-up child failed");
    return;
  }
  std::vector<double> editor;
  std::vector<double> bare;
  for (auto _ : state) {
    editor.clear();
    bare.clear();
    for (int i = 0; i < 5; ++i) {
      editor.push_back(sampleMilliseconds("editor", server.name(), home));
      bare.push_back(sampleMilliseconds("bare", server.name(), home));
    }
    if (*std::min_element(editor.begin(), editor.end()) < 0 ||
        *std::min_element(bare.begin(), bare.end()) < 0) {
      state.SkipWithError("a start-up child failed");
      return;
    }
    state.SetIterationTime(median(editor) / 1000.0);
  }
  state.counters["editor_ms"] = median(editor);
  state.counters["bare_ms"] = median(bare);
  // Target: at most 2.5.
  state.counters["editor_over_bare"] = median(editor) / median(bare);
}
BENCHMARK(BM_StartupToFirstPaint)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
