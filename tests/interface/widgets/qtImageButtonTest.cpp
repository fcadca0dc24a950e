/*
 * Exercises qtImageButton through real mouse events on a shown window. It checks the order of the
 * pressed, released and clicked signals and the down state in each mode, and how grouped buttons
 * set each other's down state. It also checks disabled and right-button input, the fixed size
 * taken from the two images, what the button paints and where its caption goes. A long press must
 * open a popup, and releasing over it swaps images, ids and image ownership. A fixture writes
 * solid red up and blue down PNGs into a temporary folder and parents buttons to one window;
 * createTextButton and the still qtImage widget have their own tests.
 */
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "interface/widgets/qtImage.h"
#include "interface/widgets/qtImageButton.h"

namespace {

// Records the button signals in the order they come.
struct SignalLog {
  void watch(qtImageButton* button) {
    // Each signal appends its own name, so tests compare the whole sequence with its order.
    QObject::connect(button, &qtImageButton::buttonClicked, [this] { events.push_back("clicked"); });
    QObject::connect(button, &qtImageButton::buttonPressed, [this] { events.push_back("pressed"); });
    QObject::connect(button, &qtImageButton::buttonReleased,
                     [this] { events.push_back("released"); });
  }
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

// Premultiplied ARGB rendering of `widget` alone, on a transparent background.
QImage renderAlone(QWidget* widget) {
  QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // With no render flags, neither the window background nor child widgets are drawn, so only what
  // the widget paints itself is non-transparent.
  widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  return image;
}

class ImageButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    window.setGeometry(40, 40, 300, 200);
    // Up is red and down blue, so a sampled colour tells which image was painted.
    up = writeImage("up.png", QSize(40, 30), Qt::red);
    downPath = writeImage("down.png", QSize(40, 30), Qt::blue);
  }

  QString writeImage(const char* name, QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = QDir(folder.path()).filePath(name);
    // EXPECT, not ASSERT, because gtest's ASSERT macros only work in functions returning void.
    EXPECT_TRUE(image.save(path));
    return path;
  }

  // A button of the test images at (20, 20) in a shown window.
  qtImageButton* makeButton(int mode) {
    // Parented to the window so showing the window shows it. Tests hold it in a unique_ptr, whose
    // deletion detaches it before the window is destroyed.
    auto* button = new qtImageButton(&window, up, downPath, false, mode);
    button->move(20, 20);
    return button;
  }

  void showWindow() {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  static void press(qtImageButton* b, Qt::MouseButton which = Qt::LeftButton) {
    // Every press lands at (5, 5), which tests read back as pressPosition.
    QTest::mousePress(b, which, Qt::NoModifier, QPoint(5, 5));
  }
  static void release(qtImageButton* b, QPoint at, Qt::MouseButton which = Qt::LeftButton) {
    QTest::mouseRelease(b, which, Qt::NoModifier, at);
  }
  static QPoint inside() { return QPoint(6, 6); }
  // 30 pixels past the right edge, so a release there is outside the button.
  static QPoint outside(const qtImageButton* b) { return QPoint(b->width() + 30, 4); }

  QTemporaryDir folder;
  QWidget window;
  QString up;
  QString downPath;
};

}  // namespace

TEST_F(ImageButtonTest, SignalOrderAndStatePerMode) {
  // Push buttons are down only while held and click on an inside release, or on the press when
  // clickOnPress is set. Toggle and radio buttons click on the press itself: toggle flips down,
  // and a radio button already down only reports pressed. An unknown mode behaves as push.
  const struct {
    const char* name;
    int mode;
    bool clickOnPress;
    int downBefore;
    bool releaseInside;
    Events afterPress;
    int downAfterPress;
    Events afterRelease;
    int downAfterRelease;
  } cases[] = {
      {"push", 0, false, 0, true, {"pressed"}, 1, {"pressed", "released", "clicked"}, 0},
      {"push released outside", 0, false, 0, false, {"pressed"}, 1, {"pressed", "released"}, 0},
      {"push, click on press", 0, true, 0, true, {"clicked", "pressed"}, 1,
       {"clicked", "pressed", "released"}, 0},
      {"unknown mode acts as push", 7, false, 0, true, {"pressed"}, 1,
       {"pressed", "released", "clicked"}, 0},
      {"toggle on", 1, false, 0, false, {"clicked", "pressed"}, 1,
       {"clicked", "pressed", "released"}, 1},
      {"toggle off", 1, false, 1, true, {"clicked", "pressed"}, 0,
       {"clicked", "pressed", "released"}, 0},
      {"radio", 2, false, 0, true, {"clicked", "pressed"}, 1, {"clicked", "pressed", "released"}, 1},
      {"radio already checked", 2, false, 1, true, {"pressed"}, 1, {"pressed", "released"}, 1},
  };
  showWindow();
  for (const auto& c : cases) {
    std::unique_ptr<qtImageButton> button(makeButton(c.mode));
    button->show();
    button->clickOnPress = c.clickOnPress;
    // Set directly so the toggle-off and already-checked radio rows start down.
    button->down = c.downBefore;
    SignalLog log;
    log.watch(button.get());

    press(button.get());
    EXPECT_EQ(log.events, c.afterPress) << c.name;
    EXPECT_EQ(button->down, c.downAfterPress) << c.name;
    EXPECT_EQ(button->pressPosition, QPointF(5, 5)) << c.name;
    release(button.get(), c.releaseInside ? inside() : outside(button.get()));
    EXPECT_EQ(log.events, c.afterRelease) << c.name;
    EXPECT_EQ(button->down, c.downAfterRelease) << c.name;
  }
}

TEST_F(ImageButtonTest, GroupsKeepTheirMembersConsistent) {
  showWindow();
  // For toggle groups, the members end opposite: pressing the down member of {0, 1} lifts it and
  // puts the other down. For push and radio groups, only the pressed member ends down.
  const struct {
    const char* name;
    int mode;
    std::vector<int> downBefore;
    int pressed;
    std::vector<int> downAfter;
  } cases[] = {
      // Toggle buttons that start opposite stay opposite.
      {"toggle a", 1, {0, 1}, 0, {1, 0}},
      {"toggle b", 1, {0, 1}, 1, {1, 0}},
      {"toggle both up", 1, {0, 0}, 1, {0, 1}},
      {"radio", 2, {1, 0, 0}, 2, {0, 0, 1}},
      {"radio pressed again", 2, {0, 1, 0}, 1, {0, 1, 0}},
      {"push", 0, {1, 1, 0}, 2, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    std::vector<std::unique_ptr<qtImageButton>> buttons;
    for (size_t i = 0; i < c.downBefore.size(); ++i) {
      buttons.emplace_back(makeButton(c.mode));
      buttons.back()->move(20 + 50 * static_cast<int>(i), 20);
      buttons.back()->down = c.downBefore[i];
      buttons.back()->show();
    }
    // Every member lists the whole group, itself included.
    for (auto& b : buttons) {
      // Inserting at group.count places each member after those already listed.
      for (auto& member : buttons) b->group.insert(b->group.count, member.get());
    }
    qtImageButton* target = buttons[static_cast<size_t>(c.pressed)].get();
    press(target);
    std::vector<int> downAfter;
    for (auto& b : buttons) downAfter.push_back(b->down);
    EXPECT_EQ(downAfter, c.downAfter) << c.name;
    // Released outside so the press ends without a click before the buttons are deleted.
    release(target, outside(target));
  }
}

TEST_F(ImageButtonTest, MarkDownSetsTheGroupWithoutSignals) {
  std::vector<std::unique_ptr<qtImageButton>> buttons;
  for (int i = 0; i < 3; ++i) buttons.emplace_back(makeButton(2));
  for (auto& b : buttons) {
    b->down = 1;
    for (auto& member : buttons) b->group.insert(b->group.count, member.get());
  }
  SignalLog log;
  for (auto& b : buttons) log.watch(b.get());
  // All three start down and are watched before the call, so the empty log shows markDown changes
  // the group without signalling; the window need not be shown.
  buttons[1]->markDown();
  EXPECT_EQ(buttons[0]->down, 0);
  EXPECT_EQ(buttons[1]->down, 1);
  EXPECT_EQ(buttons[2]->down, 0);
  EXPECT_TRUE(log.events.empty());
}

TEST_F(ImageButtonTest, DisabledButtonIgnoresInputAndRightPressIsFlagged) {
  showWindow();
  std::unique_ptr<qtImageButton> button(makeButton(1));
  button->show();
  SignalLog log;
  log.watch(button.get());

  // Mode 1 flips down on a press, so down staying 0 shows the press itself was ignored, not just
  // its signals.
  button->setEnabled(false);
  press(button.get());
  release(button.get(), inside());
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(button->down, 0);

  button->setEnabled(true);
  // The middle left press checks that the flag is cleared again, not only set.
  for (Qt::MouseButton which : {Qt::RightButton, Qt::LeftButton, Qt::RightButton}) {
    press(button.get(), which);
    EXPECT_EQ(button->rightButtonPressed, which == Qt::RightButton ? 1 : 0);
    release(button.get(), inside(), which);
  }
}

TEST_F(ImageButtonTest, FixedSizeFromTheLargerImageSides) {
  // Each side is the larger of the two images' sides, halved by integer division when highDPI. For
  // example, max(60, 64) = 64 and max(48, 40) = 48 give 64 x 48, or 32 x 24 when halved; 61 x 47
  // halves to 30 x 23.
  const struct {
    QSize up;
    QSize down;
    bool highDPI;
    QSize expected;
  } cases[] = {
      {{60, 48}, {64, 40}, true, {32, 24}},
      {{60, 48}, {64, 40}, false, {64, 48}},
      {{61, 47}, {9, 9}, true, {30, 23}},
  };
  for (const auto& c : cases) {
    const QString upPath = writeImage("size_up.png", c.up, Qt::gray);
    const QString downPathSized = writeImage("size_down.png", c.down, Qt::gray);
    qtImageButton button(nullptr, upPath, downPathSized, c.highDPI, 0);
    EXPECT_EQ(button.size(), c.expected);
    // Minimum and maximum equal the size, so layouts cannot stretch the button.
    EXPECT_EQ(button.minimumSize(), c.expected);
    EXPECT_EQ(button.maximumSize(), c.expected);
  }
}

TEST_F(ImageButtonTest, PaintsTheImageOfItsStateAndTheOverlay) {
  QImage overlay(2, 1, QImage::Format_ARGB32);
  overlay.setPixelColor(0, 0, Qt::green);
  overlay.setPixelColor(1, 0, Qt::transparent);
  // The up image as Qt paints it at opacity 0.3.
  const QColor translucentRed = [this] {
    const QImage upImage(up);
    QImage probe(upImage.size(), QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    QPainter p(&probe);
    p.setOpacity(0.3);
    // Painting the real image through QPainter gives the exact rounded colour to compare with.
    p.drawImage(probe.rect(), upImage);
    p.end();
    return probe.pixelColor(probe.width() / 2, probe.height() / 2);
  }();
  // A disabled button paints the up image faintly even with down at 1. The 2 x 1 overlay is
  // stretched over the button: its green left pixel covers the left half, and its transparent
  // right pixel lets the red up image show.
  const struct {
    const char* name;
    bool enabled;
    int down;
    bool withOverlay;
    QColor left;
    QColor right;
  } cases[] = {
      {"up", true, 0, false, Qt::red, Qt::red},
      {"down", true, 1, false, Qt::blue, Qt::blue},
      {"disabled shows up image faintly", false, 1, false, translucentRed, translucentRed},
      {"overlay over the image", true, 0, true, Qt::green, Qt::red},
  };
  for (const auto& c : cases) {
    std::unique_ptr<qtImageButton> button(makeButton(0));
    button->setEnabled(c.enabled);
    button->down = c.down;
    if (c.withOverlay) button->overlayImage = &overlay;
    const QImage shot = renderAlone(button.get());
    // Samples sit 2 pixels in from the left and right edges, at mid height.
    const int y = shot.height() / 2;
    EXPECT_EQ(shot.pixelColor(2, y), c.left) << c.name;
    EXPECT_EQ(shot.pixelColor(shot.width() - 3, y), c.right) << c.name;
    // Cleared because overlay is a local the button only points to.
    button->overlayImage = nullptr;
  }
}

TEST_F(ImageButtonTest, CaptionIsCentredAndMovedByItsOffset) {
  // Fully transparent images leave only the caption's ink with nonzero alpha in the render.
  const QString clear = writeImage("clear.png", QSize(120, 60), Qt::transparent);
  qtImageButton button(nullptr, clear, clear, false, 0);
  button.caption = "Hg";

  // Bounding box of the ink of the caption, for each offset.
  auto inkBox = [&](QPoint offset) {
    button.captionOffset = offset;
    const QImage shot = renderAlone(&button);
    QRect box;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) {
        if (shot.pixelColor(x, y).alpha() > 0) box |= QRect(x, y, 1, 1);
      }
    }
    return box;
  };
  const QRect centred = inkBox(QPoint(0, 0));
  ASSERT_FALSE(centred.isEmpty());
  const QRect layout =
      QFontMetrics(button.font()).boundingRect(button.rect(), Qt::AlignCenter, button.caption);
  // The ink must lie within the centred text layout rectangle, with one pixel of slack on each
  // side.
  EXPECT_TRUE(layout.adjusted(-1, -1, 1, 1).contains(centred))
      << centred.x() << "," << centred.y() << " " << centred.width() << "x" << centred.height();
  // An offset of (7, -5) must move the ink by exactly that much.
  EXPECT_EQ(inkBox(QPoint(7, -5)), centred.translated(7, -5));
}

TEST_F(ImageButtonTest, LongPressShowsPopupsAndReleaseOverOneSwapsImagesAndIds) {
  showWindow();
  const QString popupUp = writeImage("popup_up.png", QSize(40, 30), Qt::yellow);
  const QString popupDown = writeImage("popup_down.png", QSize(40, 30), Qt::cyan);
  const struct {
    const char* name;
    bool releaseOverPopup;
    bool popupOwnsImages;
  } cases[] = {
      {"chosen", true, true},
      {"chosen, images kept by the popup's owner", true, false},
      {"released elsewhere", false, true},
  };
  for (const auto& c : cases) {
    std::unique_ptr<qtImageButton> button(makeButton(0));
    button->show();
    button->buttonId = 1;
    std::unique_ptr<qtImageButton> popup(new qtImageButton(nullptr, popupUp, popupDown, false, 0));
    // Frameless, as tool tips are on every desktop (the offscreen platform
    // would give it a frame).
    popup->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    popup->buttonId = 2;
    // Images that the test owns, for the case of a popup that does not.
    std::unique_ptr<QImage> keptUp;
    std::unique_ptr<QImage> keptDown;
    if (!c.popupOwnsImages) {
      // The test takes the popup's images so they are freed, and clears ownsImages so the popup
      // does not delete them too.
      keptUp.reset(popup->upImage);
      keptDown.reset(popup->downImage);
      popup->ownsImages = false;
    }
    button->popups.insert(0, popup.get());
    // Pointers saved before the press show the images are swapped, not copied.
    QImage* const buttonUp = button->upImage;
    QImage* const buttonDown = button->downImage;
    QImage* const popupUpImage = popup->upImage;
    QImage* const popupDownImage = popup->downImage;
    SignalLog log;
    log.watch(button.get());

    press(button.get());
    // The popup appears only while the button is held, so the test waits for it; it must open with
    // its top-left at the button's bottom-left corner.
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); })) << c.name;
    EXPECT_EQ(popup->mapToGlobal(QPoint(0, 0)), button->mapToGlobal(QPoint(0, button->height())))
        << c.name;

    const QPoint popupCentre = popup->mapToGlobal(popup->rect().center());
    // The release point is the popup's global centre mapped into button coordinates.
    release(button.get(), c.releaseOverPopup ? button->mapFromGlobal(popupCentre)
                                             : outside(button.get()));
    EXPECT_FALSE(popup->isVisible()) << c.name;
    EXPECT_EQ(button->down, 0) << c.name;
    if (c.releaseOverPopup) {
      EXPECT_EQ(log.events, (Events{"pressed", "released", "clicked"})) << c.name;
      EXPECT_EQ(button->upImage, popupUpImage) << c.name;
      EXPECT_EQ(button->downImage, popupDownImage) << c.name;
      EXPECT_EQ(popup->upImage, buttonUp) << c.name;
      EXPECT_EQ(popup->downImage, buttonDown) << c.name;
      EXPECT_EQ(button->buttonId, 2) << c.name;
      EXPECT_EQ(popup->buttonId, 1) << c.name;
      // Ownership travels with the images.
      EXPECT_EQ(button->ownsImages, c.popupOwnsImages) << c.name;
      EXPECT_TRUE(popup->ownsImages) << c.name;
    } else {
      // A release elsewhere ends like a push released outside: no click and nothing swapped.
      EXPECT_EQ(log.events, (Events{"pressed", "released"})) << c.name;
      EXPECT_EQ(button->upImage, buttonUp) << c.name;
      EXPECT_EQ(button->buttonId, 1) << c.name;
    }
  }
}

TEST(TextButton, PushButtonOnTheTextButtonImages) {
  // Expected to be a push button with highDPI set on the text-button background images from the
  // resources, so its size is half the background's.
  std::unique_ptr<qtImageButton> button(createTextButton(nullptr, "Export"));
  const QImage background(":/img/text_button_bg_up.png");
  ASSERT_FALSE(background.isNull());
  EXPECT_EQ(button->mode, 0);
  EXPECT_TRUE(button->highDPI);
  EXPECT_EQ(button->caption, "Export");
  EXPECT_EQ(button->captionOffset, QPoint(0, 0));
  EXPECT_EQ(*button->upImage, background);
  EXPECT_EQ(*button->downImage, QImage(":/img/text_button_bg_down.png"));
  EXPECT_EQ(button->size(), background.size() / 2);
}

TEST(StillImage, SizeAndPainting) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = QDir(folder.path()).filePath("still.png");
  QImage source(41, 30, QImage::Format_ARGB32);
  source.fill(Qt::magenta);
  ASSERT_TRUE(source.save(path));

  for (bool highDPI : {true, false}) {
    qtImage still(nullptr, path, highDPI);
    const int div = highDPI ? 2 : 1;
    // In highDPI, 41 / 2 = 20 and 30 / 2 = 15 by integer division; otherwise the full size is
    // kept.
    EXPECT_EQ(still.size(), QSize(41 / div, 30 / div));
    EXPECT_EQ(still.styleSheet(), "background:transparent;");
    // The source is converted to the stored format so only pixel values are compared.
    EXPECT_EQ(*still.image, source.convertToFormat(still.image->format()));
    const QImage shot = renderAlone(&still);
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(Qt::magenta));
  }
}
