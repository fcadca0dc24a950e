/*
 * Walks two element trees together, pairing children by position, and rejects the first difference
 * in name, child count, attribute-name list or one of the listed attribute values, a missing
 * attribute reading as empty.
 */
#include "fuzz/EffectChecks.h"

namespace qbfuzz {

bool sameEffectElementShape(const XmlNode& a, const XmlNode& b) {
  if (a.name != b.name || a.children.size() != b.children.size() ||
      a.attributeNames != b.attributeNames)
    return false;
  for (const char* key : {"name", "type", "version", "enabled", "collapsed", "keyframe", "format",
                          "width", "height", "buffer"})
    if (a.getAttribute(key, "") != b.getAttribute(key, "")) return false;
  // Children with the same content but in another order fail here.
  for (size_t i = 0; i < a.children.size(); ++i)
    if (!sameEffectElementShape(a.children[i], b.children[i])) return false;
  return true;
}

}  // namespace qbfuzz
