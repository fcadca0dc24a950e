/*
 * Checks what applyApplicationLook does to the running application: the Fusion style, a dark
 * palette with fixed colours per group and role, the desktop file name set to
 * kApplicationIdentifier, and a window icon that renders at each listed size with transparent
 * corners and an opaque centre.
 */
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QStyle>

#include <gtest/gtest.h>

#include "interface/widgets/ApplicationLook.h"

TEST(ApplicationLook, DarkPaletteRolesAndFusionStyle) {
  applyApplicationLook(*qApp);
  EXPECT_EQ(QApplication::style()->objectName().toLower(), "fusion");

  const QPalette p = QApplication::palette();
  // Each row is one group and role with its expected colour; disabled Text turns dark while
  // disabled WindowText stays white.
  const struct {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    const char* colour;
  } cases[] = {
      {QPalette::Active, QPalette::Window, "#3c3c3c"},
      {QPalette::Inactive, QPalette::Base, "#464646"},
      {QPalette::Active, QPalette::Highlight, "#646464"},
      {QPalette::Active, QPalette::Button, "#505050"},
      {QPalette::Active, QPalette::Text, "#ffffff"},
      {QPalette::Disabled, QPalette::Text, "#282828"},
      {QPalette::Disabled, QPalette::WindowText, "#ffffff"},
      {QPalette::Active, QPalette::Shadow, "#282828"},
      {QPalette::Active, QPalette::Dark, "#2f2f2f"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(p.color(c.group, c.role), QColor(c.colour)) << c.colour;
  }
}

TEST(ApplicationLook, NamesTheDesktopEntryAndSetsTheIcon) {
  applyApplicationLook(*qApp);
  EXPECT_EQ(QGuiApplication::desktopFileName(), QString(kApplicationIdentifier));
  const QIcon icon = QApplication::windowIcon();
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const QImage image = icon.pixmap(size, size).toImage();
    EXPECT_EQ(image.size(), QSize(size, size)) << size;
    // The corners are cut off the tile; the middle is opaque.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;
    EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << size;
  }
}
