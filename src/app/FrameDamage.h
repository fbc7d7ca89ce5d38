#pragma once
// Which parts of the window changed since the last drawn frame. Everything a frame draws adds its screen
// bounds and a hash of how it looks to a grid of cells over the drawable; a cell whose mixed hash differs
// from the last frame's has changed (something appeared there, moved, changed or went away), and only
// the changed cells are drawn again into the window's kept back buffer. Apart from GL, so it can be tested.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/HudLayerPlan.h"

namespace app {

class FrameDamage {
public:
    static constexpr int Cell = 32;
    static constexpr uint64_t Seed = 1469598103934665603ull;

    // Starts a frame over a drawable of this size in pixels (y down). A new size changes every cell.
    void Begin(int width, int height) {
        width = std::max(0, width);
        height = std::max(0, height);
        if (width != _width || height != _height) {
            _width = width;
            _height = height;
            _columns = (_width + Cell - 1) / Cell;
            _rows = (_height + Cell - 1) / Cell;
            _previous.clear();
        }
        _current.assign(static_cast<size_t>(_columns) * _rows, Seed);
        _everything = _previous.empty();
    }

    // Something drawn this frame inside these bounds (pixels, y down, max exclusive; cut to the
    // drawable), looking as hash says. The order of the calls counts, as the order of drawing does.
    void Add(float minX, float minY, float maxX, float maxY, uint64_t hash) {
        const PixelRect p = Covered(minX, minY, maxX, maxY);
        const int x0 = std::max(0, p.minX), y0 = std::max(0, p.minY);
        const int x1 = std::min(_width, p.maxX), y1 = std::min(_height, p.maxY);
        if (x0 >= x1 || y0 >= y1) return;
        for (int row = y0 / Cell; row <= (y1 - 1) / Cell; ++row)
            for (int column = x0 / Cell; column <= (x1 - 1) / Cell; ++column) {
                const size_t at = static_cast<size_t>(row) * _columns + column;
                if (_grouping) {
                    if (!_inGroup[at]) {
                        _inGroup[at] = 1;
                        _groupCells[at] = Seed;
                        _touched.push_back(static_cast<uint32_t>(at));
                    }
                    _groupCells[at] = (_groupCells[at] ^ hash) * 1099511628211ull;
                } else {
                    _current[at] = (_current[at] ^ hash) * 1099511628211ull;
                }
            }
    }

    // What a run of Adds did to the cells, gathered by BeginGroup / EndGroup: each cell they touched
    // and the hash of what they drew there, in order. Added again on a later frame of the same size,
    // it marks the cells exactly as the same Adds would, without working them out again.
    struct Group {
        int width = -1, height = -1;
        std::vector<std::pair<uint32_t, uint64_t>> cells;
    };
    // The Adds until EndGroup are gathered per cell and mixed into the frame as one, in the place of
    // the group among the frame's other Adds.
    void BeginGroup() {
        _grouping = true;
        _groupCells.resize(_current.size());
        _inGroup.resize(_current.size(), 0);
        _touched.clear();
    }
    void EndGroup(Group& group) {
        _grouping = false;
        group.width = _width;
        group.height = _height;
        group.cells.clear();
        for (uint32_t at : _touched) {
            group.cells.emplace_back(at, _groupCells[at]);
            _inGroup[at] = 0;
        }
        AddGroup(group);
    }
    // False (and nothing added) for a group gathered over a drawable of another size.
    bool AddGroup(const Group& group) {
        if (group.width != _width || group.height != _height) return false;
        for (const auto& [at, hash] : group.cells) _current[at] = (_current[at] ^ hash) * 1099511628211ull;
        return true;
    }

    // The whole pixels bounds (pixels, y down) reach into, as Add marks them: min rounded down and max
    // up; empty (min equal to max) when they reach into none.
    static PixelRect Covered(float minX, float minY, float maxX, float maxY) {
        // Bounds far off the window are held to a range an int keeps.
        constexpr float Far = 1 << 24;
        const int x0 = static_cast<int>(std::floor(std::clamp(minX, -Far, Far)));
        const int y0 = static_cast<int>(std::floor(std::clamp(minY, -Far, Far)));
        const int x1 = static_cast<int>(std::ceil(std::clamp(maxX, -Far, Far)));
        const int y1 = static_cast<int>(std::ceil(std::clamp(maxY, -Far, Far)));
        if (!(x0 < x1 && y0 < y1)) return PixelRect{x0, y0, x0, y0};
        return PixelRect{x0, y0, x1, y1};
    }

    // An opaque rectangle drawn over what was added so far (pixels, y down): the cells it covers whole
    // forget what lies under them, since nothing of it shows.
    void Cover(float minX, float minY, float maxX, float maxY) {
        for (int row = 0; row < _rows; ++row) {
            if (row * Cell < minY || std::min((row + 1) * Cell, _height) > maxY) continue;
            for (int column = 0; column < _columns; ++column) {
                if (column * Cell < minX || std::min((column + 1) * Cell, _width) > maxX) continue;
                _current[static_cast<size_t>(row) * _columns + column] = Seed;
            }
        }
    }

    // The whole frame is to be drawn again (the camera moved, the sky changed, a page slides).
    void Everything() { _everything = true; }
    bool IsEverything() const { return _everything; }

    // Ends the frame: the rectangles to draw again (pixels, y down, max exclusive), at most maxRects of
    // them (near ones joined; each costs a pass over the scene), none when nothing changed. This frame
    // becomes the one the next compares against.
    std::vector<PixelRect> Finish(size_t maxRects) {
        std::vector<PixelRect> rects;
        _changed.assign(_current.size(), 1);
        if (_width == 0 || _height == 0) return rects;
        if (!_everything)
            for (size_t i = 0; i < _current.size(); ++i) _changed[i] = _current[i] != _previous[i] ? 1 : 0;
        if (_everything) {
            rects.push_back({0, 0, _width, _height});
        } else {
            // Runs of changed cells along each row, then runs of the same span in the rows below joined.
            std::vector<PixelRect> open;
            for (int row = 0; row < _rows; ++row) {
                std::vector<PixelRect> runs;
                for (int column = 0; column < _columns;) {
                    const size_t at = static_cast<size_t>(row) * _columns + column;
                    if (_current[at] == _previous[at]) {
                        ++column;
                        continue;
                    }
                    const int first = column;
                    while (column < _columns && _current[static_cast<size_t>(row) * _columns + column] !=
                                                    _previous[static_cast<size_t>(row) * _columns + column])
                        ++column;
                    runs.push_back({first * Cell, row * Cell, std::min(_width, column * Cell), std::min(_height, (row + 1) * Cell)});
                }
                std::vector<PixelRect> next;
                for (PixelRect run : runs) {
                    const auto above = std::find_if(open.begin(), open.end(), [&](const PixelRect& r) {
                        return r.minX == run.minX && r.maxX == run.maxX && r.maxY == run.minY;
                    });
                    if (above != open.end()) {
                        run.minY = above->minY;
                        open.erase(above);
                    }
                    next.push_back(run);
                }
                rects.insert(rects.end(), open.begin(), open.end());
                open = std::move(next);
            }
            rects.insert(rects.end(), open.begin(), open.end());
            Join(rects, std::max<size_t>(1, maxRects));
        }
        _previous.swap(_current);
        return rects;
    }

    // After Finish: whether the pixel (y down) lies in a cell that changed, so a frame drawn whole may
    // differ there from the last one.
    bool Changed(int x, int y) const {
        if (x < 0 || y < 0 || x >= _width || y >= _height || _changed.empty()) return true;
        return _changed[static_cast<size_t>(y / Cell) * _columns + x / Cell] != 0;
    }

    // Joins the pair whose bounding rectangle adds the least area until at most maxRects are left;
    // rectangles that overlap after a join are joined too, so no pixel is drawn twice.
    static void Join(std::vector<PixelRect>& rects, size_t maxRects) {
        auto area = [](const PixelRect& r) { return static_cast<long>(r.maxX - r.minX) * (r.maxY - r.minY); };
        auto bound = [](const PixelRect& a, const PixelRect& b) {
            return PixelRect{std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX), std::max(a.maxY, b.maxY)};
        };
        auto overlap = [](const PixelRect& a, const PixelRect& b) {
            return a.minX < b.maxX && b.minX < a.maxX && a.minY < b.maxY && b.minY < a.maxY;
        };
        for (;;) {
            size_t bestA = 0, bestB = 0;
            long bestCost = -1;
            for (size_t a = 0; a < rects.size(); ++a)
                for (size_t b = a + 1; b < rects.size(); ++b) {
                    const bool mustJoin = overlap(rects[a], rects[b]);
                    if (!mustJoin && rects.size() <= maxRects) continue;
                    const long cost = mustJoin ? 0 : area(bound(rects[a], rects[b])) - area(rects[a]) - area(rects[b]);
                    if (bestCost < 0 || cost < bestCost) {
                        bestCost = cost;
                        bestA = a;
                        bestB = b;
                    }
                }
            if (bestCost < 0) return;
            rects[bestA] = bound(rects[bestA], rects[bestB]);
            rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestB));
        }
    }

private:
    int _width = 0, _height = 0, _columns = 0, _rows = 0;
    bool _everything = true;
    bool _grouping = false;
    std::vector<uint64_t> _groupCells;
    std::vector<unsigned char> _inGroup;
    std::vector<uint32_t> _touched;
    std::vector<uint64_t> _current, _previous;
    std::vector<unsigned char> _changed;
};

// A rectangle (pixels, y down, max exclusive) cut to a window of this size: what a scissor or a copy
// of it may touch. Outside the window it comes back empty (its min equal to its max).
inline PixelRect ClipToWindow(const PixelRect& r, int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    PixelRect c{std::clamp(r.minX, 0, width), std::clamp(r.minY, 0, height), std::clamp(r.maxX, 0, width), std::clamp(r.maxY, 0, height)};
    if (c.maxX <= c.minX || c.maxY <= c.minY) c.maxX = c.minX, c.maxY = c.minY;
    return c;
}

// Whether two rectangles (pixels, max exclusive) share a pixel; an empty one shares none.
inline bool RectsMeet(const PixelRect& a, const PixelRect& b) {
    return a.minX < a.maxX && a.minY < a.maxY && b.minX < b.maxX && b.minY < b.maxY && a.minX < b.maxX && b.minX < a.maxX &&
           a.minY < b.maxY && b.minY < a.maxY;
}

// Hashes for FrameDamage::Add: 64-bit FNV-1a over plain bytes, eight at a time.
struct DamageHash {
    uint64_t h = FrameDamage::Seed;
    DamageHash& Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (; size >= 8; size -= 8, p += 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            h = (h ^ word) * 1099511628211ull;
        }
        for (; size > 0; --size, ++p) h = (h ^ *p) * 1099511628211ull;
        return *this;
    }
    template <typename T>
    DamageHash& Value(const T& v) {
        return Bytes(&v, sizeof v);
    }
};

}  // namespace app
