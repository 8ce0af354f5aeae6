// The resource bundle a native module carries, and its bitmaps as the
// renderer reads them from it.
#include <cstdint>
#include <span>

#include "k729binary/bundle_file.h"
#include "k729render/picture.h"

using namespace k729;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)binary::readBundle(bytes);
    (void)render::readBitmapBundle(bytes);
    return 0;
}
