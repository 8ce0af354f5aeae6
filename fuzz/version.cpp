// A version resource, as the module checks read the one a Windows module
// carries.
#include <cstdint>
#include <span>

#include "k729binary/version_info.h"

using namespace k729;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)binary::readVersionInfo(std::span(data, size));
    return 0;
}
