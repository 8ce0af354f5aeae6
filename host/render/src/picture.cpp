/*
 * Turns the DIB bitmap resources of a resource bundle, or of the bundle section of an ELF module
 * file, into a PictureMap of RGB pictures keyed by resource id. decodeDib takes the palette and
 * the rows of one-byte colour indices from the header checkDib returns, and Picture::fromIndices
 * looks each index up in that palette. A bitmap that will not decode stays in the map as
 * undrawable, with its reason. A bundle that cannot be read, an id above 65535 or a repeated id
 * fails the whole read.
 */
#include "k729render/picture.h"

#include <cstring>

#include "k729art/bundle.h"
#include "k729base/quoted.h"
#include "k729binary/bundle_file.h"
#include "k729binary/dib_header.h"
#include "k729binary/elf_file.h"
#include "k729core/module_file.h"
#include "k729core/session.h"

namespace k729::render {

ErrorOr<Picture> Picture::fromIndices(int width, int height, std::span<const std::uint8_t> indices,
                                      std::span<const Rgb> palette) {
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide)
        return Error{"picture size " + std::to_string(width) + "x" + std::to_string(height) +
                     " is empty or too large"};
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (indices.size() != count)
        return Error{"picture has " + std::to_string(indices.size()) + " indices, not " +
                     std::to_string(count)};
    Picture picture{width, height, {}, {}};
    picture.pixels.reserve(count);
    for (std::uint8_t index : indices) {
        // The first index outside the palette fails the whole picture: with a 16-entry table,
        // index 16 is refused.
        if (index >= palette.size())
            return Error{"pixel index " + std::to_string(index) + " lies beyond the " +
                         std::to_string(palette.size()) + "-entry colour table"};
        picture.pixels.push_back(palette[index]);
    }
    return picture;
}

ErrorOr<Picture> decodeDib(std::span<const std::uint8_t> payload) {
    static_assert(binary::kMaxBitmapSide == kMaxPictureSide);
    const binary::DibHeader header = TRY(binary::checkDib(payload));
    std::vector<Rgb> palette;
    for (std::uint32_t i = 0; i < header.colours; ++i) {
        const std::size_t at = header.tableAt + 4 * i; // blue, green, red, reserved
        palette.push_back(Rgb{payload[at + 2], payload[at + 1], payload[at]});
    }

    // A negative height means rows stored top-down.
    const bool topDown = header.storedHeight < 0;
    const auto w = static_cast<std::size_t>(header.width);
    const auto h = static_cast<std::size_t>(topDown ? -std::int64_t{header.storedHeight}
                                                    : std::int64_t{header.storedHeight});
    std::vector<std::uint8_t> indices(w * h);
    for (std::size_t row = 0; row < h; ++row) {
        // Rows come out top-down either way: in a bottom-up picture 3 rows tall, output row 0
        // comes from stored row 2 and row 2 from stored row 0.
        const std::size_t stored = topDown ? row : h - 1 - row;
        const std::size_t from = static_cast<std::size_t>(header.rowsAt + header.stride * stored);
        // Only w bytes of each stored row are taken, one index per pixel; the rest of the stride
        // is skipped.
        std::memcpy(&indices[row * w], &payload[from], w);
    }
    return Picture::fromIndices(header.width, static_cast<int>(h), indices, palette);
}

const Picture* PictureMap::find(std::int32_t id) const {
    auto it = pictures_.find(id);
    return it == pictures_.end() ? nullptr : &it->second;
}

const std::string* PictureMap::whyUndrawable(std::int32_t id) const {
    auto it = undrawable_.find(id);
    return it == undrawable_.end() ? nullptr : &it->second;
}

ErrorOr<void> PictureMap::addPayload(std::int32_t id, std::span<const std::uint8_t> payload) {
    add(id, TRY(decodeDib(payload)));
    return {};
}

ErrorOr<PictureMap> readBitmapBundle(std::span<const std::uint8_t> bundle) {
    const ErrorOr<std::vector<binary::BundleResource>> resources = binary::readBundle(bundle);
    if (resources.isError())
        return Error{"malformed resource bundle: " + resources.error().message};

    PictureMap bitmaps;
    for (const binary::BundleResource& resource : resources.value()) {
        if (resource.type != art::kResourceBitmap) continue;
        const std::string name = "bitmap " + std::to_string(resource.id);
        if (resource.id > 0xFFFF) return Error{name + ": id beyond 65535"};
        const auto key = static_cast<std::int32_t>(resource.id);
        // Repeats are checked before decoding, so a second resource with an id already seen fails
        // the bundle.
        if (bitmaps.holds(key)) return Error{name + " appears twice"};
        // A decode error leaves the rest of the bundle readable: the id is recorded with the
        // message instead.
        if (ErrorOr<void> added = bitmaps.addPayload(key, resource.data); added.isError())
            bitmaps.addUndrawable(key, added.error().message);
    }
    return bitmaps;
}

ErrorOr<PictureMap> readModuleBitmaps(std::span<const std::uint8_t> file) {
    const ErrorOr<binary::ElfFile> elf = binary::readElf(file);
    if (elf.isError()) return Error{"not a native module: " + elf.error().message};
    const binary::ElfSection* section = elf.value().section(art::kBundleSection);
    // A module file without a bundle section has no bitmaps, which is not an error.
    if (!section) return PictureMap{};
    return readBitmapBundle(section->data);
}

ErrorOr<PictureMap> readModuleBitmaps(const std::string& path) {
    const std::string bytes = TRY(core::readModuleBytes(path));
    ErrorOr<PictureMap> bitmaps = readModuleBitmaps(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    // Errors in the bytes are prefixed with the quoted path; errors from readModuleBytes are
    // returned as they are.
    if (bitmaps.isError()) return Error{quotedName(path) + ": " + bitmaps.error().message};
    return bitmaps;
}

} // namespace k729::render
