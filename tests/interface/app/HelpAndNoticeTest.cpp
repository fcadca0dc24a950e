// The Help menu's web pages and the new-features notice after start-up.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interface/app/MainWindowFixture.h"
#include "interface/app/ProgramStart.h"
#include "interface/app/UrlReceiver.h"
#include "interface/app/qtMainAppWindow.h"

using namespace qbtest;

namespace {

// Every "https" page the program asks to open lands in `urls` while it lives.
class HttpsPages {
 public:
  HttpsPages() { QDesktopServices::setUrlHandler("https", &receiver_, "setSource"); }
  ~HttpsPages() { QDesktopServices::unsetUrlHandler("https"); }
  const std::vector<QUrl>& urls() const { return receiver_.urls; }

 private:
  UrlReceiver receiver_;
};

TEST_F(MainWindowTest, HelpEntriesOpenTheirPageWithTheBuildQuery) {
  build();
  HttpsPages pages;
  const struct {
    const char* entry;
    const char* page;
  } cases[] = {
      {"How-To Website", window->howToPageAddress},
      {"Sample Files", window->sampleFilesPageAddress},
      {"Send Feedback", window->feedbackPageAddress},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const auto found = window->shortcutActionMap.find(c.entry);
    ASSERT_NE(found, window->shortcutActionMap.end());
    const size_t before = pages.urls().size();
    found->second->trigger();
    ASSERT_EQ(pages.urls().size(), before + 1);
    // The address unchanged, then the version label with its blank encoded.
    EXPECT_EQ(pages.urls().back().toString(QUrl::FullyEncoded).toStdString(),
              std::string(c.page) + "?build=2026.1%20Lx");
    EXPECT_EQ(pages.urls().back().query(QUrl::FullyDecoded).toStdString(), "build=2026.1 Lx");
  }
  // The three pages differ.
  EXPECT_NE(pages.urls()[0], pages.urls()[1]);
  EXPECT_NE(pages.urls()[1], pages.urls()[2]);
  EXPECT_NE(pages.urls()[0], pages.urls()[2]);
}

// The notice through the program's start: shown window, then the queued offer.
class NewFeaturesNoticeTest : public MainWindowTest {
 protected:
  void start() {
    build();
    offerNewFeaturesNotice(*window);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  // How often the notice was asked so far in this window.
  int noticesShown() const {
    const std::string expected = "question: " + window->newFeaturesText.toStdString();
    return int(std::count(prompts->asked.begin(), prompts->asked.end(), expected));
  }
};

TEST_F(NewFeaturesNoticeTest, OkIsStoredAtOnceAndEndsTheNotice) {
  start();
  EXPECT_EQ(noticesShown(), 1);
  // "OK" wrote the file at once, before the window ends.
  EXPECT_EQ(storedSetting("NewFeaturesPopupVersion"), "44");
  window->showNewFeaturesPopup();
  EXPECT_EQ(noticesShown(), 1);

  window.reset();
  start();
  EXPECT_EQ(noticesShown(), 0);
}

TEST_F(NewFeaturesNoticeTest, ShowNextTimeKeepsItComing) {
  build();
  prompts->buttonAnswers = {1};  // "Show Next Time"
  offerNewFeaturesNotice(*window);
  QCoreApplication::processEvents();
  EXPECT_EQ(noticesShown(), 1);
  // The getter added the key with 0, unsaved; the answer stored nothing.
  EXPECT_EQ(storedSetting("NewFeaturesPopupVersion"), "<missing>");
  EXPECT_EQ(window->preferences.getInt("NewFeaturesPopupVersion", -1, false), 0);

  window.reset();
  EXPECT_EQ(storedSetting("NewFeaturesPopupVersion"), "0");
  start();
  EXPECT_EQ(noticesShown(), 1);
  EXPECT_EQ(storedSetting("NewFeaturesPopupVersion"), "44");
}

TEST_F(NewFeaturesNoticeTest, AcknowledgedOrNewerVersionShowsNothing) {
  for (const char* stored : {"44", "50"}) {
    SCOPED_TRACE(stored);
    writePreferences(std::string("<NewFeaturesPopupVersion type=\"int\">") + stored +
                     "</NewFeaturesPopupVersion>\n");
    start();
    EXPECT_EQ(noticesShown(), 0);
    EXPECT_EQ(storedSetting("NewFeaturesPopupVersion"), stored);
    window.reset();
  }
}

TEST_F(NewFeaturesNoticeTest, BuildingAndShowingTheWindowAloneNeverShowsIt) {
  build();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(noticesShown(), 0);
  EXPECT_TRUE(prompts->asked.empty());
}

}  // namespace
