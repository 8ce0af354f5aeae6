/*
 * Parses a version resource, which is a tree of blocks that each carry their own length, a UTF-16
 * key and an optional value. readVersionInfo reads the root block and requires its key, a fixed
 * part of at least 52 bytes and that part's signature. It takes the file version and file type
 * from fixed offsets in that part. It then passes the root to strings, which walks the children
 * level by level and keeps only the key/value texts found in string tables under StringFileInfo.
 * Every read goes through Bytes, so a bad offset comes back as an error.
 */
#include "k729binary/version_info.h"

#include <vector>

#include "k729binary/bytes.h"

namespace k729::binary {
namespace {

// Every block: length, value length, value type, a NUL-terminated UTF-16 key,
// padding to 4 bytes, the value, padding, then the child blocks.
struct Block {
    std::string key;
    std::uint64_t value = 0; // offset of the value
    std::uint16_t valueLength = 0;
    std::uint64_t children = 0; // offset of the first child
    std::uint64_t end = 0;
};

std::uint64_t aligned(std::uint64_t offset) {
    // Rounds up to the next multiple of 4: 0x26 becomes 0x28, and 0x28 stays as it is.
    return (offset + 3) & ~std::uint64_t{3};
}

// UTF-16 text from `offset` up to a NUL or `end`; returns the offset after it.
ErrorOr<std::uint64_t> text(const Bytes& b, std::uint64_t offset, std::uint64_t end,
                            std::string* out) {
    for (; offset + 2 <= end; offset += 2) {
        const std::uint16_t c = TRY(b.u16(offset, "version text"));
        if (c == 0) return offset + 2;
        // Any unit of 0x80 or more, such as a degree sign, becomes a single '?'.
        out->push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return end;
}

ErrorOr<Block> block(const Bytes& b, std::uint64_t offset, std::uint64_t parentEnd) {
    Block k;
    const std::uint16_t length = TRY(b.u16(offset, "version block length"));
    if (length < 6 || offset + length > parentEnd)
        return Error{"version block at " + hex(offset) + " does not fit in its parent"};
    k.end = offset + length;
    k.valueLength = TRY(b.u16(offset + 2, "version value length"));
    const std::uint16_t type = TRY(b.u16(offset + 4, "version value type"));
    k.value = aligned(TRY(text(b, offset + 6, k.end, &k.key)));
    // Text values count UTF-16 units, binary ones bytes.
    const std::uint64_t valueBytes = type == 1 ? 2 * std::uint64_t{k.valueLength} : k.valueLength;
    // A value of no bytes may start past the block, as when the key fills the block to its last
    // byte.
    if (k.value + valueBytes > k.end && valueBytes != 0)
        return Error{"version value of '" + k.key + "' runs past its block"};
    k.children = aligned(k.value + valueBytes);
    return k;
}

ErrorOr<void> strings(const Bytes& b, const Block& parent, int depth, VersionInfo* info) {
    // When fewer than 6 bytes are left, they cannot hold a child's header, and the walk ends.
    for (std::uint64_t at = parent.children; at + 6 <= parent.end;) {
        const Block child = TRY(block(b, at, parent.end));
        if (depth == 2) {
            std::string value;
            TRY(text(b, child.value, child.end, &value));
            info->strings[child.key] = value;
        } else if (depth < 2 && (depth == 1 || child.key == "StringFileInfo")) {
            TRY(strings(b, child, depth + 1, info));
        }
        at = aligned(child.end);
    }
    return {};
}

} // namespace

ErrorOr<VersionInfo> readVersionInfo(std::span<const std::uint8_t> bytes) {
    const Bytes b(bytes);
    const Block root = TRY(block(b, 0, b.size()));
    if (root.key != "VS_VERSION_INFO") return Error{"no VS_VERSION_INFO block"};
    // Offsets 8, 12 and 36, read below, all lie within the 52 bytes this check demands.
    if (root.valueLength < 52) return Error{"no fixed version information"};
    if (TRY(b.u32(root.value, "signature")) != kFixedInfoSignature)
        return Error{"wrong fixed version signature"};
    VersionInfo info;
    info.fileVersionHigh = TRY(b.u32(root.value + 8, "file version"));
    info.fileVersionLow = TRY(b.u32(root.value + 12, "file version"));
    info.fileType = TRY(b.u32(root.value + 36, "file type"));
    TRY(strings(b, root, 0, &info));
    return info;
}

} // namespace k729::binary
