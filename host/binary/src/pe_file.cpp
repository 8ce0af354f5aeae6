/*
 * Reads a PE image into a PeFile: machine and characteristics, the section table, exports,
 * imported and delay-loaded DLL names, and the resource tree. PeReader::read runs readHeaders
 * first, because every later step turns RVAs into file bytes through the sections and data
 * directories it stores. Each directory reader does nothing when its directory's RVA is zero. All
 * RVA reads go through from and at, which keep a read inside the file-backed part of a single
 * section. Any failed check returns an error for the whole file.
 */
#include "k729binary/pe_file.h"

#include <algorithm>
#include <set>

#include "k729binary/bytes.h"

namespace k729::binary {
namespace {

// These are indices into the data directory array read from the optional header.
constexpr std::size_t kDirectoryExport = 0;
constexpr std::size_t kDirectoryImport = 1;
constexpr std::size_t kDirectoryResource = 2;
constexpr std::size_t kDirectoryDelayImport = 13;

// In a resource entry, this bit marks a named key in the name field and a subdirectory in the
// target field.
constexpr std::uint32_t kHighBit = 0x80000000;

struct DataDirectory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
};

// The name is the 8-byte field up to its first NUL. A name using all eight bytes has no NUL and
// keeps all eight.
std::string sectionName(std::span<const std::uint8_t> field) {
    std::string name;
    for (std::uint8_t c : field) {
        if (c == 0) break;
        name.push_back(static_cast<char>(c));
    }
    return name;
}

class PeReader {
public:
    explicit PeReader(std::span<const std::uint8_t> bytes) : file_(bytes) {}

    ErrorOr<PeFile> read() {
        TRY(readHeaders());
        TRY(readExports());
        TRY(readImports());
        TRY(readDelayImports());
        TRY(readResources());
        return std::move(pe_);
    }

private:
    Bytes file_;
    PeFile pe_;
    std::uint64_t imageBase_ = 0;
    std::vector<DataDirectory> directories_;

    ErrorOr<void> readHeaders() {
        // 0x5A4D read little-endian is the bytes 'M' 'Z'. The 32-bit field at 0x3C then gives the
        // offset of the PE header.
        if (TRY(file_.u16(0, "DOS header")) != 0x5A4D) return Error{"no MZ signature"};
        const std::uint64_t pe = TRY(file_.u32(0x3C, "offset of the PE header"));
        if (TRY(file_.u32(pe, "PE signature")) != 0x00004550) return Error{"no PE signature"};
        // The COFF header follows the 4-byte signature. Machine is at +0, section count at +2,
        // optional header size at +16 and characteristics at +18.
        const std::uint64_t coff = pe + 4;
        pe_.machine = TRY(file_.u16(coff, "machine"));
        const std::uint16_t sectionCount = TRY(file_.u16(coff + 2, "section count"));
        const std::uint16_t optionalSize = TRY(file_.u16(coff + 16, "optional header size"));
        pe_.characteristics = TRY(file_.u16(coff + 18, "characteristics"));

        const std::uint64_t optional = coff + 20;
        // The optional header is cut to its declared size, so every field read from it, the data
        // directories included, must lie within that size.
        const Bytes header(TRY(file_.slice(optional, optionalSize, "optional header")));
        pe_.optionalMagic = TRY(header.u16(0, "optional header magic"));
        std::uint64_t countOffset = 0;
        // PE32 holds a 32-bit image base at 28 and the directory count at 92. PE32+ holds a 64-bit
        // base at 24 and the count at 108.
        if (pe_.optionalMagic == kOptionalPe32) {
            imageBase_ = TRY(header.u32(28, "image base"));
            countOffset = 92;
        } else if (pe_.optionalMagic == kOptionalPe32Plus) {
            imageBase_ = TRY(header.u64(24, "image base"));
            countOffset = 108;
        } else {
            return Error{"unknown optional header magic " + hex(pe_.optionalMagic)};
        }
        const std::uint32_t directoryCount = TRY(header.u32(countOffset, "data directory count"));
        // Directories beyond the count read as absent through directory().
        if (directoryCount > 16) return Error{"more than 16 data directories"};
        for (std::uint32_t i = 0; i < directoryCount; ++i) {
            // Each directory is 8 bytes, RVA then size, starting after the count. Directory 2 sits
            // at countOffset + 4 + 16.
            const std::uint64_t at = countOffset + 4 + 8 * std::uint64_t{i};
            const std::uint32_t rva = TRY(header.u32(at, "data directory"));
            const std::uint32_t size = TRY(header.u32(at + 4, "data directory size"));
            directories_.push_back({rva, size});
        }

        // The section table follows the optional header directly, at 40 bytes per entry. The whole
        // table is checked before any entry is read.
        const std::uint64_t table = optional + optionalSize;
        TRY(file_.slice(table, 40 * std::uint64_t{sectionCount}, "section table"));
        for (std::uint16_t i = 0; i < sectionCount; ++i) {
            const Bytes entry(
                TRY(file_.slice(table + 40 * std::uint64_t{i}, 40, "section header")));
            PeSection s;
            s.name = sectionName(TRY(entry.slice(0, 8, "section name")));
            s.virtualSize = TRY(entry.u32(8, "section size"));
            s.virtualAddress = TRY(entry.u32(12, "section address"));
            s.rawSize = TRY(entry.u32(16, "section raw size"));
            s.rawOffset = TRY(entry.u32(20, "section raw offset"));
            s.characteristics = TRY(entry.u32(36, "section characteristics"));
            // A raw size of zero means the section has no file data, so its offset is not checked.
            if (s.rawSize != 0 && !file_.contains(s.rawOffset, s.rawSize))
                return Error{"the data of section '" + s.name + "' runs past the end of the file"};
            // A section at 0xFFFFF000 with extent 0x2000 would end at 0x100001000 and is rejected.
            // This keeps a section end at or below 0x100000000, as a 32-bit RVA allows.
            if (std::uint64_t{s.virtualAddress} + extent(s) > 0x100000000)
                return Error{"section '" + s.name + "' ends beyond 4 GiB"};
            // Sections must rise in address without overlapping, so sectionOf finds at most one
            // section for any RVA.
            if (!pe_.sections.empty()) {
                const PeSection& before = pe_.sections.back();
                if (s.virtualAddress < std::uint64_t{before.virtualAddress} + extent(before))
                    return Error{"section '" + s.name + "' overlaps or precedes '" + before.name +
                                 "'"};
            }
            pe_.sections.push_back(std::move(s));
        }
        return {};
    }

    // A section with virtual size 0 and raw size 0x200 has extent 0x200.
    static std::uint32_t extent(const PeSection& s) {
        return s.virtualSize != 0 ? s.virtualSize : s.rawSize;
    }

    DataDirectory directory(std::size_t index) const {
        // A missing directory reads as RVA 0, which every caller treats as absent.
        return index < directories_.size() ? directories_[index] : DataDirectory{};
    }

    std::optional<std::size_t> sectionOf(std::uint64_t rva) const {
        for (std::size_t i = 0; i < pe_.sections.size(); ++i) {
            const PeSection& s = pe_.sections[i];
            // This is written as a subtraction so that an RVA near the top of the range does not
            // overflow.
            if (rva >= s.virtualAddress && rva - s.virtualAddress < extent(s)) return i;
        }
        return std::nullopt;
    }

    // The bytes of a section from an RVA to the end of its data in the file.
    // Errors name RVAs and sections, the terms the file's tables use.
    struct Tail {
        std::span<const std::uint8_t> bytes;
        const PeSection* section = nullptr;
    };
    ErrorOr<Tail> from(std::uint64_t rva, const std::string& what) const {
        const std::optional<std::size_t> index = sectionOf(rva);
        if (!index) return Error{what + " at RVA " + hex(rva) + " lies outside every section"};
        const PeSection& s = pe_.sections[*index];
        // Only bytes inside both the raw size and the extent come from the file. Extent 0x300 with
        // raw size 0x200 backs 0x200, so RVAs in the last 0x100 have no data.
        const std::uint64_t backed = std::min(s.rawSize, extent(s));
        const std::uint64_t into = rva - s.virtualAddress;
        if (into >= backed) return Error{what + " at RVA " + hex(rva) + " has no data in the file"};
        // rawOffset + rawSize was checked against the file in readHeaders, and into < backed here,
        // so this slice lies in the checked range.
        const auto bytes = TRY(file_.slice(s.rawOffset + into, backed - into, what.c_str()));
        return Tail{bytes, &s};
    }

    ErrorOr<std::span<const std::uint8_t>> at(std::uint64_t rva, std::uint64_t count,
                                              const std::string& what) const {
        const Tail tail = TRY(from(rva, what));
        if (count > tail.bytes.size())
            return Error{what + " (" + std::to_string(count) + " bytes at RVA " + hex(rva) +
                         ") runs past the data of section '" + tail.section->name + "'"};
        // A read never spans into the next section, even when the two are adjacent in memory.
        return tail.bytes.first(static_cast<std::size_t>(count));
    }
    ErrorOr<std::uint16_t> u16(std::uint64_t rva, const std::string& what) const {
        // The read goes through at, so a short read is reported by RVA and section rather than by
        // file offset.
        return Bytes(TRY(at(rva, 2, what))).u16(0, what.c_str());
    }
    // A name ends with a NUL within the data of its section.
    ErrorOr<std::string> cString(std::uint64_t rva, const std::string& what) const {
        // A name of exactly 4096 characters passes, and one of 4097 fails.
        constexpr std::ptrdiff_t kLongest = 4096;
        const Tail tail = TRY(from(rva, what));
        // The NUL is searched for across the whole tail, so a name may not run past its section's
        // file data.
        const auto nul = std::find(tail.bytes.begin(), tail.bytes.end(), std::uint8_t{0});
        if (nul == tail.bytes.end())
            return Error{what + " at RVA " + hex(rva) + " has no terminating NUL in section '" +
                         tail.section->name + "'"};
        if (nul - tail.bytes.begin() > kLongest)
            return Error{what + " at RVA " + hex(rva) + " is longer than " +
                         std::to_string(kLongest) + " characters"};
        return std::string(tail.bytes.begin(), nul);
    }

    // A table of descriptors of `size` bytes from `rva`, ended by an all-zero
    // one, lies within the data of its section.
    ErrorOr<std::vector<Bytes>> descriptors(std::uint64_t rva, std::uint64_t size,
                                            const std::string& what) const {
        const Tail tail = TRY(from(rva, what));
        std::vector<Bytes> entries;
        for (std::uint64_t at = 0;; at += size) {
            // at never passes the tail size, because each accepted entry ends within it, so this
            // subtraction cannot wrap. With a 50-byte tail and 20-byte entries, the reads at 0 and
            // 20 fit and the one at 40 fails unless a null entry came first.
            if (size > tail.bytes.size() - at)
                return Error{what + " at RVA " + hex(rva) + " runs past the data of section '" +
                             tail.section->name + "' before its null entry"};
            const auto entry =
                tail.bytes.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(size));
            if (std::all_of(entry.begin(), entry.end(), [](std::uint8_t b) { return b == 0; }))
                return entries;
            entries.emplace_back(entry);
        }
    }

    ErrorOr<void> readExports() {
        const DataDirectory dir = directory(kDirectoryExport);
        if (dir.rva == 0) return {};
        pe_.hasExportDirectory = true;
        // The export directory is 40 bytes. The name RVA is at 12, the ordinal base at 16, the
        // function and name counts at 20 and 24, and the address, name and ordinal table RVAs at
        // 28, 32 and 36.
        const Bytes table(TRY(at(dir.rva, 40, "export directory")));
        const std::uint32_t exportName = TRY(table.u32(12, "export name"));
        pe_.exportName = TRY(cString(exportName, "export directory name"));
        const std::uint32_t base = TRY(table.u32(16, "ordinal base"));
        const std::uint32_t functionCount = TRY(table.u32(20, "export count"));
        const std::uint32_t nameCount = TRY(table.u32(24, "export name count"));
        const std::uint32_t functionsAt = TRY(table.u32(28, "export addresses"));
        const Bytes functions(
            TRY(at(functionsAt, 4 * std::uint64_t{functionCount}, "export address table")));
        const std::uint32_t namesAt = TRY(table.u32(32, "export names"));
        const Bytes names(TRY(at(namesAt, 4 * std::uint64_t{nameCount}, "export name table")));
        const std::uint32_t ordinalsAt = TRY(table.u32(36, "export ordinals"));
        const Bytes ordinals(
            TRY(at(ordinalsAt, 2 * std::uint64_t{nameCount}, "export ordinal table")));

        // The address table was already shown to lie in section data, so functionCount, and with
        // it this vector, is bounded by that data.
        std::vector<std::vector<std::string>> namesOf(functionCount);
        for (std::uint32_t i = 0; i < nameCount; ++i) {
            // Name i pairs with ordinal entry i. That entry is an index into the address table,
            // not yet offset by the ordinal base.
            const std::uint16_t index = TRY(ordinals.u16(2 * std::uint64_t{i}, "export ordinal"));
            const std::uint32_t nameAt = TRY(names.u32(4 * std::uint64_t{i}, "export name"));
            std::string name = TRY(cString(nameAt, "export name"));
            if (index >= functionCount)
                return Error{"export '" + name + "' names ordinal index " + std::to_string(index) +
                             " of " + std::to_string(functionCount)};
            // Several names may point to one function, and each becomes its own export.
            namesOf[index].push_back(std::move(name));
        }

        for (std::uint32_t i = 0; i < functionCount; ++i) {
            const std::uint32_t rva = TRY(functions.u32(4 * std::uint64_t{i}, "export address"));
            if (rva == 0) continue; // an unused ordinal
            // A function with no name gets one empty name, so it is still listed, by ordinal only.
            if (namesOf[i].empty()) namesOf[i].emplace_back();
            for (std::string& name : namesOf[i]) {
                PeExport e;
                e.name = std::move(name);
                // With base 1, address table index 0 gives ordinal 1.
                e.ordinal = base + i;
                e.rva = rva;
                const std::string what =
                    "export '" + (e.name.empty() ? "#" + std::to_string(e.ordinal) : e.name) + "'";
                // An address inside the export directory's own range is read as a forwarder string
                // rather than placed in a section.
                if (rva >= dir.rva && rva - dir.rva < dir.size) {
                    e.forwarder = TRY(cString(rva, what + " forwarder"));
                } else {
                    const std::optional<std::size_t> section = sectionOf(rva);
                    if (!section)
                        return Error{what + " at RVA " + hex(rva) + " lies outside every section"};
                    e.section = *section;
                    e.sectionFlags = pe_.sections[*section].characteristics;
                }
                pe_.exports.push_back(std::move(e));
            }
        }
        return {};
    }

    ErrorOr<void> readImports() {
        const DataDirectory dir = directory(kDirectoryImport);
        if (dir.rva == 0) return {};
        // Import descriptors are 20 bytes and end with an all-zero one. The DLL name RVA is at
        // offset 12.
        const std::vector<Bytes> entries = TRY(descriptors(dir.rva, 20, "import directory"));
        for (const Bytes& entry : entries) {
            const std::uint32_t name = TRY(entry.u32(12, "import name"));
            pe_.imports.push_back(TRY(cString(name, "imported DLL name")));
        }
        return {};
    }

    ErrorOr<void> readDelayImports() {
        const DataDirectory dir = directory(kDirectoryDelayImport);
        if (dir.rva == 0) return {};
        // Delay-load descriptors are 32 bytes: the attributes are at offset 0 and the name at
        // offset 4.
        const std::vector<Bytes> entries = TRY(descriptors(dir.rva, 32, "delay-load directory"));
        for (const Bytes& entry : entries) {
            std::uint64_t name = TRY(entry.u32(4, "delay-load name"));
            // Without the RVA flag, the old layout holds addresses.
            if ((TRY(entry.u32(0, "delay-load attributes")) & 1) == 0) {
                // With image base 0x400000, the address 0x401234 gives RVA 0x1234. An address
                // below the base is rejected, because subtracting would wrap.
                if (name < imageBase_) return Error{"delay-load name below the image base"};
                name -= imageBase_;
            }
            pe_.delayImports.push_back(TRY(cString(name, "delay-loaded DLL name")));
        }
        return {};
    }

    // Resource tree: type, then name, then language directories, then data
    // entries. Offsets inside the tree count from the root directory.
    ErrorOr<void> readResources() {
        const DataDirectory dir = directory(kDirectoryResource);
        if (dir.rva == 0) return {};
        // root_ holds the resource directory's RVA. Directory, name and data entry offsets in the
        // tree are added to it.
        root_ = dir.rva;
        // path holds the type, name and language keys of the entries currently being walked.
        std::vector<PeResourceKey> path;
        return readResourceDirectory(0, path);
    }

    std::uint64_t root_ = 0;
    // These are the offsets of directories already walked and data entries already read, used to
    // reject loops and reuse.
    std::set<std::uint32_t> directoriesSeen_;
    std::set<std::uint32_t> entriesSeen_;
    // This is the running total of declared resource sizes, compared against the file size.
    std::uint64_t resourceBytes_ = 0;

    ErrorOr<PeResourceKey> resourceKey(std::uint32_t field) const {
        PeResourceKey key;
        // With the high bit clear, the field is a numeric id. With it set, the low 31 bits are an
        // offset from the root to a length-prefixed string of 16-bit units.
        if ((field & kHighBit) == 0) {
            key.id = field;
            return key;
        }
        const std::uint64_t rva = root_ + (field & ~kHighBit);
        // The length counts 16-bit units, so a length of 3 reads 6 bytes after the 2-byte length.
        const std::uint16_t length = TRY(u16(rva, "resource name"));
        const Bytes text(TRY(at(rva + 2, 2 * std::uint64_t{length}, "resource name")));
        for (std::uint16_t i = 0; i < length; ++i) {
            const std::uint16_t c = TRY(text.u16(2 * std::uint64_t{i}, "resource name"));
            // Each unit above 0x7F becomes '?', so a name keeps one character per unit.
            key.name.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        }
        // An empty name is rejected, so every name read from the tree is non-empty.
        if (key.name.empty()) return Error{"empty resource name"};
        return key;
    }

    ErrorOr<void> readResourceDirectory(std::uint32_t offset, std::vector<PeResourceKey>& path) {
        // Each directory is reached once: a loop would never end, and a shared
        // subtree could multiply the work without bound.
        if (!directoriesSeen_.insert(offset).second)
            return Error{"resource directory at offset " + hex(offset) +
                         " is reached twice (a loop in the tree)"};
        const Bytes header(TRY(at(root_ + offset, 16, "resource directory")));
        // The directory header is 16 bytes, with the named and numbered entry counts at 12 and 14.
        // Its 8-byte entries follow it.
        const std::uint16_t named = TRY(header.u16(12, "named entry count"));
        const std::uint16_t numbered = TRY(header.u16(14, "id entry count"));
        // The sum is at most 131070 entries, which fits in 32 bits. The whole run is checked to
        // lie in one section before any entry is read.
        const std::uint32_t count = std::uint32_t{named} + numbered;
        const Bytes entries(
            TRY(at(root_ + offset + 16, 8 * std::uint64_t{count}, "resource directory entries")));
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t nameField =
                TRY(entries.u32(8 * std::uint64_t{i}, "resource entry"));
            const std::uint32_t target =
                TRY(entries.u32(8 * std::uint64_t{i} + 4, "resource entry"));
            // The path depth gives the level: 1 for the type, 2 for the name and 3 for the
            // language.
            path.push_back(TRY(resourceKey(nameField)));
            if (target & kHighBit) {
                // A language entry must lead to data. Together with the check below, this keeps
                // the recursion at most three directories deep.
                if (path.size() == 3)
                    return Error{"resource language entry leads to another directory"};
                TRY(readResourceDirectory(target & ~kHighBit, path));
            } else {
                if (path.size() != 3) return Error{"resource data entry above the language level"};
                TRY(readResourceData(target, path));
            }
            // Each key is popped after its entry, so sibling entries share the same prefix.
            path.pop_back();
        }
        return {};
    }

    ErrorOr<void> readResourceData(std::uint32_t offset, const std::vector<PeResourceKey>& path) {
        // Each data entry is read once, so the size total below counts no resource twice.
        if (!entriesSeen_.insert(offset).second)
            return Error{"resource data entry at offset " + hex(offset) + " is used twice"};
        const Bytes entry(TRY(at(root_ + offset, 16, "resource data entry")));
        PeResource r;
        r.type = path[0];
        r.id = path[1];
        // The type and name may be ids or names, but the language must be a numeric id.
        if (path[2].isNamed()) return Error{"resource language is a name"};
        r.language = path[2].id;
        const std::uint32_t size = TRY(entry.u32(4, "resource size"));
        r.codePage = TRY(entry.u32(8, "resource code page"));
        // Resources never share bytes, so together they fit in the file.
        resourceBytes_ += size;
        // In a 1000-byte file, two resources of 600 bytes total 1200, so the second is rejected
        // before its data is copied.
        if (resourceBytes_ > file_.size()) return Error{"resources larger than the file"};
        const std::uint32_t dataAt = TRY(entry.u32(0, "resource data"));
        // The data field holds an RVA in the image rather than an offset from the resource root.
        const auto data = TRY(at(dataAt, size, "resource data"));
        r.data.assign(data.begin(), data.end());
        pe_.resources.push_back(std::move(r));
        return {};
    }
};

} // namespace

// Each call uses a fresh reader, because a reader holds the state of a single read.
ErrorOr<PeFile> readPe(std::span<const std::uint8_t> bytes) {
    return PeReader(bytes).read();
}

} // namespace k729::binary
