// One lit push-button; K729_GAUGE_NAME picks its row of the button table.
#include "buttons.h"

#include "k729/gauge.h"

namespace k729::buttons {
namespace {

constexpr const ButtonSpec& kButton = *findByName(kButtons, K729_GAUGE_NAME);
constexpr Label kLabel = kButton.label;

double lampValue(Icon& lamp) {
    double value = lamp.sourceVar.value;
    if constexpr (kButton.rule == LampRule::DarkWhenZero) return value == 0.0 ? 1.0 : 0.0;
    return value;
}

constinit const MouseRect mouseRects[] = {
    parentRect(),
    tooltipRect(kButton.tooltip),
    childArea(kButton.area, kCursorPush, kButton.mouseFlags, sendKeyEvent<kButton.event>),
    endOfParentRect(),
    endOfListRect(),
};

// clang-format off
constexpr HeaderFields  kHeader     = header(kButton.name, mouseRects, GaugeServiceHandler<NoServiceAdditions>::handle);
constexpr StaticImage kBackground = image(kButton.background.id);
constexpr Icon        kLamp       = icon(kButton.lamp.id, {0, 0}, kButton.lampSource, bright<lampValue>);
constexpr TextRow     kLabelRow   = text(kLabel.position, kLabel.box, kLabelLook, {}, kLabel.format, single<0>);
// clang-format on

// The starter has no label: its lamp ends the chain.
constinit auto gauge = [] {
    if constexpr (kLabel.format.text)
        return makeGauge(kHeader, kBackground, kLamp, kLabelRow);
    else
        return makeGauge(kHeader, kBackground, kLamp);
}();
static_assert(gauge.kCount == (kLabel.format.text ? 3 : 2));

} // namespace
} // namespace k729::buttons

K729_MODULE(k729::buttons::gauge);
