// The display's refresh list as its service handler walks it.
#include <gtest/gtest.h>

#include <vector>

#include "fake_host.h"
#include "k729/aircraft.h"
#include "k729/gauge.h"

namespace {

using k729::VarToken;

// Sends one service code to the first gauge's handler, as the host would, with 0 as the third
// argument.
void service(std::uint32_t code) {
    k729::GaugeHeader* header = Linkage.gauges[0];
    header->serviceHandler(header, code, 0);
}

TEST(DisplayRefresh, PreUpdateLooksUpItsThirteenTokensInOrder) {
    fake_host::Calls& host = fake_host::install();
    // Install, initialise and draw come first so that the empty lookup log shows none of them
    // walks the refresh list.
    for (std::uint32_t code : {k729::PreInstall, k729::PreInitialise, k729::PreDraw})
        service(code);
    EXPECT_TRUE(host.lookups.empty()) << "only pre-update refreshes";
    service(k729::PreUpdate);
    const std::vector<VarToken> order = {k729::kPitch,           k729::kBank,
                                         k729::kRadioHeight,     k729::kOnGround,
                                         k729::kMachMode,        k729::kApproachMode,
                                         k729::kFlightDirector,  k729::kLocDeviation,
                                         k729::kLateralSource,   k729::kNavMode,
                                         k729::kGlideslopeValid, k729::kOutsideAirTemperature,
                                         k729::kGroundSpeed};
    EXPECT_EQ(host.lookups, order);
    // A second pre-update looks every token up again, so the log grows to 2 × 13 = 26 entries.
    service(k729::PreUpdate);
    EXPECT_EQ(host.lookups.size(), 2 * order.size());
    EXPECT_TRUE(host.registered.empty()) << "no named variables";
    service(k729::PreKill);
    // With nothing registered at pre-update, kill has nothing to unregister either.
    EXPECT_TRUE(host.unregistered.empty());
    fake_host::uninstall();
}

} // namespace
