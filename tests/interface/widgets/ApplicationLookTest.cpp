#include <QApplication>
#include <QPalette>
#include <QStyle>

#include <gtest/gtest.h>

#include "interface/widgets/ApplicationLook.h"

TEST(ApplicationLook, DarkPaletteRolesAndFusionStyle) {
  applyApplicationLook(*qApp);
  EXPECT_EQ(QApplication::style()->objectName().toLower(), "fusion");

  const QPalette p = QApplication::palette();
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
