/*
 * Exercises Preferences, a store of typed entries kept as top-level XML elements in one file,
 * using a fixture that gives each test a fresh temporary folder and a file path inside it. Each
 * test builds Preferences on that path, calls typed getters and setters, and then compares either
 * the exact file text or the values a later instance reads back. When the last bool argument of a
 * getter or setter is true, the file is saved at once. Otherwise the change stays in memory until
 * save() or the destructor writes it. The two free helpers convert between GrowArray<GrowString>
 * and std::vector<std::string> so arrays can be built and compared with plain gtest macros.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "std_core/Preferences.h"
#include "support/TempFolder.h"

namespace {

class PreferencesTest : public ::testing::Test {
 protected:
  std::string fileText() const { return qbtest::readText(file); }
  void writeFile(const std::string& text) const { qbtest::writeText(file, text); }
  // Builds a fresh GrowString on each call, because the Preferences constructor takes one.
  GrowString path() const { return GrowString(file.c_str()); }

  // Declared before file on purpose: members are initialised in declaration order, and the
  // initialiser of file calls folder.path, so the folder must exist first.
  qbtest::TempFolder folder;
  const std::string file = folder.path("Preferences.xml");
};

// Copies the first count strings of the array into a vector so that EXPECT_EQ can compare and
// print whole lists.
std::vector<std::string> texts(const GrowArray<GrowString>& array) {
  std::vector<std::string> out;
  for (int i = 0; i < array.count; ++i) out.push_back(array.data[i].getCString());
  return out;
}

// An empty vector gives an array with no items, which stores a string array entry with nothing
// inside.
GrowArray<GrowString> arrayOf(const std::vector<std::string>& strings) {
  GrowArray<GrowString> array;
  for (const std::string& s : strings) array.add(GrowString(s.c_str()));
  return array;
}

// A missing key is added with its default the first time it is read; once the entry exists, later
// defaults are ignored.
TEST_F(PreferencesTest, MissingEntriesStoreTheirDefault) {
  {
    Preferences prefs(path());
    EXPECT_EQ(prefs.getInt("WindowX", 100, true), 100);
    // saveNow wrote the file at once.
    EXPECT_EQ(fileText(), "<WindowX type=\"int\">100</WindowX>\n");
    // The default 5 loses here because the first call already stored 100.
    EXPECT_EQ(prefs.getInt("WindowX", 5, false), 100);
    EXPECT_TRUE(prefs.getBool("Flag", true, false));
    // The stored text is read back, so the default comes back with six decimals.
    EXPECT_EQ(prefs.getFloat("Rate", 1.0f / 30.0f, false), static_cast<float>(0.033333));
    EXPECT_STREQ(prefs.getString("Name", "abc", false).getCString(), "abc");
    EXPECT_EQ(texts(prefs.getStringArray("Recent", arrayOf({"x", "y"}), false)),
              (std::vector<std::string>{"x", "y"}));
  }
  // The destructor saved everything in the order of first use.
  EXPECT_EQ(fileText(),
            "<WindowX type=\"int\">100</WindowX>\n"
            "<Flag type=\"bool\">1</Flag>\n"
            "<Rate type=\"float\">0.033333</Rate>\n"
            "<Name type=\"string\">abc</Name>\n"
            "<Recent type=\"string array\">\n"
            "  <Item>x</Item>\n"
            "  <Item>y</Item>\n"
            "</Recent>\n");
}

// Bools are stored as 1 or 0 and floats with six decimals, so 0.5 is written as 0.500000.
TEST_F(PreferencesTest, SettersWriteTypedText) {
  Preferences prefs(path());
  prefs.setInt("a", -42, false);
  prefs.setBool("b", true, false);
  prefs.setBool("c", false, false);
  prefs.setFloat("d", 0.5f, false);
  prefs.setString("e", "some text", false);
  prefs.setStringArray("f", arrayOf({}), false);
  // Setting again changes the text in place: the entry keeps its position.
  prefs.setInt("a", 7, true);
  // Only the last call saved, yet all six entries are in the file, so the earlier calls with false
  // changed the entries in memory only.
  EXPECT_EQ(fileText(),
            "<a type=\"int\">7</a>\n"
            "<b type=\"bool\">1</b>\n"
            "<c type=\"bool\">0</c>\n"
            "<d type=\"float\">0.500000</d>\n"
            "<e type=\"string\">some text</e>\n"
            "<f type=\"string array\"></f>\n");
}

// The int text keeps its blanks (" -12 " reads as -12), the bool text 2 reads as true, and
// children of a string array other than Item are skipped.
TEST_F(PreferencesTest, GettersReadStoredEntries) {
  writeFile(
      "<i type=\"int\"> -12 </i>\n"
      "<t type=\"bool\">2</t>\n"
      "<z type=\"bool\">0</z>\n"
      "<f type=\"float\">2.250000</f>\n"
      "<s type=\"string\">  padded  </s>\n"
      "<list type=\"string array\">\n  <Item>a</Item>\n  <Other>no</Other>\n  <Item>b</Item>\n"
      "</list>\n"
      "<none type=\"string array\">text</none>\n");
  Preferences prefs(path());
  EXPECT_EQ(prefs.getInt("i", 0, false), -12);
  EXPECT_TRUE(prefs.getBool("t", false, false));
  EXPECT_FALSE(prefs.getBool("z", true, false));
  EXPECT_EQ(prefs.getFloat("f", 0.0f, false), 2.25f);
  // A stored string is read as it stands, blanks at its ends included.
  EXPECT_STREQ(prefs.getString("s", "", false).getCString(), "  padded  ");
  EXPECT_EQ(texts(prefs.getStringArray("list", arrayOf({"d"}), false)),
            (std::vector<std::string>{"a", "b"}));
  // The entry exists with no Item children, so its empty list wins over the default; the entry's
  // own text is not an item.
  EXPECT_EQ(prefs.getStringArray("none", arrayOf({"d"}), false).count, 0);
}

TEST_F(PreferencesTest, WrongTypeOrUnreadableTextGivesTheDefault) {
  writeFile(
      "<str type=\"string\">hello</str>\n"
      "<notype>5</notype>\n"
      "<word type=\"int\">abc</word>\n"
      "<huge type=\"int\">99999999999</huge>\n"
      "<flag type=\"bool\">yes</flag>\n"
      "<bad type=\"float\">x1</bad>\n"
      "<big type=\"float\">1e300</big>\n"
      "<arr type=\"string\"><Item>a</Item></arr>\n");
  Preferences prefs(path());
  // Saving first puts the file in the writer's own layout, so the later byte comparison shows only
  // changes that the getters might make.
  prefs.save();
  const std::string before = fileText();
  EXPECT_EQ(prefs.getInt("str", 3, true), 3);
  EXPECT_EQ(prefs.getFloat("str", 1.5f, true), 1.5f);
  EXPECT_TRUE(prefs.getBool("str", true, true));
  EXPECT_EQ(prefs.getInt("notype", 3, true), 3);
  EXPECT_STREQ(prefs.getString("notype", "dflt", true).getCString(), "dflt");
  EXPECT_EQ(prefs.getInt("word", 4, true), 4);
  // 99999999999 does not fit in an int, so the text counts as unreadable and the default is
  // returned.
  EXPECT_EQ(prefs.getInt("huge", 4, true), 4);
  EXPECT_TRUE(prefs.getBool("flag", true, true));
  EXPECT_EQ(prefs.getFloat("bad", 2.5f, true), 2.5f);
  EXPECT_EQ(prefs.getFloat("big", 2.5f, true), 2.5f);
  // The entry's type is string, not string array, so even its Item child is ignored and the
  // default comes back.
  EXPECT_EQ(texts(prefs.getStringArray("arr", arrayOf({"d"}), true)),
            std::vector<std::string>{"d"});
  // None of these entries was changed.
  prefs.save();
  EXPECT_EQ(fileText(), before);
}

TEST_F(PreferencesTest, ValuesSurviveSaveAndReload) {
  {
    Preferences prefs(path());
    prefs.setString("s", "  keeps inner  blanks, <, > & \"quotes\"  ", false);
    prefs.setFloat("f", -3.75f, false);
    prefs.setStringArray("list", arrayOf({"one", "two <2>", "three"}), false);
    // root is the public XmlNode tree behind the entries; this line puts text straight onto the
    // list element.
    prefs.root.getOrAddChild("list")->text = "entry text";
    // Replacing the items keeps the entry's own text.
    prefs.setStringArray("list", arrayOf({"x", "y & z"}), false);
  }
  Preferences prefs(path());
  EXPECT_STREQ(prefs.getString("s", "", false).getCString(),
               "  keeps inner  blanks, <, > & \"quotes\"  ");
  EXPECT_EQ(prefs.getFloat("f", 0.0f, false), -3.75f);
  EXPECT_EQ(texts(prefs.getStringArray("list", arrayOf({}), false)),
            (std::vector<std::string>{"x", "y & z"}));
  EXPECT_EQ(prefs.root.getOrAddChild("list")->text, "entry text");
}

TEST_F(PreferencesTest, StringsAndItemsKeepBlanksAndLineBreaksAtEitherEnd) {
  const std::vector<std::string> values = {"trailing space.qbf ", " leading", "\t tab \n",
                                           "\r\nline\r\n", " ", "\n", "",
                                           " <a> &lt; \" "};
  {
    Preferences prefs(path());
    prefs.setString("RecentFile", values[0].c_str(), false);
    prefs.setStringArray("RecentLoadedFiles", arrayOf(values), false);
    for (size_t i = 0; i < values.size(); ++i)
      prefs.setString(("s" + std::to_string(i)).c_str(), values[i].c_str(), false);
  }
  EXPECT_NE(fileText().find("<RecentFile type=\"string\">trailing space.qbf </RecentFile>\n"),
            std::string::npos);
  // Two rounds: the second round reads the file that the first round's destructor wrote from
  // loaded values, so each value must also survive being read and saved again.
  for (int reopen = 0; reopen < 2; ++reopen) {
    Preferences prefs(path());  // saves again when it goes
    EXPECT_STREQ(prefs.getString("RecentFile", "", false).getCString(), "trailing space.qbf ");
    EXPECT_EQ(texts(prefs.getStringArray("RecentLoadedFiles", arrayOf({}), false)), values);
    for (size_t i = 0; i < values.size(); ++i)
      EXPECT_EQ(prefs.getString(("s" + std::to_string(i)).c_str(), "x", false).getCString(),
                values[i]);
  }
}

TEST_F(PreferencesTest, FloatsIgnoreTheProcessLocale) {
  // Copied into a std::string because the pointer that setlocale returns may be overwritten by the
  // next call.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // The test stops here when this locale is not installed.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.1f", 0.5);
  EXPECT_STREQ(buffer, "0,5");  // the locale really uses a comma
  {
    Preferences prefs(path());
    prefs.setFloat("f", 0.25f, false);
    EXPECT_EQ(prefs.getFloat("g", 1.0f / 30.0f, false), static_cast<float>(0.033333));
  }
  const std::string saved = fileText();
  Preferences prefs(path());
  const float value = prefs.getFloat("f", 0.0f, false);
  // The locale is restored before the checks that follow and before prefs saves again in its
  // destructor.
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(saved,
            "<f type=\"float\">0.250000</f>\n"
            "<g type=\"float\">0.033333</g>\n");
  EXPECT_EQ(value, 0.25f);
}

}  // namespace

// A leading tag that the writer could not reproduce is dropped, but the entries after it are still
// read, kept and saved by the destructor, so both keys are present after reopening.
TEST_F(PreferencesTest, ATagTheWriterCannotWriteBackLosesNoKeyAcrossASave) {
  writeFile("< !--note/>\n<Width type=\"int\">640</Width>\n<Height type=\"int\">480</Height>\n");
  {
    Preferences prefs(path());
    EXPECT_EQ(prefs.getInt(GrowString("Width"), 1, false), 640);
  }  // the destructor saves
  Preferences reopened(path());
  EXPECT_EQ(reopened.getInt(GrowString("Width"), 1, false), 640);
  EXPECT_EQ(reopened.getInt(GrowString("Height"), 1, false), 480);
}
