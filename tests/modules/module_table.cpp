/*
 * Builds, once per run, the table of what each gauge module should carry, using the bitmap specs
 * that the gauge folders themselves declare. It also names the groups of modules that must carry
 * byte-identical bitmaps. Lamp gauges get their second lamp image at the id after the lamp's, with
 * the same size; the other gauges list every spec explicitly. The checks look up both tables by
 * gauge name, so each name must match the built file's stem.
 */
#include "module_table.h"

#include "buttons/buttons.h"
#include "course_selector/course_selector.h"
#include "hsi/hsi.h"
#include "lights/lights.h"
#include "nd_data/nd_data.h"
#include "pfd/pfd.h"
#include "standby_attitude/standby.h"

namespace k729::checks {

const std::vector<ExpectedModule>& expectedModules() {
    // The table is built by the lambda on the first call and kept for the run; C++ makes this
    // static's initialisation thread-safe.
    static const std::vector<ExpectedModule> modules = [] {
        std::vector<ExpectedModule> all;
        const auto bitmap = [](const BitmapSpec& b) {
            // The spec's id is converted to the unsigned id the checks compare, and its size
            // becomes width and height.
            return ExpectedBitmap{static_cast<std::uint32_t>(b.id), b.size.w, b.size.h};
        };
        // A lamp's second image: the next id, of the same size.
        const auto second = [](const BitmapSpec& b) { return BitmapSpec{b.id + 1, b.size}; };
        for (const buttons::ButtonSpec& b : buttons::kButtons)
            all.push_back({b.name, {bitmap(b.lamp), bitmap(second(b.lamp)), bitmap(b.background)}});
        for (const lights::LightSpec& l : lights::kLights)
            all.push_back({l.name, {bitmap(l.background), bitmap(l.lamp), bitmap(second(l.lamp))}});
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
            // The bank scale and the symbol each have a second image at the next id, spelt out
            // here the way second() builds one.
            for (const BitmapSpec& b :
                 {kBackground, kOverlay, kBankScale, BitmapSpec{kBankScale.id + 1, kBankScale.size},
                  kSymbol, BitmapSpec{kSymbol.id + 1, kSymbol.size}, kTape, kTapeMask})
                bitmaps.push_back({static_cast<std::uint32_t>(b.id), b.size.w, b.size.h});
            all.push_back({kName, bitmaps});
        }
        {
            using namespace course_selector;
            all.push_back({kName, {bitmap(kFace), bitmap(kIcon), bitmap(second(kIcon))}});
        }
        // The navigation data strip prints its frequency digits with USER32's wsprintfA.
        all.push_back({nd_data::kName, {bitmap(nd_data::kBackground)}, {"user32.dll"}});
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
            all.push_back({p::kName, bitmaps});
        }
        return all;
    }();
    return modules;
}

// Every name here must also be a row of expectedModules(); NamesEveryGaugeTheBuildDefines enforces
// this.
const std::vector<std::vector<std::string>>& identicalBitmapGroups() {
    // The generator and battery buttons differ only in the label the host
    // draws over them.
    static const std::vector<std::vector<std::string>> groups = {
        {"QT_K729_Gen2Btn", "QT_K729_BattBtn"},
    };
    return groups;
}

} // namespace k729::checks
