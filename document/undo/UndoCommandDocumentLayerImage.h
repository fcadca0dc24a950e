#pragma once

#include <cstddef>
#include <cstdint>

#include "document/undo/TouchedTileCopy.h"
#include "document/undo/UndoCommand.h"
#include "std_core/IntImage.h"

class AppDocument;
class DocumentLayer;
class FrameImageDataBitmap;

// The pixels a pixel edit changed in one bitmap frame. Built when the edit
// begins and added when it ends, when finish keeps only the rectangle of
// changed pixels. Undo and redo exchange that rectangle with the frame's
// pixels, recompute the frame's content bounds and make the layer and frame
// current.
//
// What it keeps meanwhile of the pixels before the edit:
//  - WholeFrame: a copy of the whole frame, taken by the constructor (into a
//    buffer of the document's pool, which then has the next edit's buffer
//    made ready when this was its last). finish compares the whole frame and
//    keeps the whole copy when nothing changed or the changes reach all four
//    edges, so the step is recorded even for an edit that changed nothing;
//    otherwise it cuts the rectangle out of the copy into `image`.
//  - TouchedArea: nothing at first; the edit calls keepBeforeWrite before
//    each write, which copies the tiles the write may reach (TouchedTileCopy),
//    and finish compares those alone. The tiles holding a changed pixel stay
//    as the step's pixels (no copy of the rectangle is made: `image` stays
//    null), the others are freed; undo and redo exchange the tiles' part of
//    the rectangle with the frame (the rest of the rectangle is the same
//    before and after). An edit that changed no pixel leaves the step
//    without pixels (changesNothing): its caller drops it rather than record
//    a change nobody made. Writes the edit does not announce are not
//    recorded, so every writer into the frame while such a step is pending
//    announces its writes: the edit itself, and the undo and redo of other
//    image steps (which announce theirs to the document's pending step).
class UndoCommandDocumentLayerImage : public UndoCommand {
 public:
  enum class Keeps { WholeFrame, TouchedArea };

  // WholeFrame: owned; null when the layer was no bitmap layer. TouchedArea:
  // always null (the kept tiles hold the pixels).
  IntImage* image = nullptr;
  int32_t x = 0;  // where the kept rectangle sits in the frame's full image
  int32_t y = 0;
  int32_t frame = 0;
  DocumentLayer* layer = nullptr;  // kept alive by the history's order
  AppDocument* document = nullptr;

  UndoCommandDocumentLayerImage(DocumentLayer* layer, AppDocument* document,
                                Keeps keeps = Keeps::WholeFrame);
  // The pixels go back to the document's buffer pool.
  ~UndoCommandDocumentLayerImage() override;

  // TouchedArea, before finish: target is about to be written inside box
  // (its full image's pixels, clipped there). When target is this step's
  // frame image, the pixels there are kept as they are now wherever they
  // are not kept yet. Nothing otherwise.
  void keepBeforeWrite(const FrameImageDataBitmap* target, const IntImage::Bounds& box);
  // TouchedArea: whether the edit left every pixel as it was (worked out
  // once, here or in finish; the frame is not touched after). WholeFrame
  // steps answer false: they are recorded whatever the edit did.
  bool changesNothing();

  // The rectangle undo and redo exchange (width 0 when none: no bitmap
  // layer, or a TouchedArea step that changed nothing or is not finished).
  IntImage::Bounds rectangle() const;
  // The bytes of pixels the step keeps: its image's, or its tiles'.
  size_t keptBytes() const;

  bool finish() override;
  bool undo() override;
  bool redo() override { return undo(); }

 private:
  // The bitmap frame image in force at `frame` with its full image rebuilt,
  // or null.
  FrameImageDataBitmap* frameImage() const;
  // WholeFrame: exchanges image with its rectangle of full.
  void exchangeImage(IntImage& full);
  // TouchedArea: finds the changed rectangle and keeps only the tiles it
  // needs (none when no pixel changed). Once.
  void settleTouchedArea();

  Keeps keeps_ = Keeps::WholeFrame;
  bool settled_ = false;
  // TouchedArea: the frame image in force when the edit began, only ever
  // compared with (its writes are the ones kept), what was kept and, once
  // settled, the changed rectangle.
  const FrameImageDataBitmap* touchedFrame_ = nullptr;
  TouchedTileCopy touched_;
  IntImage::Bounds touchedBox_;
};
