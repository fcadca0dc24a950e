#pragma once

#include <cstdint>

#include "document/DocumentLayersManager.h"
#include "document/ImageBufferPool.h"
#include "document/UndoCommand.h"
#include "document/UndoHistory.h"
#include "std_core/GrowArray.h"
#include "std_core/LxRGBColor.h"

// One open document: the layer tree and animation state, its undo history,
// its palette and its file-level settings.
class AppDocument : public DocumentLayersManager {
 public:
  static constexpr int32_t kFormatVersion = 7;

  // Pixel buffers recycled between image undo steps; declared before the
  // history, so that it outlives every step.
  ImageBufferPool imageBuffers;
  UndoHistory history;
  // The image step of a pixel edit in progress, handed to the history when
  // the edit ends. Owned.
  UndoCommand* pendingImageUndo = nullptr;
  GrowArray<LxRGBColor> palette;
  int32_t version = kFormatVersion;
  // Reference layers drawn above or below the rendering; -1: the user's
  // preference decides.
  int32_t referencePosition = -1;
  int32_t colorProfileId = -1;  // -1: none chosen

  // A new document of one frame with the master alone; no current layer.
  // The size must be one imageSizeAllowed accepts (checked).
  AppDocument(int documentWidth, int documentHeight);
  // Frees the palette and the history's steps before the tree (steps delete
  // the layers they hold outside it), then the pending step, then the rest.
  ~AppDocument();

  // Steps recorded before an edit (LayerUndoRecording.cpp).
  // A visibility step in a group of its own for a layer in the tree (the
  // master included); nothing for a layer outside it.
  void pushLayerVisibilityUndo(DocumentLayer* layer);
  // A vector step for the current layer when it is a vector layer in the
  // tree: the shape in force at its current frame, or a default shape and
  // frame -1 without one.
  void pushVectorLayerUndo();
  // One group: an animation snapshot, then a transform step for the current
  // layer. Nothing without a current layer in the tree.
  void pushLayerTransformUndo();

  // Renders the document into out (allocated by the caller, RGBA 8-bit). With
  // the pixel preview on or forcePixelized, out is first reduced to the
  // pixelized size when that is smaller in both dimensions, and effects
  // change pixels. only: see renderImage; the master means everything.
  void renderFrame(IntImage* out, bool forcePixelized, DocumentLayer::FrameParameters frame,
                   DocumentLayer* only);
};

// The open documents shared by the main window and the canvas.
class DocumentList {
 public:
  AppDocument** data = nullptr;  // owned, as are the documents
  int32_t count = 0;
  int32_t capacity = 0;
  int32_t currentIndex = -1;  // -1: no current document
  LxRGBColor backgroundColor;  // the workspace around the document

  DocumentList() = default;
  DocumentList(const DocumentList&) = delete;
  DocumentList& operator=(const DocumentList&) = delete;
  ~DocumentList();

  // Appends a document (the list owns it) and makes it current.
  void addDocument(AppDocument* document);
  // A new document of that size, appended and made current.
  AppDocument* addNewDocument(int width, int height);
  // Deletes every document and frees the storage; currentIndex stays.
  void deleteAll();
};
