#pragma once
// Where the interface hides the 3D view: the tab pages and the bottom bar are opaque bands across the
// whole view, stacked up from its bottom edge. The rows under them need not be drawn, which on a
// software rasteriser is most of what a frame with a page open costs.
#include <algorithm>
#include <vector>

namespace app {

// An axis-aligned rectangle, y growing downwards (window points or pixels, as long as all agree).
struct CoverRect {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The lowest y of the view still to be drawn: the view's bottom, raised past every opaque rectangle that
// spans the view's full width and reaches down to the part already hidden. A band floating in the middle
// hides nothing here (one scissor rectangle cannot leave a hole), nor does one narrower than the view.
inline float UncoveredBottom(const CoverRect& view, const std::vector<CoverRect>& opaque) {
    float bottom = view.maxY;
    for (bool raised = true; raised;) {
        raised = false;
        for (const CoverRect& r : opaque) {
            const bool fullWidth = r.minX <= view.minX && r.maxX >= view.maxX;
            const float top = std::max(view.minY, r.minY);
            if (fullWidth && top < bottom && r.maxY >= bottom) {
                bottom = top;
                raised = true;
            }
        }
    }
    return bottom;
}

}  // namespace app
