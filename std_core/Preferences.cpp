/*
 * Keeps typed settings as children of one XML root, loaded from filePath at construction and
 * written back by save, which the destructor also calls. Every typed setter formats its value with
 * the locale-independent NumberText functions and goes through set, which overwrites or appends an
 * entry and stamps its type attribute. Getters go through entryOrDefault, so a missing key is
 * first stored with its default. They then return the default when the type attribute differs or
 * the text does not parse.
 */
#include "std_core/Preferences.h"

#include <cfloat>
#include <cmath>

#include "std_core/NumberText.h"

namespace {

constexpr const char* kTypeAttribute = "type";
constexpr const char* kInt = "int";
constexpr const char* kBool = "bool";
constexpr const char* kFloat = "float";
constexpr const char* kString = "string";
constexpr const char* kStringArray = "string array";
constexpr const char* kItem = "Item";

// An entry without a type attribute compares the empty string against a non-empty type name, so it
// never matches.
bool hasType(const XmlNode& entry, const char* typeName) {
  return entry.getAttribute(kTypeAttribute, std::string()) == typeName;
}

}  // namespace

Preferences::Preferences(const GrowString& path) {
  filePath = path;
  loadXmlFile(root, filePath.getCString());
}

// Saving here writes out every change, including those made with saveNow false.
Preferences::~Preferences() { save(); }

void Preferences::save() { saveXmlFile(root.children, filePath.getCString()); }

// Linear scan of the top-level entries; when two entries have the same name, the first one wins.
XmlNode* Preferences::find(const GrowString& key) {
  const char* name = key.getCString();
  for (XmlNode& entry : root.children) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

XmlNode* Preferences::set(const GrowString& key, const GrowString& value,
                          const GrowString& typeName, bool saveNow) {
  XmlNode* entry = find(key);
  if (entry) {
    entry->text = value.getCString();
  } else {
    root.children.emplace_back(key.getCString(), value.getCString());
    entry = &root.children.back();
  }
  // The type is written on both paths, so an existing entry of another type takes on this type.
  entry->setAttribute(kTypeAttribute, typeName.getCString());
  if (saveNow) save();
  return entry;
}

void Preferences::setInt(const GrowString& key, int value, bool saveNow) {
  set(key, qb::formatInt(value).c_str(), kInt, saveNow);
}

// Stored as "1" or "0"; getBool reads any nonzero integer as true.
void Preferences::setBool(const GrowString& key, bool value, bool saveNow) {
  set(key, qb::formatInt(value ? 1 : 0).c_str(), kBool, saveNow);
}

void Preferences::setFloat(const GrowString& key, float value, bool saveNow) {
  set(key, qb::formatDouble(value).c_str(), kFloat, saveNow);
}

void Preferences::setString(const GrowString& key, const GrowString& value, bool saveNow) {
  set(key, value, kString, saveNow);
}

void Preferences::setStringArray(const GrowString& key, const GrowArray<GrowString>& values,
                                 bool saveNow) {
  XmlNode* entry = root.getOrAddChild(key.getCString());
  entry->setAttribute(kTypeAttribute, kStringArray);
  entry->children.clear();
  for (int i = 0; i < values.count; ++i) {
    entry->children.emplace_back(kItem, values.data[i].getCString());
  }
  if (saveNow) save();
}

const XmlNode& Preferences::entryOrDefault(const GrowString& key, const std::string& defaultText,
                                           const char* typeName, bool saveNow) {
  if (const XmlNode* entry = find(key)) return *entry;
  return *set(key, defaultText.c_str(), typeName, saveNow);
}

int Preferences::getInt(const GrowString& key, int defaultValue, bool saveNow) {
  const XmlNode& entry = entryOrDefault(key, qb::formatInt(defaultValue), kInt, saveNow);
  int value = defaultValue;
  // A type mismatch or unparsable text such as "abc" gives the default; parseInt ignores trailing
  // text, so "12px" reads as 12.
  if (!hasType(entry, kInt) || !qb::parseInt(entry.text, value)) return defaultValue;
  return value;
}

bool Preferences::getBool(const GrowString& key, bool defaultValue, bool saveNow) {
  const XmlNode& entry = entryOrDefault(key, qb::formatInt(defaultValue ? 1 : 0), kBool, saveNow);
  int value = 0;
  if (!hasType(entry, kBool) || !qb::parseInt(entry.text, value)) return defaultValue;
  return value != 0;
}

float Preferences::getFloat(const GrowString& key, float defaultValue, bool saveNow) {
  const XmlNode& entry = entryOrDefault(key, qb::formatDouble(defaultValue), kFloat, saveNow);
  double value = 0.0;
  // "inf" and "nan" parse and skip the range check below, becoming float infinity and NaN.
  if (!hasType(entry, kFloat) || !qb::parseDouble(entry.text, value)) return defaultValue;
  // A finite number beyond the float range has no float value.
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) return defaultValue;
  return static_cast<float>(value);
}

GrowString Preferences::getString(const GrowString& key, const GrowString& defaultValue,
                                  bool saveNow) {
  const XmlNode& entry = entryOrDefault(key, defaultValue.getCString(), kString, saveNow);
  if (!hasType(entry, kString)) return defaultValue;
  return GrowString(entry.text.c_str());
}

GrowArray<GrowString> Preferences::getStringArray(const GrowString& key,
                                                  const GrowArray<GrowString>& defaultValue,
                                                  bool saveNow) {
  const XmlNode* entry = find(key);
  // A missing key stores the default as a string array and returns it without reading it back.
  if (!entry) {
    setStringArray(key, defaultValue, saveNow);
    return defaultValue;
  }
  if (!hasType(*entry, kStringArray)) return defaultValue;
  GrowArray<GrowString> items;
  for (const XmlNode& child : entry->children) {
    if (child.name == kItem) items.add(GrowString(child.text.c_str()));
  }
  return items;
}
