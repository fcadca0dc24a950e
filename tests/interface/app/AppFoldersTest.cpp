#include <QCoreApplication>
#include <QLockFile>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "interface/app/AppFolders.h"
#include "interface/app/MainWindowFixture.h"

namespace {

namespace fs = std::filesystem;

// A fresh data folder per test, as for the window.
using AppFoldersTest = qbtest::MainWindowTest;

std::string text(const GrowString& s) { return s.getCString(); }

TEST_F(AppFoldersTest, DataAndTempFoldersAreMadeOnEveryCall) {
  const std::string data = text(getAppDataFolder());
  EXPECT_EQ(data, dataFolder());
  EXPECT_TRUE(fs::is_directory(data));
  EXPECT_EQ(text(getTempFolder()), data + "/Temp/");
  fs::remove_all(data);
  const std::string work = text(makeWorkFolder());
  EXPECT_TRUE(fs::is_directory(work));
  EXPECT_EQ(work.rfind(data + "/Temp/TEMP_", 0), 0u) << work;
}

TEST_F(AppFoldersTest, WorkFoldersAreFreshTenLetterNames) {
  const std::regex pattern(dataFolder() + "/Temp/TEMP_[a-z]{10}/");
  const std::string first = text(makeWorkFolder());
  const std::string second = text(makeWorkFolder());
  EXPECT_TRUE(std::regex_match(first, pattern)) << first;
  EXPECT_TRUE(std::regex_match(second, pattern)) << second;
  EXPECT_NE(first, second);
  EXPECT_TRUE(fs::is_directory(first));
  EXPECT_TRUE(fs::is_directory(second));
}

TEST_F(AppFoldersTest, AnExistingFolderIsPassedOverAndLeftAlone) {
  const std::string temp = text(getTempFolder());
  std::srand(1234);
  const std::string firstName = text(qb::drawWorkFolderName());
  const std::string secondName = text(qb::drawWorkFolderName());
  fs::create_directories(temp + firstName);
  qbtest::writeText(temp + firstName + "/keep.txt", "kept");

  std::srand(1234);
  EXPECT_EQ(text(makeWorkFolder()), temp + secondName + "/");
  EXPECT_EQ(qbtest::readText(temp + firstName + "/keep.txt"), "kept");

  // A plain file of the drawn name does not count as a folder.
  std::srand(99);
  const std::string fileName = text(qb::drawWorkFolderName());
  qbtest::writeText(temp + fileName, "file");
  std::srand(99);
  EXPECT_EQ(text(makeWorkFolder()), temp + fileName + "/");
}

TEST_F(AppFoldersTest, RemoveFolderDeletesOnlyInsideTemp) {
  const std::string temp = text(getTempFolder());
  const std::string outside = data.path("outside");
  fs::create_directories(outside + "/inner");
  qbtest::writeText(outside + "/inner/file.txt", "x");
  qbtest::writeText(dataFolder() + "/Preferences.xml", "<a type=\"int\">1</a>\n");
  fs::create_symlink(outside, temp + "link");

  testing::internal::CaptureStdout();
  removeFolder(GrowString(""));
  removeFolder(GrowString(dataFolder().c_str()));
  removeFolder(GrowString((dataFolder() + "/").c_str()));
  removeFolder(GrowString(outside.c_str()));
  removeFolder(GrowString((temp + "../").c_str()));
  removeFolder(GrowString((temp + "link/inner").c_str()));
  removeFolder(GrowString((temp + "link/inner/").c_str()));
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("refused"), std::string::npos);
  EXPECT_TRUE(fs::exists(outside + "/inner/file.txt"));
  EXPECT_TRUE(fs::exists(dataFolder() + "/Preferences.xml"));
  EXPECT_TRUE(fs::is_directory(temp));

  // A link inside Temp goes itself, not what it points to.
  removeFolder(GrowString((temp + "link").c_str()));
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp + "link")));
  EXPECT_TRUE(fs::exists(outside + "/inner/file.txt"));

  const std::string work = text(makeWorkFolder());
  qbtest::writeText(work + "Document.xml", "x");
  removeFolder(GrowString(work.c_str()));
  EXPECT_FALSE(fs::exists(work));
  removeFolder(getTempFolder());
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_TRUE(fs::exists(dataFolder() + "/Preferences.xml"));
}

TEST_F(AppFoldersTest, TempIsRemovedOnlyByTheLastLiveInstance) {
  auto first = std::make_unique<WorkFolderOwner>();
  auto second = std::make_unique<WorkFolderOwner>();
  const std::string firstWork = text(first->makeWorkFolder());
  const std::string secondWork = text(second->makeWorkFolder());
  // The free function records into the newest owner.
  const std::string secondOther = text(makeWorkFolder());

  first.reset();
  EXPECT_FALSE(fs::exists(firstWork));
  EXPECT_TRUE(fs::is_directory(secondWork));
  EXPECT_TRUE(fs::is_directory(secondOther));

  second.reset();
  EXPECT_FALSE(fs::exists(dataFolder() + "/Temp"));
}

TEST_F(AppFoldersTest, ALockLeftByADeadProcessDoesNotCount) {
  // A process that has ended: its id is free, and its lock stays behind.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  const std::string stale = dataFolder() + "/Instance_" + std::to_string(child) + "_1.lock";
  fs::create_directories(dataFolder());
  qbtest::writeText(stale, std::to_string(child) + "\nquillbeam\n" +
                               QSysInfo::machineHostName().toStdString() + "\n");

  auto owner = std::make_unique<WorkFolderOwner>();
  const std::string work = text(owner->makeWorkFolder());
  EXPECT_FALSE(qb::otherInstanceHoldsLock(getAppDataFolder(), owner->lockPath()));
  owner.reset();
  EXPECT_FALSE(fs::exists(dataFolder() + "/Temp"));
  EXPECT_FALSE(fs::exists(stale));
}

}  // namespace
