// The raw layer-image reader (".kfi").
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageChecks.h"
#include "std_core/ImageFile.h"
#include "std_core/IntImage.h"

// Writes the input to a scratch ".kfi" file and runs the shared image-load checks on loadImageFile
// reading it.
QB_FUZZ_HARNESS(kfi) {
  const std::string path = qbfuzz::scratchFile("layer.kfi", data, size);
  qbfuzz::checkImageLoad([&](IntImage* image) { return loadImageFile(path, image); });
}
