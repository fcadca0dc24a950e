// The Help menu's web pages and the new-features notice.
#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <string>
#include <vector>

#include "interface/app/qtMainAppWindow.h"

void qtMainAppWindow::openHowToWebsite() { openPageWithBuild(howToPageAddress); }

void qtMainAppWindow::openSampleFiles() { openPageWithBuild(sampleFilesPageAddress); }

void qtMainAppWindow::sendFeedback() { openPageWithBuild(feedbackPageAddress); }

void qtMainAppWindow::openPageWithBuild(const char* pageAddress) {
  // The page learns which build asks. Tolerant parsing percent-encodes the
  // blank of the version label ("2026.1 Lx" arrives as "2026.1%20Lx").
  const GrowString text = GrowString(pageAddress) + "?build=" + versionLabel;
  const QUrl url(QString::fromUtf8(text.getCString()), QUrl::TolerantMode);
  // Whether a browser opened is not reported to the user.
  if (openWebPage) {
    openWebPage(url);
  } else {
    QDesktopServices::openUrl(url);
  }
}

void qtMainAppWindow::showNewFeaturesPopup() {
  // A missing key is added as 0 but not written yet: only an answer is.
  const int acknowledged = preferences.getInt("NewFeaturesPopupVersion", 0, false);
  if (acknowledged >= newFeaturesVersion) return;
  const std::vector<std::string> buttons = {"OK", "Show Next Time"};
  const int answer = prompts->question(this, newFeaturesText.toStdString(), buttons);
  // "Show Next Time", or a box closed without a button, keeps it coming.
  if (answer == 0) preferences.setInt("NewFeaturesPopupVersion", newFeaturesVersion, true);
}
