/*
 * Parses a little-endian 32- or 64-bit ELF file into its type, machine, sections and exported
 * dynamic symbols. ElfReader::read checks the identification bytes and sets is64_, which picks
 * every field offset and word width after it. It then runs readSegments, readSections and
 * readDynamicSymbols in that order. readSections fills raw_ and elf_.sections, which
 * readDynamicSymbols indexes, so symbols must be read last. Any failed check ends the read with an
 * error and no partial result.
 */
#include "k729binary/elf_file.h"

#include <algorithm>
#include <iterator>

#include "k729binary/bytes.h"

namespace k729::binary {
namespace {

// The values of the format this reader needs, written out rather than taken
// from a system header, so that a Windows build can read ELF files too.
constexpr std::size_t kIdentBytes = 16;
constexpr std::uint8_t kMagic[4] = {0x7F, 'E', 'L', 'F'};
// These are positions within the 16 identification bytes.
constexpr std::size_t kClassByte = 4, kDataByte = 5;
constexpr std::uint8_t kClass32 = 1, kClass64 = 2, kLittleEndian = 1;
constexpr std::uint64_t kSectionHeaderSize32 = 40, kSectionHeaderSize64 = 64;
constexpr std::uint64_t kProgramHeaderSize32 = 32, kProgramHeaderSize64 = 56;
constexpr std::uint32_t kSegmentNull = 0;
constexpr std::uint64_t kSymbolSize32 = 16, kSymbolSize64 = 24;
// Section type 11 holds dynamic symbols, and type 8 takes no bytes in the file, so its data reads
// as empty.
constexpr std::uint32_t kSectionNull = 0, kSectionDynamicSymbols = 11, kSectionNoBits = 8;
// These are a symbol's section-index values handled specially: 0 means undefined, 0xFF00 and above
// are reserved, and 0xFFF1 is handled as absolute. The section name index uses 0xFFFF to send the
// reader to section 0's link field.
constexpr std::uint16_t kIndexUndefined = 0, kIndexLowReserved = 0xFF00, kIndexAbsolute = 0xFFF1,
                        kIndexExtended = 0xFFFF;
// These bindings come from the high nibble of a symbol's info byte. Symbols with any other binding
// are skipped.
constexpr unsigned kBindGlobal = 1, kBindWeak = 2, kBindUnique = 10;

class ElfReader {
public:
    explicit ElfReader(std::span<const std::uint8_t> bytes) : file_(bytes) {}

    ErrorOr<ElfFile> read() {
        const auto ident = TRY(file_.slice(0, kIdentBytes, "identification"));
        if (!std::equal(std::begin(kMagic), std::end(kMagic), ident.begin()))
            return Error{"no ELF signature"};
        // Only little-endian files are read, matching the byte order of every Bytes reader.
        if (ident[kDataByte] != kLittleEndian) return Error{"not a little-endian file"};
        if (ident[kClassByte] == kClass64)
            is64_ = true;
        else if (ident[kClassByte] != kClass32)
            return Error{"unknown ELF class"};
        elf_.is64 = is64_;
        elf_.type = TRY(file_.u16(16, "file type"));
        elf_.machine = TRY(file_.u16(18, "machine"));
        TRY(readSegments());
        TRY(readSections());
        TRY(readDynamicSymbols());
        // elf_ is moved out, and raw_ keeps what it gathered, so each reader performs one read.
        return std::move(elf_);
    }

private:
    Bytes file_;
    ElfFile elf_;
    // This is set once, before any field whose offset depends on the class is read.
    bool is64_ = false;

    // A natural-size word: 8 bytes in 64-bit files, 4 in 32-bit ones.
    ErrorOr<std::uint64_t> word(const Bytes& b, std::uint64_t offset, const char* what) const {
        // u64 already yields the 64-bit result. A 32-bit word is read with u32 and widened.
        if (is64_) return b.u64(offset, what);
        return TRY(b.u32(offset, what));
    }

    // The loader maps each segment's bytes from the file: every one must be
    // there, or the mapping ends in a fault when it is touched.
    ErrorOr<void> readSegments() {
        const std::uint64_t tableOffset =
            TRY(word(file_, is64_ ? 32 : 28, "program header offset"));
        const std::uint16_t entrySize = TRY(file_.u16(is64_ ? 54 : 42, "program header size"));
        const std::uint16_t count = TRY(file_.u16(is64_ ? 56 : 44, "program header count"));
        // With no program headers there is nothing to check, and the entry size is never looked
        // at.
        if (count == 0) return {};
        // Entries larger than the known size are accepted and stepped over by the declared
        // entrySize.
        if (entrySize < (is64_ ? kProgramHeaderSize64 : kProgramHeaderSize32))
            return Error{"program headers too small"};
        const Bytes table(TRY(
            file_.slice(tableOffset, std::uint64_t{count} * entrySize, "program header table")));
        for (std::uint64_t i = 0; i < count; ++i) {
            const Bytes h(TRY(table.slice(i * entrySize, entrySize, "program header")));
            // Null segments are skipped without checking their offset or size.
            if (TRY(h.u32(0, "segment type")) == kSegmentNull) continue;
            const std::uint64_t offset = TRY(word(h, is64_ ? 8 : 4, "segment offset"));
            const std::uint64_t size = TRY(word(h, is64_ ? 32 : 16, "segment size in the file"));
            // Only the file-size field is checked. A segment of size 0 passes whenever its offset
            // is at or before the end.
            TRY(file_.slice(offset, size, ("segment " + std::to_string(i)).c_str()));
        }
        return {};
    }

    struct RawSection {
        std::uint32_t name, type, link;
        std::uint64_t flags, address, offset, size, entrySize;
    };
    std::vector<RawSection> raw_;

    ErrorOr<void> readSections() {
        const std::uint64_t tableOffset = TRY(word(file_, is64_ ? 40 : 32, "section table offset"));
        const std::uint16_t entrySize = TRY(file_.u16(is64_ ? 58 : 46, "section header size"));
        std::uint64_t count = TRY(file_.u16(is64_ ? 60 : 48, "section count"));
        const std::uint16_t shortNamesIndex = TRY(file_.u16(is64_ ? 62 : 50, "section name index"));
        // A zero table offset leaves raw_ and elf_.sections empty, so no dynamic symbols are found
        // either.
        if (tableOffset == 0) return {}; // no section table
        if (entrySize < (is64_ ? kSectionHeaderSize64 : kSectionHeaderSize32))
            return Error{"section headers too small"};
        // Beyond 0xFF00 sections the real count and name index live in section 0.
        const Bytes first(TRY(file_.slice(tableOffset, entrySize, "section header 0")));
        // In a 64-bit file with a count field of 0, the count is section 0's size field at offset
        // 32. In a 32-bit file it is at offset 20.
        if (count == 0) count = TRY(word(first, is64_ ? 32 : 20, "section count"));
        std::uint64_t namesIndex = shortNamesIndex;
        if (namesIndex == kIndexExtended)
            namesIndex = TRY(first.u32(is64_ ? 40 : 24, "section link"));
        // Each header takes entrySize bytes, so the count is capped before multiplying. A
        // 1000-byte file with 64-byte headers allows at most 15, and count × entrySize cannot
        // wrap.
        if (count > file_.size() / entrySize) return Error{"section count larger than the file"};
        const Bytes table(TRY(file_.slice(tableOffset, count * entrySize, "section header table")));
        for (std::uint64_t i = 0; i < count; ++i) {
            const Bytes h(TRY(table.slice(i * entrySize, entrySize, "section header")));
            RawSection s{};
            s.name = TRY(h.u32(0, "section name"));
            s.type = TRY(h.u32(4, "section type"));
            s.flags = TRY(word(h, 8, "section flags"));
            s.address = TRY(word(h, is64_ ? 16 : 12, "section address"));
            s.offset = TRY(word(h, is64_ ? 24 : 16, "section offset"));
            s.size = TRY(word(h, is64_ ? 32 : 20, "section size"));
            s.link = TRY(h.u32(is64_ ? 40 : 24, "section link"));
            s.entrySize = TRY(word(h, is64_ ? 56 : 36, "section entry size"));
            raw_.push_back(s);
        }
        // This must come before sectionBytes, which indexes raw_ without checking.
        if (namesIndex >= raw_.size()) return Error{"section name table index out of range"};
        const Bytes names(TRY(sectionBytes(namesIndex, "section name table")));
        for (std::size_t i = 0; i < raw_.size(); ++i) {
            ElfSection s;
            // Section 0 keeps an empty name. Every other name is read as a NUL-terminated string
            // at its offset within the name table.
            s.name = i == 0 ? std::string() : TRY(names.cString(raw_[i].name, "section name"));
            s.type = raw_[i].type;
            s.flags = raw_[i].flags;
            s.address = raw_[i].address;
            s.size = raw_[i].size;
            // Every section's data must lie in the file, apart from null and no-bits sections,
            // which yield empty data.
            const auto data = TRY(sectionBytes(i, ("data of section '" + s.name + "'").c_str()));
            s.data.assign(data.begin(), data.end());
            elf_.sections.push_back(std::move(s));
        }
        return {};
    }

    // The caller must pass an index below raw_.size().
    ErrorOr<std::span<const std::uint8_t>> sectionBytes(std::size_t index, const char* what) const {
        const RawSection& s = raw_[index];
        if (s.type == kSectionNoBits || s.type == kSectionNull)
            return std::span<const std::uint8_t>();
        return file_.slice(s.offset, s.size, what);
    }

    ErrorOr<void> readDynamicSymbols() {
        for (std::size_t i = 0; i < raw_.size(); ++i) {
            if (raw_[i].type != kSectionDynamicSymbols) continue;
            const std::uint64_t size = is64_ ? kSymbolSize64 : kSymbolSize32;
            if (raw_[i].entrySize != size) return Error{"unexpected symbol entry size"};
            // The link names the section that holds the symbol names. It is checked here because
            // sectionBytes does not check it.
            if (raw_[i].link >= raw_.size()) return Error{"symbol string table out of range"};
            const Bytes symbols(TRY(sectionBytes(i, "dynamic symbol table")));
            const Bytes strings(TRY(sectionBytes(raw_[i].link, "dynamic string table")));
            // Entry 0 is the null symbol.
            for (std::uint64_t at = size; at + size <= symbols.size(); at += size) {
                const Bytes sym(TRY(symbols.slice(at, size, "symbol")));
                // The field order differs by class: in 32-bit entries the value, size, info, other
                // and section index sit at 4, 8, 12, 13 and 14. In 64-bit entries info, other,
                // section index, value and size sit at 4, 5, 6, 8 and 16.
                const std::uint8_t info = TRY(sym.u8(is64_ ? 4 : 12, "symbol info"));
                const std::uint8_t other = TRY(sym.u8(is64_ ? 5 : 13, "symbol visibility"));
                const std::uint16_t index = TRY(sym.u16(is64_ ? 6 : 14, "symbol section"));
                // The binding is the high nibble and the type the low one, so info 0x12 gives
                // binding 1 (global) and type 2.
                const unsigned binding = info >> 4;
                if (index == kIndexUndefined ||
                    (binding != kBindGlobal && binding != kBindWeak && binding != kBindUnique))
                    continue;
                ElfSymbol s;
                const std::uint32_t nameAt = TRY(sym.u32(0, "symbol name"));
                s.name = TRY(strings.cString(nameAt, "symbol name"));
                s.type = info & 0xF;
                s.binding = binding;
                // Only the low two bits of the other byte are kept as the visibility.
                s.visibility = other & 0x3;
                s.value = TRY(word(sym, is64_ ? 8 : 4, "symbol value"));
                s.size = TRY(word(sym, is64_ ? 16 : 8, "symbol size"));
                // An absolute symbol has no section to look up, so it gets a fixed label and no
                // section flags.
                if (index == kIndexAbsolute) {
                    s.section = "*ABS*";
                } else if (index >= kIndexLowReserved || index >= elf_.sections.size()) {
                    return Error{"symbol '" + s.name + "' in section " + std::to_string(index) +
                                 " of " + std::to_string(elf_.sections.size())};
                } else {
                    s.section = elf_.sections[index].name;
                    s.sectionFlags = elf_.sections[index].flags;
                }
                elf_.dynamicSymbols.push_back(std::move(s));
            }
        }
        return {};
    }
};

} // namespace

// Returns the first section with the name, or nullptr if none matches.
const ElfSection* ElfFile::section(std::string_view name) const {
    for (const ElfSection& s : sections)
        if (s.name == name) return &s;
    return nullptr;
}

// Each call uses a fresh reader, because a reader holds the state of a single read.
ErrorOr<ElfFile> readElf(std::span<const std::uint8_t> bytes) {
    return ElfReader(bytes).read();
}

} // namespace k729::binary
