// The whole numbers an option takes (a zoom, a count of frames), and the one
// message that refuses the others, in the words every command uses.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "k729base/error.h"

namespace k729 {

struct WholeRange {
    std::uint32_t low = 0;
    std::uint32_t high = std::numeric_limits<std::uint32_t>::max(); // the largest: no top

    constexpr bool holds(std::int64_t n) const { return n >= low && n <= high; }

    // "--scale 0: expected a whole number from 1 to 64", or "... above 0"
    // where there is no top.
    Error refusal(std::string_view option, std::string_view given) const {
        std::string expected = "expected a whole number";
        if (high < std::numeric_limits<std::uint32_t>::max())
            expected += " from " + std::to_string(low) + " to " + std::to_string(high);
        else if (low > 0)
            expected += " above " + std::to_string(low - 1);
        return Error{std::string(option) + " " + std::string(given) + ": " + expected};
    }
};

} // namespace k729
