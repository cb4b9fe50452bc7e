// Writes the program's icon as a Windows icon file (16, 32 and 48 pixels,
// 32-bit colour with alpha and the mask older readers use), for the .exe's
// icon resource; the window draws the same icon from the same code.
//   make_ico OUT.ico
// Built and run on the build machine, also when the program is cross-built.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hosts/window/window_icon.h"

namespace {

void put16(std::string& out, uint32_t v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// One image: a bitmap header (twice the height: the colours, then the
// mask), the colours bottom row first as blue, green, red, alpha, then the
// mask with a set bit for each clear pixel, rows padded to 32 bits.
std::string image(int size) {
  const std::vector<uint32_t> argb = window_icon_argb(size);
  const uint32_t mask_row = uint32_t((size + 31) / 32 * 4);
  std::string out;
  put32(out, 40);
  put32(out, uint32_t(size));
  put32(out, uint32_t(size * 2));
  put16(out, 1);   // planes
  put16(out, 32);  // bits per pixel
  put32(out, 0);   // no compression
  put32(out, uint32_t(size * size * 4) + mask_row * uint32_t(size));
  for (int i = 0; i < 4; ++i) put32(out, 0);
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) put32(out, argb[size_t(y) * size + x]);
  for (int y = size - 1; y >= 0; --y) {
    std::string row(mask_row, '\0');
    for (int x = 0; x < size; ++x)
      if ((argb[size_t(y) * size + x] >> 24) == 0) row[size_t(x / 8)] |= char(0x80 >> (x % 8));
    out += row;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_ico OUT.ico\n");
    return 2;
  }
  const int sizes[] = {16, 32, 48};
  constexpr uint32_t count = 3;
  std::vector<std::string> images;
  for (const int size : sizes) images.push_back(image(size));
  std::string ico;
  put16(ico, 0);  // reserved
  put16(ico, 1);  // an icon
  put16(ico, count);
  uint32_t offset = 6 + 16 * count;
  for (uint32_t i = 0; i < count; ++i) {
    ico += char(sizes[i]);
    ico += char(sizes[i]);
    ico += '\0';  // no palette
    ico += '\0';
    put16(ico, 1);
    put16(ico, 32);
    put32(ico, uint32_t(images[i].size()));
    put32(ico, offset);
    offset += uint32_t(images[i].size());
  }
  for (const std::string& data : images) ico += data;
  FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(ico.data(), 1, ico.size(), f) != ico.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "make_ico: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
