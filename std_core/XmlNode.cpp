#include "std_core/XmlNode.h"

#include <cstring>
#include <memory>

#include "std_core/FileFunctions.h"
#include "std_core/FileReplace.h"
#include "std_core/StringFunctions.h"

// The dialect escapes as little as it can, so that files without special
// characters are exactly what a writer without escaping would produce:
//  - in attribute values only '"' and '>' (which would end the value or the
//    tag) become &quot; and &gt;,
//  - in text only '<' (which would start a tag) becomes &lt;,
//  - '&' becomes &amp; only where it would otherwise be read as the start of
//    one of these four references.
// The reader decodes exactly these four references and nothing else.

namespace {

constexpr const char* kReferenceNames[] = {"quot;", "gt;", "lt;", "amp;"};
constexpr char kReferenceChars[] = {'"', '>', '<', '&'};

// The index in kReferenceNames of the reference whose '&' is at text[at], or -1.
int referenceAt(const std::string& text, size_t at) {
  for (int i = 0; i < 4; ++i) {
    if (text.compare(at + 1, std::strlen(kReferenceNames[i]), kReferenceNames[i]) == 0) return i;
  }
  return -1;
}

void appendEscaped(std::string& out, const std::string& in, bool attributeValue) {
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '&' && referenceAt(in, i) >= 0) {
      out += "&amp;";
    } else if (attributeValue && c == '"') {
      out += "&quot;";
    } else if (attributeValue && c == '>') {
      out += "&gt;";
    } else if (!attributeValue && c == '<') {
      out += "&lt;";
    } else {
      out += c;
    }
  }
}

std::string decodeReferences(const std::string& in) {
  if (in.find('&') == std::string::npos) return in;
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const int reference = in[i] == '&' ? referenceAt(in, i) : -1;
    if (reference < 0) {
      out += in[i];
    } else {
      out += kReferenceChars[reference];
      i += std::strlen(kReferenceNames[reference]);
    }
  }
  return out;
}

void appendNode(std::string& out, const XmlNode& node, int depth) {
  if (!isWritableXmlName(node.name)) return;
  const std::string indent(2 * static_cast<size_t>(depth), ' ');
  out += indent;
  out += '<';
  out += node.name;
  for (size_t i = 0; i < node.attributeNames.size(); ++i) {
    if (!isWritableXmlName(node.attributeNames[i])) continue;
    out += ' ';
    out += node.attributeNames[i];
    out += "=\"";
    appendEscaped(out, node.attributeValues[i], true);
    out += '"';
  }
  if (node.children.empty()) {
    out += '>';
    appendEscaped(out, node.text, false);
  } else {
    out += ">\n";
    for (const XmlNode& child : node.children) appendNode(out, child, depth + 1);
    if (!node.text.empty()) {
      out += indent;
      appendEscaped(out, node.text, false);
      out += '\n';
    }
    out += indent;
  }
  out += "</";
  out += node.name;
  out += ">\n";
}

bool isXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void trimXmlSpace(std::string& text) {
  size_t first = 0;
  while (first < text.size() && isXmlSpace(text[first])) ++first;
  size_t last = text.size();
  while (last > first && isXmlSpace(text[last - 1])) --last;
  text = text.substr(first, last - first);
}

bool readFileText(const std::string& path, std::string& contents) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  size_t size = 0;
  const std::unique_ptr<uint8_t[]> bytes = readWholeFile(file, size);
  const bool failed = std::ferror(file);
  std::fclose(file);
  if (bytes) contents.assign(reinterpret_cast<const char*>(bytes.get()), size);
  return !failed;
}

// Skips a comment whose "<!--" has been consumed: it ends at the first "-->"
// found by comparing byte by byte, where a failed comparison goes on with the
// byte after the failing one. An unclosed comment runs to the end.
void skipComment(const std::string& in, size_t& pos) {
  while (pos < in.size()) {
    if (in[pos++] != '-') continue;
    if (pos >= in.size() || in[pos++] != '-') continue;
    if (pos >= in.size() || in[pos++] != '>') continue;
    return;
  }
}

// Sets the attributes written in the rest of a tag after its name. Each token
// is split at its first '='; the value loses its first and last byte, the
// quotes the writer puts around it (a value of one byte yields the empty
// value). Tokens whose name could not be written back are ignored.
void readAttributes(XmlNode& element, const std::string& rest) {
  size_t pos = 0;
  while (pos < rest.size()) {
    // Walk the tokens in place: popping each one would copy the rest of the
    // tag every time.
    const qb::TokenBounds bounds = qb::firstTokenBounds(rest.data() + pos, rest.size() - pos);
    const std::string token = rest.substr(pos + bounds.start, bounds.end - bounds.start);
    pos += bounds.end;
    const size_t equals = token.find('=');
    const std::string attributeName = token.substr(0, equals);
    if (!isWritableXmlName(attributeName)) continue;
    std::string value;
    if (equals != std::string::npos && token.size() - equals - 1 >= 2) {
      value = token.substr(equals + 2, token.size() - equals - 3);
    }
    element.setAttribute(attributeName, decodeReferences(value));
  }
}

// One pass over the whole input with an explicit stack of open elements. The
// reader forgives everything: closing tags are not matched against names, an
// extra one at the top does nothing (anything after its name is ignored),
// elements left open at the end stay in the tree. Opening tags nested deeper than XmlNode::kMaxDepth are counted but
// not kept, together with everything inside them.
void parseInto(XmlNode& root, const std::string& in) {
  XmlNode* current = &root;
  // Pointers stay valid: only the current element's children grow, and no open
  // element lives in them.
  std::vector<XmlNode*> open;
  int discardedDepth = 0;
  // Set right after the opening tag of a kept element: a text run that
  // follows at once and is closed by the next tag is the whole text of a leaf.
  bool leafTextMayFollow = false;
  size_t pos = 0;
  while (true) {
    if (leafTextMayFollow) {
      // The writer puts a leaf's text between its tags exactly as it is, so
      // it is read exactly as it stands, blanks and line breaks at either end
      // included. Runs elsewhere (a parent's text on its own line) are
      // trimmed below.
      leafTextMayFollow = false;
      const size_t end = in.find('<', pos);
      if (end != std::string::npos && in.compare(end, 2, "</") == 0) {
        current->text = decodeReferences(in.substr(pos, end - pos));
        pos = end;
        continue;
      }
    }
    while (pos < in.size() && isXmlSpace(in[pos])) ++pos;
    if (in.compare(pos, 4, "<!--") == 0) {
      pos += 4;
      skipComment(in, pos);
      continue;
    }
    if (pos >= in.size()) break;

    if (in[pos] != '<') {
      // A text run: it replaces the current element's text, so the last
      // non-blank run inside an element wins.
      size_t end = in.find('<', pos);
      if (end == std::string::npos) end = in.size();
      size_t last = end;
      while (last > pos && isXmlSpace(in[last - 1])) --last;
      if (discardedDepth == 0) current->text = decodeReferences(in.substr(pos, last - pos));
      pos = end;
      continue;
    }

    ++pos;
    size_t end = in.find('>', pos);
    if (end == std::string::npos) end = in.size();
    std::string content = in.substr(pos, end - pos);
    pos = end < in.size() ? end + 1 : end;

    // <a/> and <a x="1"/> are elements without content.
    const bool selfClosing = !content.empty() && content.back() == '/';
    if (selfClosing) content.pop_back();

    const std::string tagName = popFirstToken(content, false);
    // Declarations, processing instructions and other '<!' constructs than
    // comments are skipped as tags; nothing opens.
    if (tagName.empty() || tagName[0] == '?' || tagName[0] == '!') continue;

    if (tagName[0] == '/') {
      if (discardedDepth > 0) {
        --discardedDepth;
      } else if (!open.empty()) {
        open.pop_back();
        current = open.empty() ? &root : open.back();
      }
      continue;
    }

    if (tagName.back() == '/') {
      // A name ending in '/' opens no element; its attributes go to the
      // current one.
      if (discardedDepth == 0) readAttributes(*current, content);
      continue;
    }

    // An element whose name the writer could not write back is dropped with
    // everything inside it, like one nested too deep.
    if (discardedDepth > 0 || !isWritableXmlName(tagName) ||
        open.size() >= static_cast<size_t>(XmlNode::kMaxDepth)) {
      if (!selfClosing) ++discardedDepth;
      continue;
    }
    if (current != &root && current->children.empty()) {
      // The current element was read as a leaf, its text exactly as it stood.
      // Once it has children the writer puts that text on a line of its own,
      // where it is read trimmed: trim it now, so that it reads back the same.
      trimXmlSpace(current->text);
    }
    current->children.emplace_back(tagName, std::string());
    XmlNode* element = &current->children.back();
    readAttributes(*element, content);
    if (!selfClosing) {
      open.push_back(element);
      current = element;
      leafTextMayFollow = true;
    }
  }
}

}  // namespace

bool isWritableXmlName(const std::string& name) {
  if (name.empty() || name[0] == '!' || name[0] == '?' || name[0] == '/' || name.back() == '/')
    return false;
  return name.find_first_of(" \t\n\"=<>") == std::string::npos;
}

XmlNode::XmlNode(const std::string& name, const std::string& text) : text(text), name(name) {}

std::string XmlNode::getAttribute(const std::string& attributeName,
                                  std::string defaultValue) const {
  for (size_t i = 0; i < attributeNames.size(); ++i) {
    if (attributeNames[i] == attributeName) return attributeValues[i];
  }
  return defaultValue;
}

int XmlNode::setAttribute(const std::string& attributeName, const std::string& value) {
  for (size_t i = 0; i < attributeNames.size(); ++i) {
    if (attributeNames[i] == attributeName) {
      attributeNames.erase(attributeNames.begin() + static_cast<std::ptrdiff_t>(i));
      attributeValues.erase(attributeValues.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  attributeNames.push_back(attributeName);
  attributeValues.push_back(value);
  return static_cast<int>(attributeNames.size()) - 1;
}

int XmlNode::setAttribute(const std::string& attributeName, const char* value) {
  return setAttribute(attributeName, std::string(value ? value : ""));
}

XmlNode* XmlNode::getOrAddChild(const std::string& childName) {
  for (XmlNode& child : children) {
    if (child.name == childName) return &child;
  }
  children.emplace_back(childName, std::string());
  return &children.back();
}

bool writeXmlNode(const XmlNode& node, FILE* file, int depth) {
  std::string out;
  appendNode(out, node, depth);
  return std::fwrite(out.data(), 1, out.size(), file) == out.size();
}

bool saveXmlFile(const std::vector<XmlNode>& elements, const std::string& path) {
  return qb::replaceFile(path, [&elements](FILE* file) {
    for (const XmlNode& element : elements) {
      if (!writeXmlNode(element, file, 0)) return false;
    }
    return true;
  });
}

bool loadXmlFile(XmlNode& root, const std::string& path) {
  if (path.empty()) return false;
  std::string contents;
  if (!readFileText(path, contents) || contents.empty()) return false;
  parseInto(root, contents);
  return true;
}

bool loadXmlFile(std::vector<XmlNode>& elements, const std::string& path) {
  XmlNode root;
  if (!loadXmlFile(root, path)) return false;
  for (XmlNode& element : root.children) elements.push_back(std::move(element));
  return true;
}
