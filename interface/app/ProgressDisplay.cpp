/*
 * Implements the progress interface over a Qt progress dialog, plus the per-step helper that long
 * jobs call; the helper treats a null display as a job nobody watches, which never cancels.
 */
#include "interface/app/ProgressDisplay.h"

#include <QProgressDialog>

ProgressDisplay::~ProgressDisplay() = default;

bool advanceProgress(ProgressDisplay* progress) {
  if (!progress) return true;
  // The step is counted before the check because setValue lets the event loop run, so a Cancel
  // pressed during this step is already seen below.
  progress->setValue(progress->value() + 1);
  return !progress->wasCanceled();
}

ProgressDialogDisplay::ProgressDialogDisplay(QWidget* parent, const QString& label, int steps)
    : dialog(new QProgressDialog(label, QStringLiteral("Cancel"), 0, steps, parent)) {
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setMinimumDuration(500);
  // Starts the clock of the minimum duration.
  dialog->setValue(0);
}

ProgressDialogDisplay::~ProgressDialogDisplay() { delete dialog; }

void ProgressDialogDisplay::setValue(int value) { dialog->setValue(value); }

int ProgressDialogDisplay::value() const { return dialog->value(); }

bool ProgressDialogDisplay::wasCanceled() const { return dialog->wasCanceled(); }
