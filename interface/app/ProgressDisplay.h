#pragma once

#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

// The progress of a long job run on the user-interface thread, counted in
// steps from 0 to the number given when it was made, with a way for the user
// to cancel. The window makes one through its prompts (AppPrompts::progress),
// so tests can watch the steps and cancel at a chosen one.
class ProgressDisplay {
 public:
  virtual ~ProgressDisplay();
  // Steps done so far; reaching the last closes the display.
  virtual void setValue(int value) = 0;
  virtual int value() const = 0;
  // True once the user asked to stop.
  virtual bool wasCanceled() const = 0;
};

// One step more on progress (nothing when null); false once the user
// cancelled, so the caller stops at once.
bool advanceProgress(ProgressDisplay* progress);

// A window-modal QProgressDialog with the label and a "Cancel" button that
// shows itself only when the job looks like taking 500 ms or more. While it
// is shown each setValue lets the event loop run (the window repaints, timers
// fire, Cancel is seen) and input to the window is blocked.
class ProgressDialogDisplay : public ProgressDisplay {
 public:
  ProgressDialogDisplay(QWidget* parent, const QString& label, int steps);
  ~ProgressDialogDisplay() override;
  void setValue(int value) override;
  int value() const override;
  bool wasCanceled() const override;

  QProgressDialog* dialog = nullptr;  // owned
};
