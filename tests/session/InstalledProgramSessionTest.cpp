// The program as `make install` puts it on a desktop: installed into a
// staging folder (DESTDIR) with the same script, checked with the desktop's
// own tools, started from its installed path with a project file as a file
// manager starts it, and removed again without a trace.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "fileio/DocumentFile.h"
#include "session/SessionTestSupport.h"
#include "session/WindowManagerPeer.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// A loaded two-core machine running the sanitizer build is slow to start the
// program; the allowance only bounds a failing run.
constexpr int kProgramStartAllowanceMs = 60000;

struct Finished {
  int exitCode = -1;
  std::string output;
};

// Runs a program to its end with DESTDIR set (when given); its exit code and
// what it printed on either channel.
Finished runProgram(const QString& program, const QStringList& arguments, const std::string& destdir) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (!destdir.empty()) environment.insert("DESTDIR", QString::fromStdString(destdir));
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  Finished run;
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished(5000);
    run.output = "did not finish";
    return run;
  }
  run.output = process.readAll().toStdString();
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return run;
}

Finished desktopInstall(const QStringList& arguments, const std::string& destdir) {
  return runProgram(QStringLiteral(QB_SOURCE_DIR "/scripts/desktop-install"), arguments, destdir);
}

// Every file, link and folder below a folder, as paths relative to it.
std::set<std::string> everythingBelow(const fs::path& root) {
  std::set<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    found.insert(fs::relative(entry.path(), root).string());
  return found;
}

// The mime-type elements of a shared MIME package: type -> glob patterns.
// Fails the test when the XML is not well-formed.
std::vector<std::pair<std::string, std::vector<std::string>>> mimeTypesOf(const std::string& path) {
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  QXmlStreamReader xml(&file);
  std::vector<std::pair<std::string, std::vector<std::string>>> types;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("mime-type")) {
      types.push_back({xml.attributes().value("type").toString().toStdString(), {}});
    } else if (xml.name() == QLatin1String("glob") && !types.empty()) {
      types.back().second.push_back(xml.attributes().value("pattern").toString().toStdString());
    }
  }
  EXPECT_FALSE(xml.hasError()) << path << ": " << xml.errorString().toStdString();
  return types;
}

// Waits for a shown top-level window of that title on the session's display.
bool waitForWindowTitled(const std::string& title, int ms, std::vector<std::string>& seen) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    seen = shownWindowTitles();
    if (std::find(seen.begin(), seen.end(), title) != seen.end()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    QThread::msleep(100);
  }
}

TEST(InstalledProgram, InstallsForTheDesktopStartsWithAFileAndUninstallsCleanly) {
  QB_REQUIRE_SESSION();
  qbtest::TempFolder stage;
  const fs::path root = stage.root() / "root";
  const fs::path prefix = root / "usr";
  // What was there before the install stays, folders included.
  fs::create_directories(prefix / "share/applications");
  fs::create_directories(prefix / "bin");
  { std::ofstream(prefix / "bin/other-program") << "#!/bin/sh\n"; }
  const std::set<std::string> before = everythingBelow(root);

  const Finished install = desktopInstall({"install", QB_BUILD_DIR, "/usr"}, root.string());
  ASSERT_EQ(install.exitCode, 0) << install.output;

  const fs::path program = prefix / "bin/quillbeam";
  const fs::path entry = prefix / "share/applications/app.quillbeam.Quillbeam.desktop";
  const fs::path mime = prefix / "share/mime/packages/app.quillbeam.Quillbeam.xml";
  EXPECT_TRUE(fs::is_regular_file(program));
  EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_TRUE(fs::is_regular_file(prefix / "share/man/man1/quillbeam.1"));
  for (int size : {16, 32, 48, 64, 128, 256, 512}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const fs::path icon = prefix / "share/icons/hicolor" / name / "apps/app.quillbeam.Quillbeam.png";
    EXPECT_EQ(QImage(QString::fromStdString(icon.string())).size(), QSize(size, size)) << icon;
  }

  // The desktop's own checker accepts the entry, without a remark; the entry
  // starts the program by its installed path (the prefix, not the staging
  // folder) with the files it is given.
  const Finished validate = runProgram("desktop-file-validate", {QString::fromStdString(entry.string())}, "");
  EXPECT_EQ(validate.exitCode, 0) << validate.output;
  EXPECT_EQ(validate.output, "");
  {
    std::ifstream in(entry);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* line :
         {"\nName=Quillbeam\n", "\nGenericName=Pixel Art Editor\n", "\nExec=/usr/bin/quillbeam %F\n",
          "\nIcon=app.quillbeam.Quillbeam\n", "\nCategories=Graphics;2DGraphics;RasterGraphics;\n",
          "\nMimeType=application/x-quillbeam-project;image/png;image/jpeg;image/tiff;image/gif;"
          "image/svg+xml;\n"})
      EXPECT_NE(text.find(line), std::string::npos) << line;
  }

  // The MIME package is well-formed, names the glob, and the database tool
  // builds a database that maps the glob to the type.
  const auto types = mimeTypesOf(mime.string());
  ASSERT_EQ(types.size(), 1u);
  EXPECT_EQ(types[0].first, "application/x-quillbeam-project");
  EXPECT_EQ(types[0].second, std::vector<std::string>({"*.qbf"}));
  {
    qbtest::TempFolder database;
    fs::create_directories(database.root() / "packages");
    fs::copy_file(mime, database.root() / "packages/app.quillbeam.Quillbeam.xml");
    const Finished update = runProgram("update-mime-database", {QString::fromStdString(database.root().string())}, "");
    EXPECT_EQ(update.exitCode, 0) << update.output;
    std::ifstream globs(database.root() / "globs2");
    const std::string text((std::istreambuf_iterator<char>(globs)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(":application/x-quillbeam-project:*.qbf"), std::string::npos) << text;
  }

  // Started from the installed path, elsewhere than the build, with a
  // project file as its argument: it shows the document, and the default
  // presets it carries are seeded into its data folder.
  {
    qbtest::TempFolder dataHome;
    qbtest::TempFolder work;
    {
      AppDocument document(16, 16);
      qbtest::TempFolder packing;
      ASSERT_TRUE(writeDocumentFile(&document, packing.root().string() + "/", work.path("Sprite Sheet.qbf"),
                                    false));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", QString::fromStdString(dataHome.root().string()));
    environment.remove("QT_QPA_PLATFORM");
    QProcess started;
    started.setProcessEnvironment(environment);
    started.setWorkingDirectory(QString::fromStdString(work.root().string()));
    started.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    started.setStandardOutputFile(QProcess::nullDevice());
    started.start(QString::fromStdString(program.string()), {QString::fromStdString(work.path("Sprite Sheet.qbf"))});
    ASSERT_TRUE(started.waitForStarted(5000)) << program;
    std::vector<std::string> seen;
    const bool shown = waitForWindowTitled("Quillbeam - Sprite Sheet.qbf", kProgramStartAllowanceMs, seen);
    std::string titles;
    for (const std::string& title : seen) titles += " \"" + title + "\"";
    EXPECT_TRUE(shown) << "shown windows:" << titles;
    const fs::path presets = dataHome.root() / "app.quillbeam.Quillbeam/Presets/LayerFX";
    EXPECT_TRUE(fs::exists(presets / "Sunset Gradient.qbfx")) << presets;
    started.terminate();
    if (!started.waitForFinished(10000)) {
      started.kill();
      started.waitForFinished(5000);
    }
  }

  // Uninstalling removes exactly what the install wrote.
  const Finished uninstall = desktopInstall({"uninstall", "/usr"}, root.string());
  EXPECT_EQ(uninstall.exitCode, 0) << uninstall.output;
  EXPECT_EQ(everythingBelow(root), before);

  const Finished again = desktopInstall({"uninstall", "/usr"}, root.string());
  EXPECT_NE(again.exitCode, 0) << "nothing left to uninstall";
}

}  // namespace
