#include "k729render/picture.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "k729art/bundle.h"
#include "k729binary/bundle_file.h"
#include "k729binary/dib_header.h"
#include "k729binary/elf_file.h"
#include "k729core/files.h"
#include "k729core/session.h"

namespace k729::render {
namespace {

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

} // namespace

std::optional<Picture> Picture::fromIndices(int width, int height,
                                            std::span<const std::uint8_t> indices,
                                            std::span<const Rgb> palette, std::string* error) {
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) {
        fail(error, "picture size " + std::to_string(width) + "x" + std::to_string(height) +
                        " is empty or too large");
        return std::nullopt;
    }
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (indices.size() != count) {
        fail(error, "picture has " + std::to_string(indices.size()) + " indices, not " +
                        std::to_string(count));
        return std::nullopt;
    }
    Picture picture{width, height, {}};
    picture.pixels.reserve(count);
    for (std::uint8_t index : indices) {
        if (index >= palette.size()) {
            fail(error, "pixel index " + std::to_string(index) + " lies beyond the " +
                            std::to_string(palette.size()) + "-entry colour table");
            return std::nullopt;
        }
        picture.pixels.push_back(palette[index]);
    }
    return picture;
}

std::optional<Picture> decodeDib(std::span<const std::uint8_t> payload, std::string* error) {
    static_assert(binary::kMaxBitmapSide == kMaxPictureSide);
    const std::optional<binary::DibHeader> header = binary::readDibHeader(payload, error);
    if (!header) return std::nullopt;
    std::vector<Rgb> palette;
    for (std::uint32_t i = 0; i < header->colours; ++i) {
        const std::size_t at = header->tableAt + 4 * i; // blue, green, red, reserved
        palette.push_back(Rgb{payload[at + 2], payload[at + 1], payload[at]});
    }

    // A negative height means rows stored top-down.
    const bool topDown = header->storedHeight < 0;
    const auto w = static_cast<std::size_t>(header->width);
    const auto h = static_cast<std::size_t>(topDown ? -std::int64_t{header->storedHeight}
                                                    : std::int64_t{header->storedHeight});
    std::vector<std::uint8_t> indices(w * h);
    for (std::size_t row = 0; row < h; ++row) {
        const std::size_t stored = topDown ? row : h - 1 - row;
        const std::size_t from = static_cast<std::size_t>(header->rowsAt + header->stride * stored);
        std::memcpy(&indices[row * w], &payload[from], w);
    }
    return Picture::fromIndices(header->width, static_cast<int>(h), indices, palette, error);
}

const Picture* PictureMap::find(std::int32_t id) const {
    auto it = pictures_.find(id);
    return it == pictures_.end() ? nullptr : &it->second;
}

bool PictureMap::addPayload(std::int32_t id, std::span<const std::uint8_t> payload,
                            std::string* error) {
    std::optional<Picture> picture = decodeDib(payload, error);
    if (!picture) return false;
    add(id, std::move(*picture));
    return true;
}

std::optional<PictureMap> readBitmapBundle(std::span<const std::uint8_t> bundle,
                                           std::string* error) {
    auto refuse = [&](const std::string& why) {
        fail(error, why);
        return std::nullopt;
    };
    std::string why;
    std::optional<std::vector<binary::BundleResource>> resources = binary::readBundle(bundle, &why);
    if (!resources) return refuse("malformed resource bundle: " + why);

    PictureMap bitmaps;
    for (const binary::BundleResource& resource : *resources) {
        if (resource.type != art::kResourceBitmap) continue;
        const std::string name = "bitmap " + std::to_string(resource.id);
        if (resource.id > 0xFFFF) return refuse(name + ": id beyond 65535");
        const auto key = static_cast<std::int32_t>(resource.id);
        if (bitmaps.find(key)) return refuse(name + " appears twice");
        if (!bitmaps.addPayload(key, resource.data, &why)) return refuse(name + ": " + why);
    }
    return bitmaps;
}

std::optional<PictureMap> readModuleBitmaps(std::span<const std::uint8_t> file,
                                            std::string* error) {
    std::string why;
    std::optional<binary::ElfFile> elf = binary::readElf(file, &why);
    if (!elf) {
        fail(error, "not a native module: " + why);
        return std::nullopt;
    }
    const binary::ElfSection* section = elf->section(art::kBundleSection);
    if (!section) return PictureMap{};
    return readBitmapBundle(section->data, error);
}

std::optional<PictureMap> readModuleBitmaps(const std::string& path, std::string* error) {
    ErrorOr<std::string> read = core::readInputFile(path, core::kMaxModuleFileBytes);
    if (read.isError()) {
        fail(error, read.error().message);
        return std::nullopt;
    }
    const std::string& bytes = read.value();
    std::string why;
    std::optional<PictureMap> bitmaps = readModuleBitmaps(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), &why);
    if (!bitmaps) fail(error, path + ": " + why);
    return bitmaps;
}

} // namespace k729::render
