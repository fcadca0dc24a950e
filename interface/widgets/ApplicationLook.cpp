#include "interface/widgets/ApplicationLook.h"

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

const char* const kApplicationIdentifier = "app.quillbeam.Quillbeam";

QPalette makeDarkPalette(const QPalette& fusionPalette) {
  QPalette p = fusionPalette;
  // Roles in the order they are set; "all groups" is active, inactive and disabled.
  const struct {
    QPalette::ColorRole role;
    const char* colour;
  } all[] = {
      {QPalette::Window, "#3c3c3c"},        {QPalette::WindowText, "#ffffff"},
      {QPalette::Base, "#464646"},          {QPalette::AlternateBase, "#404040"},
      {QPalette::Text, "#ffffff"},          {QPalette::Link, "#ffffff"},
      {QPalette::LinkVisited, "#ffffff"},   {QPalette::BrightText, "#ffffff"},
      {QPalette::HighlightedText, "#ffffff"}, {QPalette::Highlight, "#646464"},
      {QPalette::ButtonText, "#ffffff"},    {QPalette::Button, "#505050"},
  };
  for (const auto& entry : all) p.setColor(entry.role, QColor(entry.colour));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor("#282828"));
  const struct {
    QPalette::ColorRole role;
    const char* colour;
  } shades[] = {
      {QPalette::Light, "#505050"}, {QPalette::Midlight, "#494949"}, {QPalette::Mid, "#3c3c3c"},
      {QPalette::Dark, "#2f2f2f"},  {QPalette::Shadow, "#282828"},
  };
  for (const auto& entry : shades) p.setColor(entry.role, QColor(entry.colour));
  return p;
}

QIcon applicationIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
  return icon;
}

void applyApplicationLook(QApplication& app) {
  // The desktop entry that describes the program (its name, its icon in the
  // dock or task bar) and the icon window managers show without one.
  QGuiApplication::setDesktopFileName(kApplicationIdentifier);
  QApplication::setWindowIcon(applicationIcon());
  QStyle* fusion = QStyleFactory::create("fusion");
  if (fusion) {
    QApplication::setStyle(fusion);
    app.setPalette(makeDarkPalette(fusion->standardPalette()));
  } else {
    app.setPalette(makeDarkPalette(app.palette()));
  }
}
