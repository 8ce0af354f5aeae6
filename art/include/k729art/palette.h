// The colours the instruments share, so that a green on one is the green on
// all of them and the screens match the panel behind them. A gauge's art adds
// the colours only it uses beside its own pictures.
#pragma once

#include "k729/rgb.h"

namespace k729::art::palette {

// Every green symbol: the green the text elements print in (0x00FF80).
inline constexpr Rgb kGreen{128, 255, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kYellow{255, 214, 0};
inline constexpr Rgb kMagenta{255, 80, 255};
inline constexpr Rgb kCyan{48, 176, 255};
inline constexpr Rgb kRed{255, 48, 40};
inline constexpr Rgb kSky{28, 120, 222};
inline constexpr Rgb kGround{96, 112, 36}; // the display's green ground

// The dark edge round symbols drawn over pictures, so that they stand out on
// sky, ground and screen alike; not pure black, which is transparent.
inline constexpr Rgb kOutline{14, 14, 16};

// The screens of the display and the strip: the panel's background picture
// paints them, and art drawn on those screens blends its edges into it.
inline constexpr Rgb kScreen{10, 12, 16};

// The panel round the instruments: the lights, the buttons and the standby
// instrument's case blend their outer edges into it.
inline constexpr Rgb kPanel{43, 47, 51};

} // namespace k729::art::palette
