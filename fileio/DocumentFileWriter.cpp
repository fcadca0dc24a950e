#include <atomic>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/FrameImageDataVector.h"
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
#include "std_core/DoubleColor.h"
#include "std_core/IntImage.h"
#include "std_core/NumberText.h"

namespace {

std::string intText(long long value) { return qb::formatInt(value); }
std::string floatText(float value) { return qb::formatDouble(static_cast<double>(value)); }
const char* switchText(bool on) { return on ? "1" : "0"; }

XmlNode& appendChild(XmlNode& parent, const char* name) {
  parent.children.emplace_back(name, "");
  return parent.children.back();
}

// One layer image file to write: the frame image it comes from and the name
// it was given in writing order.
struct ImageFileJob {
  FrameImageData* image = nullptr;
  std::string name;  // without ".kfiz"
};

class DocumentWriter {
 public:
  DocumentWriter(AppDocument* document, bool asTemplate)
      : document_(document), asTemplate_(asTemplate) {}

  // The whole "document" element; the image files it names are queued.
  XmlNode build() {
    XmlNode root;
    XmlNode& element = appendChild(root, "document");
    element.setAttribute("version", intText(document_->version));

    XmlNode& info = appendChild(element, "info");
    info.setAttribute("referenceposition", intText(document_->referencePosition));
    info.setAttribute("colorprofileid", intText(document_->colorProfileId));

    writeColorListElement(appendChild(element, "palette"), GrowString("colors"),
                          document_->palette);

    writeDimensions(appendChild(element, "dimensions"));

    GrowArray<DocumentLayer*> layers = collectDescendants(document_->master.children);
    layers.add(&document_->master);
    for (int i = 0; i < layers.count; ++i) {
      DocumentLayer* layer = layers[i];
      const int currentFrame = layer->currentFrame;
      layer->setCurrentFrame(0);
      writeLayer(element, layer);
      layer->setCurrentFrame(currentFrame);
    }
    return root;
  }

  // Writes the queued image files into folder, several at a time; the names
  // were fixed in writing order. False when any of them failed.
  bool writeImageFiles(const std::string& folder) {
    std::atomic<bool> allWritten{true};
    qb::parallelForRows(static_cast<int>(jobs_.size()), [&](int i) {
      if (!writeImageFile(folder, jobs_[static_cast<size_t>(i)])) allWritten = false;
    });
    return allWritten;
  }

 private:
  void writeDimensions(XmlNode& dimensions) const {
    dimensions.setAttribute("width", intText(document_->width));
    dimensions.setAttribute("height", intText(document_->height));
    dimensions.setAttribute("pixwidth", intText(document_->pixelWidth));
    dimensions.setAttribute("pixheight", intText(document_->pixelHeight));
    dimensions.setAttribute("framecount", intText(document_->frameCount));
    // Seconds per frame, for readers of the older form; computed in float as
    // it always was, so 24 fps stores 0.041667. It is worked out from the
    // rate as the file holds it, in six decimals, which is what a reader
    // gets back: a rate such as 0.0100244 stores 0.010024, and the file read
    // and written again must give the same seconds.
    const std::string rate = floatText(document_->framesPerSecond);
    const float storedRate = qb::readFloatText(rate, document_->framesPerSecond);
    dimensions.setAttribute("frameduration", floatText(1.0f / storedRate));
    dimensions.setAttribute("framespersecond", rate);
    if (document_->customStartFrame >= 0)
      dimensions.setAttribute("customstartframe", intText(document_->customStartFrame));
    if (document_->customEndFrame >= 0)
      dimensions.setAttribute("customendframe", intText(document_->customEndFrame));
    dimensions.setAttribute("animationstyle", intText(document_->animationStyle));
  }

  void writeLayer(XmlNode& documentElement, DocumentLayer* layer) {
    XmlNode& element = appendChild(documentElement, "layer");
    element.setAttribute("name", layer->name.getCString());
    element.setAttribute("path", document_->getLayerPath(layer).getCString());
    element.setAttribute("collapsed", switchText(layer->hasChildren() && layer->collapsed));
    element.setAttribute("parentmasked", switchText(layer->parentMasked));
    element.setAttribute("fxtochildren", switchText(layer->fxToChildren));
    element.setAttribute("opacity", floatText(layer->opacity));
    element.setAttribute("reference", switchText(layer->reference));
    const FrameImageData* firstImage = layer->frames[0].image;
    element.setAttribute("tweening",
                         switchText(layer->tweening && (!firstImage || firstImage->canTween())));
    element.setAttribute("blendmode", intText(layer->blendMode));
    writeTransformAttributes(element, layer->transformAtFrame(-1));
    element.setAttribute("visible", switchText(layer->frames[0].visible));
    if (layer->customPivot) {
      element.setAttribute("pivotx", floatText(layer->pivot.x));
      element.setAttribute("pivoty", floatText(layer->pivot.y));
    }

    for (int e = 0; e < layer->effects.count; ++e) {
      const ImageEffect* effect = layer->effects[e];
      std::vector<int32_t> frames;
      for (const EffectKeyframe& keyframe : effect->keyframes) frames.push_back(keyframe.frame);
      for (int32_t frame : frames) writeEffectElement(effect, element, frame);
    }

    const int type = layer->getLayerType();
    std::string firstImageFile;
    if (type == DocumentLayer::TYPE_MASTER) {
      element.setAttribute("type", "master");
    } else if (type == DocumentLayer::TYPE_VECTOR) {
      element.setAttribute("type", "vector");
    } else if (type == DocumentLayer::TYPE_BITMAP) {
      element.setAttribute("type", "bitmap");
      firstImageFile = queueImageFile(layer->frames[0].image);
      element.setAttribute("file", firstImageFile);
    }

    XmlNode& keyframes = appendChild(element, "keyframes");
    keyframes.setAttribute("perframeimages", switchText(layer->perFrameImages));
    for (int i = 0; i < layer->frames.count; ++i) {
      const LayerFrame& record = layer->frames[i];
      XmlNode& frame = appendChild(keyframes, "frame");
      frame.setAttribute("index", intText(i));
      if (record.keyTransform) {
        frame.setAttribute("keytransform", "1");
        writeTransformAttributes(frame, record.transform);
      }
      if (record.keyVisibility) {
        frame.setAttribute("keyvisibility", "1");
        frame.setAttribute("visibility", switchText(record.visible));
      }
      if (!(layer->perFrameImages || record.keyImage) || !record.image) continue;
      const int imageType = record.image->getType();
      if (imageType != FrameImageData::TYPE_BITMAP && imageType != FrameImageData::TYPE_VECTOR)
        continue;
      if (record.keyImage) frame.setAttribute("keyimage", "1");
      if (imageType == FrameImageData::TYPE_BITMAP) {
        frame.setAttribute("imagefile", i == 0 ? firstImageFile : queueImageFile(record.image));
      } else {
        writeBezierImageElement(frame,
                                static_cast<const FrameImageDataVector*>(record.image)->shape);
      }
    }
  }

  // The file name ("image_N.kfiz") the image will be written under.
  std::string queueImageFile(FrameImageData* image) {
    ImageFileJob job;
    job.image = image;
    job.name = makeImageFileName("image_", "", imageCounter_);
    jobs_.push_back(job);
    return job.name + ".kfiz";
  }

  bool writeImageFile(const std::string& folder, const ImageFileJob& job);

  AppDocument* document_;
  bool asTemplate_;
  int32_t imageCounter_ = 0;
  std::vector<ImageFileJob> jobs_;
  // The raw layer images being compressed, one buffer per image at a time:
  // the few buffers of the writer's threads are reused from frame to frame
  // and freed with the writer.
  ImageBufferPool rawBuffers_;
};

bool DocumentWriter::writeImageFile(const std::string& folder, const ImageFileJob& job) {
  // The frame is read as it is held, compact or full, and left so: its raw
  // layer image is built in a buffer of the writer's own pool.
  const FrameImageDataBitmap* bitmap = static_cast<const FrameImageDataBitmap*>(job.image);
  const IntImage* held = bitmap->fullImage ? bitmap->fullImage : bitmap->compactImage;
  // A blank frame (neither image) counts at the document's size.
  const int width = bitmap->fullImage ? bitmap->fullImage->width
                    : held            ? bitmap->fullWidth
                                      : document_->width;
  const int height = bitmap->fullImage ? bitmap->fullImage->height
                     : held            ? bitmap->fullHeight
                                       : document_->height;
  bool written = false;
  if (!asTemplate_ && !bitmap->hasVisiblePixel()) {
    // A frame without a visible pixel is stored in the blank form, which
    // reads back as the same empty frame without its pixels being decoded:
    // the document's own file never needs more memory to open than the
    // document held. A blank frame draws nothing.
    writeBlankLayerImageFile(folder, job.name, uint32_t(width), uint32_t(height), &written);
    return written;
  }
  const int format = held ? held->pixelFormat : IntImage::INT_IMG_RGBA;
  const int depth = held ? held->bitDepth : IntImage::INT_IMG_8;
  // The template's cleared pixels: every sample of the image's own format
  // (1, 1, 1, 0).
  const DoubleColor cleared(1.0, 1.0, 1.0, 0.0);
  if (format == IntImage::INT_IMG_RGBA && depth == IntImage::INT_IMG_8 &&
      width >= RawLayerImageBuffer::kLeastWidth && height >= 1) {
    RawLayerImageBuffer raw(rawBuffers_, width, height);
    if (asTemplate_) {
      raw.rows().fill(cleared, false);
    } else {
      bitmap->writeFullImageInto(raw.rows(), 1);
    }
    writeRawLayerImageFile(folder, job.name, raw.bytes(), raw.size(), &written);
    return written;
  }
  // Other formats are converted by the raw encoder, and images too narrow
  // for a header row are small: an image of their own.
  IntImage image(width, height, format, depth);
  if (asTemplate_) {
    image.fill(cleared, false);
  } else {
    bitmap->writeFullImageInto(image, 0);
  }
  writeLayerImageFile(folder, job.name, image, &written);
  return written;
}

}  // namespace

void writeTransformAttributes(XmlNode& element, const LayerTransform& transform) {
  element.setAttribute("scalex", floatText(transform.scaleX));
  element.setAttribute("scaley", floatText(transform.scaleY));
  element.setAttribute("rotation", floatText(transform.rotation));
  element.setAttribute("offsetx", floatText(transform.offsetX));
  element.setAttribute("offsety", floatText(transform.offsetY));
}

bool writeDocumentFile(AppDocument* document, const std::string& workFolder,
                       const std::string& filePath, bool asTemplate) {
  DocumentWriter writer(document, asTemplate);
  const XmlNode root = writer.build();
  if (!saveXmlFile(root.children, joinFolderAndName(workFolder, "Document.xml"))) return false;
  if (!writer.writeImageFiles(workFolder)) return false;
  return packFolderArchive(workFolder, filePath);
}
