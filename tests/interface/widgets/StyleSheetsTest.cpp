#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "interface/widgets/StyleSheets.h"

namespace {

QStringList gWarnings;

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtDebugMsg && type != QtInfoMsg) gWarnings << message;
}

}  // namespace

// Every shared sheet parses on the widget kind it is meant for, and every image
// it refers to is built into the program.
TEST(StyleSheets, ParseAndReferToBuiltInImages) {
  const struct {
    const char* name;
    QString sheet;
    std::unique_ptr<QWidget> (*make)();
  } cases[] = {
      {"combo box", getComboBoxStyleSheet(), [] { return std::unique_ptr<QWidget>(new QComboBox); }},
      {"menu", getMenuStyleSheet(), [] { return std::unique_ptr<QWidget>(new QMenu); }},
      {"text button", getTextButtonStyleSheet(),
       [] { return std::unique_ptr<QWidget>(new QPushButton("Export")); }},
      {"shared 0", sharedStyleStrings[0], [] { return std::make_unique<QWidget>(); }},
      {"shared 1", sharedStyleStrings[1], [] { return std::make_unique<QWidget>(); }},
      {"shared 2", sharedStyleStrings[2], [] { return std::make_unique<QWidget>(); }},
      {"shared 3", sharedStyleStrings[3], [] { return std::make_unique<QWidget>(); }},
  };
  const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
  for (const auto& c : cases) {
    gWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    {
      std::unique_ptr<QWidget> widget = c.make();
      widget->setStyleSheet(c.sheet);
      widget->ensurePolished();
      widget->grab();
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(gWarnings.isEmpty()) << c.name << ": " << gWarnings.join('\n').toStdString();

    for (auto it = url.globalMatch(c.sheet); it.hasNext();) {
      const QString path = it.next().captured(1);
      EXPECT_TRUE(path.startsWith(":/img/")) << c.name << ": " << path.toStdString();
      EXPECT_FALSE(QImage(path).isNull()) << c.name << ": " << path.toStdString();
    }
  }
}

// The widget images: the combo arrow fits the 26-pixel drop-down, and the text
// button backgrounds hold twice the pixels of their on-screen size and leave a
// centre between the 8-pixel slices of the border image.
TEST(Resources, WidgetImagesLoadAndFitTheirUse) {
  const QImage arrow(":/img/combo_dropdown.png");
  ASSERT_FALSE(arrow.isNull());
  EXPECT_LE(arrow.width(), 26);
  EXPECT_TRUE(arrow.hasAlphaChannel());

  for (const char* name : {":/img/text_button_bg_up.png", ":/img/text_button_bg_down.png"}) {
    const QImage image(name);
    ASSERT_FALSE(image.isNull()) << name;
    EXPECT_EQ(image.width() % 2, 0) << name;
    EXPECT_EQ(image.height() % 2, 0) << name;
    EXPECT_GT(image.width(), 2 * 8) << name;
    EXPECT_GT(image.height(), 2 * 8) << name;
    // Rounded: the corner pixel is see-through, the centre opaque.
    EXPECT_LT(image.pixelColor(0, 0).alpha(), 128) << name;
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).alpha(), 255) << name;
  }
  EXPECT_EQ(QImage(":/img/text_button_bg_up.png").size(),
            QImage(":/img/text_button_bg_down.png").size());
}
