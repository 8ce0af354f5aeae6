// One annunciator light; K729_GAUGE_NAME picks its row of the light table.
#include "lights.h"

#include <type_traits>

#include "k729/gauge.h"

namespace k729::lights {
namespace {

constexpr const LightSpec& kLight = *findByName(kLights, K729_GAUGE_NAME);
constexpr bool kReadsRefreshList = kLight.rule != LitRule::SourceIsOne;

// The warning and caution lights decide from two values refreshed at every
// pre-update, one per engine (the others read their source: maybe unused).
enum class Engine { One, Two };
struct RefreshTwo {
    [[maybe_unused]] static inline RefreshList<Engine, 2> refreshList = {
        {moduleVar(kLight.refresh[0]), moduleVar(kLight.refresh[1])}};
};
using Service =
    GaugeServiceHandler<std::conditional_t<kReadsRefreshList, RefreshTwo, NoServiceAdditions>>;

// NaN compares false both ways, so it counts as neither below 5 nor 0.
[[maybe_unused]] constexpr bool lit(double first, double second) {
    if constexpr (kLight.rule == LitRule::EitherBelowFive)
        return first < kLowThreshold || second < kLowThreshold;
    else
        return first == 0.0 || second == 0.0;
}

double lampValue(Icon& lamp) {
    if constexpr (kReadsRefreshList) {
        const auto& values = RefreshTwo::refreshList;
        return lit(values.value(Engine::One), values.value(Engine::Two)) ? 1.0 : 0.0;
    } else {
        return lamp.sourceVar.value;
    }
}

// No click areas: only the tooltip.
constinit const MouseRect mouseRects[] = {
    parentRect(),
    tooltipRect(kLight.tooltip),
    endOfParentRect(),
    endOfListRect(),
};

// clang-format off
constinit auto gauge = makeGauge(header(kLight.name, mouseRects, Service::handle),
    image(kLight.background.id),                                          // background
    icon(kLight.lamp.id, {0, 0}, kLight.lampSource, bright<lampValue>));  // lamp
// clang-format on
static_assert(gauge.kCount == 2);

} // namespace
} // namespace k729::lights

K729_MODULE(k729::lights::gauge);
