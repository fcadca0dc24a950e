#pragma once
// GIF files read back through giflib, a decoder we did not write: each
// frame's indices and colour table as stored (no composing).

#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace qbtest {

struct GiflibFrame {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> indices;
  std::vector<uint8_t> colors;  // R, G, B per entry of the table in force
};

struct GiflibDecoded {
  bool ok = false;  // DGifSlurp succeeded
  int width = 0, height = 0, background = 0;
  std::vector<GiflibFrame> frames;
};

inline GiflibDecoded decodeWithGiflib(const std::vector<uint8_t>& file) {
  struct Source {
    const std::vector<uint8_t>* bytes;
    size_t pos;
  } source{&file, 0};
  const InputFunc read = [](GifFileType* gif, GifByteType* out, int count) -> int {
    auto* s = static_cast<Source*>(gif->UserData);
    const size_t n = std::min(size_t(count), s->bytes->size() - s->pos);
    std::memcpy(out, s->bytes->data() + s->pos, n);
    s->pos += n;
    return int(n);
  };
  GiflibDecoded result;
  int error = 0;
  GifFileType* gif = DGifOpen(&source, read, &error);
  if (!gif) return result;
  result.ok = DGifSlurp(gif) == GIF_OK;
  result.width = gif->SWidth;
  result.height = gif->SHeight;
  result.background = gif->SBackGroundColor;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GiflibFrame frame;
    frame.left = image.ImageDesc.Left;
    frame.top = image.ImageDesc.Top;
    frame.width = image.ImageDesc.Width;
    frame.height = image.ImageDesc.Height;
    if (image.RasterBits)
      frame.indices.assign(image.RasterBits,
                           image.RasterBits + size_t(frame.width) * size_t(frame.height));
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    for (int c = 0; map && c < map->ColorCount; ++c) {
      frame.colors.push_back(map->Colors[c].Red);
      frame.colors.push_back(map->Colors[c].Green);
      frame.colors.push_back(map->Colors[c].Blue);
    }
    result.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &error);
  return result;
}

}  // namespace qbtest
