// The navigation data strip's one bitmap: its background.
#include "nd_data.h"

#include "k729art/art.h"

namespace {

using k729::art::Bitmap;
using k729::art::Canvas;
using k729::art::Rgb;
namespace nd = k729::nd_data;

std::vector<Bitmap> draw(std::string_view gaugeName) {
    // Any other gauge name gets an empty list, so this tool draws nothing for it.
    if (gaugeName != nd::kName) return {};
    Canvas background(nd::kBackground.size.w, nd::kBackground.size.h);
    // Both bounds are inclusive: columns 2 to 34 make 33 pixels of (1, 1, 1) on row 0.
    for (int x = nd::kMarkFirstX; x <= nd::kMarkLastX; ++x)
        background.set(x, 0, Rgb{1, 1, 1});
    return {{nd::kBackground.id, background}};
}

} // namespace

int main(int argc, char** argv) {
    return k729::art::artToolMain(argc, argv, draw);
}
