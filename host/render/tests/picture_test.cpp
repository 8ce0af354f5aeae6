// Decoding bitmap payloads and finding them in bundles and module files.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>

#include "k729art/bundle.h"
#include "k729render/picture.h"

namespace k729::render {
namespace {

// Appends the low 16 bits of `v` little-endian, low byte first, so 0x1234 becomes 0x34, 0x12; any
// higher bits are dropped by the casts.
void putU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Little-endian 32-bit append as two halves, low half first: 40 becomes 28 00 00 00, the layout
// every header field below uses.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}
// Overwrites, in place, the four bytes at `at`, little-endian; uses operator[], so `at + 3` must
// already lie inside `out`.
void setU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A payload as a module carries it. `rows` are palette indices, top row first.
struct Dib {
    std::vector<std::vector<std::uint8_t>> rows;
    std::vector<Rgb> palette;
    // `rows` stay top first either way; this only changes how bytes() writes them, with a negative
    // height and top row first when set.
    bool topDown = false;
    std::uint32_t coloursUsed = 0; // 0: the palette's size

    // Lays out a 40-byte header, then the palette as blue, green, red, zero quads, then the rows
    // padded to four bytes. The field offsets the tests overwrite are: 0 header size, 4 width, 8
    // height, 12 planes (low half) and bits per pixel (high half), 16 compression, 32 colours
    // used.
    std::vector<std::uint8_t> bytes() const {
        // Width comes from the first row; rows.at throws if there are none.
        const auto w = static_cast<std::uint32_t>(rows.at(0).size());
        const auto h = static_cast<std::uint32_t>(rows.size());
        std::vector<std::uint8_t> out;
        putU32(out, 40);
        putU32(out, w);
        // A negative height marks a top-down payload: for two rows it writes 0xFFFFFFFE.
        putU32(out, topDown ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(h)) : h);
        putU16(out, 1);
        putU16(out, 8);
        putU32(out, 0);
        putU32(out, 0);
        putU32(out, 2835);
        putU32(out, 2835);
        // Offset 32: an explicit count, or the palette's size when left at 0, so the zero case
        // must be made by overwriting the bytes afterwards.
        putU32(out, coloursUsed ? coloursUsed : static_cast<std::uint32_t>(palette.size()));
        putU32(out, 0);
        for (Rgb c : palette) {
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
            out.push_back(0);
        }
        for (std::uint32_t i = 0; i < h; ++i) {
            // Bottom-up order stores the last entry of `rows` first.
            const auto& row = rows[topDown ? i : h - 1 - i];
            out.insert(out.end(), row.begin(), row.end());
            // Pads each row to a multiple of four: a width of 3 gets one byte, a width of 4 none.
            // 0xEE lies beyond the three-entry test palette, so a decoder that read padding as
            // pixels would fail or show it.
            out.resize(out.size() + ((4 - w % 4) % 4), 0xEE); // padding must be ignored
        }
        return out;
    }
};

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

// Three wide, two high: top row transparent, red, green; bottom row green, green, transparent. Its
// payload is 40 + 3*4 + 2*4 = 60 bytes, which the offsets in the cases below rely on.
const Dib kThreeByTwo{{{0, 1, 2}, {2, 2, 0}}, {kTransparent, kRed, kGreen}};

std::vector<Rgb> pixelsOf(const Picture& p) {
    return p.pixels;
}

// Both row orders must decode to the same pixels, top row first.
TEST(DecodeDib, ReadsRowsInEitherOrderAndSkipsPadding) {
    const std::vector<Rgb> expected = {kTransparent, kRed, kGreen, kGreen, kGreen, kTransparent};
    for (bool topDown : {false, true}) {
        Dib dib = kThreeByTwo;
        dib.topDown = topDown;
        const ErrorOr<Picture> picture = decodeDib(dib.bytes());
        ASSERT_FALSE(picture.isError()) << picture.error().message;
        EXPECT_EQ(picture.value().width, 3);
        EXPECT_EQ(picture.value().height, 2);
        EXPECT_EQ(pixelsOf(picture.value()), expected) << "top-down " << topDown;
    }
}

// The header first says 256 colours, then offset 32 is zeroed, so the decoder must assume a full
// 256-entry table: index 255 then reads red and index 7 blue; a table read as empty would refuse
// index 255.
TEST(DecodeDib, FullTableWhenColoursUsedIsZero) {
    Dib dib{{{255, 7}}, std::vector<Rgb>(256, kBlue)};
    dib.palette[255] = kRed;
    std::vector<std::uint8_t> bytes = dib.bytes();
    setU32(bytes, 32, 0);
    const ErrorOr<Picture> picture = decodeDib(bytes);
    ASSERT_FALSE(picture.isError()) << picture.error().message;
    EXPECT_EQ(pixelsOf(picture.value()), (std::vector<Rgb>{kRed, kBlue}));
}

// Each case overwrites one 32-bit field of the 60-byte good payload. For example, 200 table
// entries need 800 bytes where 20 follow the header, and a height of 40 needs 40 rows of 4 bytes
// where 8 remain.
TEST(DecodeDib, RefusesMalformedPayloads) {
    const std::vector<std::uint8_t> good = kThreeByTwo.bytes();
    struct Case {
        const char* what;
        std::size_t at; // field to overwrite
        std::uint32_t value;
        const char* reason;
    };
    const Case cases[] = {
        {"header size too small", 0, 12, "header size"},
        {"header size beyond the data", 0, 4000, "truncated"},
        {"zero width", 4, 0, "empty or too large"},
        {"negative width", 4, static_cast<std::uint32_t>(-3), "empty or too large"},
        {"huge width", 4, 100000, "empty or too large"},
        {"zero height", 8, 0, "empty or too large"},
        {"most negative height", 8, static_cast<std::uint32_t>(INT32_MIN), "empty or too large"},
        {"two planes", 12, (8u << 16) | 2u, "planes"},
        {"24 bits per pixel", 12, (24u << 16) | 1u, "bits per pixel"},
        {"4 bits per pixel", 12, (4u << 16) | 1u, "bits per pixel"},
        {"run-length compression", 16, 1, "compression"},
        {"table beyond 256 entries", 32, 257, "too large"},
        {"table beyond the data", 32, 200, "colour table truncated"},
        {"rows beyond the data", 8, 40, "rows truncated"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        setU32(bytes, c.at, c.value);
        const ErrorOr<Picture> picture = decodeDib(bytes);
        ASSERT_TRUE(picture.isError()) << c.what;
        EXPECT_NE(picture.error().message.find(c.reason), std::string::npos)
            << c.what << ": " << picture.error().message;
    }

    // An index beyond a short table.
    Dib shortTable = kThreeByTwo;
    // Index 3 against a table of three entries (0 to 2).
    shortTable.rows[1][0] = 3;
    const ErrorOr<Picture> picture = decodeDib(shortTable.bytes());
    ASSERT_TRUE(picture.isError());
    EXPECT_NE(picture.error().message.find("beyond the 3-entry colour table"), std::string::npos)
        << picture.error().message;

    // Every truncation of a good payload is refused, none read past the end.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_TRUE(decodeDib(std::span(good).first(n)).isError()) << n << " bytes";
}

// A bundle as the art tool lays it out; `entries` hold (type, id, payload).
struct BundleItem {
    // One entry of the bundle's table and the bytes it points at.
    std::uint32_t type, id;
    std::vector<std::uint8_t> payload;
};

// Layout: 8 magic bytes, the entry count, a zero word, then one 24-byte entry per item (type, id,
// language, offset, size, zero), then the payloads in item order.
std::vector<std::uint8_t> bundleOf(const std::vector<BundleItem>& items) {
    std::vector<std::uint8_t> out(art::kBundleMagic, art::kBundleMagic + 8);
    putU32(out, static_cast<std::uint32_t>(items.size()));
    putU32(out, 0);
    // The first payload starts right after the table: with three items at 16 + 24*3 = 88.
    std::uint32_t offset = static_cast<std::uint32_t>(16 + 24 * items.size());
    for (const BundleItem& item : items) {
        for (std::uint32_t v : {item.type, item.id, art::kLanguageEnUs, offset,
                                static_cast<std::uint32_t>(item.payload.size()), 0u})
            putU32(out, v);
        // Offsets accumulate, so payloads lie back to back with no gaps.
        offset += static_cast<std::uint32_t>(item.payload.size());
    }
    for (const BundleItem& item : items)
        out.insert(out.end(), item.payload.begin(), item.payload.end());
    return out;
}

// Type 16 is skipped, so only the two bitmaps are counted; find gives something testable for truth
// and dereferenceable.
TEST(BitmapBundle, ReadsBitmapsAndIgnoresOtherResources) {
    const Dib one{{{1}}, {kTransparent, kRed}};
    const auto bundle = bundleOf({{art::kResourceBitmap, 5120, kThreeByTwo.bytes()},
                                  {16, 1, {1, 2, 3}}, // a version resource
                                  {art::kResourceBitmap, 4608, one.bytes()}});
    const ErrorOr<PictureMap> read = readBitmapBundle(bundle);
    ASSERT_FALSE(read.isError()) << read.error().message;
    const PictureMap& bitmaps = read.value();
    EXPECT_EQ(bitmaps.size(), 2u);
    ASSERT_TRUE(bitmaps.find(5120));
    EXPECT_EQ(bitmaps.find(5120)->width, 3);
    ASSERT_TRUE(bitmaps.find(4608));
    // The one-pixel bitmap's index 1 maps to red through its palette.
    EXPECT_EQ(bitmaps.find(4608)->at(0, 0), kRed);
    EXPECT_FALSE(bitmaps.find(1));
}

// A bitmap that cannot be drawn is kept by its id with the reason, so that
// the renderer draws the others and names it; the others are read as ever.
TEST(BitmapBundle, KeepsWhyABitmapCannotBeDrawn) {
    // Same 24-bit header edit as the malformed-payload case, here inside a bundle.
    std::vector<std::uint8_t> deep = kThreeByTwo.bytes();
    setU32(deep, 12, (24u << 16) | 1u);
    Dib shortTable = kThreeByTwo;
    shortTable.rows[1][0] = 3;
    const auto bundle = bundleOf({{art::kResourceBitmap, 9, deep},
                                  {art::kResourceBitmap, 10, shortTable.bytes()},
                                  {art::kResourceBitmap, 11, kThreeByTwo.bytes()}});
    const ErrorOr<PictureMap> read = readBitmapBundle(bundle);
    ASSERT_FALSE(read.isError()) << read.error().message;
    const PictureMap& bitmaps = read.value();
    // Only the decodable bitmap is found; the other two are kept only as reasons.
    EXPECT_EQ(bitmaps.size(), 1u);
    EXPECT_TRUE(bitmaps.find(11));
    EXPECT_FALSE(bitmaps.whyUndrawable(11));
    for (const auto& [id, why] :
         {std::pair{9, "bitmap has 24 bits per pixel; only 8-bit bitmaps are supported"},
          std::pair{10, "pixel index 3 lies beyond the 3-entry colour table"}}) {
        EXPECT_FALSE(bitmaps.find(id)) << id;
        ASSERT_TRUE(bitmaps.whyUndrawable(id)) << id;
        EXPECT_EQ(*bitmaps.whyUndrawable(id), why);
    }
    // An id absent from the bundle gives neither a picture nor a reason.
    EXPECT_FALSE(bitmaps.whyUndrawable(12)) << "not there at all";
}

TEST(BitmapBundle, RefusesMalformedBundles) {
    const auto payload = kThreeByTwo.bytes();
    std::vector<std::uint8_t> badMagic = bundleOf({});
    badMagic[0] = 'X';
    std::vector<std::uint8_t> shortTable = bundleOf({{art::kResourceBitmap, 1, payload}});
    // Offset 8 is the entry count: 1000 entries would need 16 + 24000 bytes.
    setU32(shortTable, 8, 1000);
    std::vector<std::uint8_t> outside = bundleOf({{art::kResourceBitmap, 1, payload}});
    // Offset 12 of the first entry (at 16) is its payload offset; 0xFFFFFFF0 plus the 60-byte size
    // exceeds 32 bits.
    setU32(outside, 16 + 12, 0xFFFFFFF0u);
    // The same 24-bit edit, so that the duplicate-id check is shown to cover an undrawable first
    // copy too.
    std::vector<std::uint8_t> broken = payload;
    setU32(broken, 12, (24u << 16) | 1u);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "bundle magic"},
        {"wrong magic", badMagic, "no bundle magic"},
        {"entry table beyond the data", shortTable, "bundle entry table"},
        {"payload beyond the data", outside, "bundle payload"},
        {"same id twice",
         bundleOf({{art::kResourceBitmap, 7, payload}, {art::kResourceBitmap, 7, payload}}),
         "appears twice"},
        {"same id twice, the first undrawable",
         bundleOf({{art::kResourceBitmap, 7, broken}, {art::kResourceBitmap, 7, payload}}),
         "appears twice"},
        // Bitmap ids are 16 bits: a larger one would stand for another.
        {"id beyond 65535", bundleOf({{art::kResourceBitmap, 65536 + 7, payload}}),
         "bitmap 65543: id beyond 65535"},
    };
    for (const Case& c : cases) {
        const ErrorOr<PictureMap> read = readBitmapBundle(c.bytes);
        ASSERT_TRUE(read.isError()) << c.what;
        EXPECT_NE(read.error().message.find(c.reason), std::string::npos)
            << c.what << ": " << read.error().message;
    }
}

// A minimal ELF file: header, the sections' contents, then the section
// table (a null section, the named ones, the name table last).
std::vector<std::uint8_t> elfOf(bool is64,
                                const std::vector<std::pair<std::string, std::string>>& sections) {
    // ELF class sizes: header 64 or 52 bytes, section entry 64 or 40.
    const std::size_t headerSize = is64 ? 64 : 52, entrySize = is64 ? 64 : 40;
    std::vector<std::uint8_t> out(headerSize, 0);
    // ELF magic, then the class byte (2 for 64-bit, 1 for 32-bit) and data byte 1, little-endian.
    out[0] = 0x7F, out[1] = 'E', out[2] = 'L', out[3] = 'F';
    out[4] = is64 ? 2 : 1;
    out[5] = 1;
    // The name table starts with a NUL so that name offset 0 is the empty name the null section
    // uses.
    std::string names(1, '\0');
    struct Placed {
        std::uint32_t name;
        std::size_t offset, size;
    };
    std::vector<Placed> placed;
    for (const auto& [name, contents] : sections) {
        placed.push_back({static_cast<std::uint32_t>(names.size()), out.size(), contents.size()});
        names += name + '\0';
        out.insert(out.end(), contents.begin(), contents.end());
    }
    // The name table is placed last and its size is fixed only after its own name is appended.
    placed.push_back({static_cast<std::uint32_t>(names.size()), out.size(), 0});
    names += std::string(".shstrtab") + '\0';
    placed.back().size = names.size();
    out.insert(out.end(), names.begin(), names.end());

    const std::size_t tableAt = out.size();
    // One more entry for the null section at index 0, left all zero by the resize.
    const std::size_t count = placed.size() + 1;
    out.resize(tableAt + count * entrySize, 0);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const std::size_t at = tableAt + (i + 1) * entrySize;
        setU32(out, at, placed[i].name);
        setU32(out, at + 4, 1); // program data
        const auto offset = static_cast<std::uint32_t>(placed[i].offset);
        const auto size = static_cast<std::uint32_t>(placed[i].size);
        // Section offset and size fields sit at 0x18 and 0x20 in the 64-bit entry, 0x10 and 0x14
        // in the 32-bit one; only the low 32 bits are written, the rest stays zero.
        setU32(out, at + (is64 ? 0x18 : 0x10), offset);
        setU32(out, at + (is64 ? 0x20 : 0x14), size);
    }
    // The section table's offset in the file header.
    setU32(out, is64 ? 0x28 : 0x20, static_cast<std::uint32_t>(tableAt));
    // Entry size, entry count and the name table's index are single bytes here, so the count must
    // stay under 256; the name table is the last entry, count - 1.
    out[is64 ? 0x3A : 0x2E] = static_cast<std::uint8_t>(entrySize);
    out[is64 ? 0x3C : 0x30] = static_cast<std::uint8_t>(count);
    out[is64 ? 0x3E : 0x32] = static_cast<std::uint8_t>(count - 1);
    return out;
}

// The same bundle must be found in both 32-bit and 64-bit files.
TEST(ModuleBitmaps, ReadsTheBundleSectionOfEitherClass) {
    const Dib one{{{1}}, {kTransparent, kRed}};
    const auto bundle = bundleOf({{art::kResourceBitmap, 4608, one.bytes()}});
    for (bool is64 : {true, false}) {
        const auto file =
            elfOf(is64, {{".text", "code"},
                         {art::kBundleSection, std::string(bundle.begin(), bundle.end())}});
        const ErrorOr<PictureMap> read = readModuleBitmaps(file);
        ASSERT_FALSE(read.isError()) << read.error().message;
        const PictureMap& bitmaps = read.value();
        EXPECT_EQ(bitmaps.size(), 1u);
        ASSERT_TRUE(bitmaps.find(4608)) << "64-bit " << is64;
        EXPECT_EQ(bitmaps.find(4608)->at(0, 0), kRed);
    }
}

// A missing section is no error and yields an empty map, while a file that is no module or holds a
// broken bundle fails.
TEST(ModuleBitmaps, NoSectionMeansNoBitmapsButBadFilesFail) {
    // A prefix of the name is not the name.
    const ErrorOr<PictureMap> none = readModuleBitmaps(elfOf(true, {{".k729", "x"}}));
    ASSERT_FALSE(none.isError()) << none.error().message;
    EXPECT_EQ(none.value().size(), 0u);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"not ELF", std::vector<std::uint8_t>(100, 'x'), "not a native module"},
        {"truncated", elfOf(true, {{art::kBundleSection, "KRES"}}), "not a native module"},
        {"bundle malformed", elfOf(false, {{art::kBundleSection, "not a bundle"}}),
         "malformed resource bundle"},
    };
    // Each case is copied so that the truncated one can lose its last byte, cutting into the
    // section table at the file's end.
    for (Case c : cases) {
        if (std::string(c.what) == "truncated") c.bytes.resize(c.bytes.size() - 1);
        const ErrorOr<PictureMap> read = readModuleBitmaps(c.bytes);
        ASSERT_TRUE(read.isError()) << c.what;
        EXPECT_NE(read.error().message.find(c.reason), std::string::npos)
            << c.what << ": " << read.error().message;
    }
}

// The build names a module file only when one is built; its three bitmaps are each 40 by 40.
TEST(ModuleBitmaps, ReadsABuiltModule) {
#ifdef K729_RENDER_TEST_MODULE
    const ErrorOr<PictureMap> bitmaps = readModuleBitmaps(K729_RENDER_TEST_MODULE);
    ASSERT_FALSE(bitmaps.isError()) << bitmaps.error().message;
    // The generator button: background, lamp dark and lit.
    for (std::int32_t id : {5120, 4608, 4609}) {
        const Picture* p = bitmaps.value().find(id);
        ASSERT_TRUE(p) << id;
        EXPECT_EQ(p->width, 40);
        EXPECT_EQ(p->height, 40);
    }
#else
    GTEST_SKIP() << "no built module in this build";
#endif
}

// The missing-file message is matched in full, including the system's text for the error.
TEST(ModuleBitmaps, ReportsAMissingFileAndOneThatIsNoModuleByName) {
    const ErrorOr<PictureMap> read = readModuleBitmaps("/nonexistent/module.gau");
    ASSERT_TRUE(read.isError());
    EXPECT_EQ(read.error().message,
              "\"/nonexistent/module.gau\": cannot open the file (No such file or directory)");

    // A file that starts as a module but is none this host reads.
    const std::string path = ::testing::TempDir() + "picture_test_module.gau";
    // "\x7F" and "ELF" are split because E and F are hex digits a single escape would swallow. The
    // other start is "MZ" followed by zeros, 64 bytes in all.
    for (const std::string& start :
         {std::string("MZ") + std::string(62, '\0'), std::string("\x7F"
                                                                 "ELF")}) {
        std::ofstream(path, std::ios::binary) << start << "and nothing more";
        const ErrorOr<PictureMap> none = readModuleBitmaps(path);
        ASSERT_TRUE(none.isError()) << start.substr(0, 2);
        // rfind from position 0 returns 0 only when the message starts with the quoted path and
        // reason.
        EXPECT_EQ(none.error().message.rfind("\"" + path + "\": not a native module: ", 0), 0u)
            << none.error().message;
    }
    // Removes the temporary file both starts were written to.
    std::remove(path.c_str());
}

// A picture from palette indices: its size, the count of indices and each
// index must fit.
TEST(PictureFromIndices, RefusesWhatDoesNotFit) {
    const std::vector<Rgb> palette{kTransparent, kRed};
    const std::vector<std::uint8_t> six{0, 1, 1, 0, 1, 0};
    // Six indices fill three by two, row by row.
    const ErrorOr<Picture> good = Picture::fromIndices(3, 2, six, palette);
    ASSERT_FALSE(good.isError()) << good.error().message;
    EXPECT_EQ(pixelsOf(good.value()),
              (std::vector<Rgb>{kTransparent, kRed, kRed, kTransparent, kRed, kTransparent}));
    const std::vector<std::uint8_t> none;
    const std::vector<std::uint8_t> beyond{0, 1, 2, 0, 1, 0};
    // The cases hold references to the vectors declared above, which outlive the loop. The
    // expected messages show the largest side allowed is 16384.
    const struct {
        int width, height;
        const std::vector<std::uint8_t>& indices;
        std::string error;
    } cases[] = {
        {0, 2, none, "picture size 0x2 is empty or too large"},
        {3, -2, none, "picture size 3x-2 is empty or too large"},
        {kMaxPictureSide + 1, 1, none, "picture size 16385x1 is empty or too large"},
        {1, kMaxPictureSide + 1, none, "picture size 1x16385 is empty or too large"},
        {2, 2, six, "picture has 6 indices, not 4"},
        {3, 2, beyond, "pixel index 2 lies beyond the 2-entry colour table"},
    };
    for (const auto& c : cases) {
        const ErrorOr<Picture> picture =
            Picture::fromIndices(c.width, c.height, c.indices, palette);
        ASSERT_TRUE(picture.isError()) << c.error;
        EXPECT_EQ(picture.error().message, c.error);
    }
}

} // namespace
} // namespace k729::render
