// base64Decode against its documented behaviour, computed here the long way.
#include "fuzz/FuzzTarget.h"
#include "std_core/ColorProfileManager.h"

namespace {

int valueOf(char c) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const size_t at = alphabet.find(c);
  return at == std::string::npos ? -1 : int(at);
}

// Decoding ends at the end, at the first '=' or at the first character
// outside the alphabet (then false); full groups of four give three bytes,
// a last group of two or three gives one or two, a single one none.
bool expected(const std::string& text, std::vector<uint8_t>& out) {
  std::vector<int> values;
  bool ok = true;
  for (char c : text) {
    const int v = valueOf(c);
    if (v < 0) {
      ok = c == '=';
      break;
    }
    values.push_back(v);
  }
  size_t i = 0;
  for (; i + 4 <= values.size(); i += 4) {
    const uint32_t g = uint32_t(values[i]) << 18 | uint32_t(values[i + 1]) << 12 |
                       uint32_t(values[i + 2]) << 6 | uint32_t(values[i + 3]);
    out.push_back(uint8_t(g >> 16));
    out.push_back(uint8_t(g >> 8));
    out.push_back(uint8_t(g));
  }
  const size_t left = values.size() - i;
  if (left >= 2) out.push_back(uint8_t(values[i] << 2 | values[i + 1] >> 4));
  if (left == 3) out.push_back(uint8_t((values[i + 1] & 15) << 4 | values[i + 2] >> 2));
  return ok;
}

}  // namespace

QB_FUZZ_HARNESS(base64) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Decoded bytes are appended: what the list held stays in front.
  std::vector<uint8_t> decoded = {0xAB, 0xCD};
  std::vector<uint8_t> reference = decoded;
  const bool ok = base64Decode(text, decoded);
  QB_FUZZ_CHECK(ok == expected(text, reference));
  QB_FUZZ_CHECK(decoded == reference);
}
