#pragma once
// Building and inspecting XML elements in the file-format tests.

#include <string>
#include <utility>
#include <vector>

#include "std_core/XmlNode.h"

namespace qbtest {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The element's attributes as (name, value) pairs in written order.
inline Attributes attributesOf(const XmlNode& node) {
  Attributes a;
  for (size_t i = 0; i < node.attributeNames.size(); ++i)
    a.emplace_back(node.attributeNames[i], node.attributeValues[i]);
  return a;
}

// An element without text or children with the attributes in order.
inline XmlNode xmlElement(const std::string& name, const Attributes& attributes) {
  XmlNode node(name, "");
  for (const auto& a : attributes) node.setAttribute(a.first, a.second);
  return node;
}

}  // namespace qbtest
