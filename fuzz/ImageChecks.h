#pragma once
// What every image reader owes its caller, checked on one input.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/DecodedRows.h"

class IntImage;

namespace qbfuzz {

// Runs `load` (true when it read a picture into the image) on an image that
// holds a small picture already, and checks: a refusal leaves that picture
// alone; a loaded picture is non-empty, within the project's size limit, of
// a known format and depth; and no sample of it comes from memory that no
// decoder wrote (two loads, with new blocks of the picture's sizes filled
// with two patterns, give the same samples).
void checkImageLoad(const std::function<bool(IntImage*)>& load);

// For a reader that also hands a picture out a row at a time (`rows`, with
// the sink and a limit on pictures it decodes whole): when `load` reads a
// picture, the rows are exactly its rows; when it refuses, so do the rows.
void checkRowsMatchImage(const std::function<bool(IntImage*)>& load,
                         const std::function<bool(const qb::DecodedRowSink&, int64_t)>& rows);

}  // namespace qbfuzz
