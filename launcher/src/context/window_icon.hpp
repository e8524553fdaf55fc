#pragma once
// The default window icon: 16 x 16 pixels of 8-bit RGBA (1,024 bytes), the product's arrowhead
// in brass on a dark plate.

#include <array>
#include <cstdint>

namespace veltrane {

struct WindowIcon {
    int width = 16;
    int height = 16;
    std::array<std::uint8_t, std::size_t{16} * 16 * 4> rgba{};
};

WindowIcon default_window_icon();

} // namespace veltrane
