/*
 * Reads a resource bundle into a list of resources, each with its type, id, language and a copy of
 * its payload. readBundle checks the magic at offset 0 and reads the entry count at offset 8. It
 * checks that the whole entry table lies in the file, then walks the entries one by one. Each
 * entry gives a payload offset and size, and the payload is copied only after it is shown to lie
 * past the table and inside the file.
 */
#include "k729binary/bundle_file.h"

#include <algorithm>

#include "k729art/bundle.h"
#include "k729binary/bytes.h"

namespace k729::binary {

ErrorOr<std::vector<BundleResource>> readBundle(std::span<const std::uint8_t> bytes) {
    using art::BundleEntry;
    using art::BundleHeader;
    const Bytes file(bytes);
    const auto magic = TRY(file.slice(0, sizeof art::kBundleMagic, "bundle magic"));
    if (!std::equal(magic.begin(), magic.end(), std::begin(art::kBundleMagic)))
        return Error{"no bundle magic"};
    const std::uint32_t count = TRY(file.u32(8, "bundle entry count"));
    // This is worked out in 64 bits, so a count of 0xFFFFFFFF cannot wrap round to a small table
    // end.
    const std::uint64_t tableEnd =
        sizeof(BundleHeader) + std::uint64_t{count} * sizeof(BundleEntry);
    // Checking the whole table before the loop means a huge count fails here, before any entry is
    // read or any payload is copied.
    TRY(file.slice(0, tableEnd, "bundle entry table"));
    std::vector<BundleResource> resources;
    // Any failing entry returns an error for the whole bundle, and the resources read so far are
    // dropped.
    for (std::uint32_t i = 0; i < count; ++i) {
        const Bytes entry(
            TRY(file.slice(sizeof(BundleHeader) + std::uint64_t{i} * sizeof(BundleEntry),
                           sizeof(BundleEntry), "bundle entry")));
        BundleResource r;
        r.type = TRY(entry.u32(0, "bundle entry type"));
        r.id = TRY(entry.u32(4, "bundle entry id"));
        r.language = TRY(entry.u32(8, "bundle entry language"));
        const std::uint32_t offset = TRY(entry.u32(12, "bundle entry offset"));
        const std::uint32_t size = TRY(entry.u32(16, "bundle entry size"));
        // A payload over the header or table would be read as both.
        if (offset < tableEnd)
            return Error{"payload of resource " + std::to_string(r.id) +
                         " overlaps the entry table"};
        // slice rejects a payload whose size would carry it past the end of the file.
        const auto data = TRY(file.slice(offset, size, "bundle payload"));
        r.data.assign(data.begin(), data.end());
        resources.push_back(std::move(r));
    }
    return resources;
}

} // namespace k729::binary
