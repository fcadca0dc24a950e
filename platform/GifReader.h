#pragma once
// The program's own GIF decoder (versions 87a and 89a): walks a whole file held
// in memory, expands each frame's LZW data into palette indices and paints the
// frames one after another onto a full-size RGBA canvas, handing the canvas to
// a callback after each frame.
//
// The file is untrusted: every size is checked against the bytes left, the
// screen and the largest frame must pass imageSizeAllowed before anything is
// allocated, and damaged data ends the walk after the frames decoded so far.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ImageByteBudget;

// One decoded frame as handed to gifReaderComposeFrame. The fields up to
// colorTable keep the order the decoder has always used; decodedCount says how
// many of the frame's indices the image data really held.
struct GifFrameInfo {
  int64_t screenWidth = 0;
  int64_t screenHeight = 0;
  int64_t colorCount = 0;        // entries in colorTable
  int64_t backgroundIndex = 0;   // from the screen descriptor
  int64_t transparentIndex = -1;  // -1 when none
  int64_t interlaced = 0;         // 0 or 1
  int64_t disposal = 0;           // 0 to 3
  int64_t width = 0;
  int64_t height = 0;
  int64_t left = 0;
  int64_t top = 0;
  int64_t delay = 0;       // hundredths of a second
  int64_t frameIndex = 0;  // counts delivered frames from 0
  int64_t frameCount = 0;  // from the first pass; negative when the file has no trailer
  const uint8_t* indices = nullptr;
  const uint8_t* colorTable = nullptr;  // R, G, B per entry
  int64_t decodedCount = 0;  // indices the data held, at most width x height
  // The file's global table (null without one): its entry at the background
  // index is what disposal 2 fills with.
  const uint8_t* globalColorTable = nullptr;
  int64_t globalColorCount = 0;
};

// Everything one decoding of one file needs. The caller fills data, size and
// callback, runs gifReaderLoad and reads the results; the canvases are freed
// with the state.
struct GifReaderState {
  const uint8_t* data = nullptr;
  int64_t size = 0;

  // Called with the canvas (screen width x screen height pixels, bytes R, G,
  // B, A, rows from the top) after each frame. The same buffer comes every
  // time: the callback copies what it keeps.
  std::function<void(unsigned char*, int, int)> callback;

  // The callback may set this (for instance past a memory budget); no
  // further frame is then decoded. The decoder sets it when memory runs out
  // or the budget refuses.
  bool stopRequested = false;

  // The composed frames become a document of the screen's size. With a
  // budget, each canvas the decoder holds (screen width x height x 4 bytes,
  // two when the file restores earlier frames) is taken from it before it is
  // allocated and given back when the decoding ends; with keepsFrames (a
  // caller that keeps a copy of every frame) each frame handed out takes as
  // much again, before the callback, and stays taken for the caller. A take
  // that fails ends the decoding with the frames delivered so far (the
  // budget then says exceeded, and the caller refuses the file).
  ImageByteBudget* budget = nullptr;
  bool keepsFrames = false;

  // Set by the first pass, before the first callback, so a caller can show
  // "frame i of n": the image descriptors found, negative when the file ends
  // before its trailer.
  int64_t frameCount = 0;
  int64_t framesDelivered = 0;
  // Sum of the delivered frames' delays, in seconds.
  double runningTime = 0;

  int64_t screenWidth = 0;
  int64_t screenHeight = 0;
  // Allocated at frame 0 and freed when gifReaderLoad returns. The saved
  // canvas exists only when a frame of the file restores the previous
  // picture (disposal 3).
  std::vector<unsigned char> canvas;
  std::vector<unsigned char> savedCanvas;
  // 0 while nothing has been saved, else the index of the saving frame plus 1.
  int64_t savedMark = 0;
  // The rectangle [left, right) x [top, bottom) outside which the canvas and
  // the saved canvas agree, so that saving and restoring copy only it.
  int64_t changedLeft = 0, changedTop = 0, changedRight = 0, changedBottom = 0;
  // Bytes the decoder took from the budget for its canvases.
  uint64_t canvasBytesTaken = 0;
};

// Decodes the file in the state, calling the callback once per delivered frame
// in file order. Delivers nothing for a file that is not a GIF, has no frame,
// or has a screen or frame too large to allocate.
void gifReaderLoad(GifReaderState& state);

// The code table of the LZW decoder: 4096 entries of 64 bits, each where the
// entry's string stands in the index buffer and its length.
// gifReaderDecodeLzw expects it directly before the index buffer;
// GifLzwWorkBuffer allocates the two together.
constexpr int64_t kGifCodeTableEntries = 4096;

class GifLzwWorkBuffer {
 public:
  // A zeroed buffer for indexCount indices (plus two spare bytes). Zeroed
  // pages are taken from the system as they are touched, so a file that
  // claims a large frame but holds little data costs little. Throws
  // std::bad_alloc when the memory is not there.
  explicit GifLzwWorkBuffer(int64_t indexCount);
  uint8_t* indices() { return reinterpret_cast<uint8_t*>(words_.get() + kGifCodeTableEntries); }
  uint8_t* indicesEnd() { return indices() + indexCount_; }

 private:
  struct Free {
    void operator()(uint64_t* p) const;
  };
  std::unique_ptr<uint64_t[], Free> words_;
  int64_t indexCount_ = 0;
};

// Expands one frame's image data. cursor points at the LZW minimum code size
// byte and remaining counts the bytes from it to the end of the file; both are
// advanced past what was consumed. Indices go to [out, outEnd); a string that
// would end past outEnd is not written, nor anything after it; bytes of the
// buffer past the indices written may be overwritten. The code table lies
// directly before out (GifLzwWorkBuffer). *written, when given, receives the
// number of indices written. Results:
//    1  end-of-information code, then the block terminator
//    0  block terminator without an end-of-information code
//   -1  end-of-information code with further data sub-blocks
//   -2  the first code is not the clear code
//   -3  the minimum code size is outside 2..8
//   -4  fewer than 4 bytes, an empty first sub-block, or the file ends inside the data
//   -5  a code greater than the next free table entry
int64_t gifReaderDecodeLzw(const uint8_t*& cursor, int64_t& remaining, uint8_t* out,
                           uint8_t* outEnd, int64_t* written = nullptr);

// Adds the frame's delay to the running time, paints the frame onto the
// canvas (allocated at frame 0), calls the callback and applies the disposal.
void gifReaderComposeFrame(GifReaderState& state, const GifFrameInfo& frame);
