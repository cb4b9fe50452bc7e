// The program's icon, drawn at any size from one description, so the
// window's _NET_WM_ICON and the installed PNG files show the same picture:
// a blue text screen in a grey case, with three thin measured curves and
// their worst case drawn thick over them.
#pragma once
#include <cstdint>
#include <vector>

// size x size pixels, row by row from the top, each 0xAARRGGBB.
std::vector<uint32_t> window_icon_argb(int size);
