// The project-file reader: whatever the file holds, the answer is 0, 1 or 2,
// nothing appears outside the work folder, a loaded document keeps the
// model's invariants, and saving it and reading it again gives the same
// document shape.
#include <filesystem>
#include <string>

#include "document/AppDocument.h"
#include "document/LayerTree.h"
#include "fileio/DocumentFile.h"
#include "fuzz/FuzzTarget.h"

namespace fs = std::filesystem;

namespace {

// Pictures of the largest allowed size take seconds each under the fuzzer's
// instrumentation; a small budget keeps runs short and still reaches the
// refusal.
constexpr uint64_t kImageByteBudget = uint64_t(64) << 20;

// Every layer holds the document's frame count of records, at frame 0, and
// the master is current.
void checkLoaded(AppDocument& document) {
  QB_FUZZ_CHECK(document.currentLayer == &document.master);
  QB_FUZZ_CHECK(document.currentFrame == 0);
  QB_FUZZ_CHECK(document.frameCount >= 1);
  QB_FUZZ_CHECK(document.framesPerSecond >= 0.01f);
  const GrowArray<DocumentLayer*> all = collectLayerAndDescendants(&document.master);
  QB_FUZZ_CHECK(all.count <= kMaxDocumentLayers + 1);
  for (int i = 0; i < all.count; ++i) {
    QB_FUZZ_CHECK(all[i]->frames.count == document.frameCount);
    QB_FUZZ_CHECK(all[i]->currentFrame == 0);
    QB_FUZZ_CHECK(all[i]->blendMode >= 0 && all[i]->blendMode < 12);
    QB_FUZZ_CHECK(all[i]->opacity >= 0.0f && all[i]->opacity <= 1.0f);
  }
}

}  // namespace

QB_FUZZ_HARNESS(documentfile) {
  const fs::path project = qbfuzz::scratchFile("in.qbf", data, size);
  const fs::path work = project.parent_path() / "document-work";
  fs::remove_all(work);
  fs::create_directories(work / "first");
  fs::create_directories(work / "second");

  AppDocument document(1000, 1000);
  bool damaged = false;
  const int result =
      readDocumentFile(&document, (work / "first").string() + "/", project.string(), &damaged,
                       kImageByteBudget);
  QB_FUZZ_CHECK(result >= 0 && result <= 2);
  for (const fs::directory_entry& entry : fs::directory_iterator(project.parent_path()))
    QB_FUZZ_CHECK(entry.path() == project || entry.path() == work);
  for (const fs::directory_entry& entry : fs::directory_iterator(work))
    QB_FUZZ_CHECK(entry.path() == work / "first" || entry.path() == work / "second");
  if (result == 0) {
    // Other harnesses share the scratch folder: leave it as it was.
    fs::remove_all(work);
    fs::remove(project);
    return;
  }
  checkLoaded(document);

  const fs::path saved = work / "again.qbf";
  QB_FUZZ_CHECK(writeDocumentFile(&document, (work / "second").string() + "/", saved.string(),
                                  false));
  fs::create_directories(work / "third");
  AppDocument again(1000, 1000);
  QB_FUZZ_CHECK(readDocumentFile(&again, (work / "third").string() + "/", saved.string()) ==
                kDocumentLoaded);
  checkLoaded(again);
  QB_FUZZ_CHECK(again.width == document.width && again.height == document.height);
  QB_FUZZ_CHECK(again.frameCount == document.frameCount);
  QB_FUZZ_CHECK(collectLayerAndDescendants(&again.master).count ==
                collectLayerAndDescendants(&document.master).count);
  fs::remove_all(work);
  fs::remove(project);
}
