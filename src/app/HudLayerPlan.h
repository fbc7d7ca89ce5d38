#pragma once
// The bookkeeping of the HUD's still layer, apart from GL: which frames may take the layer from its
// cached picture, and which parts of the window the picture has anything in (only those are copied).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace app {

// A rectangle of whole pixels, y growing downwards, max exclusive.
struct PixelRect {
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// A grid of square cells over a picture; anything drawn marks the cells its bounds touch, and the marked
// cells come back as horizontal runs, one rectangle per run, so a sparse layer is copied in a few quads.
class LayerCells {
public:
    static constexpr int Cell = 32;

    void Reset(int width, int height) {
        _width = std::max(0, width);
        _height = std::max(0, height);
        _columns = (_width + Cell - 1) / Cell;
        _rows = (_height + Cell - 1) / Cell;
        _marked.assign(static_cast<size_t>(_columns) * _rows, 0);
    }

    // Bounds in pixels (y down); what lies outside the picture is ignored.
    void Mark(float minX, float minY, float maxX, float maxY) {
        const int x0 = std::max(0, static_cast<int>(std::floor(minX)));
        const int y0 = std::max(0, static_cast<int>(std::floor(minY)));
        const int x1 = std::min(_width, static_cast<int>(std::ceil(maxX)));
        const int y1 = std::min(_height, static_cast<int>(std::ceil(maxY)));
        if (x0 >= x1 || y0 >= y1) return;
        for (int row = y0 / Cell; row <= (y1 - 1) / Cell; ++row)
            for (int column = x0 / Cell; column <= (x1 - 1) / Cell; ++column) _marked[static_cast<size_t>(row) * _columns + column] = 1;
    }

    std::vector<PixelRect> Runs() const {
        std::vector<PixelRect> runs;
        for (int row = 0; row < _rows; ++row) {
            for (int column = 0; column < _columns;) {
                if (!_marked[static_cast<size_t>(row) * _columns + column]) {
                    ++column;
                    continue;
                }
                const int first = column;
                while (column < _columns && _marked[static_cast<size_t>(row) * _columns + column]) ++column;
                runs.push_back({first * Cell, row * Cell, std::min(_width, column * Cell), std::min(_height, (row + 1) * Cell)});
            }
        }
        return runs;
    }

private:
    int _width = 0, _height = 0, _columns = 0, _rows = 0;
    std::vector<unsigned char> _marked;
};

// A subtree drawn into the live list, and where it sits in the still list's drawing order: it was drawn
// once the still list held stillIndices indices, and it is the live list's indices [liveBegin, liveEnd).
// Its bounds are in window points, as clipped; min above max when it drew nothing.
struct LiveSpan {
    int stillIndices = 0;
    int liveBegin = 0, liveEnd = 0;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The parts of rects outside every hole (pixels, y down, max exclusive), as rectangles that overlap
// nowhere when the rects overlap nowhere: what of a copy is left to do where something else is drawn.
inline std::vector<PixelRect> Subtract(const std::vector<PixelRect>& rects, const std::vector<PixelRect>& holes) {
    std::vector<PixelRect> left;
    for (const PixelRect& rect : rects)
        if (rect.minX < rect.maxX && rect.minY < rect.maxY) left.push_back(rect);
    for (const PixelRect& h : holes) {
        if (h.minX >= h.maxX || h.minY >= h.maxY) continue;
        std::vector<PixelRect> next;
        for (const PixelRect& r : left) {
            if (h.minX >= r.maxX || h.maxX <= r.minX || h.minY >= r.maxY || h.maxY <= r.minY) {
                next.push_back(r);
                continue;
            }
            // The bands above and below the hole take the rect's whole width; those beside it its height.
            const int top = std::max(r.minY, h.minY), bottom = std::min(r.maxY, h.maxY);
            if (r.minY < top) next.push_back({r.minX, r.minY, r.maxX, top});
            if (bottom < r.maxY) next.push_back({r.minX, bottom, r.maxX, r.maxY});
            if (r.minX < h.minX) next.push_back({r.minX, top, h.minX, bottom});
            if (h.maxX < r.maxX) next.push_back({h.maxX, top, r.maxX, bottom});
        }
        left = std::move(next);
    }
    return left;
}

// How a frame gets the still layer: drawn straight into the window, drawn into the cache first (then
// copied), or copied from the cache as it is.
enum class LayerUse { Direct, Rebuild, Reuse };

// The layer is identified by a hash of what it draws. The cache is only rebuilt for a layer seen unchanged
// on two frames in a row: one that changes on every frame (an animation) would pay for the cache and the
// copy each time, so it keeps being drawn straight.
class LayerCacheChoice {
public:
    LayerUse Next(uint64_t hash) {
        LayerUse use = LayerUse::Direct;
        if (_cached && *_cached == hash) {
            use = LayerUse::Reuse;
        } else if (_last && *_last == hash) {
            use = LayerUse::Rebuild;
            _cached = hash;
        }
        _last = hash;
        return use;
    }
    // The cached picture is gone (its texture was freed or resized elsewhere).
    void Forget() { _cached.reset(); }

private:
    std::optional<uint64_t> _cached, _last;
};

}  // namespace app
