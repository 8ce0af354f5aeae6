// A gauge's size, from a session's elements (GaugeSession::elements(), which
// the renderer draws as they are) and the module's bitmaps.
#pragma once

#include <optional>
#include <span>

#include "k729render/render.h"

namespace k729::render {

// A gauge's size is that of its background bitmap: the root element's
// picture. None when there is no root or its picture is missing.
std::optional<Extent> rootPictureSize(const Element* root, const BitmapSource& bitmaps);

// The gauge's size from its last frame: the root's picture, or the extent of
// all elements when the root has no picture.
Extent gaugeSize(std::span<const DrawItem> items, const BitmapSource& bitmaps);

} // namespace k729::render
