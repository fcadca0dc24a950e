#include "interface/app/qtCustomApplication.h"

#include <QFileOpenEvent>
#include <QStringList>

#include "interface/app/qtMainAppWindow.h"

qtCustomApplication::qtCustomApplication(int& argc, char** argv) : QApplication(argc, argv) {}

qtCustomApplication::~qtCustomApplication() { pendingOpenPaths.clear(); }

void qtCustomApplication::queueArgumentPaths() {
  // QApplication has removed the options it understood from arguments().
  const QStringList arguments = QCoreApplication::arguments();
  for (int i = 1; i < arguments.size(); ++i)
    requestOpen(GrowString(arguments[i].toUtf8().constData()));
}

void qtCustomApplication::requestOpen(const GrowString& path) {
  if (window != nullptr) {
    window->openPath(path);
  } else {
    pendingOpenPaths.add(path);
  }
}

bool qtCustomApplication::event(QEvent* e) {
  if (e->type() == QEvent::FileOpen) {
    const QString file = static_cast<QFileOpenEvent*>(e)->file();
    requestOpen(GrowString(file.toUtf8().constData()));
    return true;
  }
  return QApplication::event(e);
}
