#pragma once

#include <cstdint>

#include "document/render/BitmapDrawPlan.h"
#include "document/FrameImageData.h"
#include "std_core/IntImage.h"

class ImageBufferPool;

// The pixel content of one frame of one layer: a document-size RGBA 8-bit
// image. While its layer is not being worked on the image is compacted to the
// rectangle of its non-transparent pixels and rebuilt on demand.
//
// States:
//  - full: fullImage held; compactImage null; compactX/Y, fullWidth/Height -1.
//  - compact: compactImage held, fullImage null; it covers columns compactX ..
//    compactX + its width - 1 and rows likewise of a fullWidth x fullHeight
//    image that is transparent (0, 0, 0, 0) everywhere else.
//  - blank: neither image (a clone of a blank frame); draws nothing, size 0.
// The empty compact state (makeEmpty) holds a 1 x 1 transparent compactImage
// at (0, 0) with the bounds 0, -1, 0, -1.
//
// The four content bounds (inclusive, full-image coordinates) describe the
// same rectangle in both states; -1 when nothing is known. Code that reads or
// writes the pixels directly calls rebuildFullImage first, works on fullImage
// and then recomputes the bounds (updateContentBounds).
class FrameImageDataBitmap : public FrameImageData {
 public:
  IntImage* fullImage = nullptr;  // owned
  int32_t minX = -1;
  int32_t maxX = -1;
  int32_t minY = -1;
  int32_t maxY = -1;
  IntImage* compactImage = nullptr;  // owned
  int32_t compactX = -1;
  int32_t compactY = -1;
  int32_t fullWidth = -1;
  int32_t fullHeight = -1;
  // In the compact state, a number no other compact state of any frame image
  // ever gets (a new one each time compactImage is set); 0 otherwise. What
  // is drawn from a compact image can be kept under it.
  uint64_t compactSerial = 0;

  // A blank frame image.
  FrameImageDataBitmap() = default;
  // The full state holding a deep copy of image (same size, format and
  // depth), bounds from the content scan. A null image gives a blank frame.
  explicit FrameImageDataBitmap(const IntImage* image);
  FrameImageDataBitmap(const FrameImageDataBitmap&) = delete;
  FrameImageDataBitmap& operator=(const FrameImageDataBitmap&) = delete;
  ~FrameImageDataBitmap() override;

  FrameImageData* clone(bool withContent) const override;
  // Inverse mapping, nearest pixel: every target pixel whose centre maps into
  // the content onto a source pixel with alpha != 0 takes that pixel's four
  // bytes; no blending. target must be RGBA 8-bit.
  void draw(IntImage* target, const MatrixOld* matrix) const override;
  void compact() override;
  // compact(), handing the full image's buffer to pool (when not null)
  // instead of freeing it, so that a later rebuildFullImage(pool) finds warm
  // pages.
  void compact(ImageBufferPool* pool);
  int getType() const override { return TYPE_BITMAP; }
  Float3 getSize() const override;
  Float3 getOrigin() const override { return {}; }
  bool hasContent() const override;
  Float3 getContentMax() const override;
  Float3 getContentMin() const override;
  Float3 getCenter() const override;
  bool canTween() const override { return false; }
  FrameImageData* createTween(const FrameImageData*, float) const override { return nullptr; }

  // The empty compact state for a fullWidth x fullHeight image of that format
  // and depth; any full image is freed. Only for a frame without compactImage.
  void makeEmpty(int width, int height, int format, int bitDepth);
  // Compact to full: a fullWidth x fullHeight image written by
  // writeFullImageInto; the bounds are kept. Nothing without compactImage.
  // With a pool, the full image's buffer comes from it (a recycled buffer of
  // the same shape when one is held).
  void rebuildFullImage(ImageBufferPool* pool = nullptr);
  // Writes the image as its full image into rows top .. top + full height - 1
  // of target, which is as wide as the full image and has the held image's
  // format and depth: the compact pixels in place and (0, 0, 0, 0) around
  // them, or fullImage's rows; every pixel of those rows is written (a
  // recycled buffer needs no clearing), no other row is touched, rows in
  // parallel. The frame stays in its state. Nothing for a blank frame.
  void writeFullImageInto(IntImage& target, int top) const;
  // Whether any pixel of the full image has a non-zero alpha (a format
  // without alpha: any pixel at all), by the content scan of the pixels held
  // rather than the stored bounds, and without rebuilding.
  bool hasVisiblePixel() const;
  // Bounds from the content scan of fullImage (all -1 without pixels).
  void updateContentBounds();
  // The alpha sample of pixel (x, y) of the image as a full image, in the
  // image's own depth (a format without alpha answers the largest sample),
  // read without rebuilding: from fullImage when held, else from
  // compactImage at (x - compactX, y - compactY); 0 outside the image, for
  // every pixel outside the compact rectangle and for a blank frame.
  int alphaAt(int x, int y) const;
  // How draw() maps into a target of that size (see BitmapDrawPlan).
  BitmapDrawPlan drawPlan(int targetWidth, int targetHeight, const MatrixOld* matrix) const;

 private:
  void setBoundsFromScan(const IntImage& image);
};
