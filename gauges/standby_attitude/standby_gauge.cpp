// The standby attitude indicator: a pitch tape that slides with the pitch
// and turns with the bank behind a fixed bezel, bank scale and aircraft
// symbol. No click areas.
#include "standby.h"

#include "k729/gauge.h"

namespace k729::standby {
namespace {

enum class Var { Pitch, Bank };
struct Refresh {
    static inline RefreshList<Var, 2> refreshList = {{moduleVar(kPitch), moduleVar(kBank)}};
};
using Service = GaugeServiceHandler<Refresh>;

// Both read the refresh list, not the tape's own sources, held within +-90
// and +-180.
double pitch(Sprite&) {
    return clampStrict(Refresh::refreshList.value(Var::Pitch), 90.0);
}
double bank(Sprite&) {
    return clampStrict(Refresh::refreshList.value(Var::Bank), 180.0);
}

constinit const MouseRect mouseRects[] = {
    parentRect(),
    tooltipRect(kTooltip),
    endOfParentRect(),
    endOfListRect(),
};

// clang-format off
constinit auto gauge = makeGauge(header(kName, mouseRects, Service::handle),
    image(kBackground.id),                                                            // bezel and face
    sprite(kTape.id, {0, 0}, kTapeCentre, stillX<Sprite>, {kPitch, kPitchScale, bright<pitch>},
           {kBank, -1.0, bright<bank>}),                                              // pitch tape
    image(kOverlay.id),                                                               // bezel over the tape
    icon(kBankScale.id, kBankScalePosition, 0, bright<ownValue<Icon>>),                     // bank scale
    icon(kSymbol.id, kSymbolPosition, 0, bright<ownValue<Icon>>));                          // aircraft symbol
// clang-format on
static_assert(gauge.kCount == 5);

} // namespace
} // namespace k729::standby

K729_MODULE(k729::standby::gauge);
