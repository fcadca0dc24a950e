/*
 * Tests for the dialog helpers: message and question boxes, markup escaping, file filters,
 * extension handling, and open and save file dialogs. The helpers block in a modal loop, so each
 * test registers a callback through whenModal before the call. The callback inspects the modal
 * widget and closes it by clicking, pressing Escape, rejecting or accepting, which lets the call
 * return its result. buttonTexts and buttonNamed find the box's buttons by their text.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interface/widgets/DialogFunctions.h"
#include "support/ModalDialogs.h"

namespace {

using qbtest::whenModal;

// Texts in the box's own button order, which the tests compare with the caller's order.
std::vector<std::string> buttonTexts(const QMessageBox* box) {
  std::vector<std::string> texts;
  for (const QAbstractButton* b : box->buttons()) texts.push_back(b->text().toStdString());
  return texts;
}

// Returns nullptr when no button has the text; callers click the result without checking, so the
// text must be present.
QAbstractButton* buttonNamed(QMessageBox* box, const std::string& text) {
  for (QAbstractButton* b : box->buttons()) {
    if (b->text().toStdString() == text) return b;
  }
  return nullptr;
}

}  // namespace

// The returned value is the index of the clicked button in the caller's array: "New Document" is
// at index 1. A non-empty array comes back with the same count.
TEST(MessageDialog, LookTextAndButtonsInOrder) {
  GrowArray<GrowString> buttons;
  for (const char* label : {"Cancel", "New Document", "Import"}) {
    buttons.insert(buttons.count, GrowString(label));
  }
  bool checked = false;
  whenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Quillbeam");
    EXPECT_EQ(box->styleSheet(),
              "QWidget {font-weight: normal;background-color:#303030;}QLabel {margin:20px;}");
    EXPECT_EQ(box->text(), "<p align='center'>Open <b>x</b>?</p>");
    EXPECT_EQ(box->textFormat(), Qt::RichText);
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(buttonTexts(box), (std::vector<std::string>{"Cancel", "New Document", "Import"}));
    for (QAbstractButton* b : box->buttons()) {
      EXPECT_EQ(box->buttonRole(b), QMessageBox::AcceptRole);
    }
    checked = true;
    buttonNamed(box, "New Document")->click();
  });
  EXPECT_EQ(showMessageDialog(nullptr, GrowString("Open <b>x</b>?"), buttons), 1);
  EXPECT_TRUE(checked);
  EXPECT_EQ(buttons.count, 3);
}

// An empty array gets "OK" appended in the caller's own array; Escape then returns index 0.
TEST(MessageDialog, EmptyButtonsGetOkInTheCallersArray) {
  GrowArray<GrowString> buttons;
  std::vector<std::string> shown;
  whenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    shown = buttonTexts(box);
    QTest::keyClick(box, Qt::Key_Escape);
  });
  EXPECT_EQ(showMessageDialog(nullptr, GrowString("Done."), buttons), 0);
  EXPECT_EQ(shown, std::vector<std::string>{"OK"});
  ASSERT_EQ(buttons.count, 1);
  EXPECT_STREQ(buttons.data[0].getCString(), "OK");
}

// How the box closes: one button is pressed by Escape and by closing the
// window; several buttons only close by pressing one of them.
TEST(QuestionDialog, ClosingRulesAndTheCallersVectorStaysUnchanged) {
  // With no buttons or one, Escape or closing returns 0. With three, Escape and close leave the
  // box open, and the named button pressed afterwards decides the result: Import gives 2, Cancel
  // gives 0.
  enum Action { kEscape, kClose, kPress };
  const struct {
    std::vector<std::string> buttons;
    Action action;
    const char* pressed;  // for kPress, and after Escape and close failed
    int expected;
  } cases[] = {
      {{}, kEscape, nullptr, 0},
      {{"Only"}, kClose, nullptr, 0},
      {{"Cancel", "New Document", "Import"}, kEscape, "Import", 2},
      {{"Cancel", "New Document", "Import"}, kClose, "Cancel", 0},
      {{"Cancel", "New Document", "Import"}, kPress, "New Document", 1},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> before = c.buttons;
    std::vector<std::string> shown;
    bool stayedOpen = true;
    whenModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      shown = buttonTexts(box);
      if (c.action == kEscape) QTest::keyClick(box, Qt::Key_Escape);
      if (c.action == kClose) box->close();
      if (!c.pressed) return;
      // Lets a pending Escape or close take effect before visibility is read; cases without a
      // button name return earlier and leave stayedOpen true.
      QApplication::processEvents();
      stayedOpen = box->isVisible();
      buttonNamed(box, c.pressed)->click();
    });
    EXPECT_EQ(showQuestionDialog(nullptr, "Which?", c.buttons), c.expected) << c.expected;
    // Unlike the message dialog, an empty vector stays empty even though the box shows "OK".
    EXPECT_EQ(c.buttons, before);
    EXPECT_EQ(shown, c.buttons.empty() ? std::vector<std::string>{"OK"} : c.buttons);
    EXPECT_TRUE(stayedOpen);
  }
}

// &, <, > and double quotes become entities, while non-ASCII UTF-8 bytes pass through unchanged;
// the std::string and GrowString forms must agree.
TEST(MessageDialog, EscapingKeepsOutsideTextFromBecomingMarkup) {
  const struct {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"plain name.png", "plain name.png"},
      {"<img src=\"/etc/x.png\">", "&lt;img src=&quot;/etc/x.png&quot;&gt;"},
      {"a&b <c>", "a&amp;b &lt;c&gt;"},
      {"Bild \xC3\xA4.png", "Bild \xC3\xA4.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escapeForMessage(c.text), c.escaped) << c.text;
    EXPECT_STREQ(escapeForMessage(GrowString(c.text.c_str())).getCString(), c.escaped.c_str());
  }
}

// Each list is split on any whitespace with empty pieces dropped, and every extension becomes "
// *.ext" inside one "File Types (...)" entry; no lists give "File Types ()".
TEST(FileDialogs, Filters) {
  const struct {
    std::vector<std::string> lists;
    const char* filter;
  } cases[] = {
      {{"png  jpg", ""}, "File Types ( *.png *.jpg)"},
      {{"png jpg"}, "File Types ( *.png *.jpg)"},
      {{"png jpg", "tif"}, "File Types ( *.png *.jpg *.tif)"},
      {{"\tgif\n", "  "}, "File Types ( *.gif)"},
      {{}, "File Types ()"},
  };
  for (const auto& c : cases) EXPECT_EQ(qb::openFileFilter(c.lists), c.filter) << c.filter;
  EXPECT_EQ(qb::saveFileFilter(GrowString("png")), "png files (*.png)");
  EXPECT_EQ(qb::saveFileFilter(GrowString("pbpalette")), "pbpalette files (*.pbpalette)");
}

// What the dialog does with a typed path once it knows other formats'
// extensions: only the file name counts, never a dotted folder above it.
TEST(SaveFileName, MatchesTheFormatInTheFileNameOnly) {
  // Worked cases: a dot in a folder name is ignored and the extension is appended; a known
  // extension in any case is replaced; an unknown one like gz is kept and the new one appended;
  // ".gif" alone counts as an extension; an x.JPG name is kept when jpeg is asked for.
  const std::vector<std::string> known = {"png", "jpg", "jpeg", "gif", "mov"};
  const struct {
    const char* typed;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"/a.b/anim", "mov", "/a.b/anim.mov"},      {"/a.b/anim.GIF", "mov", "/a.b/anim.mov"},
      {"/a.gif/anim", "png", "/a.gif/anim.png"},  {"/a/anim.tar.gz", "png", "/a/anim.tar.gz.png"},
      {"/a/.gif", "mov", "/a/.mov"},               {"/a/x.JPG", "jpeg", "/a/x.JPG"},
      {"/a/x.jpeg", "png", "/a/x.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qb::nameForFormat(QString::fromUtf8(c.typed), QString::fromUtf8(c.extension), known)
                  .toStdString(),
              c.expected)
        << c.typed;
  }
}

class FileDialogTest : public ::testing::Test {
 protected:
  // A temporary folder per test, removed with the fixture; path() joins a UTF-8 name onto it.
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }
  QString path(const char* utf8Name) const {
    return QDir(folder.path()).filePath(QString::fromUtf8(utf8Name));
  }
  QTemporaryDir folder;
};

// The chosen path comes back as UTF-8 and a cancel gives an empty string; both lists merge into
// one filter and the title is shown as passed.
TEST_F(FileDialogTest, OpenReturnsTheChosenPathInUtf8OrEmpty) {
  const char* name = "Bild \xC3\xA4.png";
  QFile file(path(name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  for (bool cancel : {false, true}) {
    QStringList filters;
    QString title;
    whenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      filters = dialog->nameFilters();
      title = dialog->windowTitle();
      if (cancel) {
        dialog->reject();
      } else {
        dialog->selectFile(path(name));
        // The call goes through QDialog's public accept; because it is virtual, the file dialog's
        // own accept still runs.
        static_cast<QDialog*>(dialog)->accept();  // as the Open button does
      }
    });
    const std::string chosen = openFileDialog(nullptr, "Open Image", folder.path().toStdString(),
                                              {"png jpg", "gif"});
    EXPECT_EQ(chosen, cancel ? std::string() : path(name).toUtf8().toStdString());
    EXPECT_EQ(filters, QStringList{"File Types ( *.png *.jpg *.gif)"});
    EXPECT_EQ(title, "Open Image");
  }
}

// A bare name gets the extension appended, a name already ending in it in any case is kept, a
// given filter replaces the default one, and a cancel returns an empty name; in every case one
// "chose to save to file" line is printed.
TEST_F(FileDialogTest, SaveAddsTheExtensionToABareNameAndAlwaysLogsTheResult) {
  const struct {
    const char* typed;     // nullptr: cancel
    const char* expected;  // the file name returned
    const char* extension;
    QString filter;        // empty: the default filter
    const char* shownFilter;
  } cases[] = {
      {"sprite sheet", "sprite sheet.png", "png", QString(), "png files (*.png)"},
      {"\xC3\xA4.png", "\xC3\xA4.png", "png", QString(), "png files (*.png)"},
      {"Art", "Art.qbf", "qbf", QString(), "qbf files (*.qbf)"},
      {"Art.QBF", "Art.QBF", "qbf", QString(), "qbf files (*.qbf)"},
      {"Recording", "Recording.mov", "mov", QStringLiteral("File Types ( *.mov)"),
       "File Types ( *.mov)"},
      {nullptr, nullptr, "png", QString(), "png files (*.png)"},
  };
  for (const auto& c : cases) {
    QStringList filters;
    whenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      filters = dialog->nameFilters();
      if (!c.typed) {
        dialog->reject();
        return;
      }
      dialog->selectFile(path(c.typed));
      static_cast<QDialog*>(dialog)->accept();
    });
    // Capturing starts just before the call and ends right after it, so only the dialog function's
    // output is compared.
    testing::internal::CaptureStdout();
    const GrowString chosen = saveFileDialog(nullptr, GrowString("Export"),
                                             GrowString(folder.path().toUtf8().constData()),
                                             GrowString(c.extension), c.filter);
    const std::string log = testing::internal::GetCapturedStdout();
    const std::string expected =
        c.expected ? path(c.expected).toUtf8().toStdString() : std::string();
    EXPECT_EQ(std::string(chosen.getCString()), expected) << (c.typed ? c.typed : "cancel");
    EXPECT_EQ(log, "chose to save to file " + expected + "\n");
    EXPECT_EQ(filters, QStringList{c.shownFilter});
  }
}
