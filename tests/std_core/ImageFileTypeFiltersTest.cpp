/*
 * Checks the fixed table of nine pickable image types, then that getImageFileTypeFilters lists
 * only the types this build can read. It always gives JPEG, PNG and TIFF, in table order, and adds
 * WebP only when qb::canReadImageExtension reports it readable. Extensions and display names go to
 * two separate lists, and either list may be passed as null.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ImageCodecs.h"
#include "std_core/ImageFile.h"

// The nine pickable types, and the ones offered: those loadImageFile reads
// here, in the same order, names beside their extensions.
TEST(ImageFileTypeFiltersTest, OffersTheReadableTypesInOrder) {
  const std::vector<std::pair<std::string, std::string>> nine = {
      {"Jpeg Image", "jpg jpeg"},
      {"Portable Network Graphic", "png"},
      {"Tiff Image", "tif tiff"},
      {"High Efficiency Image", "heic heif"},
      {"WebP Image", "webp"},
      {"HDR Image", "hdr"},
      {"OpenEXR Image", "exr"},
      {"Raw Photo", "crw cr2 cr3 nef nrw dng arw sr2 raf mrw pef rw2 orf rwl"},
      {"Photoshop Image", "psd"},
  };
  // The count must match before the loop indexes kPickableImageTypes.
  ASSERT_EQ(size_t(kPickableImageTypeCount), nine.size());
  for (size_t i = 0; i < nine.size(); ++i) {
    EXPECT_EQ(nine[i].first, kPickableImageTypes[i].name);
    EXPECT_EQ(nine[i].second, kPickableImageTypes[i].extensions);
  }

  // The lists start with "first" to show that the function appends after existing entries rather
  // than replacing them.
  std::vector<std::string> extensions = {"first"}, names = {"first"};
  getImageFileTypeFilters(&extensions, &names);
  std::vector<std::string> expectedExtensions = {"first", "jpg jpeg", "png", "tif tiff"};
  std::vector<std::string> expectedNames = {"first", "Jpeg Image", "Portable Network Graphic",
                                            "Tiff Image"};
  // Whether WebP can be read depends on the platform codecs, so the expected lists follow what
  // canReadImageExtension reports.
  if (qb::canReadImageExtension("webp")) {
    expectedExtensions.push_back("webp");
    expectedNames.push_back("WebP Image");
  }
  EXPECT_EQ(expectedExtensions, extensions);
  EXPECT_EQ(expectedNames, names);
  // The empty string is tested too: an empty extension is never readable.
  for (const char* unreadable : {"heic", "heif", "hdr", "exr", "dng", "cr2", "psd", ""})
    EXPECT_FALSE(qb::canReadImageExtension(unreadable)) << unreadable;

  std::vector<std::string> only;
  // A null names list still lets the extensions list be filled.
  getImageFileTypeFilters(&only, nullptr);
  EXPECT_EQ(std::vector<std::string>(expectedExtensions.begin() + 1, expectedExtensions.end()), only);
  getImageFileTypeFilters(nullptr, nullptr);
}
