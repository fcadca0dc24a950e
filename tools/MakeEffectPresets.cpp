// Writes the built-in layer-effect presets from their table
// (fileio/BuiltInEffectPresets.cpp) into a folder:
//
//   quillbeam_make_presets resources/presets
#include <cstdio>

#include "fileio/BuiltInEffectPresets.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  if (!writeBuiltInEffectPresets(argv[1])) {
    std::fprintf(stderr, "could not write every preset into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
