#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "interface/panels/qtEffectWidgetColorList.h"
#include "interface/widgets/ColorManagement.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtImage.h"
#include "interface/widgets/qtImageButton.h"
#include "support/ModalDialogs.h"
#include "support/TempFolder.h"
#include "tests/interface/panels/EffectWidgetTestSupport.h"

using qbtest::CountedParameter;

namespace {

const LxRGBColor K(10, 0, 0), L(20, 0, 0), M(30, 0, 0), N(40, 0, 0), P(50, 0, 0);

GrowArray<LxRGBColor> listOf(const std::vector<LxRGBColor>& colors) {
  GrowArray<LxRGBColor> out;
  for (const LxRGBColor& c : colors) out.add(c);
  return out;
}

std::vector<LxRGBColor> vectorOf(const GrowArray<LxRGBColor>& colors) {
  return std::vector<LxRGBColor>(colors.data, colors.data + colors.count);
}

QAction* action(qtEffectWidgetColorList& row, const QString& text) {
  for (QAction* a : row.menu->actions()) {
    if (a->text() == text) return a;
  }
  return nullptr;
}

// Clicks the button of the modal dialog whose text is `text`.
void answerWith(const QString& text) {
  qbtest::whenModal([text](QWidget* dialog) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == text) {
        button->click();
        return;
      }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    static_cast<QDialog*>(dialog)->reject();
  });
}

// Records the row's signals in order, as "name" or "name(argument)".
struct SignalLog {
  std::vector<std::string> entries;
  explicit SignalLog(qtEffectWidgetColorList& row) {
    QObject::connect(&row, &qtEffectWidgetColorList::aboutToChange,
                     [this] { entries.push_back("about"); });
    QObject::connect(&row, &qtEffectWidgetColorList::colorsChanged,
                     [this] { entries.push_back("colors"); });
    QObject::connect(&row, &qtEffectWidgetColorList::colorAdded,
                     [this](int i) { entries.push_back("added(" + std::to_string(i) + ")"); });
    QObject::connect(&row, &qtEffectWidgetColorList::colorDeleted,
                     [this](int i) { entries.push_back("deleted(" + std::to_string(i) + ")"); });
    QObject::connect(&row, &qtEffectWidgetColorList::mayNeedResize,
                     [this] { entries.push_back("resize"); });
    QObject::connect(&row, &qtEffectWidgetColorList::requestColorPicker,
                     [this](QWidget*, LxRGBColor c) {
                       entries.push_back("picker(" + std::to_string(int(c.r)) + ")");
                     });
  }
};

// Presses the swatch's button and moves the pointer over another swatch.
void dragOver(qtEffectWidgetColorList& row, int from, int over) {
  QTest::mousePress(row.swatches.data[from], Qt::LeftButton, Qt::NoModifier, QPoint(13, 13));
  const QPoint target = row.swatches.data[over]->geometry().center();
  QMouseEvent move(QEvent::MouseMove, QPointF(target), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&row, &move);
}

}  // namespace

// (start, selection, action) -> (list, selection, signals).
TEST(EffectWidgetColorList, EditingTable) {
  const struct {
    const char* what;
    std::vector<LxRGBColor> start;
    int minCount;
    int maxCount;
    int selected;
    std::function<void(qtEffectWidgetColorList&)> act;
    std::vector<LxRGBColor> list;
    int selectedAfter;
    std::vector<std::string> emitted;
  } cases[] = {
      {"drag K over M", {K, L, M}, 0, -1, 0,
       [](qtEffectWidgetColorList& row) {
         dragOver(row, 0, 1);
         QMouseEvent move(QEvent::MouseMove, QPointF(row.swatches.data[2]->geometry().center()),
                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(&row, &move);
       },
       {L, M, K}, 2, {"about", "colors", "colors"}},
      {"add with M selected", {K, L, M}, 0, -1, 2,
       [](qtEffectWidgetColorList& row) { QTest::mouseClick(row.addButton, Qt::LeftButton); },
       {K, L, M, M}, 3, {"about", "picker(30)", "colors", "added(3)", "resize"}},
      {"\"Add Color\" with K selected", {K, L, M}, 0, -1, 0,
       [](qtEffectWidgetColorList& row) { action(row, "Add Color")->trigger(); },
       {K, K, L, M}, 1, {"about", "picker(10)", "colors", "added(1)", "resize"}},
      {"add with nothing selected appends black", {K}, 0, -1, -1,
       [](qtEffectWidgetColorList& row) { action(row, "Add Color")->trigger(); },
       {K, LxRGBColor(0, 0, 0)}, 1, {"about", "picker(0)", "colors", "added(1)", "resize"}},
      {"a full list refuses adds", {K, L}, 0, 2, 0,
       [](qtEffectWidgetColorList& row) {
         QTest::mouseClick(row.addButton, Qt::LeftButton);
         row.selectedIndex = -1;
         action(row, "Add Color")->trigger();
         row.selectedIndex = 0;
       },
       {K, L}, 0, {}},
      {"delete the selected last", {K, L, M}, 0, -1, 2,
       [](qtEffectWidgetColorList& row) { action(row, "Delete Color")->trigger(); },
       {K, L}, 1, {"about", "colors", "deleted(2)", "resize"}},
      {"delete at the minimum", {K, L}, 2, -1, 0,
       [](qtEffectWidgetColorList& row) { action(row, "Delete Color")->trigger(); },
       {K, L}, 0, {}},
      {"clear down to the minimum", {K, L, M, N, P}, 2, -1, 3,
       [](qtEffectWidgetColorList& row) { action(row, "Clear Colors")->trigger(); },
       {K, L}, 1, {"about", "colors", "deleted(3)", "resize"}},
      {"replace two colours into a minimum of three", {K, L, M, N}, 3, -1, 3,
       [](qtEffectWidgetColorList& row) { row.importColors(listOf({N, P}), true); },
       {N, P, P}, 2, {"about", "colors", "resize"}},
      {"append past the maximum", {K, L}, 0, 3, 0,
       [](qtEffectWidgetColorList& row) { row.importColors(listOf({M, N, P}), false); },
       {K, L, M}, 0, {"about", "colors", "resize"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget panel;
    panel.resize(400, 200);
    qtEffectWidgetColorList row(&panel, listOf(c.start), nullptr, true);
    row.minCount = c.minCount;
    row.maxCount = c.maxCount;
    row.selectedIndex = c.selected;
    row.layoutForWidth(400);
    panel.show();
    SignalLog log(row);
    c.act(row);
    EXPECT_EQ(vectorOf(row.getColors()), c.list);
    EXPECT_EQ(row.swatches.count, static_cast<int>(c.list.size()));
    EXPECT_EQ(row.selectedIndex, c.selectedAfter);
    EXPECT_EQ(log.entries, c.emitted);
  }
}

// One announcement per drag; the next drag announces again.
TEST(EffectWidgetColorList, EachDragAnnouncesOnce) {
  QWidget panel;
  qtEffectWidgetColorList row(&panel, listOf({K, L, M}), nullptr, false);
  row.layoutForWidth(300);
  panel.show();
  SignalLog log(row);
  dragOver(row, 0, 1);
  QTest::mouseRelease(row.swatches.data[1], Qt::LeftButton, Qt::NoModifier, QPoint(13, 13));
  dragOver(row, 1, 0);
  EXPECT_EQ(vectorOf(row.colors), (std::vector<LxRGBColor>{K, L, M}));
  EXPECT_EQ(log.entries, (std::vector<std::string>{"about", "colors", "about", "colors"}));
  // A press outside every item starts over and goes on to the parent.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(299, 1), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  row.reorderSteps = 4;
  QApplication::sendEvent(&row, &press);
  EXPECT_FALSE(press.isAccepted());
  EXPECT_EQ(row.reorderSteps, 0);
}

// Clicking an unselected swatch selects it; clicking the selected one asks for
// the chooser; a right click opens the menu and asks nothing.
TEST(EffectWidgetColorList, ClicksSelectThenAskForTheChooser) {
  QWidget panel;
  qtEffectWidgetColorList row(&panel, listOf({K, L, M}), nullptr, true);
  row.layoutForWidth(300);
  panel.show();
  QSignalSpy picker(&row, &qtEffectWidgetColorList::requestColorPicker);
  QTest::mouseClick(row.swatches.data[1], Qt::LeftButton);
  EXPECT_EQ(row.selectedIndex, 1);
  EXPECT_EQ(picker.count(), 0);
  EXPECT_EQ(row.selectionIndicator->pos(), row.swatches.data[1]->pos() - QPoint(2, 2));
  EXPECT_TRUE(row.selectionIndicator->isVisible());
  QTest::mouseClick(row.swatches.data[1], Qt::LeftButton);
  ASSERT_EQ(picker.count(), 1);
  EXPECT_EQ(picker.at(0).at(0).value<QWidget*>(), &row);
  EXPECT_EQ(picker.at(0).at(1).value<LxRGBColor>(), L);

  QTest::mouseClick(row.swatches.data[2], Qt::RightButton);
  EXPECT_EQ(row.selectedIndex, 2);
  EXPECT_TRUE(row.menu->isVisible());
  row.menu->hide();
  QTest::mouseClick(row.swatches.data[2], Qt::RightButton);
  EXPECT_EQ(picker.count(), 1);
  row.menu->hide();

  // The chooser going away clears the selection: the next click only selects.
  row.colorChooserDisconnecting();
  EXPECT_EQ(row.selectedIndex, -1);
  EXPECT_FALSE(row.selectionIndicator->isVisible());
  QTest::mouseClick(row.swatches.data[2], Qt::LeftButton);
  EXPECT_EQ(picker.count(), 1);
}

// A 200-wide row with buttons and five colours wraps the fifth swatch.
TEST(EffectWidgetColorList, LayoutWraps) {
  QWidget panel;
  qtEffectWidgetColorList row(&panel, listOf({K, L, M, N, P}), nullptr, true);
  row.layoutForWidth(200);
  EXPECT_EQ(row.addButton->pos(), QPoint(2, 2));
  EXPECT_EQ(row.menuButton->pos(), QPoint(33, 2));
  const int xs[] = {64, 95, 126, 157};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(row.swatches.data[i]->pos(), QPoint(xs[i], 2)) << i;
  EXPECT_EQ(row.swatches.data[4]->pos(), QPoint(2, 33));
  EXPECT_EQ(row.size(), QSize(200, 61));

  // An item wider than the row still starts a new row, leaving the first empty.
  qtEffectWidgetColorList narrow(&panel, listOf({K}), nullptr, false);
  narrow.layoutForWidth(20);
  EXPECT_EQ(narrow.swatches.data[0]->pos(), QPoint(2, 33));
  qtEffectWidgetColorList empty(&panel, GrowArray<LxRGBColor>(), nullptr, false);
  empty.layoutForWidth(100);
  EXPECT_EQ(empty.height(), 4);
  EXPECT_FALSE(empty.selectionIndicator->isVisibleTo(&panel));
}

// Bound rows: limits, caption and colours from the parameter; a paired list
// of five colours shows two positions and writes four.
TEST(EffectWidgetColorList, BoundPlainAndPaired) {
  CountedParameter plain("colors");
  plain.parameter.setColorListVal({DoubleColor(1, 0, 0), DoubleColor(0, 0.5, 0)}, true, 1, 4);
  plain.parameter.tags.push_back("TagShowColorListLabel");
  QWidget panel;
  qtEffectWidgetColorList row(&panel, &plain.parameter, nullptr);
  EXPECT_EQ(row.minCount, 1);
  EXPECT_EQ(row.maxCount, 4);
  EXPECT_FALSE(row.paired);
  ASSERT_NE(row.label, nullptr);
  EXPECT_EQ(row.label->text(), "colors");
  ASSERT_NE(row.addButton, nullptr);
  EXPECT_EQ(vectorOf(row.colors),
            (std::vector<LxRGBColor>{LxRGBColor(255, 0, 0), LxRGBColor(0, 127.5f, 0)}));
  EXPECT_EQ(plain.changeCount(), 0);
  row.layoutForWidth(300);
  EXPECT_EQ(row.addButton->y(), 2 + row.label->height() + 8);

  CountedParameter pairs("pairs");
  std::vector<DoubleColor> five;
  for (int i = 0; i < 5; ++i) five.push_back(DoubleColor(i / 10.0, 0, 0));
  pairs.parameter.setColorListVal(five, false, 0, 0);
  pairs.parameter.displayHint = 6;
  qtEffectWidgetColorList paired(&panel, &pairs.parameter, nullptr);
  EXPECT_TRUE(paired.paired);
  EXPECT_EQ(paired.addButton, nullptr);
  EXPECT_EQ(paired.label, nullptr);
  ASSERT_EQ(paired.swatches.count, 2);
  ASSERT_EQ(paired.pairedSwatches.count, 2);
  EXPECT_FLOAT_EQ(paired.pairedColors[1].r, 0.3f * 255);
  paired.layoutForWidth(300);
  EXPECT_EQ(paired.pairedSwatches.data[1]->pos(), paired.swatches.data[1]->pos());
  EXPECT_TRUE(paired.swatches.data[0]->mask().contains(QPoint(1, 1)));
  EXPECT_FALSE(paired.swatches.data[0]->mask().contains(QPoint(24, 24)));
  EXPECT_TRUE(paired.pairedSwatches.data[0]->mask().contains(QPoint(24, 24)));
  paired.writeToParameter();
  EXPECT_EQ(pairs.changeCount(), 1);
  const std::vector<DoubleColor>& written = pairs.parameter.getColorListValColors();
  ASSERT_EQ(written.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(written[i].r, i / 10.0, 1e-6) << i;
  EXPECT_EQ(vectorOf(paired.getColors()).size(), 4u);
}

// Colours from the chooser are stored opaque, into the half last clicked.
TEST(EffectWidgetColorList, ChosenColoursAreOpaque) {
  CountedParameter pairs("pairs");
  pairs.parameter.setColorListVal(
      {DoubleColor(0, 0, 0), DoubleColor(1, 1, 1), DoubleColor(0, 0, 1), DoubleColor(0, 1, 0)},
      false, 0, 0);
  pairs.parameter.displayHint = 6;
  QWidget panel;
  qtEffectWidgetColorList row(&panel, &pairs.parameter, nullptr);
  row.layoutForWidth(300);
  panel.show();
  qtColorChooser chooser(nullptr);
  ASSERT_TRUE(QObject::connect(&chooser, SIGNAL(editingStarted()), &row,
                               SLOT(colorAboutToStartChanging())));
  ASSERT_TRUE(QObject::connect(&chooser, SIGNAL(colorChanged()), &row, SLOT(colorChosen())));
  ASSERT_TRUE(QObject::connect(&chooser, SIGNAL(disconnecting()), &row,
                               SLOT(colorChooserDisconnecting())));
  SignalLog log(row);
  // The paired half of position 1, clicked twice.
  QTest::mouseClick(row.pairedSwatches.data[1], Qt::LeftButton, Qt::NoModifier, QPoint(22, 22));
  QTest::mouseClick(row.pairedSwatches.data[1], Qt::LeftButton, Qt::NoModifier, QPoint(22, 22));
  ASSERT_EQ(row.lastClickedSwatch, row.pairedSwatches.data[1]);
  chooser.setColor(LxRGBColor(51, 102, 153, 100), true);
  EXPECT_EQ(chooser.color.a, 255.0f);
  EXPECT_EQ(row.pairedColors[1], LxRGBColor(51, 102, 153, 255));
  EXPECT_EQ(row.colors[1], LxRGBColor(0, 0, 255, 255));
  const std::vector<DoubleColor>& written = pairs.parameter.getColorListValColors();
  EXPECT_DOUBLE_EQ(written[3].a, 1.0);
  EXPECT_DOUBLE_EQ(written[3].g, 102 * (1.0 / 255.0));
  EXPECT_EQ(log.entries, (std::vector<std::string>{"picker(0)", "about", "colors"}));
}

// Swatches show their colours with their transparent corners kept; a colour
// far outside 0..255 paints as a clamped byte.
TEST(EffectWidgetColorList, SwatchesPaintTheirColours) {
  QWidget panel;
  panel.setStyleSheet("background-color:#303030;");
  qtEffectWidgetColorList row(&panel, listOf({LxRGBColor(1e9f, -5, 128), K}), nullptr, false);
  row.layoutForWidth(200);
  panel.resize(200, 100);
  panel.show();
  const QImage shot = row.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const QPoint centre = row.swatches.data[0]->geometry().center();
  EXPECT_EQ(QColor(shot.pixel(centre)), QColor(255, 0, 128));
  EXPECT_EQ(qAlpha(row.swatches.data[0]->upImage->pixel(0, 0)), 0);
  EXPECT_EQ(row.swatches.data[0]->upImage->pixel(26, 26), qRgba(255, 0, 128, 255));
  EXPECT_EQ(row.swatches.data[0]->downImage->format(), QImage::Format_ARGB32);

  // A new colour is painted at the next paint.
  row.colors[0] = LxRGBColor(0, 200, 0);
  const QImage again = row.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(QColor(again.pixel(centre)), QColor(0, 200, 0));
}

// A colour scheme with conversion changes what the swatches show.
TEST(EffectWidgetColorList, SwatchesFollowTheGlobalColourManager) {
  QWidget panel;
  qtEffectWidgetColorList row(&panel, listOf({LxRGBColor(200, 40, 40)}), nullptr, false);
  row.layoutForWidth(200);
  panel.show();
  row.grab();
  const QRgb unmanaged = row.swatches.data[0]->upImage->pixel(26, 26);
  EXPECT_EQ(unmanaged, qRgba(200, 40, 40, 255));
  ColorProfileManager& manager = globalColorProfileManager();
  manager.setColorProfile(4);  // Adobe RGB (1998) working space, shown on an sRGB display
  ASSERT_TRUE(manager.isValid());
  row.grab();
  const QRgb managed = row.swatches.data[0]->upImage->pixel(26, 26);
  EXPECT_EQ(managed, displayRgb(200, 40, 40, manager) | 0xFF000000u);
  EXPECT_NE(managed, unmanaged);
  manager.setColorProfile(0);
  row.grab();
  EXPECT_EQ(row.swatches.data[0]->upImage->pixel(26, 26), unmanaged);
}

TEST(EffectWidgetColorList, ImportExtensions) {
  GrowArray<GrowString> extensions = getPaletteImportExtensions();
  EXPECT_EQ(toStdVector(extensions),
            (std::vector<std::string>{"qbp", "png", "gif", "tif", "tiff"}));
}

// Palette files by extension, in any case; everything else as an image.
TEST(EffectWidgetColorList, ReadsPaletteAndImageFiles) {
  qbtest::TempFolder folder;
  const std::string palette =
      "<document version=\"1\"><palette><colorlist name=\"colors\">"
      "<color R=\"255\" G=\"0\" B=\"0\" A=\"255\"></color>"
      "<color R=\"1000000000\" G=\"0\" B=\"255\" A=\"255\"></color>"
      "</colorlist></palette></document>";
  for (const char* name : {"p.qbp", "palette.QBP"}) {
    std::ofstream(folder.path(name)) << palette;
    GrowArray<LxRGBColor> colors;
    ASSERT_TRUE(readPaletteColors(folder.path(name), colors)) << name;
    ASSERT_EQ(colors.count, 2);
    EXPECT_EQ(colors[1].r, 1e9f);
  }
  // The same text under an image extension is no image.
  std::ofstream(folder.path("p.png")) << palette;
  GrowArray<LxRGBColor> none;
  EXPECT_FALSE(readPaletteColors(folder.path("p.png"), none));
  EXPECT_FALSE(readPaletteColors(folder.path("missing.qbp"), none));

  QImage three(3, 1, QImage::Format_ARGB32);
  three.setPixel(0, 0, qRgba(255, 0, 0, 255));
  three.setPixel(1, 0, qRgba(0, 255, 0, 255));
  three.setPixel(2, 0, qRgba(0, 0, 255, 255));
  ASSERT_TRUE(three.save(QString::fromStdString(folder.path("three.png"))));
  GrowArray<LxRGBColor> colors;
  ASSERT_TRUE(readPaletteColors(folder.path("three.png"), colors));
  EXPECT_EQ(colors.count, 3);

  // A palette component of 1e9 is painted without trouble.
  GrowArray<LxRGBColor> big;
  ASSERT_TRUE(readPaletteColors(folder.path("p.qbp"), big));
  QWidget panel;
  qtEffectWidgetColorList row(&panel, GrowArray<LxRGBColor>(), nullptr, false);
  row.importColors(big, false);
  row.layoutForWidth(200);
  panel.show();
  row.grab();
  EXPECT_EQ(row.swatches.data[1]->upImage->pixel(26, 26), qRgba(255, 0, 255, 255));
}

// An image of many colours fills a list without a maximum with 1,024 swatches.
TEST(EffectWidgetColorList, ImportFromAPhotographIsCapped) {
  qbtest::TempFolder folder;
  QImage many(100, 50, QImage::Format_ARGB32);
  for (int i = 0; i < 5000; ++i) many.setPixel(i % 100, i / 100, qRgba(i & 255, i >> 8, 7, 255));
  ASSERT_TRUE(many.save(QString::fromStdString(folder.path("many.png"))));
  GrowArray<LxRGBColor> colors;
  ASSERT_TRUE(readPaletteColors(folder.path("many.png"), colors));
  ASSERT_EQ(colors.count, 5000);
  QWidget panel;
  qtEffectWidgetColorList row(&panel, listOf({K}), nullptr, true);
  row.importColors(colors, true);
  EXPECT_EQ(row.swatches.count, 1024);
  row.maxCount = 2000;
  row.importColors(colors, true);
  EXPECT_EQ(row.swatches.count, 2000);
}

// The menu's file import, answered through the dialogs: "Append".
TEST(EffectWidgetColorList, ImportPaletteThroughTheMenu) {
  qbtest::TempFolder folder;
  std::ofstream(folder.path("two.qbp"))
      << "<document version=\"1\"><palette><colorlist name=\"colors\">"
         "<color R=\"1\" G=\"2\" B=\"3\" A=\"255\"></color>"
         "<color R=\"4\" G=\"5\" B=\"6\" A=\"255\"></color>"
         "</colorlist></palette></document>";
  QWidget panel;
  qtEffectWidgetColorList row(&panel, listOf({K}), nullptr, true);
  SignalLog log(row);
  const std::string path = folder.path("two.qbp");
  qbtest::whenModal([path](QWidget* dialog) {
    auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(fileDialog, nullptr);
    EXPECT_EQ(fileDialog->windowTitle(), "Import Palette");
    answerWith("Append");
    fileDialog->selectFile(QString::fromStdString(path));
    static_cast<QDialog*>(fileDialog)->accept();
  });
  action(row, "Import Palette...")->trigger();
  EXPECT_EQ(vectorOf(row.colors), (std::vector<LxRGBColor>{K, LxRGBColor(1, 2, 3), LxRGBColor(4, 5, 6)}));
  EXPECT_EQ(log.entries, (std::vector<std::string>{"about", "colors", "resize"}));

  // Cancelled: nothing.
  log.entries.clear();
  qbtest::whenModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  action(row, "Import Palette...")->trigger();
  EXPECT_TRUE(log.entries.empty());
  EXPECT_EQ(row.colors.count, 3);
}

// "Add Document Palette": an empty palette is reported; otherwise "Replace".
TEST(EffectWidgetColorList, AddDocumentPalette) {
  AppDocument document(32, 32);
  QWidget panel;
  qtEffectWidgetColorList row(&panel, listOf({K, L}), &document, true);
  SignalLog log(row);
  QString message;
  qbtest::whenModal([&message](QWidget* dialog) {
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) message = label->text();
    }
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == "OK") button->click();
    }
  });
  action(row, "Add Document Palette")->trigger();
  EXPECT_TRUE(message.contains("There are no colors currently in the document palette. Add some "
                               "using the color chooser."))
      << message.toStdString();
  EXPECT_TRUE(log.entries.empty());

  document.palette.add(M);
  QString question;
  qbtest::whenModal([&question](QWidget* dialog) {
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
      if (label->text().contains("append")) question = label->text();
    }
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == "Replace") button->click();
    }
  });
  action(row, "Add Document Palette")->trigger();
  EXPECT_TRUE(question.contains(
      "Do you want to append to or replace the current colors in this color list?"));
  EXPECT_EQ(vectorOf(row.colors), std::vector<LxRGBColor>{M});
  EXPECT_EQ(log.entries, (std::vector<std::string>{"about", "colors", "resize"}));
}

TEST(EffectWidgetColorList, MenuTextsAndButtons) {
  QWidget panel;
  qtEffectWidgetColorList row(&panel, listOf({K}), nullptr, true);
  std::vector<std::string> texts;
  for (QAction* a : row.menu->actions()) texts.push_back(a->text().toStdString());
  EXPECT_EQ(texts, (std::vector<std::string>{"Add Color", "Delete Color", "Clear Colors",
                                             "Add Document Palette", "Import Palette..."}));
  EXPECT_EQ(row.addButton->size(), QSize(26, 26));
  EXPECT_EQ(row.swatches.data[0]->size(), QSize(26, 26));
  EXPECT_EQ(row.selectionIndicator->size(), QSize(30, 30));
  EXPECT_EQ(row.selectedIndex, 0);
  EXPECT_EQ(row.minCount, 0);
  EXPECT_EQ(row.maxCount, -1);
  qtEffectWidgetColorList bare(&panel, listOf({K}), nullptr, false);
  EXPECT_EQ(bare.menu, nullptr);
  EXPECT_EQ(bare.menuButton, nullptr);
}
