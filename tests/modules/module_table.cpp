#include "module_table.h"

#include "buttons/buttons.h"
#include "course_selector/course_selector.h"
#include "hsi/hsi.h"
#include "lights/lights.h"
#include "nd_data/nd_data.h"
#include "pfd/pfd_bitmaps.h"
#include "standby_attitude/standby.h"

namespace k729::checks {

const std::vector<ExpectedModule>& expectedModules() {
    static const std::vector<ExpectedModule> modules = [] {
        std::vector<ExpectedModule> all;
        for (const buttons::ButtonSpec& b : buttons::kButtons) {
            const auto bitmap = [&](std::int32_t id) {
                return ExpectedBitmap{static_cast<std::uint32_t>(id), b.size.w, b.size.h};
            };
            all.push_back({b.name, {bitmap(b.lamp), bitmap(b.lamp + 1), bitmap(b.background)}});
        }
        for (const lights::LightSpec& l : lights::kLights) {
            const auto bitmap = [&](std::int32_t id) {
                return ExpectedBitmap{static_cast<std::uint32_t>(id), l.size.w, l.size.h};
            };
            all.push_back(
                {l.name,
                 {bitmap(lights::kBackground), bitmap(lights::kLamp), bitmap(lights::kLamp + 1)}});
        }
        {
            using namespace hsi;
            std::vector<ExpectedBitmap> bitmaps;
            for (const BitmapSpec& b :
                 {kBackground, kRose, kRoseMask, kCoursePointer, kPointerMask, kDeviationBar,
                  kBarMask, kGreenPointer, kBluePointer, kHeadingMarker})
                bitmaps.push_back({static_cast<std::uint32_t>(b.id), b.size.w, b.size.h});
            all.push_back({kName, bitmaps});
        }
        {
            using namespace standby;
            std::vector<ExpectedBitmap> bitmaps;
            for (const BitmapSpec& b :
                 {kBackground, kOverlay, kBankScale, BitmapSpec{kBankScale.id + 1, kBankScale.size},
                  kSymbol, BitmapSpec{kSymbol.id + 1, kSymbol.size}, kTape, kTapeMask})
                bitmaps.push_back({static_cast<std::uint32_t>(b.id), b.size.w, b.size.h});
            all.push_back({kName, bitmaps});
        }
        {
            using namespace course_selector;
            const auto bitmap = [](std::int32_t id) {
                return ExpectedBitmap{static_cast<std::uint32_t>(id), kSize.w, kSize.h};
            };
            all.push_back({kName, {bitmap(kFace), bitmap(kIcon), bitmap(kIcon + 1)}});
        }
        // The navigation data strip prints its frequency digits with USER32's wsprintfA.
        all.push_back({nd_data::kGaugeName,
                       {{static_cast<std::uint32_t>(nd_data::kBackground), nd_data::kSize.w,
                         nd_data::kSize.h}},
                       {"user32.dll"}});
        {
            namespace p = pfd;
            std::vector<ExpectedBitmap> bitmaps;
            for (const BitmapSpec& b :
                 {p::kBackground, p::kBankPointer, p::kHorizontalDotScale, p::kHorizontalDiamond,
                  p::kAttitude, p::kAttitudeMask, p::kAltitudeTape, p::kAltitudeTapeMask,
                  p::kAirspeedTape, p::kAirspeedTapeMask, p::kDrum, p::kDrumMask, p::kAltitudeBox,
                  p::kDrumBacking, p::kVerticalDotScale, p::kVerticalDiamond, p::kVerticalBar,
                  p::kHorizontalBar})
                bitmaps.push_back({static_cast<std::uint32_t>(b.id), b.size.w, b.size.h});
            all.push_back({"QT_K729_PFD", bitmaps});
        }
        return all;
    }();
    return modules;
}

const std::vector<std::vector<std::string>>& identicalBitmapGroups() {
    // The generator and battery buttons differ only in the label the host
    // draws over them.
    static const std::vector<std::vector<std::string>> groups = {
        {"QT_K729_Gen2Btn", "QT_K729_BattBtn"},
    };
    return groups;
}

} // namespace k729::checks
