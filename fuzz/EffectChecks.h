#pragma once
// What effect elements read and written again owe each other.

#include "std_core/XmlNode.h"

namespace qbfuzz {

// Element names, attribute names and the attributes that are not numbers
// written from floats agree, throughout the two trees.
bool sameEffectElementShape(const XmlNode& a, const XmlNode& b);

}  // namespace qbfuzz
