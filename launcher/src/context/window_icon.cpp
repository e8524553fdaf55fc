#include "context/window_icon.hpp"

namespace veltrane {
namespace {

struct Point {
    double x, y;
};

// Which side of the edge a -> b the point p lies on.
constexpr double side(Point a, Point b, Point p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

constexpr bool in_triangle(Point a, Point b, Point c, Point p) {
    double d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// The mark "M7 1 L13 12 L7 9.4 L1 12 Z" on a 14-unit grid, scaled into 16 pixels: two triangles
// that share the tip and the notch.
constexpr bool in_mark(double x, double y) {
    auto s = [](double v) { return v * 16.0 / 14.0; };
    Point tip{s(7), s(1)}, right{s(13), s(12)}, notch{s(7), s(9.4)}, left{s(1), s(12)};
    Point p{x, y};
    return in_triangle(tip, right, notch, p) || in_triangle(tip, notch, left, p);
}

constexpr WindowIcon make_icon() {
    WindowIcon icon;
    constexpr int samples = 4; // 4 x 4 samples a pixel for smooth edges
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            int hits = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx)
                    if (in_mark(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples))
                        ++hits;
            double a = static_cast<double>(hits) / (samples * samples);
            // brass #c9a45c over the plate #14171f
            auto mix = [a](int fg, int bg) {
                // The mix lies in 0..255: adding a half rounds it.
                // NOLINTNEXTLINE(bugprone-incorrect-roundings)
                return static_cast<std::uint8_t>(bg + (fg - bg) * a + 0.5);
            };
            auto* px = &icon.rgba[static_cast<std::size_t>(y * 16 + x) * 4];
            px[0] = mix(0xc9, 0x14);
            px[1] = mix(0xa4, 0x17);
            px[2] = mix(0x5c, 0x1f);
            px[3] = 0xff;
        }
    }
    return icon;
}

constexpr WindowIcon icon_pixels = make_icon();

} // namespace

WindowIcon default_window_icon() {
    return icon_pixels;
}

} // namespace veltrane
