// The PE reader on a small hand-made DLL image: one that parses, every
// truncation of it, and single-field corruptions that must each be caught.
#include "k729binary/pe_file.h"

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

namespace k729::binary {
namespace {

// Stores v little-endian, low byte first, at f[at] and f[at + 1]. There is no bounds check, so the
// caller must keep at + 1 inside f.
void put16(std::vector<std::uint8_t>& f, std::size_t at, std::uint16_t v) {
    f[at] = static_cast<std::uint8_t>(v);
    f[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Writes two little-endian halves, low half first, so the 32-bit value lands as four bytes in
// ascending significance, as every PE field here expects.
void put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    put16(f, at, static_cast<std::uint16_t>(v));
    put16(f, at + 2, static_cast<std::uint16_t>(v >> 16));
}
// Copies strlen(text) + 1 bytes, so the terminating NUL is written too. The caller must leave that
// much room from at onwards.
void putText(std::vector<std::uint8_t>& f, std::size_t at, const char* text) {
    std::memcpy(&f[at], text, std::strlen(text) + 1);
}

// Where the fixture keeps what the corruptions below change.
constexpr std::size_t kPe = 0x40;
// The COFF header follows the 4-byte PE signature, so it starts at 0x44.
constexpr std::size_t kCoff = kPe + 4;
// The COFF header is 20 bytes, so the optional header starts at 0x58. That is the offset the
// corruption messages print for it.
constexpr std::size_t kOptional = kCoff + 20;
// 96 is the PE32 directory-count offset 92 plus its 4 bytes, so these constants hold only for the
// default kPe32 fixture. In PE32+ the directories start at 0x58 + 112.
constexpr std::size_t kDirectories = kOptional + 96;
// 224 is the PE32 optional header size, so the section table sits at 0x138, as the
// SectionTablePastTheEnd message states.
constexpr std::size_t kSectionTable = kOptional + 224;
constexpr std::size_t kRdata = 0x400; // file offset of .rdata, at RVA 0x2000
// Within .rdata, file offset minus 0x400 equals RVA minus 0x2000. This address table therefore
// sits at RVA 0x2040, as the export directory records.
constexpr std::size_t kExportFunctions = kRdata + 0x40;
constexpr std::size_t kExportOrdinals = kRdata + 0x50;
// At RVA 0x20A0, immediately after the 0xA0 bytes the export directory entry claims.
constexpr std::size_t kImportDescriptor = kRdata + 0xA0;
constexpr std::size_t kResources = kRdata + 0x100; // the root, at RVA 0x2100
// A resource directory is a 16-byte header followed by 8-byte entries. The directory at root
// offset 0x18 is type 2's, so its first entry carries the id 7.
constexpr std::size_t kTypeDirectoryEntry = kResources + 0x18 + 16;
// The directory at root offset 0x30 is id 7's, so its first entry carries the language.
constexpr std::size_t kLanguageDirectoryEntry = kResources + 0x30 + 16;
// The data entry sits at root offset 0x48 (RVA 0x2148) and is 16 bytes long, so the data it
// describes begins at offset 0x58.
constexpr std::size_t kDataEntry = kResources + 0x48;
constexpr std::size_t kDidat = 0x620; // file offset of .didat, at RVA 0x4000
// In .didat: a resource name, "Dial" and a character beyond ASCII, and free
// space for the corruptions' own tables.
constexpr std::uint32_t kResourceNameOffset = 0x4080 - 0x2100; // from the resource root
// At RVA 0x40A0, past the resource name at 0x4080, which takes 2 + 5 * 2 = 12 bytes.
constexpr std::size_t kDidatFree = kDidat + 0xA0;
// The same free space as an offset from the resource root (0x1FA0), for resource entries that
// point into it.
constexpr std::uint32_t kDidatFreeOffset = 0x40A0 - 0x2100;
// Only its low 32 bits are written. In PE32+ the field is 8 bytes wide, and its upper half stays
// zero because the vector starts zero-filled.
constexpr std::uint64_t kImageBase = 0x10000000;

// The layout of the optional header, which differs between PE32 and PE32+.
struct Optional {
    // size is the optional header's own length, which the COFF header records and which places the
    // section table.
    std::uint16_t magic, size;
    // These are byte offsets within the optional header. The data directories begin 4 bytes after
    // directoryCount.
    std::size_t imageBase, directoryCount;
};
// PE32 layout: 224 = 96 bytes of fields + 16 directories of 8 bytes.
constexpr Optional kPe32{kOptionalPe32, 224, 28, 92};
// PE32+ layout: the image base moves to 24 and widens, the count moves to 108, and the size is 112
// + 16 * 8 = 240.
constexpr Optional kPe32Plus{kOptionalPe32Plus, 240, 24, 108};

// A DLL with four sections (.text, .rdata holding most directories, .data,
// .didat holding the delay-load one), exporting "Code" (in .text) and "Data"
// (in .data), importing from KERNEL32.dll, delay-loading USER32.dll (an RVA
// descriptor) and GDI32.dll (an old one holding addresses), with one
// resource: type 2, id 7, language 1033, "BMP!".
std::vector<std::uint8_t> fixture(const Optional& optional = kPe32) {
    // 0x720 is 1824 bytes, the length the corruption messages cite. .didat's bytes end exactly
    // here, so every shorter cut leaves at least that section's data past the end.
    std::vector<std::uint8_t> f(0x720);
    // The MZ signature. The NoMzSignature corruption flips its second byte.
    put16(f, 0, 0x5A4D);
    // Offset 0x3C holds the file offset of the PE signature.
    put32(f, 0x3C, kPe);
    put32(f, kPe, 0x00004550);
    put16(f, kCoff, kMachineI386);
    // Four section headers, matching the four entries of sections below.
    put16(f, kCoff + 2, 4);
    // The reader takes the optional header to be this long, whatever the magic implies. The "short
    // of" corruptions shrink it to cut fields off.
    put16(f, kCoff + 16, optional.size);
    // The characteristics include the flag that pe.isDll() is expected to report.
    put16(f, kCoff + 18, 0x2102);
    put16(f, kOptional, optional.magic);
    put32(f, kOptional + optional.imageBase, static_cast<std::uint32_t>(kImageBase));
    // Sixteen directories, the most accepted: 17 gives "more than 16 data directories".
    put32(f, kOptional + optional.directoryCount, 16);
    // For PE32 this is 0x58 + 92 + 4 = 0xB8 = kDirectories. Each directory is an RVA followed by a
    // size.
    const std::size_t directories = kOptional + optional.directoryCount + 4;
    put32(f, directories + 0, 0x2000); // exports
    // The export directory's extent 0x2000..0x20A0 matters beyond its header: an export RVA inside
    // it is read as a forwarder string.
    put32(f, directories + 4, 0xA0);
    put32(f, directories + 8, 0x20A0); // imports
    // 40 bytes are two 20-byte descriptors: KERNEL32.dll's and the all-zero one that ends the
    // list.
    put32(f, directories + 12, 40);
    put32(f, directories + 16, 0x2100); // resources
    put32(f, directories + 20, 0x60);
    // The delay-load directory is index 13, so its RVA sits 8 * 13 = 104 bytes in.
    put32(f, directories + 8 * 13, 0x4000); // delay-load
    // 0x60 bytes are three 32-byte descriptors: USER32.dll, GDI32.dll and the zeroed terminator.
    put32(f, directories + 8 * 13 + 4, 0x60);

    struct Section {
        const char* name;
        std::uint32_t address, size, offset, flags;
    };
    // The sections ascend in RVA without overlapping. Moving .rdata below .text's end yields the
    // OverlappingSections error.
    const Section sections[] = {{".text", 0x1000, 0x10, 0x200, 0x60000020},
                                {".rdata", 0x2000, 0x160, 0x400, 0x40000040},
                                {".data", 0x3000, 0x20, 0x600, 0xC0000040},
                                {".didat", 0x4000, 0x100, 0x620, 0xC0000040}};
    // The table starts right after the optional header: 0x138 for PE32, 0x148 for PE32+.
    const std::size_t table = kOptional + optional.size;
    for (std::size_t i = 0; i < std::size(sections); ++i) {
        // Each section header is 40 bytes.
        const std::size_t at = table + 40 * i;
        // No NUL is copied. The rest of the 8-byte name field is already zero.
        std::memcpy(&f[at], sections[i].name, std::strlen(sections[i].name));
        // Virtual and raw size are equal here. The SectionWithout… and SectionSizedBy… variants
        // change one or the other.
        put32(f, at + 8, sections[i].size);
        put32(f, at + 12, sections[i].address);
        put32(f, at + 16, sections[i].size);
        put32(f, at + 20, sections[i].offset);
        // .text's flags include kSectionExecute, which the test reads back through the "Code"
        // export.
        put32(f, at + 36, sections[i].flags);
    }

    // Export directory, its tables and names.
    put32(f, kRdata + 12, 0x2080);
    // The ordinal base: an export's ordinal is this plus its address-table index.
    put32(f, kRdata + 16, 1);
    // Two functions in the address table, and two names.
    put32(f, kRdata + 20, 2);
    put32(f, kRdata + 24, 2);
    // RVAs of the address, name and ordinal tables, all inside .rdata.
    put32(f, kRdata + 28, 0x2040);
    put32(f, kRdata + 32, 0x2048);
    put32(f, kRdata + 36, 0x2050);
    // Address-table index 0 points into .data (0x3000..0x3020), index 1 into .text
    // (0x1000..0x1010).
    put32(f, kExportFunctions, 0x3000);
    put32(f, kExportFunctions + 4, 0x1000);
    // The name table, in order "Code" then "Data".
    put32(f, kRdata + 0x48, 0x2090);
    put32(f, kRdata + 0x4C, 0x2098);
    // The ordinal table runs parallel to the names: "Code" → index 1 → ordinal 2, and "Data" →
    // index 0 → ordinal 1.
    put16(f, kExportOrdinals, 1);
    put16(f, kExportOrdinals + 2, 0);
    putText(f, kRdata + 0x80, "fixture.dll");
    putText(f, kRdata + 0x90, "Code");
    putText(f, kRdata + 0x98, "Data");

    // One import descriptor and the null one.
    put32(f, kImportDescriptor + 12, 0x20E0);
    putText(f, kRdata + 0xE0, "KERNEL32.dll");

    // Resources: root -> type 2 -> id 7 -> language 1033 -> data.
    put16(f, kResources + 14, 1);
    put32(f, kResources + 16, 2);
    // The high bit marks a subdirectory. The low bits are its offset from the root, 0x18.
    put32(f, kResources + 20, 0x80000018);
    put16(f, kResources + 0x18 + 14, 1);
    put32(f, kTypeDirectoryEntry, 7);
    put32(f, kTypeDirectoryEntry + 4, 0x80000030);
    put16(f, kResources + 0x30 + 14, 1);
    put32(f, kLanguageDirectoryEntry, 1033);
    // No high bit, so 0x48 is a data entry rather than a directory. A language level with the bit
    // set is the ResourceLanguageLeadsToADirectory corruption.
    put32(f, kLanguageDirectoryEntry + 4, 0x48);
    // The data runs 0x2158..0x215C, inside .rdata's end at 0x2160.
    put32(f, kDataEntry, 0x2158);
    put32(f, kDataEntry + 4, 4);
    std::memcpy(&f[kResources + 0x58], "BMP!", 4);

    // Two delay-load descriptors and the null one, their names, and the
    // resource name.
    put32(f, kDidat, 1);
    put32(f, kDidat + 4, 0x4060);
    // The second descriptor keeps attributes 0, so its name field holds an address, 0x10004070. It
    // leads to the name at RVA 0x4070 only once the image base is taken off.
    put32(f, kDidat + 0x20 + 4, static_cast<std::uint32_t>(kImageBase + 0x4070));
    putText(f, kDidat + 0x60, "USER32.dll");
    putText(f, kDidat + 0x70, "GDI32.dll");
    // A resource name is a count of UTF-16 units followed by that many units, with no NUL. The
    // last unit lies outside ASCII.
    const std::uint16_t name[] = {5, 'D', 'i', 'a', 'l', 0xB0};
    for (std::size_t i = 0; i < std::size(name); ++i)
        put16(f, kDidat + 0x80 + 2 * i, name[i]);
    return f;
}

TEST(PeReader, ReadsTheFixture) {
    for (const Optional& optional : {kPe32, kPe32Plus}) {
        // Tells apart, in failure output, which of the two layouts failed.
        SCOPED_TRACE(optional.magic == kOptionalPe32 ? "PE32" : "PE32+");
        const ErrorOr<PeFile> read = readPe(fixture(optional));
        // ASSERT ends this test on error, so value() is never read from a failed result.
        ASSERT_FALSE(read.isError()) << read.error().message;
        const PeFile& pe = read.value();
        EXPECT_EQ(pe.machine, kMachineI386);
        EXPECT_EQ(pe.optionalMagic, optional.magic);
        EXPECT_TRUE(pe.isDll());
        ASSERT_EQ(pe.sections.size(), 4u);
        EXPECT_EQ(pe.sections[1].name, ".rdata");

        EXPECT_TRUE(pe.hasExportDirectory);
        EXPECT_EQ(pe.exportName, "fixture.dll");
        ASSERT_EQ(pe.exports.size(), 2u);
        // In address-table order: ordinal 1 is "Data", ordinal 2 "Code".
        EXPECT_EQ(pe.exports[0].name, "Data");
        EXPECT_EQ(pe.exports[0].ordinal, 1u);
        EXPECT_EQ(pe.exports[0].rva, 0x3000u);
        // section is an index into pe.sections. 0x3000 lies in .data.
        EXPECT_EQ(pe.sections[pe.exports[0].section].name, ".data");
        EXPECT_EQ(pe.exports[0].sectionFlags, 0xC0000040u);
        EXPECT_EQ(pe.exports[1].name, "Code");
        EXPECT_EQ(pe.exports[1].ordinal, 2u);
        // Only the execute bit is compared, because "Code" lies in .text.
        EXPECT_EQ(pe.exports[1].sectionFlags & kSectionExecute, kSectionExecute);

        EXPECT_EQ(pe.imports, std::vector<std::string>{"KERNEL32.dll"});
        // GDI32.dll's descriptor holds an address: it is found only through
        // the image base.
        EXPECT_EQ(pe.delayImports, (std::vector<std::string>{"USER32.dll", "GDI32.dll"}));

        ASSERT_EQ(pe.resources.size(), 1u);
        const PeResource& r = pe.resources[0];
        // Each level of the tree is read back: type 2, id 7 unnamed, language 1033, and the 4 data
        // bytes.
        EXPECT_EQ(r.type.id, 2u);
        EXPECT_EQ(r.id.id, 7u);
        EXPECT_FALSE(r.id.isNamed());
        EXPECT_EQ(r.language, 1033u);
        EXPECT_EQ(std::string(r.data.begin(), r.data.end()), "BMP!");
    }
}

// Each cut copied to a buffer of its own size, so that a read past its end
// is caught by the sanitizers rather than landing in the rest of the file.
TEST(PeReader, EveryTruncationIsAnError) {
    for (const Optional& optional : {kPe32, kPe32Plus}) {
        const auto whole = fixture(optional);
        // Every length from 0 up to one byte short of the whole is tried. Length 0 fails at the MZ
        // check.
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const std::vector<std::uint8_t> cut(whole.begin(),
                                                whole.begin() + static_cast<std::ptrdiff_t>(size));
            const ErrorOr<PeFile> read = readPe(cut);
            // ASSERT stops at the first cut that is accepted, so one regression does not flood the
            // output.
            ASSERT_TRUE(read.isError()) << "cut at " << size;
            // A cut must also explain itself, not merely fail.
            EXPECT_NE(read.error().message, "") << "cut at " << size;
        }
    }
}

// Files that are unusual but sound, each read as the loader would.
struct Variant {
    const char* what;
    // Edits the PE32 fixture in place before it is read.
    std::function<void(std::vector<std::uint8_t>&)> apply;
    // Runs only after the read succeeded, on the parsed result.
    std::function<void(const PeFile&)> check;
};
// gtest calls this to print a parameter, giving its label instead of a byte dump of the
// std::function members.
void PrintTo(const Variant& v, std::ostream* out) {
    *out << v.what;
}

class PeVariant : public testing::TestWithParam<Variant> {};

// Variants always start from the default PE32 fixture, which is what their raw offsets such as
// kOptional + 92 assume.
TEST_P(PeVariant, IsRead) {
    auto file = fixture();
    GetParam().apply(file);
    const ErrorOr<PeFile> read = readPe(file);
    ASSERT_FALSE(read.isError()) << read.error().message;
    GetParam().check(read.value());
}

// An export as the tests compare it.
struct Exported {
    std::string name;
    std::uint32_t ordinal, rva;
    std::string forwarder;
    // The defaulted == lets EXPECT_EQ compare whole vectors of exports, field by field.
    bool operator==(const Exported&) const = default;
};
void PrintTo(const Exported& e, std::ostream* out) {
    *out << "'" << e.name << "' #" << e.ordinal << " at " << e.rva << " -> '" << e.forwarder << "'";
}
// Keeps only name, ordinal, RVA and forwarder, so expectations need not spell out section indices
// or flags.
std::vector<Exported> exported(const PeFile& pe) {
    std::vector<Exported> out;
    for (const PeExport& e : pe.exports)
        out.push_back({e.name, e.ordinal, e.rva, e.forwarder});
    return out;
}

// Each test is named after its what, so every label must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Fixture, PeVariant,
    testing::Values(
        Variant{"NoDataDirectories", [](auto& f) { put32(f, kOptional + 92, 0); },
                [](const PeFile& pe) {
                    // With zero directories, every directory is treated as absent: none is read
                    // and every list stays empty.
                    EXPECT_FALSE(pe.hasExportDirectory);
                    EXPECT_TRUE(pe.exports.empty());
                    EXPECT_TRUE(pe.imports.empty());
                    EXPECT_TRUE(pe.delayImports.empty());
                    EXPECT_TRUE(pe.resources.empty());
                }},
        // The delay-load directory is the 14th: 13 entries leave it out.
        Variant{"FewerDataDirectoriesThanTheDelayLoadOne",
                [](auto& f) { put32(f, kOptional + 92, 13); },
                [](const PeFile& pe) {
                    // Only the delay-load list is lost. Imports (index 1) and resources (index 2)
                    // still lie within the 13.
                    EXPECT_TRUE(pe.delayImports.empty());
                    EXPECT_EQ(pe.imports, std::vector<std::string>{"KERNEL32.dll"});
                    EXPECT_EQ(pe.resources.size(), 1u);
                }},
        // Five ordinals from 1: "Data"; "Code" under a second name too; an
        // unused one; one exported by ordinal only; one forwarded (its RVA
        // lies inside the export directory).
        Variant{"UnusedAliasedUnnamedAndForwardedExports",
                [](auto& f) {
                    // Five address-table entries, for ordinals 1..5, and three names.
                    put32(f, kRdata + 20, 5);
                    put32(f, kRdata + 24, 3);
                    // The tables move to .didat's free space: functions at 0x40A0 (5 * 4 = 20
                    // bytes), names at 0x40B4, ordinals at 0x40C0, and "Alias" at 0x40C8.
                    put32(f, kRdata + 28, 0x40A0);
                    put32(f, kRdata + 32, 0x40B4);
                    put32(f, kRdata + 36, 0x40C0);
                    // Index 2 is 0 and is expected nowhere. Index 3 (0x1008, in .text) has no
                    // name. Index 4 (0x2070) lies inside the export directory's 0x2000..0x20A0.
                    const std::uint32_t functions[] = {0x3000, 0x1000, 0, 0x1008, 0x2070};
                    for (std::size_t i = 0; i < 5; ++i)
                        put32(f, kDidatFree + 4 * i, functions[i]);
                    // Name table: "Code", "Data", then "Alias".
                    put32(f, kDidatFree + 0x14, 0x2090);
                    put32(f, kDidatFree + 0x18, 0x2098);
                    put32(f, kDidatFree + 0x1C, 0x40C8);
                    // Both "Code" and "Alias" map to index 1, so ordinal 2 appears twice with the
                    // same RVA.
                    put16(f, kDidatFree + 0x20, 1);
                    put16(f, kDidatFree + 0x22, 0);
                    put16(f, kDidatFree + 0x24, 1);
                    putText(f, kDidatFree + 0x28, "Alias");
                    // Written at RVA 0x2070 inside the export directory's extent, so index 4
                    // becomes a forwarder to this string.
                    putText(f, kRdata + 0x70, "KERNEL32.Sleep");
                },
                [](const PeFile& pe) {
                    // The expected order follows the address table. Within index 1 it follows the
                    // name table, and unnamed entries come after the named ones at lower indices.
                    EXPECT_EQ(exported(pe),
                              (std::vector<Exported>{{"Data", 1, 0x3000, ""},
                                                     {"Code", 2, 0x1000, ""},
                                                     {"Alias", 2, 0x1000, ""},
                                                     {"", 4, 0x1008, ""},
                                                     {"", 5, 0x2070, "KERNEL32.Sleep"}}));
                    ASSERT_EQ(pe.exports.size(), 5u);
                    // The unnamed export at 0x1008 still resolves to a section, .text.
                    EXPECT_EQ(pe.sections[pe.exports[3].section].name, ".text");
                }},
        Variant{"NamedResource",
                [](auto& f) { put32(f, kTypeDirectoryEntry, 0x80000000 | kResourceNameOffset); },
                [](const PeFile& pe) {
                    ASSERT_EQ(pe.resources.size(), 1u);
                    EXPECT_EQ(pe.resources[0].type.id, 2u);
                    EXPECT_TRUE(pe.resources[0].id.isNamed());
                    // Four ASCII units come through as they are, and the unit beyond ASCII comes
                    // out as '?'.
                    EXPECT_EQ(pe.resources[0].id.name, "Dial?");
                }},
        // A name of eight characters fills its field: no NUL follows it.
        Variant{"SectionNameFillingItsField",
                [](auto& f) { std::memcpy(&f[kSectionTable + 3 * 40], ".bitmaps", 8); },
                [](const PeFile& pe) {
                    ASSERT_EQ(pe.sections.size(), 4u);
                    EXPECT_EQ(pe.sections[3].name, ".bitmaps");
                }},
        // Uninitialised data: the section has an extent but no bytes in the file.
        Variant{"SectionWithoutBytesInTheFile",
                [](auto& f) {
                    // Raw size and raw offset of .data both become 0, leaving only its virtual
                    // extent 0x3000..0x3020.
                    put32(f, kSectionTable + 2 * 40 + 16, 0);
                    put32(f, kSectionTable + 2 * 40 + 20, 0);
                },
                [](const PeFile& pe) {
                    ASSERT_EQ(pe.exports.size(), 2u);
                    // "Data" at 0x3000 is still placed in .data through the virtual size alone.
                    EXPECT_EQ(pe.sections[pe.exports[0].section].name, ".data");
                }},
        // Without a virtual size, a section extends as far as its bytes in the file.
        Variant{"SectionSizedByItsBytesInTheFile", [](auto& f) { put32(f, kSectionTable + 8, 0); },
                [](const PeFile& pe) {
                    // .text's virtual size is now 0, so its raw size 0x10 must still cover "Code"
                    // at 0x1000.
                    ASSERT_EQ(pe.exports.size(), 2u);
                    EXPECT_EQ(pe.sections[pe.exports[1].section].name, ".text");
                }}),
    [](const testing::TestParamInfo<Variant>& info) { return info.param.what; });

struct Corruption {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> apply;
    // Compared verbatim, so any change to the reader's wording must be made here too.
    const char* error; // the message
    // PE32 by default, since directory(), kSectionTable and kDataSection assume that layout. Only
    // the header-size cases pass kPe32Plus.
    Optional optional = kPe32;
};
void PrintTo(const Corruption& c, std::ostream* out) {
    *out << c.what;
}

class PeCorruption : public testing::TestWithParam<Corruption> {};

// Besides failing, the read must produce exactly the listed message.
TEST_P(PeCorruption, IsReported) {
    auto file = fixture(GetParam().optional);
    GetParam().apply(file);
    const ErrorOr<PeFile> read = readPe(file);
    ASSERT_TRUE(read.isError());
    EXPECT_EQ(read.error().message, GetParam().error);
}

// A directory entry's RVA field, by its index.
constexpr std::size_t directory(std::size_t index) {
    // PE32 only: index 13 gives 0xB8 + 104.
    return kDirectories + 8 * index;
}
// .data is the third section header, at 0x138 + 80.
constexpr std::size_t kDataSection = kSectionTable + 2 * 40;

INSTANTIATE_TEST_SUITE_P(
    Fixture, PeCorruption,
    testing::Values(
        // Headers.
        Corruption{"NoMzSignature", [](auto& f) { f[1] = 'Y'; }, "no MZ signature"},
        Corruption{"PeHeaderPastTheEnd", [](auto& f) { put32(f, 0x3C, 0x10000); },
                   "PE signature (4 bytes at 0x10000) runs past the end of 1824 bytes"},
        Corruption{"NoPeSignature", [](auto& f) { f[kPe + 1] = 'F'; }, "no PE signature"},
        Corruption{"OptionalHeaderPastTheEnd", [](auto& f) { put16(f, kCoff + 16, 0xFFFF); },
                   "optional header (65535 bytes at 0x58) runs past the end of 1824 bytes"},
        Corruption{"NoOptionalHeader", [](auto& f) { put16(f, kCoff + 16, 0); },
                   "optional header magic (2 bytes at 0x0) runs past the end of 0 bytes"},
        Corruption{"UnknownOptionalHeaderMagic", [](auto& f) { put16(f, kOptional, 0x107); },
                   "unknown optional header magic 0x107"},
        // The fields lie inside the optional header as its size states,
        // whatever follows it in the file.
        Corruption{"OptionalHeaderShortOfTheImageBase", [](auto& f) { put16(f, kCoff + 16, 28); },
                   "image base (4 bytes at 0x1c) runs past the end of 28 bytes"},
        Corruption{"Pe32PlusOptionalHeaderShortOfTheImageBase",
                   [](auto& f) { put16(f, kCoff + 16, 28); },
                   "image base (4 bytes at 0x1c) runs past the end of 28 bytes", kPe32Plus},
        Corruption{"OptionalHeaderShortOfTheDirectoryCount",
                   [](auto& f) { put16(f, kCoff + 16, 92); },
                   "data directory count (4 bytes at 0x5c) runs past the end of 92 bytes"},
        Corruption{"Pe32PlusOptionalHeaderShortOfTheDirectoryCount",
                   [](auto& f) { put16(f, kCoff + 16, 108); },
                   "data directory count (4 bytes at 0x6c) runs past the end of 108 bytes",
                   kPe32Plus},
        Corruption{"DataDirectoryCutInHalf", [](auto& f) { put16(f, kCoff + 16, 100); },
                   "data directory size (4 bytes at 0x64) runs past the end of 100 bytes"},
        Corruption{"DataDirectoriesBeyondTheOptionalHeader",
                   [](auto& f) { put16(f, kCoff + 16, 104); },
                   "data directory (4 bytes at 0x68) runs past the end of 104 bytes"},
        Corruption{"TooManyDataDirectories", [](auto& f) { put32(f, kOptional + 92, 17); },
                   "more than 16 data directories"},

        // Sections.
        Corruption{"SectionTablePastTheEnd", [](auto& f) { put16(f, kCoff + 2, 0xFFFF); },
                   "section table (2621400 bytes at 0x138) runs past the end of 1824 bytes"},
        Corruption{"SectionDataPastTheEnd", [](auto& f) { put32(f, kDataSection + 16, 0x1000); },
                   "the data of section '.data' runs past the end of the file"},
        Corruption{"SectionBeyond4GiB", [](auto& f) { put32(f, kDataSection + 12, 0xFFFFFFF0); },
                   "section '.data' ends beyond 4 GiB"},
        Corruption{"OverlappingSections",
                   [](auto& f) { put32(f, kSectionTable + 40 + 12, 0x1008); },
                   "section '.rdata' overlaps or precedes '.text'"},

        // Exports.
        Corruption{"ExportDirectoryOutsideEverySection",
                   [](auto& f) { put32(f, directory(0), 0x9000); },
                   "export directory at RVA 0x9000 lies outside every section"},
        Corruption{
            "ExportDirectoryPastItsSection", [](auto& f) { put32(f, directory(0), 0x2150); },
            "export directory (40 bytes at RVA 0x2150) runs past the data of section '.rdata'"},
        Corruption{"ExportDirectoryNameOutsideEverySection",
                   [](auto& f) { put32(f, kRdata + 12, 0x9000); },
                   "export directory name at RVA 0x9000 lies outside every section"},
        // Tables are bounded by their section before any is sized by a count.
        Corruption{"ExportCountBeyondItsSection",
                   [](auto& f) { put32(f, kRdata + 20, 0xFFFFFFFF); },
                   "export address table (17179869180 bytes at RVA 0x2040) runs past the data of "
                   "section '.rdata'"},
        Corruption{"ExportNameCountBeyondItsSection",
                   [](auto& f) { put32(f, kRdata + 24, 0x40000000); },
                   "export name table (4294967296 bytes at RVA 0x2048) runs past the data of "
                   "section '.rdata'"},
        Corruption{"ExportOrdinalTablePastItsSection",
                   [](auto& f) { put32(f, kRdata + 36, 0x215E); },
                   "export ordinal table (4 bytes at RVA 0x215e) runs past the data of section "
                   "'.rdata'"},
        Corruption{"ExportAddressOutsideEverySection",
                   [](auto& f) { put32(f, kExportFunctions, 0x8000); },
                   "export 'Data' at RVA 0x8000 lies outside every section"},
        Corruption{"UnnamedExportOutsideEverySection",
                   [](auto& f) {
                       // With no names, the export can only be identified by ordinal, as "#1".
                       put32(f, kRdata + 24, 0);
                       put32(f, kExportFunctions, 0x1800); // between .text and .rdata
                   },
                   "export '#1' at RVA 0x1800 lies outside every section"},
        Corruption{"ExportOrdinalBeyondTheAddressTable",
                   [](auto& f) { put16(f, kExportOrdinals, 5); },
                   "export 'Code' names ordinal index 5 of 2"},
        Corruption{"ExportNameWithoutNul",
                   [](auto& f) {
                       // Fills RVA 0x215C..0x2160, the last four bytes of .rdata, with non-zero
                       // bytes, so a string starting there finds no NUL before the section ends.
                       put32(f, kRdata + 0x15C, 0x41414141); // to the section's end
                       // Points the first name at those four bytes.
                       put32(f, kRdata + 0x48, 0x215C);
                   },
                   "export name at RVA 0x215c has no terminating NUL in section '.rdata'"},
        Corruption{"ExportNameLongerThan4096Characters",
                   [](auto& f) {
                       // .didat grown to hold a name of 4097 characters.
                       put32(f, kSectionTable + 3 * 40 + 8, 0x1200);
                       // The raw size grows to match, so .didat's bytes again end exactly at the
                       // resized file's end.
                       put32(f, kSectionTable + 3 * 40 + 16, 0x1200);
                       // resize zero-fills, so the byte after the 4097 'A's is a NUL. The name is
                       // terminated, only too long.
                       f.resize(kDidat + 0x1200);
                       // The name runs from RVA 0x4100 to 0x5101, inside .didat's new end at
                       // 0x5200.
                       std::memset(&f[kDidat + 0x100], 'A', 4097);
                       // Redirects the first name to the long one.
                       put32(f, kRdata + 0x48, 0x4100);
                   },
                   "export name at RVA 0x4100 is longer than 4096 characters"},
        Corruption{"ExportForwarderWithoutNul",
                   [](auto& f) {
                       put32(f, directory(0) + 4, 0x160); // the directory spans .rdata
                       // The same unterminated bytes as in ExportNameWithoutNul.
                       put32(f, kRdata + 0x15C, 0x41414141);
                       // Once the directory spans all of .rdata, 0x215C is inside it, so "Data" is
                       // read as a forwarder from there.
                       put32(f, kExportFunctions, 0x215C);
                   },
                   "export 'Data' forwarder at RVA 0x215c has no terminating NUL in section "
                   "'.rdata'"},

        // Imports.
        Corruption{"ImportDirectoryOutsideEverySection",
                   [](auto& f) { put32(f, directory(1), 0x9000); },
                   "import directory at RVA 0x9000 lies outside every section"},
        Corruption{"ImportDescriptorsWithoutTheNullOne",
                   [](auto& f) { put32(f, directory(1), 0x2150); },
                   "import directory at RVA 0x2150 runs past the data of section '.rdata' before "
                   "its null entry"},
        Corruption{"ImportNameOutsideEverySection",
                   [](auto& f) { put32(f, kImportDescriptor + 12, 0x7000); },
                   "imported DLL name at RVA 0x7000 lies outside every section"},
        // Past its bytes in the file, a section holds zeroes, not a name.
        Corruption{"ImportNameWithoutBytesInTheFile",
                   [](auto& f) {
                       // A virtual size of 0x100 with 0x20 raw bytes: RVA 0x3080 is inside .data
                       // but beyond its bytes in the file.
                       put32(f, kDataSection + 8, 0x100);
                       put32(f, kImportDescriptor + 12, 0x3080);
                   },
                   "imported DLL name at RVA 0x3080 has no data in the file"},

        // Delay-load imports.
        Corruption{"DelayLoadDirectoryOutsideEverySection",
                   [](auto& f) { put32(f, directory(13), 0x9000); },
                   "delay-load directory at RVA 0x9000 lies outside every section"},
        Corruption{"DelayLoadDescriptorsWithoutTheNullOne",
                   [](auto& f) { put32(f, directory(13), 0x40F0); },
                   "delay-load directory at RVA 0x40f0 runs past the data of section '.didat' "
                   "before its null entry"},
        // An old descriptor holding an RVA where an address belongs.
        Corruption{"DelayLoadAddressBelowTheImageBase",
                   [](auto& f) { put32(f, kDidat + 0x24, 0x4070); },
                   "delay-load name below the image base"},
        Corruption{"DelayLoadNameOutsideEverySection",
                   [](auto& f) { put32(f, kDidat + 4, 0x9000); },
                   "delay-loaded DLL name at RVA 0x9000 lies outside every section"},

        // Resources.
        Corruption{"ResourceDirectoryOutsideEverySection",
                   [](auto& f) { put32(f, directory(2), 0x9000); },
                   "resource directory at RVA 0x9000 lies outside every section"},
        Corruption{"ResourceDirectoryPastItsSection",
                   [](auto& f) { put32(f, kResources + 20, 0x80000058); },
                   "resource directory (16 bytes at RVA 0x2158) runs past the data of section "
                   "'.rdata'"},
        Corruption{"ResourceEntriesPastItsSection",
                   [](auto& f) { put16(f, kResources + 12, 0xFFFF); },
                   "resource directory entries (524288 bytes at RVA 0x2110) runs past the data of "
                   "section '.rdata'"},
        Corruption{"ResourceDirectoryLoop",
                   [](auto& f) { put32(f, kTypeDirectoryEntry + 4, 0x80000000); },
                   "resource directory at offset 0x0 is reached twice (a loop in the tree)"},
        Corruption{"ResourceDataEntryAsType", [](auto& f) { put32(f, kResources + 20, 0x48); },
                   "resource data entry above the language level"},
        Corruption{"ResourceLanguageLeadsToADirectory",
                   [](auto& f) { put32(f, kLanguageDirectoryEntry + 4, 0x80000018); },
                   "resource language entry leads to another directory"},
        Corruption{
            "ResourceLanguageNamed",
            [](auto& f) { put32(f, kLanguageDirectoryEntry, 0x80000000 | kResourceNameOffset); },
            "resource language is a name"},
        Corruption{"EmptyResourceName",
                   [](auto& f) { put32(f, kTypeDirectoryEntry, 0x80000000 | kDidatFreeOffset); },
                   "empty resource name"},
        Corruption{"ResourceNamePastItsSection",
                   [](auto& f) {
                       // A count of 0x80 units means 256 bytes from 0x40A2, past .didat's end at
                       // 0x4100.
                       put16(f, kDidatFree, 0x80);
                       put32(f, kTypeDirectoryEntry, 0x80000000 | kDidatFreeOffset);
                   },
                   "resource name (256 bytes at RVA 0x40a2) runs past the data of section "
                   "'.didat'"},
        Corruption{"ResourceNameOutsideEverySection",
                   [](auto& f) { put32(f, kTypeDirectoryEntry, 0xFFFFFFFF); },
                   "resource name at RVA 0x800020ff lies outside every section"},
        Corruption{"ResourceDataEntryPastItsSection",
                   [](auto& f) { put32(f, kLanguageDirectoryEntry + 4, 0x58); },
                   "resource data entry (16 bytes at RVA 0x2158) runs past the data of section "
                   "'.rdata'"},
        // Two languages sharing one data entry.
        Corruption{"ResourceDataEntryUsedTwice",
                   [](auto& f) {
                       // A substitute id-level directory in free space with two id entries,
                       // languages 1033 and 1031, both naming data entry 0x48.
                       put16(f, kDidatFree + 14, 2);
                       put32(f, kDidatFree + 16, 1033);
                       put32(f, kDidatFree + 20, 0x48);
                       put32(f, kDidatFree + 24, 1031);
                       put32(f, kDidatFree + 28, 0x48);
                       // The id 7 entry now leads to that substitute directory instead of root
                       // offset 0x30.
                       put32(f, kTypeDirectoryEntry + 4, 0x80000000 | kDidatFreeOffset);
                   },
                   "resource data entry at offset 0x48 is used twice"},
        Corruption{"ResourceLargerThanTheFile", [](auto& f) { put32(f, kDataEntry + 4, 0x800); },
                   "resources larger than the file"},
        Corruption{"ResourceDataPastItsSection", [](auto& f) { put32(f, kDataEntry + 4, 0x100); },
                   "resource data (256 bytes at RVA 0x2158) runs past the data of section "
                   "'.rdata'"},
        Corruption{"ResourceDataOutsideEverySection", [](auto& f) { put32(f, kDataEntry, 0x9000); },
                   "resource data at RVA 0x9000 lies outside every section"}),
    [](const testing::TestParamInfo<Corruption>& info) { return info.param.what; });

} // namespace
} // namespace k729::binary
