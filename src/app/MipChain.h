#pragma once
// Mipmap levels made on the CPU with a 2 x 2 box filter, so a texture's smaller levels can be made on
// a worker thread (or at least without waiting for the driver) and uploaded with the picture. A
// software rasteriser's own mipmap generation stalls the frame it is asked in.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace app {

struct MipLevel {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// The levels below a width x height picture of `channels` bytes a texel, down to 1 x 1; each the
// average of the 2 x 2 texels above it (an odd edge repeats its last texel).
inline std::vector<MipLevel> MakeMipChain(const uint8_t* pixels, int width, int height, int channels) {
    std::vector<MipLevel> levels;
    const uint8_t* src = pixels;
    int w = width, h = height;
    while (w > 1 || h > 1) {
        MipLevel next;
        next.width = w > 1 ? w / 2 : 1;
        next.height = h > 1 ? h / 2 : 1;
        next.pixels.resize(static_cast<size_t>(next.width) * next.height * channels);
        for (int y = 0; y < next.height; ++y) {
            const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (int x = 0; x < next.width; ++x) {
                const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                for (int c = 0; c < channels; ++c) {
                    const auto at = [&](int xx, int yy) { return static_cast<int>(src[(static_cast<size_t>(yy) * w + xx) * channels + c]); };
                    const int sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
                    next.pixels[(static_cast<size_t>(y) * next.width + x) * channels + c] = static_cast<uint8_t>((sum + 2) / 4);
                }
            }
        }
        levels.push_back(std::move(next));
        src = levels.back().pixels.data();
        w = levels.back().width;
        h = levels.back().height;
    }
    return levels;
}

}  // namespace app
