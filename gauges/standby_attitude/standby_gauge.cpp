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

// Both read the refresh list, not the tape's own sources.
double pitch(Sprite&) {
    return pitchRule(Refresh::refreshList.value(Var::Pitch));
}
double bank(Sprite&) {
    return bankRule(Refresh::refreshList.value(Var::Bank));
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
    sprite(kTape.id, {0, 0}, kTapeCentre, {0, 0.0, bright<ownX<Sprite>>}, {kPitch, kPitchScale, bright<pitch>},
           {kBank, -1.0, bright<bank>}),                                              // pitch tape
    image(kOverlay.id),                                                               // bezel over the tape
    icon(kBankScale.id, kBankScalePosition, 0, bright<ownValue<Icon>>),                     // bank scale
    icon(kSymbol.id, kSymbolPosition, 0, bright<ownValue<Icon>>));                          // aircraft symbol
// clang-format on
static_assert(gauge.kCount == 5);

} // namespace
} // namespace k729::standby

K729_MODULE(k729::standby::gauge);
