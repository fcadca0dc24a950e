// The XML reader: whatever it reads, saving that and reading it again gives
// the same tree, and saving the second tree gives the same bytes.
#include "fuzz/FuzzTarget.h"
#include "std_core/XmlNode.h"

namespace {

bool sameTree(const XmlNode& a, const XmlNode& b) {
  if (a.name != b.name || a.text != b.text || a.attributeNames != b.attributeNames ||
      a.attributeValues != b.attributeValues || a.children.size() != b.children.size())
    return false;
  for (size_t i = 0; i < a.children.size(); ++i)
    if (!sameTree(a.children[i], b.children[i])) return false;
  return true;
}

}  // namespace

QB_FUZZ_HARNESS(xml) {
  const std::string input = qbfuzz::scratchFile("in.xml", data, size);
  XmlNode first;
  if (!loadXmlFile(first, input)) {
    QB_FUZZ_CHECK(size == 0);
    return;
  }
  // Only the elements are saved: the root's stray text and the attributes
  // that nameless tags left on it are not part of the file.
  first.text.clear();
  first.attributeNames.clear();
  first.attributeValues.clear();
  const std::string once = qbfuzz::scratchFile("once.xml", nullptr, 0);
  QB_FUZZ_CHECK(saveXmlFile(first.children, once));
  XmlNode second;
  loadXmlFile(second, once);  // false for an empty file: nothing was writable
  QB_FUZZ_CHECK(sameTree(first, second));
  const std::string twice = qbfuzz::scratchFile("twice.xml", nullptr, 0);
  QB_FUZZ_CHECK(saveXmlFile(second.children, twice));
  QB_FUZZ_CHECK(qbfuzz::fileBytes(twice) == qbfuzz::fileBytes(once));
}
