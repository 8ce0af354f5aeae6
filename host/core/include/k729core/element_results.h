// What a frame leaves for each element: the module's record and what its
// callbacks returned, one type of result per kind. The session fills them;
// the renderer and the reports read them as they are.
#pragma once

#include <string>
#include <variant>

#include "k729/element.h"

namespace k729::core {

// A null callback yields its source variable's value, which is what the host
// would draw.
struct NoResult {};  // StaticImage, and a kind the host does not know
struct ValueResult { // Needle, Icon
    double value = 0.0;
};
struct TextResult { // StringElement
    double value = 0.0;
    // What the callback left in the host's buffer, up to the NUL (code page
    // 1252 bytes); empty with a null buffer.
    std::string text;
};
struct OffsetResult { // Slider, MovingImage
    double x = 0.0, y = 0.0;
};
struct SpriteResult {
    double x = 0.0, y = 0.0, rot = 0.0;
};
using ElementResult = std::variant<NoResult, ValueResult, TextResult, OffsetResult, SpriteResult>;

struct ElementState {
    Element* element;      // the module's record; valid while the session lives
    const Element* parent; // null for the root
    int depth;             // 0 for the root
    ElementResult result;  // of the last frame
};

} // namespace k729::core
