#pragma once

#include <cstddef>
#include <cstdint>

// The first and last bytes where two byte ranges of length n differ, found
// in one forward pass of 64 bytes a step with no call per block, so a range
// of scattered changes is compared at memory speed. Returns false (first
// and last untouched) when the ranges are equal.
bool differingSpan(const uint8_t* p, const uint8_t* q, size_t n, size_t& first, size_t& last);
