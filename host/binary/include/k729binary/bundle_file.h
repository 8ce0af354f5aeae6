// A reader for the resource bundle a native module carries (the layout is in
// k729art/bundle.h): checks the header, the entry table and that every payload
// lies inside the bundle.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "k729base/error.h"

namespace k729::binary {

struct BundleResource {
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    std::uint32_t language = 0;
    std::vector<std::uint8_t> data;
};

ErrorOr<std::vector<BundleResource>> readBundle(std::span<const std::uint8_t> bytes);

} // namespace k729::binary
