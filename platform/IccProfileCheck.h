#pragma once

#include <cstdint>
#include <vector>

namespace qb {

// What an ICC profile given for embedding describes.
enum class IccProfileKind { Unusable, Rgb, Grey };

// Opens the profile with Little CMS: Rgb or Grey by its data colour space,
// Unusable for an empty or unreadable profile or any other colour space.
IccProfileKind iccProfileKind(const std::vector<uint8_t>& profile);

}  // namespace qb
