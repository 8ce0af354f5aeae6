// The three lit push-buttons side by side: one record each, in the order
// generator 2, engine 2 starter, battery, with each one's name, tooltip and
// bitmaps. The module source and the art tool both read this table; a build
// picks its row by gauge name (findByName).
#pragma once

#include <iterator>

#include "k729/aircraft.h"
#include "k729/element.h"
#include "k729/mouse.h"
#include "k729/text.h"

namespace k729::buttons {

enum class LampRule {
    SourceValue,  // the image is the source value: 0 dark, 1 lit
    DarkWhenZero, // image 1 (the dark lens) while the source reads 0, image 0 (lit) otherwise
};

enum class Face {
    Square, // grey lamp window under a label, dark blue frame (generator, battery)
    Round,  // round button glowing green in the middle (starter)
};

struct Label {
    Point position;
    Extent box;
    TextFormat<double> format; // none: the button has no label
};

struct ButtonSpec {
    const char* name;
    const char* tooltip;
    Face face;
    BitmapSpec background;
    BitmapSpec lamp; // image 0; image 1 is lamp.id + 1, of the same size
    VarToken lampSource;
    LampRule rule;
    Label label;
    Box area;
    std::uint32_t mouseFlags;
    KeyEventId event;
};

inline constexpr ButtonSpec kButtons[] = {
    {.name = "QT_K729_Gen2Btn",
     .tooltip = "Generator 2 Button",
     .face = Face::Square,
     .background = {5120, {40, 40}},
     .lamp = {4608, {40, 40}},
     .lampSource = kGenerator2,
     .rule = LampRule::SourceValue,
     .label = {.position = {2, 6}, .box = {40, 19}, .format = "GEN2%200.0f"},
     .area = {1, 0, 40, 39},
     .mouseFlags = kMouseLeftSingle,
     .event = kGenerator2Toggle},
    {.name = "QT_K729_Start2_Btn",
     .tooltip = "Engine 2 starter",
     .face = Face::Round,
     .background = {5376, {29, 30}},
     .lamp = {4864, {29, 30}},
     .lampSource = kStarter2,
     .rule = LampRule::DarkWhenZero,
     .label = {},
     .area = {0, 0, 28, 30},
     .mouseFlags = kMouseLeftHeld,
     .event = kStarter2Toggle},
    {.name = "QT_K729_BattBtn",
     .tooltip = "Battery Button",
     .face = Face::Square,
     .background = {5120, {40, 40}},
     .lamp = {4608, {40, 40}},
     .lampSource = kBattery,
     .rule = LampRule::SourceValue,
     .label = {.position = {5, 6}, .box = {37, 19}, .format = "BAT%200.0f"},
     .area = {0, 0, 39, 40},
     .mouseFlags = kMouseLeftSingle,
     .event = kBatteryToggle},
};
static_assert(std::size(kButtons) == 3);

// The label's look, shared by the generator and battery buttons: white on
// blue (0x00BBGGRR), semi-bold.
inline constexpr TextLook kLabelLook{0xFFFFFF, 0xC08000, 0xC08000, "Times New Roman", 600};

} // namespace k729::buttons
