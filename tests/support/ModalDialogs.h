#pragma once
// Answering modal dialogs in widget tests.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace qbtest {

// Runs `action` on the modal dialog once it is up (the call that shows it
// blocks in its own event loop).
inline void whenModal(std::function<void(QWidget*)> action) {
  QTimer::singleShot(10, [action]() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      action(modal);
    } else {
      whenModal(action);
    }
  });
}

}  // namespace qbtest
