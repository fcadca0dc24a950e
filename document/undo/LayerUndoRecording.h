#pragma once

class AppDocument;
class FrameImageDataVector;

// An effects step for the document's current layer, by its path ("Master"
// for the master; the empty path, read as the master, for a layer outside
// the tree). No group of its own.
void pushLayerEffectsUndo(AppDocument* document);

// The vector frame image in force at the current frame of the document's
// current layer, when that layer is a vector layer in the tree; else null.
FrameImageDataVector* getCurrentVectorFrame(AppDocument* document);
