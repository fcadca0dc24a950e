#pragma once
// Answering the modal dialogs of one step of a session, in order, and
// catching the dialogs nobody expected.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>

namespace qbtest {

// While the object lives, every modal dialog that comes up is given the next
// answer in line (the answers run inside the dialog's own event loop, as
// whenModal's do). A dialog that comes while no answer waits, or that is
// still up ten seconds after its answer ran, fails the step and is closed,
// so that a wrong turn ends in a failure naming the step instead of a hang.
// Answers never used fail the step when the object goes.
class DialogScript {
 public:
  explicit DialogScript(std::string step) : step_(std::move(step)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this]() { poll(); });
    timer_.start();
  }
  ~DialogScript() {
    timer_.stop();
    if (!answers_.empty())
      ADD_FAILURE() << step_ << ": " << answers_.size() << " expected dialog(s) never came";
  }
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  // The answer to the next dialog.
  DialogScript& then(std::function<void(QWidget*)> answer) {
    answers_.push_back(std::move(answer));
    return *this;
  }
  // Dialogs answered so far.
  int answered() const { return answered_; }

 private:
  void poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) {
      current_ = nullptr;
      return;
    }
    if (modal != current_) {
      current_ = modal;
      shown_.start();
      if (!answers_.empty()) {
        auto answer = std::move(answers_.front());
        answers_.pop_front();
        ++answered_;
        answer(modal);
        // Closed by its answer: the next dialog may come at the same address.
        if (!modal->isVisible()) current_ = nullptr;
        return;
      }
    }
    // Unexpected, or not closed by its answer.
    if (shown_.elapsed() < 10000) return;
    ADD_FAILURE() << step_ << ": a dialog nobody answered: \""
                  << modal->windowTitle().toStdString() << "\" ("
                  << modal->metaObject()->className() << ")";
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
    current_ = nullptr;
  }

  std::string step_;
  QTimer timer_;
  std::deque<std::function<void(QWidget*)>> answers_;
  QWidget* current_ = nullptr;
  QElapsedTimer shown_;
  int answered_ = 0;
};

}  // namespace qbtest
