/*
 * Sizes a gauge by the bitmap of its first draw item's element, or by gaugeExtent over all items
 * when that bitmap is not found.
 */
#include "k729render/session_view.h"

namespace k729::render {

std::optional<Extent> rootPictureSize(const Element* root, const BitmapSource& bitmaps) {
    if (!root) return std::nullopt;
    const Picture* background = bitmaps.find(root->bitmapId);
    // An unknown bitmap id gives no size, so gaugeSize falls back.
    if (!background) return std::nullopt;
    return Extent{background->width, background->height};
}

Extent gaugeSize(std::span<const DrawItem> items, const BitmapSource& bitmaps) {
    if (!items.empty())
        if (std::optional<Extent> size = rootPictureSize(items.front().element, bitmaps))
            return *size;
    return gaugeExtent(items, bitmaps);
}

} // namespace k729::render
