// Layer-effect preset files (".qbfx"): whatever the file holds, nothing
// appears outside the work folder, the pictures the effects keep fit the
// budget they were read with, and the effects written back as a preset read
// again to the same types, flags and elements.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "effects/ImageEffect.h"
#include "fileio/EffectPresetFile.h"
#include "fuzz/EffectChecks.h"
#include "fuzz/FuzzTarget.h"
#include "std_core/GrowArray.h"
#include "std_core/ImageByteBudget.h"
#include "std_core/LxParameter.h"

namespace fs = std::filesystem;

namespace {

// Small, so that runs stay short and still reach the refusal.
constexpr uint64_t kImageByteBudget = uint64_t(16) << 20;

using Effects = std::vector<std::unique_ptr<ImageEffect>>;

uint64_t keptPictureBytes(const Effects& effects) {
  uint64_t bytes = 0;
  for (const auto& effect : effects)
    for (const EffectKeyframe& key : effect->keyframes)
      for (const LxParameter& p : key.params)
        if (p.myType == LxParameter::TYPE_IMAGE) bytes += imagePixelBytes(p.getImageVal());
  return bytes;
}

XmlNode presetOf(const Effects& effects) {
  GrowArray<ImageEffect*> list;
  for (const auto& effect : effects) list.add(effect.get());
  return effectPresetDocument(list, 7);
}

}  // namespace

QB_FUZZ_HARNESS(preset) {
  const fs::path preset = qbfuzz::scratchFile("in.qbfx", data, size);
  const fs::path work = preset.parent_path() / "preset-work";
  fs::remove_all(work);
  fs::create_directories(work / "first");
  const Effects effects =
      readEffectPresetFile(preset.string(), (work / "first").string(), kImageByteBudget);
  for (const fs::directory_entry& entry : fs::directory_iterator(preset.parent_path()))
    QB_FUZZ_CHECK(entry.path() == preset || entry.path() == work);
  for (const fs::directory_entry& entry : fs::directory_iterator(work))
    QB_FUZZ_CHECK(entry.path() == work / "first");
  QB_FUZZ_CHECK(keptPictureBytes(effects) <= kImageByteBudget);

  if (!effects.empty()) {
    const XmlNode once = presetOf(effects);
    fs::create_directories(work / "second");
    fs::create_directories(work / "third");
    const fs::path again = work / "again.qbfx";
    QB_FUZZ_CHECK(writeEffectPresetArchive({once}, (work / "second").string(), again.string()));
    const Effects read =
        readEffectPresetFile(again.string(), (work / "third").string(), kImageByteBudget);
    QB_FUZZ_CHECK(read.size() == effects.size());
    for (size_t i = 0; i < read.size(); ++i) {
      QB_FUZZ_CHECK(read[i]->getTypeId() == effects[i]->getTypeId());
      QB_FUZZ_CHECK(read[i]->isEnabledAtFrame(0) == effects[i]->isEnabledAtFrame(0));
      QB_FUZZ_CHECK(read[i]->collapsed == effects[i]->collapsed);
    }
    QB_FUZZ_CHECK(qbfuzz::sameEffectElementShape(presetOf(read), once));
  }
  // Other harnesses share the scratch folder: leave it as it was.
  fs::remove_all(work);
  fs::remove(preset);
}
