// The effect element reader on every top-level element of an XML file: an
// effect read, written and read again writes the same elements, keys and
// type, and its enabled and collapsed flags survive.
#include <cstdio>
#include <memory>

#include "effects/ImageEffect.h"
#include "fileio/EffectElement.h"
#include "fuzz/EffectChecks.h"
#include "fuzz/FuzzTarget.h"
#include "std_core/XmlNode.h"

QB_FUZZ_HARNESS(effect) {
  const std::string input = qbfuzz::scratchFile("effect.xml", data, size);
  XmlNode root;
  const bool loaded = loadXmlFile(root, input);
  // Other harnesses share the scratch folder: leave it as it was.
  std::remove(input.c_str());
  if (!loaded) return;
  // No such folder: "customimage" names find no file.
  const std::string folder = input + ".folder/";
  for (const XmlNode& element : root.children) {
    std::unique_ptr<ImageEffect> first(readEffectElement(element, folder));
    if (!first) continue;
    QB_FUZZ_CHECK(!first->keyframes.empty());
    XmlNode once;
    writeEffectElement(first.get(), once, 0);
    std::unique_ptr<ImageEffect> second(readEffectElement(once.children[0], folder));
    QB_FUZZ_CHECK(second != nullptr);
    QB_FUZZ_CHECK(second->getTypeId() == first->getTypeId());
    QB_FUZZ_CHECK(second->isEnabledAtFrame(0) == first->isEnabledAtFrame(0));
    QB_FUZZ_CHECK(second->collapsed == first->collapsed);
    XmlNode twice;
    writeEffectElement(second.get(), twice, 0);
    QB_FUZZ_CHECK(qbfuzz::sameEffectElementShape(once.children[0], twice.children[0]));
  }
}
