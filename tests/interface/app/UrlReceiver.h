#pragma once
// Receives the URLs QDesktopServices is asked to open, so that no test
// starts a browser or a file manager: install it with
// QDesktopServices::setUrlHandler(scheme, &receiver, "setSource") and unset
// the handler afterwards. The slot is called by name with the URL.

#include <QTextBrowser>
#include <QUrl>

#include <vector>

namespace qbtest {

class UrlReceiver : public QTextBrowser {
 public:
  std::vector<QUrl> urls;
  void setSource(const QUrl& url) override { urls.push_back(url); }
};

}  // namespace qbtest
