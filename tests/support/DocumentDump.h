#pragma once
// A text dump of everything undo must restore in a document: the tree (names,
// settings, flags), every frame record (keys, visibility, transform, image
// identity and content) and every effect with its values per keyframe. Two
// documents (or one document at two moments) are deep-equal when their dumps
// are, and a failing comparison shows the first line that differs.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/FrameImageDataVector.h"
#include "support/StubFrameImage.h"

namespace qbtest {

// A hash of a bitmap frame's pixels as a full image, whether it is held full
// or compact (transparent outside the compact rectangle), so that the
// compaction state does not count.
inline uint64_t bitmapPixelHash(const FrameImageDataBitmap& b) {
  const IntImage* src = b.fullImage ? b.fullImage : b.compactImage;
  if (!src || !src->data) return 0;
  const int w = b.fullImage ? src->width : b.fullWidth;
  const int h = b.fullImage ? src->height : b.fullHeight;
  const int ox = b.fullImage ? 0 : b.compactX;
  const int oy = b.fullImage ? 0 : b.compactY;
  uint64_t hash = 1469598103934665603ull;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint16_t wide[4] = {0, 0, 0, 0};
      const int sx = x - ox, sy = y - oy;
      if (sx >= 0 && sy >= 0 && sx < src->width && sy < src->height) src->getPixelWide(sx, sy, wide);
      for (uint16_t v : wide) hash = (hash ^ v) * 1099511628211ull;
    }
  return hash;
}

inline void dumpImage(std::ostringstream& out, const FrameImageData* image) {
  if (!image) {
    out << "none";
    return;
  }
  out << "type " << image->getType() << " @" << static_cast<const void*>(image);
  if (auto* stub = dynamic_cast<const StubFrameImage*>(image)) out << " tag " << stub->tag;
  if (auto* bitmap = dynamic_cast<const FrameImageDataBitmap*>(image))
    out << " bounds " << bitmap->minX << "," << bitmap->maxX << "," << bitmap->minY << ","
        << bitmap->maxY << " pixels " << bitmapPixelHash(*bitmap);
  if (auto* vector = dynamic_cast<const FrameImageDataVector*>(image)) {
    const VectorShape& s = vector->shape;
    out << " shape filled " << s.isFilled << " stroked " << s.hasStroke << " width "
        << s.strokeWidth << " fill " << s.fillColor.r << "," << s.fillColor.g << ","
        << s.fillColor.b << "," << s.fillColor.a << " stroke " << s.strokeColor.r << ","
        << s.strokeColor.g << "," << s.strokeColor.b << "," << s.strokeColor.a;
    for (const VectorCurve& c : s.curves) {
      out << " [" << (c.isClosed ? "closed" : "open");
      for (const VectorNode& n : c.nodes)
        out << " (" << n.pos.x << "," << n.pos.y << " in " << n.inHandle.x << ","
            << n.inHandle.y << " out " << n.outHandle.x << "," << n.outHandle.y << " c"
            << n.continuity << ")";
      out << "]";
    }
  }
}

inline void dumpEffect(std::ostringstream& out, const ImageEffect& e) {
  out << "  effect " << e.getName() << " v" << e.version << " collapsed " << e.collapsed << "\n";
  for (const EffectKeyframe& k : e.keyframes) {
    out << "   key " << k.frame << " enabled " << k.enabled << ":";
    for (const LxParameter& p : k.params) {
      out << " " << p.name << "=";
      switch (p.myType) {
        case LxParameter::TYPE_BOOL: out << p.getBoolVal(); break;
        case LxParameter::TYPE_INT: out << p.getIntVal(); break;
        case LxParameter::TYPE_DOUBLE: out << p.getDoubleVal(); break;
        case LxParameter::TYPE_STRING: out << p.getStringVal(); break;
        case LxParameter::TYPE_COLOR: {
          const DoubleColor& c = p.getColorVal();
          out << c.r << "," << c.g << "," << c.b << "," << c.a;
          break;
        }
        default: out << "type" << p.myType;
      }
    }
    out << "\n";
  }
}

inline void dumpLayer(std::ostringstream& out, const DocumentLayer& l, const std::string& indent) {
  out << indent << "layer " << l.name.getCString() << " @" << static_cast<const void*>(&l)
      << " opacity " << l.opacity << " blend " << l.blendMode << " masked " << l.parentMasked
      << " fxToChildren " << l.fxToChildren << " reference " << l.reference << " tweening "
      << l.tweening << " perFrame " << l.perFrameImages << " current " << l.currentFrame
      << " custom pivot ";
  // The stored pivot means nothing while the switch is off.
  if (l.customPivot) {
    out << l.pivot.x << "," << l.pivot.y;
  } else {
    out << "off";
  }
  out << "\n";
  for (int i = 0; i < l.frames.count; ++i) {
    const LayerFrame& f = l.frames[i];
    const LayerTransform& t = f.transform;
    out << indent << " frame " << i << " keys " << f.keyTransform << f.keyVisibility
        << f.keyImage << " visible " << f.visible << " transform " << t.offsetX << ","
        << t.offsetY << "," << t.offsetZ << " r" << t.rotation << " s" << t.scaleX << ","
        << t.scaleY << "," << t.scaleZ << " image ";
    dumpImage(out, f.image);
    out << "\n";
  }
  for (int i = 0; i < l.effects.count; ++i) dumpEffect(out, *l.effects[i]);
  for (int i = 0; i < l.children.count; ++i) dumpLayer(out, *l.children[i], indent + "  ");
}

inline std::string dumpDocument(const AppDocument& doc) {
  std::ostringstream out;
  out << "document " << doc.width << "x" << doc.height << " pixel " << doc.pixelWidth << "x"
      << doc.pixelHeight << " frames " << doc.frameCount << " current " << doc.currentFrame
      << "\n";
  dumpLayer(out, doc.master, "");
  return out.str();
}

// The dump without the objects' identities: for two separate documents that
// should hold the same content (one read back from a file, say).
inline std::string dumpDocumentContent(const AppDocument& doc) {
  static const std::regex address(" @0x[0-9a-fA-F]+");
  return std::regex_replace(dumpDocument(doc), address, "");
}

// Equal dumps; otherwise the first line that differs, from both.
inline ::testing::AssertionResult sameDump(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  std::istringstream a(expected), b(actual);
  std::string la, lb;
  int line = 1;
  while (true) {
    const bool moreA = static_cast<bool>(std::getline(a, la));
    const bool moreB = static_cast<bool>(std::getline(b, lb));
    if (!moreA && !moreB) break;
    if (!moreA || !moreB || la != lb)
      return ::testing::AssertionFailure() << "line " << line << "\n expected: " << la
                                           << "\n   actual: " << lb;
    ++line;
  }
  return ::testing::AssertionFailure() << "dumps differ";
}

}  // namespace qbtest
