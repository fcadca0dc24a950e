#pragma once

#include <cstddef>
#include <cstdint>

// Exchanges the bytes of two equal-length ranges that do not overlap, eight
// at a time: an undo puts a kept rectangle back and keeps what it replaced
// in one pass, with no buffer between.
void swapBytes(uint8_t* a, uint8_t* b, size_t n);
