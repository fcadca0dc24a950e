/*
 * Scans the app's interface sources, found relative to the test data folder, for every
 * ":/img/...png" resource name. The distinct names are gathered in a set, and each must load from
 * the compiled resources as a non-null QImage.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Every ":/img/..." name written in the main window's code loads.
TEST(ResourceImages, EveryImageTheAppCodeNamesLoads) {
  const QString sources = QDir::cleanPath(QStringLiteral(QB_TEST_DATA_DIR "/../../interface/app"));
  const QRegularExpression name(QStringLiteral(":/img/[A-Za-z0-9_.-]+\\.png"));
  std::set<std::string> names;
  QDirIterator files(sources, {"*.cpp", "*.h"}, QDir::Files);
  while (files.hasNext()) {
    QFile file(files.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    auto matches = name.globalMatch(text);
    while (matches.hasNext()) names.insert(matches.next().captured(0).toStdString());
  }
  // Requiring at least three names keeps a scan that finds no files, for example because the
  // relative source path no longer resolves, from passing with nothing checked.
  EXPECT_GE(names.size(), 3u);
  for (const std::string& n : names) {
    const QImage image(QString::fromStdString(n));
    EXPECT_FALSE(image.isNull()) << n;
  }
  // The welcome buttons' images hold twice their shown pixels.
  EXPECT_EQ(QImage(":/img/new_document_up.png").size(), QImage(":/img/new_document_down.png").size());
}

}  // namespace
