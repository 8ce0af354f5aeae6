// The bundle and version-resource readers on tiny hand-made blobs: one that
// parses, and corruptions that must each be caught.
#include <cstring>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "k729binary/bundle_file.h"
#include "k729binary/version_info.h"

namespace k729::binary {
namespace {

// Stores v little-endian at `at`. The caller keeps both bytes inside f.
void put16(std::vector<std::uint8_t>& f, std::size_t at, std::uint16_t v) {
    f[at] = static_cast<std::uint8_t>(v);
    f[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Two bitmaps: id 5 holding "abc" and id 9 holding "defg".
constexpr std::size_t kEntries = 16;
// Layout: 8 magic bytes, then the entry count at 8, then 24-byte entries from 16. The first five
// u32 of an entry are type, id, language, payload offset and payload size. The payloads sit at 64
// and 68, for 72 bytes in all.
std::vector<std::uint8_t> bundle() {
    std::vector<std::uint8_t> f(16 + 2 * 24 + 8);
    std::memcpy(f.data(), "K729RES1", 8);
    put32(f, 8, 2);
    const std::uint32_t rows[2][5] = {{2, 5, 1033, 64, 3}, {2, 9, 1033, 68, 4}};
    for (std::size_t e = 0; e < 2; ++e)
        for (std::size_t i = 0; i < 5; ++i)
            put32(f, kEntries + 24 * e + 4 * i, rows[e][i]);
    std::memcpy(&f[64], "abc", 3);
    std::memcpy(&f[68], "defg", 4);
    return f;
}

TEST(BundleReader, ReadsEntriesAndPayloads) {
    const ErrorOr<std::vector<BundleResource>> read = readBundle(bundle());
    ASSERT_FALSE(read.isError()) << read.error().message;
    const std::vector<BundleResource>& resources = read.value();
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0].id, 5u);
    EXPECT_EQ(resources[0].type, 2u);
    EXPECT_EQ(resources[0].language, 1033u);
    EXPECT_EQ(std::string(resources[0].data.begin(), resources[0].data.end()), "abc");
    EXPECT_EQ(std::string(resources[1].data.begin(), resources[1].data.end()), "defg");
}

struct Corruption {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> apply;
    const char* error;
};
void PrintTo(const Corruption& c, std::ostream* out) {
    *out << c.what;
}

class BundleCorruption : public testing::TestWithParam<Corruption> {};

// The message only needs to contain the expected words.
TEST_P(BundleCorruption, IsReported) {
    auto file = bundle();
    GetParam().apply(file);
    const ErrorOr<std::vector<BundleResource>> read = readBundle(file);
    ASSERT_TRUE(read.isError());
    EXPECT_NE(read.error().message.find(GetParam().error), std::string::npos)
        << read.error().message;
}

// WrongMagic changes the last magic byte. Truncated keeps 10 bytes, too few for the count at 8.
// For MoreEntriesThanFit, 0x0AAAAAAB entries of 24 bytes make 0x100000008, which is 8 in 32 bits.
// PayloadPastTheEnd gives the second payload 5 bytes, so 68 + 5 passes 72. PayloadOverTheTable
// points the first payload at 8, ahead of the payloads at 64.
INSTANTIATE_TEST_SUITE_P(
    Blob, BundleCorruption,
    testing::Values(Corruption{"WrongMagic", [](auto& f) { f[7] = '2'; }, "magic"},
                    Corruption{"Truncated", [](auto& f) { f.resize(10); }, "entry count"},
                    Corruption{"MoreEntriesThanFit", [](auto& f) { put32(f, 8, 0x0AAAAAAB); },
                               "entry table"},
                    Corruption{"PayloadPastTheEnd",
                               [](auto& f) { put32(f, kEntries + 24 + 16, 5); }, "bundle payload"},
                    // 0xFFFFFFF0 + 0x20 wraps in 32 bits.
                    Corruption{"PayloadOffsetWraps",
                               [](auto& f) {
                                   put32(f, kEntries + 12, 0xFFFFFFF0);
                                   put32(f, kEntries + 16, 0x20);
                               },
                               "bundle payload"},
                    Corruption{"PayloadOverTheTable", [](auto& f) { put32(f, kEntries + 12, 8); },
                               "overlaps the entry table"}),
    [](const testing::TestParamInfo<Corruption>& info) { return info.param.what; });

// The last payload ends the bundle: every shorter copy lacks a part of it.
// Each cut in a buffer of its own size, so that the sanitizers catch a read
// past its end.
TEST(BundleReader, EveryTruncationIsAnError) {
    const auto whole = bundle();
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const std::vector<std::uint8_t> cut(whole.begin(),
                                            whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_TRUE(readBundle(cut).isError()) << "cut at " << size;
    }
}

// A version resource: the root block with its fixed part and one string,
// StringFileInfo / 040904B0 / OriginalFilename = "a.gau".
class VersionBlob {
public:
    std::vector<std::uint8_t> bytes;

    // Starts a block at a 4-byte boundary. It writes a length of 0 for close to patch, a value
    // length of 0 and type 1, then the key as UTF-16 with its NUL and padding, and returns the
    // block's offset. Keys are copied byte by byte, so only ASCII keys come out right.
    std::size_t open(const char* key) {
        align();
        const std::size_t at = bytes.size();
        u16(0);
        u16(0);
        u16(1);
        for (const char* c = key; *c; ++c)
            u16(static_cast<std::uint8_t>(*c));
        u16(0);
        align();
        return at;
    }
    // Patches the length with everything written since `at`, children included, so inner blocks
    // must be closed first. Only the low 16 bits of the length are kept.
    void close(std::size_t at) {
        const std::size_t length = bytes.size() - at;
        bytes[at] = static_cast<std::uint8_t>(length);
        bytes[at + 1] = static_cast<std::uint8_t>(length >> 8);
    }
    void u16(std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void align() {
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
};

// The root's key ends at 0x26 and pads to 0x28, where the 52-byte fixed part starts.
// StringFileInfo follows at 0x5C, its table at 0x80, and the string at 0x98 with its value at
// 0xC0. Everything ends at 0xCC.
std::vector<std::uint8_t> versionResource() {
    VersionBlob b;
    const std::size_t root = b.open("VS_VERSION_INFO");
    b.bytes[root + 2] = 52; // binary value length
    // Type 0 makes the reader count this value in bytes, not in UTF-16 units.
    b.bytes[root + 4] = 0;
    b.u32(kFixedInfoSignature);
    // This word sits at offset 4 of the fixed part, which readVersionInfo never reads.
    b.u32(0x10000);
    b.u32(0x00010002); // 1.2
    b.u32(0x00030000); // .3.0
    for (int i = 0; i < 5; ++i)
        b.u32(0);
    // This is offset 36 of the fixed part, where readVersionInfo takes the file type.
    b.u32(kFileTypeDll);
    for (int i = 0; i < 3; ++i)
        b.u32(0);
    const std::size_t files = b.open("StringFileInfo");
    const std::size_t table = b.open("040904B0");
    const std::size_t name = b.open("OriginalFilename");
    b.bytes[name + 2] = 6; // characters with the NUL
    for (const char* c = "a.gau"; *c; ++c)
        b.u16(static_cast<std::uint8_t>(*c));
    b.u16(0);
    // The blocks are closed innermost first, so each outer length covers its children.
    b.close(name);
    b.close(table);
    b.close(files);
    b.close(root);
    return b.bytes;
}

TEST(VersionReader, ReadsFixedPartAndStrings) {
    const ErrorOr<VersionInfo> read = readVersionInfo(versionResource());
    ASSERT_FALSE(read.isError()) << read.error().message;
    const VersionInfo& info = read.value();
    EXPECT_EQ(info.fileVersionHigh, 0x00010002u);
    EXPECT_EQ(info.fileVersionLow, 0x00030000u);
    EXPECT_EQ(info.fileType, kFileTypeDll);
    EXPECT_EQ(info.strings, (std::map<std::string, std::string>{{"OriginalFilename", "a.gau"}}));
}

TEST(VersionReader, RejectsMalformedBlocks) {
    // A child longer than its parent, a wrong signature, and every truncation.
    auto longChild = versionResource();
    // The block is 0x70 long. A low byte of 0xFF makes it end at 0x15B, past the root's end at
    // 0xCC.
    longChild[0x5C] = 0xFF; // the StringFileInfo block's length
    const ErrorOr<VersionInfo> read = readVersionInfo(longChild);
    ASSERT_TRUE(read.isError());
    EXPECT_NE(read.error().message.find("does not fit"), std::string::npos) << read.error().message;

    auto signature = versionResource();
    // 0x28 is the first byte of the signature.
    signature[0x28] ^= 1;
    EXPECT_TRUE(readVersionInfo(signature).isError());

    const auto whole = versionResource();
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_TRUE(readVersionInfo(std::span(whole).first(size)).isError()) << "cut at " << size;
}

// Where versionResource() keeps its blocks.
constexpr std::size_t kRoot = 0, kStringFileInfo = 0x5C, kStringTable = 0x80, kString = 0x98;

class VersionCorruption : public testing::TestWithParam<Corruption> {};

TEST_P(VersionCorruption, IsReported) {
    auto bytes = versionResource();
    GetParam().apply(bytes);
    const ErrorOr<VersionInfo> read = readVersionInfo(bytes);
    ASSERT_TRUE(read.isError());
    // Unlike the bundle cases, the whole message must match here.
    EXPECT_EQ(read.error().message, GetParam().error);
}

// Worked numbers: 'W' replaces the 'V' of the root's key, and 51 is one short of the 52 demanded.
// A root of 4 bytes is smaller than its 6-byte header, and 0xFFFF is larger than the 0xCC bytes.
// The string at 0x98 given 0x40 bytes would end at 0xD8, past its table's end at 0xCC. A value of
// 100 units is 200 bytes. A block of 38 bytes ends at 0xBE, right after the key's 16 units, so its
// 12-byte value at 0xC0 lies outside it.
INSTANTIATE_TEST_SUITE_P(
    Blob, VersionCorruption,
    testing::Values(Corruption{"NotAVersionResource", [](auto& f) { f[kRoot + 6] = 'W'; },
                               "no VS_VERSION_INFO block"},
                    Corruption{"FixedPartTooShort", [](auto& f) { put16(f, kRoot + 2, 51); },
                               "no fixed version information"},
                    Corruption{"WrongSignature", [](auto& f) { f[0x28] ^= 1; },
                               "wrong fixed version signature"},
                    Corruption{"RootShorterThanItsHeader", [](auto& f) { put16(f, kRoot, 4); },
                               "version block at 0x0 does not fit in its parent"},
                    Corruption{"RootLongerThanTheBytes", [](auto& f) { put16(f, kRoot, 0xFFFF); },
                               "version block at 0x0 does not fit in its parent"},
                    Corruption{"StringFileInfoLongerThanTheRoot",
                               [](auto& f) { put16(f, kStringFileInfo, 0xFF); },
                               "version block at 0x5c does not fit in its parent"},
                    Corruption{"StringLongerThanItsTable", [](auto& f) { put16(f, kString, 0x40); },
                               "version block at 0x98 does not fit in its parent"},
                    Corruption{"StringValuePastItsBlock",
                               [](auto& f) { put16(f, kString + 2, 100); },
                               "version value of 'OriginalFilename' runs past its block"},
                    // The block ends before its key's NUL: the value, next, lies outside it.
                    Corruption{"StringKeyWithoutItsNul",
                               [](auto& f) { put16(f, kString, 6 + 2 * 16); },
                               "version value of 'OriginalFilename' runs past its block"}),
    [](const testing::TestParamInfo<Corruption>& info) { return info.param.what; });

// Every string table is read, whatever its language; other blocks are passed
// over, however their children look; text beyond ASCII reads as '?'.
TEST(VersionReader, ReadsEveryStringTableOnly) {
    VersionBlob b;
    const std::size_t root = b.open("VS_VERSION_INFO");
    b.bytes[root + 2] = 52;
    b.bytes[root + 4] = 0;
    b.u32(kFixedInfoSignature);
    for (int i = 0; i < 12; ++i)
        b.u32(0);
    // Adds a text string under the table that is open. Its value length counts UTF-16 units
    // including the NUL.
    const auto text = [&](const char* key, std::u16string value) {
        const std::size_t at = b.open(key);
        b.bytes[at + 2] = static_cast<std::uint8_t>(value.size() + 1);
        for (char16_t c : value)
            b.u16(c);
        b.u16(0);
        b.close(at);
    };
    // A list of languages holding what would read as a string two levels down.
    const std::size_t languages = b.open("VarFileInfo");
    const std::size_t list = b.open("Var");
    // This sits two levels under VarFileInfo. The reader enters only StringFileInfo at depth 0, so
    // this string never shows up.
    text("Stray", u"not a string of the module");
    b.close(list);
    b.close(languages);
    const std::size_t files = b.open("StringFileInfo");
    const std::size_t english = b.open("040904B0");
    // The degree sign is beyond ASCII and reads back as '?'.
    text("FileDescription", u"Gauge \u00B0");
    b.close(english);
    // A second table in another language: its strings join the same map as the first.
    const std::size_t german = b.open("040704B0");
    text("CompanyName", u"K729");
    // A key filling its block up to a padding the block leaves out: no value.
    const std::size_t notes = b.open("Notes");
    b.close(notes);
    // The key takes 6 + 2 * 6 = 18 bytes, and close wrote 20 including the padding. A length of 18
    // puts the value's aligned start 2 bytes past the block. That is allowed because the value
    // length is 0, so Notes reads as empty.
    b.bytes[notes] = 6 + 2 * 6;
    b.close(german);
    b.close(files);
    b.close(root);

    const ErrorOr<VersionInfo> read = readVersionInfo(b.bytes);
    ASSERT_FALSE(read.isError()) << read.error().message;
    EXPECT_EQ(read.value().strings,
              (std::map<std::string, std::string>{
                  {"FileDescription", "Gauge ?"}, {"CompanyName", "K729"}, {"Notes", ""}}));
}

} // namespace
} // namespace k729::binary
