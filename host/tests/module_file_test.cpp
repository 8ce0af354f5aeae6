// What a module file carries, read from the file: a Windows module's bitmap
// resources in any build, a damaged resource section said as such.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "k729base/quoted.h"
#include "k729core/host.h"
#include "k729core/module_file.h"
#include "k729core/session.h"
#include "test_support.h"

namespace k729::core {
namespace {

// A resource's type or name: a number, or a string when `text` is set.
struct Key {
    Key(std::uint32_t number) : id(number) {}
    Key(const char* name) : text(name) {}
    std::uint32_t id = 0;
    std::string text;
    auto operator<=>(const Key&) const = default;
};

void put16(std::string& f, std::size_t at, std::uint32_t v) {
    if (f.size() < at + 2) f.resize(at + 2);
    f[at] = static_cast<char>(v & 0xFF);
    f[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& f, std::size_t at, std::uint32_t v) {
    put16(f, at, v & 0xFFFF);
    put16(f, at + 2, v >> 16);
}

// A 32-bit DLL holding only a resource section with these resources (all
// of language 1033), as a Windows build of a module carries its bitmaps.
std::string windowsModule(const std::map<Key, std::map<Key, std::string>>& resources) {
    constexpr std::uint32_t kSectionRva = 0x1000, kSectionAt = 0x200, kHigh = 0x80000000;
    std::string tree; // the section: the directories, data entries, names, data
    auto reserve = [&](std::size_t bytes) {
        const std::size_t at = tree.size();
        tree.resize(at + bytes);
        return at;
    };
    auto directory = [&](std::size_t entries) {
        const std::size_t at = reserve(16 + 8 * entries);
        put16(tree, at + 14, static_cast<std::uint32_t>(entries)); // all by number here
        return at;
    };
    std::vector<std::pair<std::size_t, Key>> keys;            // entry fields naming a key
    std::vector<std::pair<std::size_t, std::string>> entries; // data entries and their bytes
    const std::size_t root = directory(resources.size());
    std::size_t t = 0;
    for (const auto& [type, names] : resources) {
        const std::size_t typeDirectory = directory(names.size());
        keys.push_back({root + 16 + 8 * t, type});
        put32(tree, root + 16 + 8 * t + 4, kHigh | static_cast<std::uint32_t>(typeDirectory));
        std::size_t n = 0;
        for (const auto& [name, bytes] : names) {
            const std::size_t languages = directory(1);
            keys.push_back({typeDirectory + 16 + 8 * n, name});
            put32(tree, typeDirectory + 16 + 8 * n + 4, kHigh | static_cast<std::uint32_t>(languages));
            const std::size_t entry = reserve(16);
            put32(tree, languages + 16, 1033);
            put32(tree, languages + 20, static_cast<std::uint32_t>(entry));
            entries.push_back({entry, bytes});
            ++n;
        }
        ++t;
    }
    for (const auto& [field, key] : keys) {
        if (key.text.empty()) {
            put32(tree, field, key.id);
            continue;
        }
        const std::size_t at = reserve(2 + 2 * key.text.size());
        put16(tree, at, static_cast<std::uint32_t>(key.text.size()));
        for (std::size_t i = 0; i < key.text.size(); ++i)
            put16(tree, at + 2 + 2 * i, static_cast<unsigned char>(key.text[i]));
        put32(tree, field, kHigh | static_cast<std::uint32_t>(at));
    }
    for (const auto& [entry, bytes] : entries) {
        const std::size_t at = reserve((bytes.size() + 3) / 4 * 4);
        tree.replace(at, bytes.size(), bytes);
        put32(tree, entry, kSectionRva + static_cast<std::uint32_t>(at));
        put32(tree, entry + 4, static_cast<std::uint32_t>(bytes.size()));
    }

    std::string file(kSectionAt, '\0');
    constexpr std::size_t kPe = 0x40, kCoff = kPe + 4, kOptional = kCoff + 20;
    file[0] = 'M', file[1] = 'Z';
    put32(file, 0x3C, kPe);
    put32(file, kPe, 0x00004550);
    put16(file, kCoff, 0x014C); // 32-bit x86
    put16(file, kCoff + 2, 1);
    put16(file, kCoff + 16, 224);
    put16(file, kCoff + 18, 0x2102); // a DLL
    put16(file, kOptional, 0x10B);
    put32(file, kOptional + 28, 0x10000000);
    put32(file, kOptional + 92, 16);
    put32(file, kOptional + 96 + 2 * 8, kSectionRva); // the resource directory
    put32(file, kOptional + 96 + 2 * 8 + 4, static_cast<std::uint32_t>(tree.size()));
    const std::size_t section = kOptional + 224;
    std::memcpy(&file[section], ".rsrc", 5);
    put32(file, section + 8, static_cast<std::uint32_t>(tree.size()));
    put32(file, section + 12, kSectionRva);
    put32(file, section + 16, static_cast<std::uint32_t>(tree.size()));
    put32(file, section + 20, kSectionAt);
    put32(file, section + 36, 0x40000040);
    return file + tree;
}

// A bitmap as the host draws them: 8 bits a pixel, a table of 256 colours.
std::string bitmap(std::int32_t width, std::int32_t height) {
    std::string dib;
    put32(dib, 0, 40);
    put32(dib, 4, static_cast<std::uint32_t>(width));
    put32(dib, 8, static_cast<std::uint32_t>(height));
    put16(dib, 12, 1);
    put16(dib, 14, 8);
    put32(dib, 32, 256);
    put32(dib, 36, 0);
    dib.resize(40 + 256 * 4 + static_cast<std::size_t>((width + 3) / 4 * 4 * height), '\0');
    return dib;
}

// A Windows module is read for its bitmaps in any build: those named by a
// number are found by it, those named by a string are not; resources of
// other types are left out.
TEST(ModuleFile, AWindowsModuleIsReadForItsBitmaps) {
    constexpr std::uint32_t kBitmap = 2, kVersion = 16;
    const std::string path = test::temporaryFile(
        "windows.gau", windowsModule({
                           {{kBitmap}, {{{7}, bitmap(2, 3)}, {{"LOGO"}, bitmap(4, 1)}, {{9}, "BMP!"}}},
                           {{kVersion}, {{{1}, "version"}}},
                           {{"PNG"}, {{{1}, "picture"}}},
                       }));
    const ErrorOr<ModuleFile> read = readModuleFile(path);
    ASSERT_FALSE(read.isError()) << read.error().message;
    const ModuleFile& file = read.value();
    EXPECT_EQ(file.formatName(), "PE 32-bit");
    EXPECT_TRUE(file.hasResources);
    ASSERT_EQ(file.bitmaps.size(), 3u);
    const BitmapResource* seven = file.findBitmap(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->width, 2);
    EXPECT_EQ(seven->height, 3);
    EXPECT_EQ(seven->bitsPerPixel, 8);
    EXPECT_EQ(seven->colours, 256u);
    EXPECT_EQ(seven->language, 1033u);
    EXPECT_EQ(seven->problem, std::nullopt);
    const auto logo = std::find_if(file.bitmaps.begin(), file.bitmaps.end(),
                                   [](const BitmapResource& b) { return b.name == "LOGO"; });
    ASSERT_NE(logo, file.bitmaps.end());
    EXPECT_EQ(logo->width, 4);
    EXPECT_EQ(file.findBitmap(logo->id), nullptr) << "found by a number it does not have";
    const BitmapResource* bad = file.findBitmap(9);
    ASSERT_NE(bad, nullptr);
    EXPECT_TRUE(bad->problem.has_value());
    EXPECT_EQ(file.findBitmap(1), nullptr);

#if !defined(_WIN32)
    Host host;
    const ErrorOr<std::unique_ptr<GaugeSession>> session = GaugeSession::open(host, path);
    ASSERT_TRUE(session.isError());
    EXPECT_EQ(session.error().message,
              quotedName(path) +
                  ": not a loadable module (a PE module loads only in the Windows build of "
                  "gaugehost)");
#endif
}

TEST(ModuleFile, ADamagedFileSaysWhatIsWrong) {
    std::vector<std::pair<std::string, std::string>> cases = {
        {test::temporaryFile("stub.gau", "MZ" + std::string(100, '\0')), "malformed PE file: "},
    };
#if !defined(_WIN32)
    // A native module whose resource section lost its first bytes.
    std::string bytes = test::contents(test::gaugePath("QT_K729_Gen2Btn"));
    const std::size_t at = bytes.find("K729RES1");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.rfind("K729RES1"), at) << "the section's magic, and only there";
    bytes[at] = 'X';
    cases.push_back({test::temporaryFile("damaged.gau", bytes),
                     "malformed resource section: no bundle magic"});
#endif
    for (const auto& [path, said] : cases) {
        const ErrorOr<ModuleFile> read = readModuleFile(path);
        ASSERT_TRUE(read.isError()) << path;
        EXPECT_EQ(read.error().message.rfind(quotedName(path) + ": " + said, 0), 0u)
            << read.error().message;
    }
}

} // namespace
} // namespace k729::core
