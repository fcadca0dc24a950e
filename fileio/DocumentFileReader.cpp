#include <algorithm>
#include <cmath>
#include <string>

#include <memory>
#include <new>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/FrameImageDataVector.h"
#include "document/FrameRateRange.h"
#include "document/LayerTree.h"
#include "document/undo/ImageBufferPool.h"
#include "fileio/BezierImageElement.h"
#include "fileio/DocumentFile.h"
#include "fileio/EffectElement.h"
#include "fileio/EntryName.h"
#include "fileio/FolderArchive.h"
#include "fileio/LayerImageFile.h"
#include "fileio/ValueElements.h"
#include "platform/ParallelFor.h"
#include "std_core/ImageByteBudget.h"
#include "std_core/ImageLimits.h"
#include "std_core/IntImage.h"
#include "std_core/NumberText.h"

namespace {

// Attribute values of a file from outside. A value that is present but not a
// usable number counts as missing, so the caller's default applies.

const std::string* findAttribute(const XmlNode& element, const char* name) {
  for (size_t i = 0; i < element.attributeNames.size(); ++i) {
    if (element.attributeNames[i] == name) return &element.attributeValues[i];
  }
  return nullptr;
}

// The number rule: the leading decimal number of the text, finite.
bool readNumber(const XmlNode& element, const char* name, double& value) {
  const std::string* text = findAttribute(element, name);
  if (!text) return false;
  const double number = qb::readDoubleText(*text, std::nan(""));
  if (std::isnan(number)) return false;
  value = number;
  return true;
}

// The number rule for a value held as float: finite as a float too.
bool readFloat(const XmlNode& element, const char* name, float& value) {
  const std::string* text = findAttribute(element, name);
  if (!text) return false;
  const float number = qb::readFloatText(*text, std::nanf(""));
  if (std::isnan(number)) return false;
  value = number;
  return true;
}

// The integer part of the number rule, when it fits an int.
bool readIntegerPart(const XmlNode& element, const char* name, int& value) {
  double number = 0.0;
  if (!readNumber(element, name, number)) return false;
  number = std::trunc(number);
  if (number < -2147483648.0 || number > 2147483647.0) return false;
  value = static_cast<int>(number);
  return true;
}

// The integer rule: the leading base-10 integer.
bool readInteger(const XmlNode& element, const char* name, int& value) {
  const std::string* text = findAttribute(element, name);
  return text && qb::parseInt(*text, value);
}

// A switch by the integer rule: true for a non-zero integer.
bool integerSwitch(const XmlNode& element, const char* name, bool fallback) {
  int value = 0;
  return readInteger(element, name, value) ? value != 0 : fallback;
}

// A switch by the number rule: true for a non-zero number.
bool numberSwitch(const XmlNode& element, const char* name, bool fallback) {
  double value = 0.0;
  return readNumber(element, name, value) ? value != 0.0 : fallback;
}

const XmlNode* firstChild(const XmlNode& element, const char* name) {
  for (const XmlNode& child : element.children) {
    if (child.name == name) return &child;
  }
  return nullptr;
}

int countChildren(const XmlNode& element, const char* name) {
  int count = 0;
  for (const XmlNode& child : element.children) count += child.name == name ? 1 : 0;
  return count;
}

constexpr int kBlendModeCount = 12;
constexpr int kAnimationStyleCount = 3;

// The layer images a document names, decoded several at a time before the
// layers are built, and handed out in the order the layers ask for them:
// each bitmap layer's "file", then the "imagefile" of its frames after the
// first.
class LayerImageQueue {
 public:
  void collect(const XmlNode& document) {
    for (const XmlNode& layer : document.children) {
      if (layer.name != "layer" || layer.getAttribute("type", "") != "bitmap") continue;
      add(layer.getAttribute("file", ""));
      const XmlNode* keyframes = firstChild(layer, "keyframes");
      if (!keyframes || countChildren(*keyframes, "frame") > kMaxDocumentFrames) continue;
      for (size_t k = 1; k < keyframes->children.size(); ++k) {
        const XmlNode& frame = keyframes->children[k];
        if (frame.name != "frame") continue;
        if (const std::string* file = findAttribute(frame, "imagefile")) add(*file);
      }
    }
  }

  // Each image decoded and compacted; a name that does not load leaves its
  // place empty. What an image's decoding holds at most (its file's bytes,
  // the pixels its header announces and the decoder's room) is taken from
  // the budget in file order before the decoding starts, and what compacting
  // frees is given back when it ends. When an image does not fit, every
  // decoding under way is let finish and the image is tried once more: its
  // answer is then the one a reading one image at a time gives, so the same
  // file is read or refused whatever the number of threads and their timing.
  // False, leaving the budget exceeded, when the images do not fit (the
  // caller refuses the file).
  //
  // The ".kfiz" images are decoded into buffers of pool, which compacting
  // gives back: a few frame buffers serve every frame. The budget counts
  // each decoding as before; the pool keeps at most its bound of buffers
  // beside it.
  bool decode(const std::string& folder, ImageByteBudget& budget, ImageBufferPool& pool) {
    images_.resize(names_.size());
    qb::TaskGroup group;
    const auto take = [&](uint64_t bytes) {
      if (budget.take(bytes)) return true;
      group.wait();
      budget.clearExceeded();
      return budget.take(bytes);
    };
    for (size_t i = 0; i < names_.size(); ++i) {
      if (!isCompressedLayerImageName(names_[i])) {
        // Other image types are not announced before they are decoded:
        // read here, one at a time, and counted once loaded.
        IntImage image;
        if (!readLayerImageFile(folder, names_[i], &image, &budget)) {
          if (!budget.exceeded()) continue;
          group.wait();
          budget.clearExceeded();
          if (!readLayerImageFile(folder, names_[i], &image, &budget)) {
            if (budget.exceeded()) return false;
            continue;
          }
        }
        const uint64_t taken = imagePixelBytes(image);
        keep(i, std::move(image), taken, budget, nullptr);
        continue;
      }
      auto pending = std::make_shared<Pending>();
      pending->bytes = readCompressedLayerImageBytes(folder, names_[i], pending->size);
      if (!pending->bytes) continue;
      uint32_t blankWidth = 0, blankHeight = 0;
      if (blankLayerImageSize(pending->bytes.get(), pending->size, &blankWidth, &blankHeight)) {
        // Kept as the empty frame that compacting its decoded pixels gives,
        // without decoding them.
        std::unique_ptr<FrameImageDataBitmap> bitmap(new FrameImageDataBitmap());
        bitmap->makeEmpty(int(blankWidth), int(blankHeight), IntImage::INT_IMG_RGBA,
                          IntImage::INT_IMG_8);
        if (!take(imagePixelBytes(*bitmap->compactImage))) return false;
        images_[i] = std::move(bitmap);
        continue;
      }
      pending->cost = pending->size + compressedLayerImageCost(pending->bytes.get(), pending->size);
      if (!take(pending->cost)) return false;
      group.run([this, i, pending, &budget, &pool] {
        // A failed allocation is a failed image, like damage.
        try {
          IntImage image;
          const bool loaded = decodeCompressedLayerImage(pending->bytes.get(), pending->size,
                                                         &image, nullptr, &pool);
          pending->bytes.reset();
          if (loaded) {
            keep(i, std::move(image), pending->cost, budget, &pool);
            return;
          }
        } catch (const std::bad_alloc&) {
        }
        budget.giveBack(pending->cost);
      });
    }
    group.wait();
    return true;
  }

  // The next image, owned by the caller; null when it did not load.
  FrameImageDataBitmap* take() {
    return next_ < images_.size() ? images_[next_++].release() : nullptr;
  }

 private:
  // A ".kfiz" file read and charged, waiting for its decoding.
  struct Pending {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    uint64_t cost = 0;
  };

  // The decoded pixels become image i's full image as they are (no copy),
  // then the frame is compacted (which scans its content bounds) as every
  // frame outside the current layer is, handing the full buffer to pool
  // when given; of the taken bytes, all but what the frame keeps are given
  // back.
  void keep(size_t i, IntImage&& image, uint64_t taken, ImageByteBudget& budget,
            ImageBufferPool* pool) {
    std::unique_ptr<FrameImageDataBitmap> bitmap(new FrameImageDataBitmap());
    bitmap->fullImage = new IntImage(std::move(image));
    bitmap->compact(pool);
    const IntImage* kept = bitmap->fullImage ? bitmap->fullImage : bitmap->compactImage;
    budget.giveBack(taken - std::min<uint64_t>(taken, kept ? imagePixelBytes(*kept) : 0));
    images_[i] = std::move(bitmap);
  }

  void add(const std::string& name) {
    if (static_cast<long long>(names_.size()) < kMaxDocumentFrameRecords) names_.push_back(name);
  }

  std::vector<std::string> names_;
  std::vector<std::unique_ptr<FrameImageDataBitmap>> images_;
  size_t next_ = 0;
};

// The image of a new vector layer and of vector frames read without a shape
// of their own: no curves, fill off, stroke on, bounds zero.
FrameImageDataVector* newDefaultVectorImage() {
  VectorShape shape;
  shape.isFilled = false;
  FrameImageDataVector* image = new FrameImageDataVector(shape);
  image->boundsMin = image->boundsMax = Float3{};
  return image;
}

// Which keys the older document-level "frame" > "layerstate" elements set.
struct OlderFrameKeys {
  bool transform = false;
  bool visibility = false;
};

class DocumentReader {
 public:
  DocumentReader(AppDocument* document, const std::string& workFolder, uint64_t imageByteBudget)
      : document_(document), folder_(workFolder), budget_(imageByteBudget) {}

  int read(const XmlNode& element) {
    double version = 0.0;
    if (!readNumber(element, "version", version)) return kDocumentNotRead;
    const int result = version > document_->version ? kDocumentLoadedNewer : kDocumentLoaded;

    if (const XmlNode* info = firstChild(element, "info")) {
      int position = 0;
      if (readIntegerPart(*info, "referenceposition", position))
        document_->referencePosition = position < 0 ? -1 : 1;
      readIntegerPart(*info, "colorprofileid", document_->colorProfileId);
    }

    const XmlNode* dimensions = firstChild(element, "dimensions");
    if (!dimensions || !readDimensions(*dimensions)) return kDocumentNotRead;

    OlderFrameKeys olderKeys;
    if (const XmlNode* animation = firstChild(element, "animation")) {
      int style = -1;
      readInteger(*animation, "animatestyle", style);
      olderKeys.transform = style == 0 || style == 2;
      olderKeys.visibility = style == 1 || style == 2;
    }

    if (const XmlNode* palette = firstChild(element, "palette")) readPalette(*palette);

    images_.collect(element);
    if (!images_.decode(folder_, budget_, document_->imageBuffers)) return kDocumentNotRead;
    for (const XmlNode& child : element.children) {
      if (child.name != "layer") continue;
      if (!readLayer(child)) break;
    }
    if (failed_ || budget_.exceeded()) return kDocumentNotRead;

    readOlderFrames(element, olderKeys);
    if (failed_) return kDocumentNotRead;

    // Every layer gets the length of the longest.
    const GrowArray<DocumentLayer*> all = collectLayerAndDescendants(&document_->master);
    long long longest = 1;
    for (int i = 0; i < all.count; ++i) longest = std::max<long long>(longest, all[i]->frames.count);
    if (longest * all.count > kMaxDocumentFrameRecords) return kDocumentNotRead;
    document_->updateFrameCountFromLayers();

    if (duration_ > 0.0f) {
      document_->framesPerSecond =
          clampedFramesPerSecond(static_cast<float>(document_->frameCount) / duration_);
    }
    document_->setCurrentFrame(0);
    document_->setCurrentLayer(&document_->master);
    return result;
  }

  bool damaged() const { return damaged_; }

 private:
  // The sizes, the rate and the animation settings; false when the sizes
  // cannot make a document.
  bool readDimensions(const XmlNode& dimensions) {
    int width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
    if (!readIntegerPart(dimensions, "width", width) ||
        !readIntegerPart(dimensions, "height", height) ||
        !readIntegerPart(dimensions, "pixwidth", pixelWidth) ||
        !readIntegerPart(dimensions, "pixheight", pixelHeight) ||
        !imageSizeAllowed(width, height) || !imageSizeAllowed(pixelWidth, pixelHeight)) {
      return false;
    }
    document_->width = width;
    document_->height = height;
    document_->pixelWidth = pixelWidth;
    document_->pixelHeight = pixelHeight;

    float rate = 0.0f;
    float seconds = 0.0f;
    if (readFloat(dimensions, "framespersecond", rate)) {
      document_->framesPerSecond = clampedFramesPerSecond(rate);
    } else if (readFloat(dimensions, "frameduration", seconds) && seconds != 0.0f) {
      document_->framesPerSecond = clampedFramesPerSecond(1.0f / seconds);
    } else {
      readFloat(dimensions, "duration", duration_);
    }

    int frame = -1;
    document_->customStartFrame = readInteger(dimensions, "customstartframe", frame) ? frame : -1;
    frame = -1;
    document_->customEndFrame = readInteger(dimensions, "customendframe", frame) ? frame : -1;
    int style = 0;
    if (readInteger(dimensions, "animationstyle", style))
      document_->animationStyle = style >= 0 && style < kAnimationStyleCount ? style : 0;
    return true;
  }

  // The last child named "colors" replaces the palette.
  void readPalette(const XmlNode& palette) {
    for (const XmlNode& child : palette.children) {
      if (child.getAttribute("name", "") == "colors")
        document_->palette = readColorListElement(child);
    }
  }

  // Builds one layer from its element; false when the element ends the
  // reading of layers.
  bool readLayer(const XmlNode& element) {
    const std::string name = element.getAttribute("name", "");
    const std::string path = element.getAttribute("path", "");
    const std::string type = element.getAttribute("type", "");

    DocumentLayer* layer = nullptr;
    if (type == "master") {
      layer = &document_->master;
      for (int i = 0; i < layer->effects.count; ++i) delete layer->effects[i];
      layer->effects.clear();
      // Its frame-0 state (offset, visibility, custom pivot) is written like
      // any layer's and read back the same way.
      readLayerTransformAttributes(element, layer);
    } else if (type == "vector" || type == "bitmap") {
      if (++layerCount_ > kMaxDocumentLayers) {
        failed_ = true;
        return false;
      }
      FrameImageData* image = nullptr;
      if (type == "vector") {
        image = newDefaultVectorImage();
      } else if (!(image = images_.take())) {
        damaged_ = true;
        return false;
      }
      layer = new DocumentLayer(image, GrowString(name.c_str()));
      if (type == "bitmap") layer->compactFrameImages();
    } else {
      return false;
    }

    if (layer != &document_->master) {
      readLayerTransformAttributes(element, layer);
      layer->collapsed = integerSwitch(element, "collapsed", false);
      layer->parentMasked = integerSwitch(element, "parentmasked", false);
      layer->fxToChildren = integerSwitch(element, "fxtochildren", true);
      float opacity = 1.0f;
      readFloat(element, "opacity", opacity);
      layer->opacity = std::min(std::max(opacity, 0.0f), 1.0f);
      layer->reference = integerSwitch(element, "reference", false);
      layer->tweening = integerSwitch(element, "tweening", false);
      int blendMode = 0;
      readInteger(element, "blendmode", blendMode);
      layer->blendMode = blendMode >= 0 && blendMode < kBlendModeCount ? blendMode : 0;
      document_->addLayer(layer, GrowString(path.c_str()));
    }

    readFrames(element, layer);
    if (failed_) return false;
    readEffects(element, layer);
    return true;
  }

  // The records of the layer's "keyframes": the first child only adds its
  // vector shape to the layer's own record 0; each later "frame" is inserted
  // at its "index" (appended when that is missing or out of range).
  void readFrames(const XmlNode& element, DocumentLayer* layer) {
    GrowArray<LayerFrame> records = layer->frames;
    bool perFrameImages = false;
    if (const XmlNode* keyframes = firstChild(element, "keyframes")) {
      perFrameImages = numberSwitch(*keyframes, "perframeimages", false);
      const int frameCount = countChildren(*keyframes, "frame");
      recordCount_ += frameCount;
      if (frameCount > kMaxDocumentFrames || recordCount_ > kMaxDocumentFrameRecords) {
        failed_ = true;
        return;
      }
      int k = 0;
      for (const XmlNode& child : keyframes->children) {
        if (child.name == "frame") readFrameRecord(child, k, layer, records);
        ++k;
      }
    }
    layer->setFrames(records, false, perFrameImages);
  }

  void readFrameRecord(const XmlNode& frame, int k, DocumentLayer* layer,
                       GrowArray<LayerFrame>& records) {
    LayerFrame record;
    int index = -1;
    readIntegerPart(frame, "index", index);
    if (numberSwitch(frame, "keytransform", false)) {
      record.keyTransform = true;
      readTransformAttributes(frame, &record.transform);
    }
    if (numberSwitch(frame, "keyvisibility", false)) {
      record.keyVisibility = true;
      record.visible = numberSwitch(frame, "visibility", true);
    }
    record.keyImage = numberSwitch(frame, "keyimage", false);
    const int type = layer->getLayerType();
    if (k > 0 && type == DocumentLayer::TYPE_BITMAP && findAttribute(frame, "imagefile")) {
      // The frame keeps its keys without an image of its own.
      record.image = images_.take();
      if (!record.image) damaged_ = true;
    }
    const XmlNode* bezierimage = firstChild(frame, "bezierimage");
    if (bezierimage && type == DocumentLayer::TYPE_VECTOR) {
      FrameImageData* target = k == 0 ? layer->frames[0].image : newDefaultVectorImage();
      if (k > 0) record.image = target;
      readShapes(*bezierimage, static_cast<FrameImageDataVector*>(target), layer);
    }
    if (k == 0) return;
    if (index >= 0 && index <= records.count) {
      records.insert(index, record);
    } else {
      records.add(record);
    }
  }

  // One shape goes to the target image. Any other number of shapes splits:
  // the layer applies its effects to its children and gets one child per
  // shape, appended as "Shape n-1" down to "Shape 0", each holding the
  // layer's transform at its current frame.
  void readShapes(const XmlNode& bezierimage, FrameImageDataVector* target, DocumentLayer* layer) {
    std::vector<VectorShape> shapes = readBezierImageElement(bezierimage);
    if (shapes.size() == 1) {
      target->shape = std::move(shapes[0]);
      target->computeBounds();
      return;
    }
    // An empty "bezierimage" is how an empty shape is written (a group's
    // own frame): it splits nothing and leaves the layer's switch as stored.
    if (shapes.empty()) return;
    layer->fxToChildren = true;
    const LayerTransform transform = layer->transformAtFrame(-1);
    for (size_t i = shapes.size(); i-- > 0;) {
      if (++layerCount_ > kMaxDocumentLayers) {
        failed_ = true;
        return;
      }
      const std::string name = "Shape " + qb::formatInt(static_cast<long long>(i));
      DocumentLayer* child =
          new DocumentLayer(new FrameImageDataVector(shapes[i]), GrowString(name.c_str()));
      child->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, -1, false);
      child->frames[child->currentFrame].transform = transform;
      layer->insertChild(child, -1);
    }
  }

  // "effect" starts an effect; each "effectkeyframe" after it adds a keyframe
  // at its "keyframe" frame holding the values it stores.
  void readEffects(const XmlNode& element, DocumentLayer* layer) {
    ImageEffect* current = nullptr;
    for (const XmlNode& child : element.children) {
      if (child.name == "effect") {
        current = readEffectElement(child, folder_, &budget_);
        if (current) layer->effects.add(current);
      } else if (child.name == "effectkeyframe" && current) {
        // Its images are counted as kept: the keyframe takes copies of them.
        const std::unique_ptr<ImageEffect> keyed(readEffectElement(child, folder_, &budget_));
        int frame = 0;
        if (!keyed || keyed->getTypeId() != current->getTypeId() ||
            !readInteger(child, "keyframe", frame) || frame < 1) {
          continue;
        }
        current->setKeyframe(frame, true, {});
        EffectKeyframe& target = current->keyframeAtFrame(frame);
        const EffectKeyframe& source = keyed->keyframeAtFrame(frame);
        const size_t count = std::min(current->keyframes[0].params.size(),
                                      std::min(target.params.size(), source.params.size()));
        for (size_t j = 0; j < count; ++j) target.params[j] = source.params[j];
        target.enabled = keyed->keyframes[0].enabled;
      }
    }
  }

  // The document-level "frame" elements of older files, one per animation
  // frame: each "layerstate" sets the state of the layer its "path" names.
  void readOlderFrames(const XmlNode& element, OlderFrameKeys keys) {
    if (countChildren(element, "frame") > kMaxDocumentFrames) {
      failed_ = true;
      return;
    }
    int k = 0;
    for (const XmlNode& frame : element.children) {
      if (frame.name != "frame") continue;
      if (document_->frameCount <= k) {
        const GrowArray<DocumentLayer*> all = collectLayerAndDescendants(&document_->master);
        if (static_cast<long long>(k + 1) * all.count > kMaxDocumentFrameRecords) {
          failed_ = true;
          return;
        }
        document_->frameCount = std::max(document_->frameCount, k) + 1;
        for (int i = 0; i < all.count; ++i) all[i]->insertFrame(k);
      }
      for (const XmlNode& state : frame.children) {
        if (state.name != "layerstate") continue;
        DocumentLayer* layer =
            layerFromPath(document_, GrowString(state.getAttribute("path", "").c_str()));
        if (!layer) continue;
        layer->setCurrentFrame(k);
        if (keys.transform) layer->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, -1, true);
        if (keys.visibility) layer->setKeyframe(DocumentLayer::KEY_VISIBILITY, true, -1, true);
        readLayerTransformAttributes(state, layer);
      }
      ++k;
    }
  }

  AppDocument* document_;
  std::string folder_;
  LayerImageQueue images_;
  ImageByteBudget budget_;
  int layerCount_ = 0;
  float duration_ = 0.0f;  // seconds of the whole animation, older files
  long long recordCount_ = 0;
  bool failed_ = false;
  bool damaged_ = false;  // an image file the document names did not load
};

}  // namespace

void readTransformAttributes(const XmlNode& element, LayerTransform* transform) {
  readFloat(element, "rotation", transform->rotation);
  transform->offsetX = 0.0f;
  transform->offsetY = 0.0f;
  transform->offsetZ = 0.0f;
  transform->scaleX = 1.0f;
  transform->scaleY = 1.0f;
  transform->scaleZ = 1.0f;
  readFloat(element, "offsetx", transform->offsetX);
  readFloat(element, "offsety", transform->offsetY);
  readFloat(element, "scalex", transform->scaleX);
  readFloat(element, "scaley", transform->scaleY);
}

void readLayerTransformAttributes(const XmlNode& element, DocumentLayer* layer) {
  LayerTransform transform = layer->transformAtFrame(-1);
  readTransformAttributes(element, &transform);
  layer->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, layer->currentFrame, true);
  layer->frames[layer->currentFrame].transform = transform;

  int visible = 0;
  if (readInteger(element, "visible", visible)) {
    int key = std::min(layer->currentFrame, layer->frames.count - 1);
    while (key > 0 && !layer->frames[key].keyVisibility) --key;
    layer->frames[std::max(key, 0)].visible = visible != 0;
  }

  float x = 0.0f, y = 0.0f;
  if (readFloat(element, "pivotx", x) && readFloat(element, "pivoty", y)) {
    layer->pivot.x = x;
    layer->pivot.y = y;
    layer->customPivot = true;
  }
}

int readDocumentFile(AppDocument* document, const std::string& workFolder,
                     const std::string& filePath, bool* damaged, uint64_t imageByteBudget) {
  if (damaged) *damaged = false;
  document->dropRenderCache();
  const bool wholeArchive = unpackFolderArchive(filePath, workFolder);
  // Running out of memory anywhere is a file that cannot be opened.
  try {
    XmlNode root;
    loadXmlFile(root, joinFolderAndName(workFolder, "Document.xml"));
    const XmlNode* element = firstChild(root, "document");
    if (!element) return kDocumentNotRead;
    DocumentReader reader(document, workFolder, imageByteBudget);
    const int result = reader.read(*element);
    if (damaged) *damaged = !wholeArchive || reader.damaged();
    return result;
  } catch (const std::bad_alloc&) {
    return kDocumentNotRead;
  }
}
