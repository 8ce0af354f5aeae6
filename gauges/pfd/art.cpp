// The primary flight display's bitmaps.
#include <string_view>
#include <vector>

#include "pfd_bitmaps.h"

#include "k729art/art.h"

namespace {

using k729::art::Bitmap;
using k729::art::Canvas;
using k729::art::Rgb;
using k729::pfd::BitmapSpec;

Canvas plain(const BitmapSpec& spec, Rgb colour) {
    return Canvas(spec.size.w, spec.size.h, colour);
}

std::vector<Bitmap> draw(std::string_view gaugeName) {
    if (gaugeName != "QT_K729_PFD") return {};
    namespace p = k729::pfd;
    const Rgb grey{128, 128, 128};
    std::vector<Bitmap> bitmaps;
    for (const BitmapSpec* spec :
         {&p::kBackground, &p::kBankPointer, &p::kHorizontalDotScale, &p::kHorizontalDiamond,
          &p::kAttitude, &p::kAttitudeMask, &p::kAltitudeTape, &p::kAltitudeTapeMask,
          &p::kAirspeedTape, &p::kAirspeedTapeMask, &p::kDrum, &p::kDrumMask, &p::kAltitudeBox,
          &p::kDrumBacking, &p::kVerticalDotScale, &p::kVerticalDiamond, &p::kVerticalBar,
          &p::kHorizontalBar})
        bitmaps.push_back({spec->id, plain(*spec, spec == &p::kBackground ? Rgb{} : grey)});
    return bitmaps;
}

} // namespace

int main(int argc, char** argv) {
    return k729::art::artToolMain(argc, argv, draw);
}
