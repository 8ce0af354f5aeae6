// How the display's art letters its scales: the tapes' boxed labels, the
// pitch ladder's labels and the altitude drum's numbers. The art tool draws
// them with these routines, and the tests that read them back off the drawn
// display draw the same glyphs with them. A tape's or the ladder's label
// starts on a whole pixel and its baseline lies on a pixel boundary, so it has
// the same pixels wherever it stands; the drum's numbers stand at the drum's
// own columns.
#pragma once

#include <cmath>
#include <cstddef>
#include <string_view>

#include "k729art/palette.h"
#include "k729art/pen.h"

namespace k729::pfd {

// The digits of both tapes and the ladder stand seven rows tall, centred on
// the row of the value they name: the baseline lies four rows below it.
inline constexpr art::Font kTapeFont{art::Face::CondensedBold, 9.0};
inline constexpr art::Font kLadderFont{art::Face::CondensedBold, 9.0};
inline constexpr int kBaselineBelowRow = 4;

// A tape's label box runs this many rows above and below the label's row.
inline constexpr int kLabelBoxHalf = 4;
inline constexpr Rgb kLabelBox{78, 84, 96};
// The ladder's labels are edged so that they read on sky and ground alike.
inline constexpr double kLadderOutline = 0.8;

// A tape's label: white digits centred in a grey box `width` pixels wide from
// `left`, on `row`.
inline void drawTapeLabel(art::Pen& pen, double left, double width, int row,
                          std::string_view text) {
    const double top = row - kLabelBoxHalf, height = 2 * kLabelBoxHalf + 1.0;
    pen.roundedRect(left, top, width, height, 1.5);
    pen.fill(kLabelBox);
    const double x = std::round(left + (width - art::Pen::measure(kTapeFont, text).advance) / 2.0);
    pen.text(kTapeFont, x, row + kBaselineBelowRow, text, art::palette::kWhite);
}

// A ladder label on `row`, its text starting at `x` (Align::Left) or ending
// there (Align::Right), rounded to a whole pixel.
inline void drawLadderLabel(art::Pen& pen, double x, int row, std::string_view text,
                            art::Align align) {
    const double advance = art::Pen::measure(kLadderFont, text).advance;
    const double left = std::round(align == art::Align::Right ? x - advance : x);
    pen.textOutlined(kLadderFont, left, row + kBaselineBelowRow, text, art::palette::kWhite,
                     art::palette::kOutline, kLadderOutline);
}

// The drum's two digits, green, on the readout's baseline: the row that
// shows the drum's value lies on the readout's. Six rows tall, so that the
// numbers 7.6 rows apart keep a gap, and narrow enough that two stand apart
// within the drum's 9 columns, from its left edge.
inline constexpr art::Font kDrumFont{art::Face::CondensedBold, 7.5};
inline constexpr double kDrumFirstDigit = -0.3, kDrumDigitAdvance = 4.6;

inline void drawDrumNumber(art::Pen& pen, int baseline, std::string_view twoDigits) {
    for (std::size_t i = 0; i < twoDigits.size(); ++i)
        pen.text(kDrumFont, kDrumFirstDigit + static_cast<double>(i) * kDrumDigitAdvance, baseline,
                 twoDigits.substr(i, 1), art::palette::kGreen);
}

} // namespace k729::pfd
