/*
 * Runs the grid appearance dialog modally through whenModal, whose callback records the dialog's
 * title, frame, captions and initial field texts, then lets each test type into the fields and
 * press a button. The tests check that edits reach the gridLineSpacing and gridLineAlpha globals
 * while the dialog is still open and repaint the canvas. Cancel restores the opening values and
 * returns 0, while OK keeps them and returns 1. Opacity is shown as a whole percentage and stored
 * as a fraction. Because those globals outlive each test, SetUp and TearDown put them back to 1
 * and 0.5.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <limits>
#include <string>

#include "interface/canvas/CanvasGlobals.h"
#include "interface/panels/GridAppearanceDialog.h"
#include "interface/widgets/qtMultiDataWidget.h"
#include "support/ModalDialogs.h"

using qbtest::whenModal;

namespace {

// Stands in for the canvas: counts its paints.
class PaintCounter : public QWidget {
 public:
  int paints = 0;

 protected:
  // Counts paints only, so a test can wait for the dialog's live edits to repaint it.
  void paintEvent(QPaintEvent*) override { ++paints; }
};

class GridDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The grid settings are globals shared across tests, so each test starts from spacing 1 and
    // opacity 0.5.
    gridLineSpacing = 1;
    gridLineAlpha = 0.5f;
    canvas.resize(100, 100);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
  }
  void TearDown() override {
    gridLineSpacing = 1;
    gridLineAlpha = 0.5f;
  }

  // Runs the dialog; `act` gets the form's two fields and the dialog while it is up.
  int run(std::function<void(QDialog*, QLineEdit* spacing, QLineEdit* opacity)> act) {
    // Registered before the dialog starts, because runGridAppearanceDialog blocks until the dialog
    // closes. The callback then runs while the dialog is up.
    whenModal([this, act](QWidget* modal) {
      auto* dialog = qobject_cast<QDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      title = dialog->windowTitle().toStdString();
      framed = !(dialog->windowFlags() & Qt::FramelessWindowHint);
      auto* form = dialog->findChild<qtMultiDataWidget*>();
      ASSERT_NE(form, nullptr);
      ASSERT_EQ(form->rows.size(), 2u);
      captions[0] = form->rows[0].label->text().toStdString();
      captions[1] = form->rows[1].label->text().toStdString();
      auto* spacing = qobject_cast<QLineEdit*>(form->rows[0].widgets.at(0));
      auto* opacity = qobject_cast<QLineEdit*>(form->rows[1].widgets.at(0));
      ASSERT_TRUE(spacing && opacity);
      shown[0] = spacing->text().toStdString();
      shown[1] = opacity->text().toStdString();
      act(dialog, spacing, opacity);
    });
    // Returns the dialog's result: the tests expect 1 after OK and 0 after Cancel.
    return runGridAppearanceDialog(&mainWindow, &canvas);
  }

  static void typeAndReturn(QLineEdit* field, const char* text) {
    field->setFocus();
    // Selecting all first makes the typed text replace the field's contents.
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }

  static void press(QDialog* dialog, const char* text) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
      if (b->text() == text) {
        b->click();
        return;
      }
    }
    // Reached only when no button's text matches exactly.
    ADD_FAILURE() << "no button " << text;
  }

  QWidget mainWindow;
  PaintCounter canvas;
  std::string title;
  bool framed = false;
  std::string captions[2];
  std::string shown[2];
};

}  // namespace

TEST_F(GridDialog, EditsApplyAtOnceAndCancelRestores) {
  int spacingWhileOpen = 0;
  bool repainted = false;
  const int result = run([&](QDialog* dialog, QLineEdit* spacing, QLineEdit*) {
    const int before = canvas.paints;
    typeAndReturn(spacing, "4");
    spacingWhileOpen = gridLineSpacing;
    // The repaint is not synchronous, so the test waits for the paint count to rise.
    repainted = QTest::qWaitFor([&] { return canvas.paints > before; });
    EXPECT_TRUE(dialog->isVisible());  // Return commits the field only
    press(dialog, "Cancel");
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(title, "Grid Appearance");
  EXPECT_TRUE(framed);
  EXPECT_EQ(captions[0], "Line Spacing");
  EXPECT_EQ(captions[1], "Opacity (0-100)");
  EXPECT_EQ(shown[0], "1");
  EXPECT_EQ(shown[1], "50");
  EXPECT_EQ(spacingWhileOpen, 4);
  EXPECT_TRUE(repainted);
  EXPECT_EQ(gridLineSpacing, 1);
  EXPECT_EQ(gridLineAlpha, 0.5f);
  // The form went with the dialog.
  EXPECT_TRUE(mainWindow.findChildren<QWidget*>().isEmpty());
}

TEST_F(GridDialog, OpacityIsStoredAsAFractionAndShownAsSet) {
  const struct {
    const char* typed;
    float stored;
  } cases[] = {{"53", 0.53f}, {"59", 0.59f}, {"0", 0.0f}, {"100", 1.0f}, {"7", 0.07f}};
  for (const auto& c : cases) {
    const int result = run([&](QDialog* dialog, QLineEdit*, QLineEdit* opacity) {
      typeAndReturn(opacity, c.typed);
      press(dialog, "OK");
    });
    EXPECT_EQ(result, 1) << c.typed;
    EXPECT_EQ(gridLineAlpha, c.stored) << c.typed;
    EXPECT_EQ(gridLineSpacing, 1) << c.typed;
    // Reopened, the field shows what was typed, and an edit of the spacing
    // keeps the opacity.
    run([&](QDialog* dialog, QLineEdit* spacing, QLineEdit*) {
      typeAndReturn(spacing, "3");
      press(dialog, "OK");
    });
    EXPECT_EQ(shown[1], c.typed);
    EXPECT_EQ(gridLineAlpha, c.stored) << c.typed;
    EXPECT_EQ(gridLineSpacing, 3);
    // Puts the spacing back so the next case starts from 1.
    gridLineSpacing = 1;
  }
}

TEST_F(GridDialog, OpacityOutsideItsRangeOpensWithinIt) {
  const struct {
    float alpha;
    const char* shownAs;
  } cases[] = {{-0.2f, "0"}, {7.0f, "100"}, {std::numeric_limits<float>::quiet_NaN(), "0"}};
  for (const auto& c : cases) {
    gridLineAlpha = c.alpha;
    run([](QDialog* dialog, QLineEdit*, QLineEdit*) { press(dialog, "Cancel"); });
    EXPECT_EQ(shown[1], c.shownAs);
  }
}
