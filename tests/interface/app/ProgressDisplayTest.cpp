/*
 * Checks the progress display that AppPrompts gives for a window: a window-modal QProgressDialog
 * parented to that window, with the label, a 500 ms minimum duration, the step count as maximum
 * and a Cancel button. advanceProgress reports whether work may go on: true while running, false
 * after Cancel, and true when there is no display.
 */
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include "interface/app/AppPrompts.h"
#include "interface/app/ProgressDisplay.h"

namespace {

TEST(ProgressDisplay, TheWindowsProgressIsAModalDialogThatCanBeCancelled) {
  QWidget window;
  AppPrompts prompts;
  std::unique_ptr<ProgressDisplay> progress = prompts.progress(&window, "Exporting...", 3);
  // The cast fails, and the test stops, if the prompts hand back any other kind of display.
  auto* shown = dynamic_cast<ProgressDialogDisplay*>(progress.get());
  ASSERT_NE(shown, nullptr);
  QProgressDialog* dialog = shown->dialog;
  EXPECT_EQ(dialog->parentWidget(), &window);
  EXPECT_EQ(dialog->labelText(), "Exporting...");
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_EQ(dialog->minimumDuration(), 500);
  EXPECT_EQ(dialog->maximum(), 3);
  QPushButton* cancel = dialog->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), "Cancel");
  // A quick job never shows it.
  EXPECT_TRUE(advanceProgress(progress.get()));
  EXPECT_EQ(progress->value(), 1);
  EXPECT_FALSE(dialog->isVisible());
  // Clicking the dialog's own button is the same path a user takes; from then on advanceProgress
  // answers false.
  cancel->click();
  EXPECT_TRUE(progress->wasCanceled());
  EXPECT_FALSE(advanceProgress(progress.get()));
  // No display at all: every step goes on.
  EXPECT_TRUE(advanceProgress(nullptr));
}

}  // namespace
