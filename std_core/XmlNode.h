#pragma once

#include <cstdio>
#include <string>
#include <vector>

// One element of the program's XML dialect, and with it the in-memory form of
// every structured file: preferences, documents, layer-effect presets and
// palettes. A file is the list of its top-level elements, usually kept as the
// children of an unnamed root element that is itself never written.
class XmlNode {
 public:
  // Deepest nesting below the root that loadXmlFile builds. Files come from
  // outside; copying, destroying and writing a tree recurse once per level.
  static constexpr int kMaxDepth = 256;

  XmlNode() = default;
  XmlNode(const std::string& name, const std::string& text);
  XmlNode(const XmlNode&) = default;
  XmlNode(XmlNode&&) noexcept = default;
  XmlNode& operator=(const XmlNode&) = default;
  XmlNode& operator=(XmlNode&&) noexcept = default;
  ~XmlNode() = default;

  // The value of the first attribute called name (compared byte for byte),
  // else defaultValue.
  std::string getAttribute(const std::string& name, std::string defaultValue) const;

  // Removes an attribute of that name if there is one, then appends name and
  // value at the end, so re-setting an attribute moves it to the end of the
  // written order. Returns the attribute's new index.
  int setAttribute(const std::string& name, const std::string& value);
  int setAttribute(const std::string& name, const char* value);

  // The first child called name; when there is none a new empty child of that
  // name is appended. The pointer is invalidated by the next change of this
  // element's children.
  XmlNode* getOrAddChild(const std::string& name);

  std::vector<XmlNode> children;
  std::string text;
  std::string name;
  std::vector<std::string> attributeNames;
  std::vector<std::string> attributeValues;  // parallel to attributeNames
};

// True when the writer can write the name of an element or attribute and the
// reader reads it back as that name: not empty, not beginning with '!' (a
// comment or a declaration), '?' (a processing instruction) or '/' (a closing
// tag), not ending with '/' (a self-closing tag), and holding no blank (TAB,
// LF, space), double quote, '=', '<' or '>'. The reader keeps no element or
// attribute with another name and the writer writes none, so whatever a file
// holds, saving what was read and reading it again gives the same tree.
bool isWritableXmlName(const std::string& name);

// Writes the elements as the top-level elements of the file at path: no
// declaration, one element per line for leaves, two spaces of indent per
// level. The file is replaced only once the whole text has been written and
// closed without error; on any failure the previous file stays as it was and
// the result is false.
bool saveXmlFile(const std::vector<XmlNode>& elements, const std::string& path);

// Writes one element and its subtree at the given depth, leaving out elements
// (with their subtrees) and attributes whose names are not writable. False
// when a write fails.
bool writeXmlNode(const XmlNode& node, FILE* file, int depth);

// Reads the file at path. Its top-level elements are appended to the root's
// children and text found outside every element replaces the root's text.
// The text between an element's opening tag and the closing tag that follows
// at once (a leaf, as the writer writes it) is kept exactly, blanks at either
// end included; any other run of text is trimmed of whitespace at both ends,
// and the last non-blank one inside an element is its text.
// False, with the root unchanged, for an empty path, a file that cannot be
// read and an empty file; true otherwise, however malformed the content.
bool loadXmlFile(XmlNode& root, const std::string& path);

// The same, appending the top-level elements to the list.
bool loadXmlFile(std::vector<XmlNode>& elements, const std::string& path);
