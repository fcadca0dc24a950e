#include "fileio/EffectPresetFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "effects/ImageEffect.h"
#include "fileio/EffectElement.h"
#include "fileio/FolderArchive.h"
#include "std_core/NumberText.h"
#include "std_core/StringFunctions.h"

namespace {

constexpr const char* kDocumentFileName = "Document.xml";

// The first element of the list called name, or null.
const XmlNode* firstNamed(const std::vector<XmlNode>& list, const char* name) {
  for (const XmlNode& node : list)
    if (node.name == name) return &node;
  return nullptr;
}

// The folder with exactly one "/" between it and a name appended to it.
std::string withSlash(const std::string& folder) {
  if (!folder.empty() && folder.back() == '/') return folder;
  return folder + "/";
}

}  // namespace

XmlNode effectPresetDocument(const GrowArray<ImageEffect*>& effects, int formatVersion) {
  XmlNode document("document", "");
  document.setAttribute("version", qb::formatInt(formatVersion));
  document.children.emplace_back("layereffects", "");
  XmlNode& layerEffects = document.children.back();
  for (int i = 0; i < effects.count; ++i)
    if (effects[i] != nullptr) writeEffectElement(effects[i], layerEffects, 0);
  return document;
}

bool writeEffectPresetArchive(const std::vector<XmlNode>& elements, const std::string& workFolder,
                              const std::string& path) {
  if (!saveXmlFile(elements, withSlash(workFolder) + kDocumentFileName)) return false;
  return packFolderArchive(workFolder, path);
}

std::vector<std::unique_ptr<ImageEffect>> readEffectPresetElements(
    const std::vector<XmlNode>& elements, const std::string& folder, ImageByteBudget* budget) {
  std::vector<std::unique_ptr<ImageEffect>> effects;
  const XmlNode* document = firstNamed(elements, "document");
  if (document == nullptr) return effects;
  const XmlNode* layerEffects = firstNamed(document->children, "layereffects");
  if (layerEffects == nullptr) return effects;
  for (const XmlNode& child : layerEffects->children) {
    if (child.name != "effect") continue;  // "effectkeyframe" and the rest
    if (ImageEffect* effect = readEffectElement(child, folder, budget))
      effects.emplace_back(effect);
  }
  return effects;
}

std::vector<std::unique_ptr<ImageEffect>> readEffectPresetFile(const std::string& path,
                                                               const std::string& workFolder,
                                                               uint64_t imageByteBudget) {
  unpackFolderArchive(path, workFolder);
  std::vector<XmlNode> elements;
  if (!loadXmlFile(elements, withSlash(workFolder) + kDocumentFileName)) return {};
  // The pixels each effect keeps stay taken until the whole preset is read.
  ImageByteBudget budget(imageByteBudget);
  std::vector<std::unique_ptr<ImageEffect>> effects =
      readEffectPresetElements(elements, workFolder, &budget);
  if (budget.exceeded()) return {};
  return effects;
}

std::vector<EffectPresetEntry> listEffectPresets(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  while (!error && it != std::filesystem::directory_iterator()) {
    const std::string name = it->path().filename().string();
    if (!name.empty() && name[0] != '.') names.push_back(name);
    it.increment(error);
  }
  // Byte order: std::string compares its characters as unsigned bytes.
  std::sort(names.begin(), names.end());
  std::vector<EffectPresetEntry> entries;
  for (const std::string& name : names) {
    if (getFileExtension(name) != "qbfx") continue;
    entries.push_back({name, name.substr(0, name.rfind('.'))});
  }
  return entries;
}
