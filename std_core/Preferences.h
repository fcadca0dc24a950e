#pragma once

#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"
#include "std_core/XmlNode.h"

// The settings store: typed values under string keys, kept in one XML file.
// Each key is one top-level element of the file, named by the key, with a
// "type" attribute ("int", "bool", "float", "string" or "string array") and
// the value as its text (a string array as one "Item" child per string).
// Entries keep the order in which they were first made.
//
// A getter that finds no entry stores its default and then reads it back like
// any stored value; a getter that finds an entry of another type returns its
// default and leaves the entry alone. Keys are element names, so they must not
// contain blanks, '=', '<' or '>'.
class Preferences {
 public:
  // Reads the file at filePath if there is one; a missing or unreadable file
  // gives an empty store.
  explicit Preferences(const GrowString& filePath);
  // Saves the file.
  ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  // Writes every entry to the file. A failure leaves the previous file as it
  // was and is not reported.
  void save();

  // Gives the entry for key the text value and the type typeName, making the
  // entry at the end when there is none; children of an existing entry stay.
  // The pointer is invalidated when the next entry is added.
  XmlNode* set(const GrowString& key, const GrowString& value, const GrowString& typeName,
               bool saveNow);
  void setInt(const GrowString& key, int value, bool saveNow);
  void setBool(const GrowString& key, bool value, bool saveNow);
  // Stored with six decimals, so 0.5 is stored as 0.500000.
  void setFloat(const GrowString& key, float value, bool saveNow);
  void setString(const GrowString& key, const GrowString& value, bool saveNow);
  // Keeps the entry's text and replaces all its children by the items.
  void setStringArray(const GrowString& key, const GrowArray<GrowString>& values, bool saveNow);

  // A stored text that is not a number of the result's range gives the default.
  int getInt(const GrowString& key, int defaultValue, bool saveNow);
  bool getBool(const GrowString& key, bool defaultValue, bool saveNow);
  float getFloat(const GrowString& key, float defaultValue, bool saveNow);
  GrowString getString(const GrowString& key, const GrowString& defaultValue, bool saveNow);
  // The texts of the entry's "Item" children in order (other children are
  // skipped); an entry without items gives the empty array.
  GrowArray<GrowString> getStringArray(const GrowString& key,
                                       const GrowArray<GrowString>& defaultValue, bool saveNow);

  GrowString filePath;
  XmlNode root;

 private:
  XmlNode* find(const GrowString& key);
  // The entry for key, first storing defaultText as a typeName entry when
  // there is none.
  const XmlNode& entryOrDefault(const GrowString& key, const std::string& defaultText,
                                const char* typeName, bool saveNow);
};
