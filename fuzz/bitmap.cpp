// A bitmap payload: its header as the host judges it, then the picture the
// renderer decodes from it. A header the reader accepts must promise only
// bytes the payload has.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "k729binary/dib_header.h"
#include "k729render/picture.h"

using namespace k729;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> payload(data, size);
    const ErrorOr<binary::DibHeader> header = binary::readDibHeader(payload);
    const ErrorOr<render::Picture> picture = render::decodeDib(payload);
    if (header.isError()) {
        if (!picture.isError()) std::abort(); // drawn from a header the host refuses
        return 0;
    }
    const binary::DibHeader& h = header.value();
    const std::uint64_t rows = h.storedHeight < 0 ? -std::int64_t{h.storedHeight} : h.storedHeight;
    if (h.tableAt + 4 * std::uint64_t{h.colours} > size || h.rowsAt + h.stride * rows > size)
        std::abort();
    if (!picture.isError() &&
        (picture.value().width != h.width ||
         picture.value().pixels.size() != static_cast<std::size_t>(h.width) * rows))
        std::abort();
    return 0;
}
