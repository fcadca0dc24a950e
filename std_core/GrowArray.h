#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "std_core/GrowString.h"
#include "std_core/LxRGBColor.h"
#include "std_core/QbAssert.h"

// The program's growable array. Unlike std::vector, every allocated slot holds
// a constructed element (value-initialised until written, so ints and
// pointers read 0), the first allocation is 2 slots and each growth doubles,
// and insert always leaves one spare slot. Slots from `count` to
// `capacity` - 1 are not part of the value; they hold default elements or
// stale copies left by removal. Callers may read `count` and lower it to drop
// trailing elements.
template <typename T>
class GrowArray {
 public:
  T* data = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;

  GrowArray() = default;
  // Same result as assignment: exactly `count` slots, none for an empty source.
  GrowArray(const GrowArray& other) { copyFrom(other); }
  GrowArray& operator=(const GrowArray& other) {
    if (this != &other) {
      clear();
      copyFrom(other);
    }
    return *this;
  }
  ~GrowArray() { clear(); }

  T& operator[](int index) {
    QB_DEBUG_ASSERT(index >= 0 && index < capacity);
    return data[index];
  }
  const T& operator[](int index) const {
    QB_DEBUG_ASSERT(index >= 0 && index < capacity);
    return data[index];
  }

  // 2 slots when there is no storage, else twice as many; every old slot
  // (not only the first `count`) is copied.
  void grow() {
    if (!data) {
      data = new T[2]();
      count = 0;
      capacity = 2;
      return;
    }
    T* bigger = new T[2 * static_cast<size_t>(capacity)]();
    for (int32_t i = 0; i < capacity; ++i) bigger[i] = data[i];
    delete[] data;
    data = bigger;
    capacity *= 2;
  }

  // Inserts a copy at index, moving the elements from index on one place up.
  // Grows so that a slot beyond `count` stays free afterwards. An index past
  // `count` first fills the gap with default elements.
  void insert(int index, const T& value) {
    QB_ASSERT(index >= 0);
    if (holds(&value)) {
      const T copy(value);
      insert(index, copy);
      return;
    }
    while (capacity <= index) grow();
    for (; count < index; ++count) data[count] = T();
    while (count >= capacity - 1) grow();
    for (int32_t i = count - 1; i >= index; --i) data[i + 1] = data[i];
    data[index] = value;
    ++count;
  }

  // Appends a copy, growing only when every slot is in use.
  void add(const T& value) {
    if (count >= capacity && holds(&value)) {
      const T copy(value);
      add(copy);
      return;
    }
    if (count >= capacity) grow();
    data[count] = value;
    ++count;
  }

  // Appends one element (same as add).
  void append(const T& value) { add(value); }

  // Appends every element of other into new storage of max(2, sum) slots.
  void append(const GrowArray& other) {
    const int32_t otherCount = other.count;
    if (otherCount == 0) return;
    const int32_t total = count + otherCount;
    const int32_t slotCount = total > 2 ? total : 2;
    T* combined = new T[slotCount]();
    for (int32_t i = 0; i < count; ++i) combined[i] = data[i];
    for (int32_t i = 0; i < otherCount; ++i) combined[count + i] = other.data[i];
    delete[] data;
    data = combined;
    count = total;
    capacity = slotCount;
  }

  // Appends value unless an element equals it.
  void addUnique(const T& value) {
    for (int32_t i = 0; i < count; ++i) {
      if (data[i] == value) return;
    }
    add(value);
  }

  // Removes the element at index, moving the later ones down; the freed last
  // slot keeps its old content.
  void removeAt(int index) {
    QB_ASSERT(index >= 0 && index < count);
    for (int32_t i = index; i + 1 < count; ++i) data[i] = data[i + 1];
    --count;
  }

  void removeFirst() { removeAt(0); }

  // Removes every element equal to value, keeping the order of the rest.
  void removeAll(const T& value) {
    if (holds(&value)) {
      const T copy(value);
      removeAll(copy);
      return;
    }
    int32_t i = 0;
    while (i < count) {
      if (data[i] == value) {
        removeAt(i);
      } else {
        ++i;
      }
    }
  }

  // Destroys every slot and frees the storage.
  void clear() {
    delete[] data;
    data = nullptr;
    count = 0;
    capacity = 0;
  }

 private:
  bool holds(const T* p) const {
    return data && !std::less<const T*>()(p, data) && std::less<const T*>()(p, data + capacity);
  }

  void copyFrom(const GrowArray& other) {
    count = other.count;
    capacity = other.count;
    if (other.count == 0) return;
    data = new T[other.count]();
    for (int32_t i = 0; i < other.count; ++i) data[i] = other.data[i];
  }
};

// The elements' texts up to their first NUL, in order.
std::vector<std::string> toStdVector(const GrowArray<GrowString>& strings);
// The `count` colours in order.
std::vector<LxRGBColor> toStdVector(const GrowArray<LxRGBColor>& colors);
