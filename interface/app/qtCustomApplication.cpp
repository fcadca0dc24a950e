#include "interface/app/qtCustomApplication.h"

#include <QDir>
#include <QFileOpenEvent>
#include <QStringList>

#include "interface/app/qtMainAppWindow.h"

qtCustomApplication::qtCustomApplication(int& argc, char** argv) : QApplication(argc, argv) {}

qtCustomApplication::~qtCustomApplication() { pendingOpenPaths.clear(); }

void qtCustomApplication::queueArgumentPaths() {
  // QApplication has removed the options it understood from arguments().
  // A relative path is taken from the folder the program was started in and
  // made absolute here: the document's path, its title and the recent-files
  // list must not depend on the working folder.
  const QStringList arguments = QCoreApplication::arguments();
  for (int i = 1; i < arguments.size(); ++i) {
    QString path = arguments[i];
    if (QDir::isRelativePath(path)) path = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    requestOpen(GrowString(path.toUtf8().constData()));
  }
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
