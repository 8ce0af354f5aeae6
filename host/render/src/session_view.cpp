#include "k729render/session_view.h"

namespace k729::render {

std::vector<DrawItem> drawItems(const host::GaugeSession& session) {
    std::vector<DrawItem> items;
    items.reserve(session.elements().size());
    for (const host::ElementState& state : session.elements()) {
        const host::ElementResults& r = state.results;
        DrawItem item;
        item.element = state.element;
        switch (state.element->kind) {
        case ElementKind::Slider:
        case ElementKind::MovingImage:
        case ElementKind::Sprite:
            item.value[0] = r.x.value_or(0.0);
            item.value[1] = r.y.value_or(0.0);
            item.value[2] = r.rot.value_or(0.0);
            break;
        default:
            item.value[0] = r.value.value_or(0.0);
            break;
        }
        if (state.text) item.text = *state.text;
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<Extent> rootPictureSize(const Element* root, const BitmapSource& bitmaps) {
    if (!root) return std::nullopt;
    const Picture* background = bitmaps.find(root->bitmapId);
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
