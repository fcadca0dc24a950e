/*
 * Tests the size dialog in modes 0 to 4 by opening it without blocking, typing into its line edits
 * one key at a time, clicking its buttons and reading its fields, labels, result and geometry.
 * retype() uses real keystrokes, so the dialog's text-change handling runs as it would for a user.
 * confirm() covers the three ways to accept. Mode 2 first shows a choice screen whose two buttons
 * are deleted after a click, so tests reach its fields only through choose(). The expected values
 * pin how width, height and scale are coupled, how the scale is clamped to the maximum size, and
 * when OK is enabled.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "interface/panels/qtSizeDialog.h"

namespace {

// Opened without blocking, so the test can type into it.
std::unique_ptr<qtSizeDialog> openDialog(int width, int height, int mode, int maxSize,
                                         float scale) {
  // With no parent, the dialog is a top-level window owned only by the unique_ptr.
  auto dialog = std::make_unique<qtSizeDialog>(nullptr, width, height, mode, maxSize, scale);
  // open() shows the dialog window-modal and returns at once, unlike exec(), so the test keeps
  // control.
  dialog->open();
  // Uses EXPECT because gtest's ASSERT macros can only be used in functions that return void.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  return dialog;
}

// Replaces the field's text by typing, one keystroke at a time.
void retype(QLineEdit* field, const char* text) {
  field->setFocus();
  // With the whole text selected, the first typed key replaces it.
  field->selectAll();
  if (*text) {
    QTest::keyClicks(field, text);
  } else {
    // Empty text is made with Backspace on the selection, so the handlers see the field become ""
    // through a keystroke.
    QTest::keyClick(field, Qt::Key_Backspace);
  }
}

void choose(QPushButton* choice) {
  // A fatal failure here returns only from this helper. The choice buttons become null once
  // clicked, so a click on the wrong screen is reported here.
  ASSERT_NE(choice, nullptr);
  QTest::mouseClick(choice, Qt::LeftButton);
}

std::string info(const qtSizeDialog& d) { return d.infoLabel->text().toStdString(); }

bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The ways a user takes the size: Return or the keypad's Enter in the field,
// or a click on "OK".
enum class Confirm { Return, KeypadEnter, Click };

void confirm(qtSizeDialog& d, QLineEdit* field, Confirm how) {
  switch (how) {
    case Confirm::Return:
      QTest::keyClick(field, Qt::Key_Return);
      break;
    case Confirm::KeypadEnter:
      // The keypad's Enter is Key_Enter with KeypadModifier, a different key from Return.
      QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
      break;
    case Confirm::Click:
      // A click on a disabled OK does nothing, which the refusal cases rely on.
      QTest::mouseClick(d.okButton, Qt::LeftButton);
      break;
  }
}

// Windows shown besides the dialog, such as a message box.
int otherWindowsShown(const QWidget& d) {
  int shown = 0;
  // Each visible top-level widget other than the dialog adds 1. The count shows whether a refusal
  // opened a message box.
  for (QWidget* w : QApplication::topLevelWidgets()) shown += w != &d && w->isVisible();
  return shown;
}

}  // namespace

TEST(SizeDialog, TitlesCaptionsFieldsAndStartTextsPerMode) {
  const struct {
    int mode;
    const char* title;
    const char* widthCaption;
    const char* scaleCaption;
    const char* width;
    const char* height;
    bool fieldsShown;
    bool scaleShown;
  } cases[] = {
      {0, "Save Size", "Frame Width:", "Pixel Scale:", "256", "192", true, true},
      {1, "Save Size", "Frame Width:", "Pixel Scale:", "256", "192", true, true},
      {2, "New Project", "Width:", "Scale:", "64", "48", false, false},
      {3, "Resize Project", "Width:", "Scale:", "64", "48", true, true},
      {4, "New Project", "Width:", "Scale:", "64", "48", true, false},
  };
  for (const auto& c : cases) {
    // Each mode gets a fresh 64x48 dialog at scale 4.
    auto d = openDialog(64, 48, c.mode, 0, 4.0f);
    EXPECT_EQ(d->windowTitle(), c.title) << c.mode;
    EXPECT_EQ(d->widthLabel->text(), c.widthCaption) << c.mode;
    // Only modes 0 and 1 use the "Frame" captions.
    EXPECT_EQ(d->heightLabel->text(), c.mode <= 1 ? QString("Frame Height:") : QString("Height:"));
    EXPECT_EQ(d->scaleLabel->text(), c.scaleCaption) << c.mode;
    // Modes 0 and 1 start with the document size times the scale, 64*4 = 256 and 48*4 = 192. The
    // other modes start with the document size.
    EXPECT_EQ(d->widthField->text(), c.width) << c.mode;
    EXPECT_EQ(d->heightField->text(), c.height) << c.mode;
    EXPECT_EQ(d->scaleField->text(), "4") << c.mode;
    EXPECT_EQ(d->widthField->isVisible(), c.fieldsShown) << c.mode;
    EXPECT_EQ(d->okButton->isVisible(), c.fieldsShown) << c.mode;
    EXPECT_EQ(d->scaleField->isVisible(), c.scaleShown) << c.mode;
    EXPECT_EQ(d->scaleLabel->isVisible(), c.scaleShown) << c.mode;
    EXPECT_FALSE(d->backButton->isVisible()) << c.mode;
    // (On the choice screen Cancel, which has the focus, is the default.)
    if (c.fieldsShown) {
      EXPECT_TRUE(d->okButton->isDefault()) << c.mode;
    }
    EXPECT_EQ(d->getWidth(), QString(c.width).toInt()) << c.mode;
    // Mode 4 hides the scale, and getScale gives 1 although the field shows 4.
    EXPECT_EQ(d->getScale(), c.mode == 4 ? 1.0f : 4.0f) << c.mode;
    EXPECT_EQ(d->widthField->styleSheet(), "background-color:#505050;border-radius:3px");
    EXPECT_EQ(d->widthField->size(), QSize(90, 25));
    EXPECT_EQ(d->infoLabel->styleSheet(), "color:#808080;");
    EXPECT_TRUE(d->styleSheet().endsWith("QWidget {background-color:#303030;}"));
  }
}

TEST(SizeDialog, NewProjectChoosesBetweenStandardAndDynamic) {
  auto d = openDialog(32, 32, 2, 0, 10.0f);
  // The choice screen: two square buttons and Cancel.
  ASSERT_NE(d->standardButton, nullptr);
  ASSERT_NE(d->dynamicButton, nullptr);
  EXPECT_EQ(d->standardButton->text(), "Standard\n Pixel Art");
  EXPECT_EQ(d->dynamicButton->text(), "Dynamic-Res\n Pixel Art");
  EXPECT_EQ(d->standardButton->size(), QSize(130, 130));
  EXPECT_TRUE(d->standardButton->isVisible());
  EXPECT_TRUE(d->cancelButton->isVisible());
  // On the choice screen the fields, info line, OK and Back are all hidden.
  for (QWidget* w : {static_cast<QWidget*>(d->okButton), static_cast<QWidget*>(d->backButton),
                     static_cast<QWidget*>(d->infoLabel), static_cast<QWidget*>(d->widthField),
                     static_cast<QWidget*>(d->heightLabel)}) {
    EXPECT_FALSE(w->isVisible());
  }
  // 270 is two 130-pixel buttons and a 10-pixel gap. Cancel sits 20 pixels from the right and
  // bottom of a 500 by 250 area.
  EXPECT_EQ(d->fieldArea->size(), QSize(270, 130));
  EXPECT_EQ(d->cancelButton->pos(),
            QPoint(500 - 20 - d->cancelButton->width(), 250 - 20 - d->cancelButton->height()));

  // The QPointer clears only when the widget is really deleted, while the dialog's member is reset
  // at once.
  QPointer<QPushButton> oldDynamic(d->dynamicButton);
  choose(d->dynamicButton);
  EXPECT_EQ(d->dynamicButton, nullptr);
  EXPECT_TRUE(d->dynamic);
  EXPECT_TRUE(d->scaleField->isVisible());
  EXPECT_TRUE(d->backButton->isVisible());
  EXPECT_TRUE(d->okButton->isVisible());
  // The HD size is the document size times the scale: 32*10 = 320.
  EXPECT_EQ(info(*d),
            "This will create a document with an underlying HD resolution of 320x320 and the "
            "pixelized resolution set to 32x32.");
  EXPECT_EQ(d->getScale(), 10.0f);
  // Deleted once its click was handled.
  EXPECT_TRUE(QTest::qWaitFor([&] { return oldDynamic.isNull(); }));

  QTest::mouseClick(d->backButton, Qt::LeftButton);
  // Back brings the choice screen again with new choice buttons.
  ASSERT_NE(d->standardButton, nullptr);
  EXPECT_FALSE(d->scaleField->isVisible());
  EXPECT_FALSE(d->okButton->isVisible());
  choose(d->standardButton);
  EXPECT_FALSE(d->dynamic);
  EXPECT_FALSE(d->scaleField->isVisible());
  EXPECT_TRUE(d->widthField->isVisible());
  EXPECT_EQ(info(*d),
            "This will create a document with an underlying resolution of 32x32 which you can "
            "dynamically resize smaller with the resolution slider.");
  d->scaleField->setText("7");
  // A standard project ignores the scale field: getScale gives 1 despite the "7".
  EXPECT_EQ(d->getScale(), 1.0f);
}

TEST(SizeDialog, ScaleIsClampedToTheMaximumHdSize) {
  const struct {
    int mode;
    int width, height;
    float scale;
    QLineEdit* qtSizeDialog::*field;
    const char* typed;
    const char* scaleAfter;
  } cases[] = {
      {2, 500, 500, 10.0f, &qtSizeDialog::heightField, "500", "8.192"},
      {2, 500, 500, 10.0f, &qtSizeDialog::widthField, "500", "8.192"},
      {2, 500, 500, 10.0f, &qtSizeDialog::scaleField, "10", "8.192"},
      // The height over: the scale that fits the height.
      {3, 100, 1000, 10.0f, &qtSizeDialog::widthField, "100", "4.096"},
      // Within the maximum: the scale stays as typed.
      {3, 100, 100, 2.0f, &qtSizeDialog::scaleField, "3", "3"},
  };
  for (const auto& c : cases) {
    auto d = openDialog(c.width, c.height, c.mode, 4096, c.scale);
    if (c.mode == 2) choose(d->dynamicButton);
    // The pointer to member picks the field to type in on this particular dialog.
    retype(d.get()->*c.field, c.typed);
    EXPECT_EQ(d->scaleField->text(), c.scaleAfter) << c.mode << " " << c.typed;
    // The width and height are never changed by the clamp.
    EXPECT_EQ(d->getWidth(),
              c.field == &qtSizeDialog::widthField ? QString(c.typed).toInt() : c.width);
    // The info line names the maximum whenever one is given.
    EXPECT_TRUE(endsWith(info(*d), " (max allowed HD size is 4096).")) << info(*d);
  }

  // Standard projects and images name the plain maximum.
  auto standard = openDialog(500, 500, 2, 4096, 10.0f);
  choose(standard->standardButton);
  // Standard projects name "size" rather than "HD size".
  EXPECT_TRUE(endsWith(info(*standard), " (max allowed size is 4096).")) << info(*standard);
  auto image = openDialog(500, 500, 4, 4096, 1.0f);
  EXPECT_TRUE(endsWith(info(*image), "resolution slider (max allowed size is 4096)."))
      << info(*image);
}

TEST(SizeDialog, ResizeTextAndScalesBelowOne) {
  auto d = openDialog(64, 48, 3, 0, 4.0f);
  EXPECT_EQ(info(*d),
            "This will resize your document from an underlying HD resolution of 256x192 to "
            "256x192 with the pixelized resolution set to 64x48.");
  retype(d->scaleField, "0.5");
  // A scale of 0.5 gives a target of 64x48, the pixelized size itself, not 32x24.
  EXPECT_EQ(info(*d),
            "This will resize your document from an underlying HD resolution of 256x192 to "
            "64x48 with the pixelized resolution set to 64x48.");
}

TEST(SizeDialog, ExportKeepsTheAspectRatio) {
  // Mode 0 starts at 64*4 by 48*4.
  auto d = openDialog(64, 48, 0, 0, 4.0f);
  EXPECT_EQ(d->widthField->text(), "256");
  EXPECT_EQ(d->heightField->text(), "192");
  EXPECT_EQ(info(*d),
            "This will create frame images sized 256x192 which will appear pixelized to a "
            "resolution of 64x48.");

  const struct {
    QLineEdit* qtSizeDialog::*field;
    const char* typed;
    const char* width;
    const char* height;
    const char* scale;
  } steps[] = {
      // Whole multiples of the document stay whole (not 95 from a float ratio).
      {&qtSizeDialog::widthField, "128", "128", "96", "2"},
      {&qtSizeDialog::heightField, "36", "48", "36", "0.75"},
      {&qtSizeDialog::scaleField, "1", "64", "48", "1"},
      {&qtSizeDialog::widthField, "100", "100", "75", "1.5625"},
      {&qtSizeDialog::scaleField, "2.5", "160", "120", "2.5"},
      {&qtSizeDialog::widthField, "", "", "0", "0"},
  };
  for (const auto& s : steps) {
    retype(d.get()->*s.field, s.typed);
    EXPECT_EQ(d->widthField->text(), s.width) << s.typed;
    EXPECT_EQ(d->heightField->text(), s.height) << s.typed;
    EXPECT_EQ(d->scaleField->text(), s.scale) << s.typed;
  }

  retype(d->scaleField, "1");
  // At scale 1 the text names the native pixelized resolution instead of a second size.
  EXPECT_EQ(info(*d),
            "This will create frame images sized 64x48, which is the native pixelized "
            "resolution.");
  retype(d->widthField, "128");
  // getHeight and getScale report the values coupled to the typed width.
  EXPECT_EQ(d->getHeight(), 96);
  EXPECT_EQ(d->getScale(), 2.0f);

  auto layers = openDialog(64, 48, 1, 0, 1.0f);
  EXPECT_EQ(info(*layers),
            "This will create frame images using only pixels from the selected layers based on a "
            "full document sized 64x48, which is the native pixelized resolution.");
}

TEST(SizeDialog, ImageProjectFollowsTheImageAspect) {
  auto d = openDialog(300, 200, 4, 0, 3.0f);
  EXPECT_FALSE(d->scaleField->isVisible());
  // Mode 4 keeps the image's 3:2 ratio: width 150 gives 150*200/300 = 100, and height 50 gives
  // 50*300/200 = 75.
  retype(d->widthField, "150");
  EXPECT_EQ(d->heightField->text(), "100");
  retype(d->heightField, "50");
  EXPECT_EQ(d->widthField->text(), "75");
  EXPECT_EQ(d->getScale(), 1.0f);
  EXPECT_EQ(info(*d),
            "This will create a document with an underlying resolution of 75x50 which you can "
            "dynamically resize smaller with the resolution slider.");

  // A side of 0 gives no ratio: the other side couples to 0.
  auto flat = openDialog(0, 20, 4, 0, 1.0f);
  retype(flat->widthField, "10");
  EXPECT_EQ(flat->heightField->text(), "0");
}

TEST(SizeDialog, HugeProductsSaturate) {
  auto exportDialog = openDialog(100000, 100000, 0, 0, 100000.0f);
  // 100000*100000 = 10^10 exceeds the int maximum, 2147483647, so the fields show that maximum.
  EXPECT_EQ(exportDialog->widthField->text(), "2147483647");
  EXPECT_EQ(exportDialog->heightField->text(), "2147483647");
  retype(exportDialog->scaleField, "100000");
  EXPECT_EQ(exportDialog->widthField->text(), "2147483647");

  auto resize = openDialog(100000, 100000, 3, 0, 100000.0f);
  // The info text shows the full 10000000000, so it is not held to the int maximum.
  EXPECT_EQ(info(*resize),
            "This will resize your document from an underlying HD resolution of "
            "10000000000x10000000000 to 10000000000x10000000000 with the pixelized resolution "
            "set to 100000x100000.");
}

TEST(SizeDialog, ReturnAcceptsAndButtonsSitInTheCorner) {
  auto d = openDialog(64, 48, 3, 0, 2.0f);
  // OK sits 20 pixels from the right and bottom, and Cancel 10 pixels to its left on the same row.
  EXPECT_EQ(d->okButton->pos(),
            QPoint(500 - 20 - d->okButton->width(), 250 - 20 - d->okButton->height()));
  EXPECT_EQ(d->cancelButton->pos(),
            QPoint(d->okButton->x() - 10 - d->cancelButton->width(), d->okButton->y()));
  retype(d->widthField, "80");
  QTest::keyClick(d->widthField, Qt::Key_Return);
  // A result of 1 is QDialog::Accepted and 0 is Rejected.
  EXPECT_EQ(d->result(), 1);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->getWidth(), 80);

  auto cancelled = openDialog(64, 48, 3, 0, 2.0f);
  QTest::mouseClick(cancelled->cancelButton, Qt::LeftButton);
  EXPECT_EQ(cancelled->result(), 0);
  EXPECT_FALSE(cancelled->isVisible());
}

// The clicked choice button takes the default while it has the focus and is
// then deleted: OK must be the default again, for Return and for the
// keypad's Enter, after either choice and after going "Back" first.
TEST(SizeDialog, EnterInANewProjectFieldPressesOkAfterTheChoice) {
  const struct {
    bool dynamic;
    bool backFirst;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } cases[] = {
      {false, false, Qt::Key_Return, Qt::NoModifier},
      {true, false, Qt::Key_Return, Qt::NoModifier},
      {false, false, Qt::Key_Enter, Qt::KeypadModifier},
      {true, false, Qt::Key_Enter, Qt::KeypadModifier},
      {false, true, Qt::Key_Return, Qt::NoModifier},
      {true, true, Qt::Key_Enter, Qt::KeypadModifier},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "dynamic " << c.dynamic << " back " << c.backFirst
                                    << " key " << c.key);
    auto d = openDialog(32, 32, 2, 2048, 10.0f);
    // The dialog must be the active window for key clicks and focusWidget to refer to it.
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    if (c.backFirst) {
      // Going through Standard and Back first means the second choice is made on a rebuilt choice
      // screen.
      choose(d->standardButton);
      QTest::mouseClick(d->backButton, Qt::LeftButton);
    }
    QPointer<QPushButton> chosen(c.dynamic ? d->dynamicButton : d->standardButton);
    choose(chosen);
    // Waits for the deferred deletion of the clicked button, which had held the default, before
    // checking OK.
    EXPECT_TRUE(QTest::qWaitFor([&] { return chosen.isNull(); }));
    EXPECT_TRUE(d->okButton->isDefault());
    // The fields take the keyboard at once.
    EXPECT_EQ(QApplication::focusWidget(), d->widthField);
    QTest::keyClicks(d->widthField, "48");
    // Typing alone does not close the dialog; only the Enter key does.
    EXPECT_TRUE(d->isVisible());
    QTest::keyClick(d->widthField, c.key, c.modifiers);
    EXPECT_EQ(d->result(), 1);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->getWidth(), 48);
    EXPECT_EQ(d->dynamic, c.dynamic);
  }
}

TEST(SizeDialog, FieldRowWithExtraWidgetsIsCentredAboveTheButtons) {
  auto d = std::make_unique<qtSizeDialog>(nullptr, 64, 48, 0, 0, 2.0f);
  // The combo box is a child of fieldArea and is listed in extraWidgets before open(), so the
  // first layout already places it.
  auto* format = new QComboBox(d->fieldArea);
  format->addItems({"PNG", "TIFF", "JPEG"});
  d->extraWidgets.append(format);
  d->open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));

  const int captionHeight = d->widthLabel->height();
  // Fields sit 5 pixels below their captions, in columns 100 pixels apart, with the extra widget
  // in the fourth column at 300.
  const int y = captionHeight + 5;
  EXPECT_EQ(d->widthLabel->pos(), QPoint(0, 0));
  EXPECT_EQ(d->widthField->pos(), QPoint(0, y));
  EXPECT_EQ(d->heightLabel->pos(), QPoint(100, 0));
  EXPECT_EQ(d->heightField->pos(), QPoint(100, y));
  EXPECT_EQ(d->scaleField->pos(), QPoint(200, y));
  EXPECT_EQ(format->pos(), QPoint(300, y));
  // An extra widget is its size hint plus 6 wide and 25 high, like the fields.
  EXPECT_EQ(format->size(), QSize(format->sizeHint().width() + 6, 25));
  const int areaWidth = 300 + format->width();
  // The area height is the caption, a 5-pixel gap, the 25-pixel field, a 20-pixel gap and the info
  // line.
  const int areaHeight = y + 25 + 20 + d->infoLabel->height();
  EXPECT_EQ(
      d->fieldArea->geometry(),
      QRect((500 - areaWidth) / 2, (d->okButton->y() - areaHeight) / 2, areaWidth, areaHeight));
  // The info line spans the 500-pixel width less 20 on each side.
  EXPECT_EQ(d->infoLabel->width(), 460);
  EXPECT_EQ(d->infoLabel->x(), 20);
  EXPECT_EQ(d->infoLabel->geometry().bottom(), d->fieldArea->geometry().bottom() - 1);

  // Typing lays out again without widening the extra widget.
  const QSize formatSize = format->size();
  retype(d->widthField, "100");
  d->resize(520, 260);
  QApplication::processEvents();
  // Neither the relayout after typing nor the resize changes the extra widget's size.
  EXPECT_EQ(format->size(), formatSize);
}

// "OK" takes only sizes within the limits the dialog names: while a shown
// field holds anything else it is disabled, and comes back with the first
// acceptable text.
TEST(SizeDialog, OkTakesOnlyNumbersWithinTheLimits) {
  enum Kind { NoChoice, Standard, Dynamic };
  const struct {
    const char* what;
    int mode;
    Kind kind;
    int width, height;
    float scale;
    int maxSize;
    QLineEdit* qtSizeDialog::*field;
    const char* typed;
    bool accepted;
    const char* scaleAfter;  // Null: not checked.
    const char* repair;      // Typed into the field after a refusal.
  } cases[] = {
      {"standard 5000", 2, Standard, 32, 32, 10.0f, 2048, &qtSizeDialog::widthField, "5000",
       false, nullptr, "48"},
      {"standard 0", 2, Standard, 32, 32, 10.0f, 2048, &qtSizeDialog::widthField, "0", false,
       nullptr, "48"},
      {"standard empty", 2, Standard, 32, 32, 10.0f, 2048, &qtSizeDialog::widthField, "", false,
       nullptr, "48"},
      {"standard height 3000", 2, Standard, 32, 32, 10.0f, 2048, &qtSizeDialog::heightField,
       "3000", false, nullptr, "48"},
      {"standard 2048", 2, Standard, 32, 32, 10.0f, 2048, &qtSizeDialog::widthField, "2048", true,
       nullptr, nullptr},
      {"standard 31", 2, Standard, 32, 32, 10.0f, 2048, &qtSizeDialog::widthField, "31", true,
       nullptr, nullptr},
      // The scale is clamped as ever; the width itself is over the limit.
      {"dynamic 5000", 2, Dynamic, 32, 32, 10.0f, 2048, &qtSizeDialog::widthField, "5000", false,
       "0.4096", "48"},
      {"dynamic 500", 2, Dynamic, 32, 32, 10.0f, 2048, &qtSizeDialog::widthField, "500", true,
       "4.096", nullptr},
      {"dynamic empty scale", 2, Dynamic, 32, 32, 10.0f, 2048, &qtSizeDialog::scaleField, "",
       false, "", "2"},
      // The clamp leaves a scale of six decimals, taken once the width fits.
      {"resize 3000", 3, NoChoice, 64, 48, 2.0f, 2048, &qtSizeDialog::widthField, "3000", false,
       "0.682667", "100"},
      {"resize 100", 3, NoChoice, 64, 48, 2.0f, 2048, &qtSizeDialog::widthField, "100", true,
       nullptr, nullptr},
      // The coupled height becomes 0.
      {"save size height 0", 0, NoChoice, 64, 48, 4.0f, 0, &qtSizeDialog::widthField, "1", false,
       nullptr, "48"},
      // The coupled scale has six decimals, more than can be typed.
      {"save size below native", 0, NoChoice, 64, 48, 4.0f, 0, &qtSizeDialog::widthField, "33",
       true, "0.515625", nullptr},
      {"selected layers 0", 1, NoChoice, 64, 48, 4.0f, 0, &qtSizeDialog::heightField, "0", false,
       nullptr, "24"},
      {"image 5000", 4, NoChoice, 300, 200, 1.0f, 2048, &qtSizeDialog::widthField, "5000", false,
       nullptr, "150"},
      {"image 150", 4, NoChoice, 300, 200, 1.0f, 2048, &qtSizeDialog::widthField, "150", true,
       nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // Every case runs once for each way of confirming, each time with a new dialog.
    for (Confirm how : {Confirm::Return, Confirm::KeypadEnter, Confirm::Click}) {
      SCOPED_TRACE(testing::Message() << c.what << ", confirmed by " << static_cast<int>(how));
      auto d = openDialog(c.width, c.height, c.mode, c.maxSize, c.scale);
      d->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
      if (c.kind != NoChoice) choose(c.kind == Dynamic ? d->dynamicButton : d->standardButton);
      QLineEdit* field = d.get()->*c.field;
      retype(field, c.typed);
      // Checks that the keystrokes produced exactly the intended text before any checks depend on
      // it.
      ASSERT_EQ(field->text(), c.typed);
      if (c.scaleAfter != nullptr) {
        EXPECT_EQ(d->scaleField->text(), c.scaleAfter);
      }
      EXPECT_EQ(d->okButton->isEnabled(), c.accepted);
      // OK stays the default while disabled, so Return and the keypad's Enter are checked against
      // a disabled OK.
      EXPECT_TRUE(d->okButton->isDefault());

      confirm(*d, field, how);
      if (!c.accepted) {
        // Lets any queued accept or message box take effect before the dialog is checked.
        QApplication::processEvents();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->result(), 0);
        EXPECT_EQ(otherWindowsShown(*d), 0);
        // OK comes back with the first text that fits.
        retype(field, c.repair);
        EXPECT_TRUE(d->okButton->isEnabled());
        confirm(*d, field, how);
      }
      EXPECT_EQ(d->result(), 1);
      EXPECT_FALSE(d->isVisible());
      // After a refusal, the accepted text is the repair that was typed.
      EXPECT_EQ(field->text(), c.accepted ? c.typed : c.repair);
    }
  }
}

// On the New Project screens only the fields shown count: the scale only
// after "Dynamic-Res", and the state follows "Back" and the next choice.
TEST(SizeDialog, OnlyShownFieldsCountAfterEachChoice) {
  auto d = openDialog(32, 32, 2, 2048, 10.0f);
  choose(d->dynamicButton);
  // On the Dynamic screen an empty scale disables OK.
  retype(d->scaleField, "");
  EXPECT_FALSE(d->okButton->isEnabled());

  QTest::mouseClick(d->backButton, Qt::LeftButton);
  choose(d->standardButton);
  EXPECT_EQ(d->scaleField->text(), "");
  // On the Standard screen the scale is hidden, so its empty text no longer holds OK back.
  EXPECT_TRUE(d->okButton->isEnabled());
  // 5000 is over the 2048 limit for a standard width.
  retype(d->widthField, "5000");
  EXPECT_FALSE(d->okButton->isEnabled());
  // The grey line says what it always says.
  EXPECT_EQ(info(*d),
            "This will create a document with an underlying resolution of 5000x32 which you can "
            "dynamically resize smaller with the resolution slider (max allowed size is 2048).");

  QTest::mouseClick(d->backButton, Qt::LeftButton);
  choose(d->dynamicButton);
  // Back on the Dynamic screen, the empty scale and the 5000 width both count again.
  EXPECT_FALSE(d->okButton->isEnabled());
  retype(d->widthField, "40");
  // The empty scale still holds it back.
  EXPECT_FALSE(d->okButton->isEnabled());
  retype(d->scaleField, "3");
  EXPECT_TRUE(d->okButton->isEnabled());
  QTest::keyClick(d->scaleField, Qt::Key_Return);
  EXPECT_EQ(d->result(), 1);
  EXPECT_EQ(d->getWidth(), 40);
  // The scale 3 that was typed is taken unchanged, because 40*3 and 32*3 are within 2048.
  EXPECT_EQ(d->getScale(), 3.0f);
}
