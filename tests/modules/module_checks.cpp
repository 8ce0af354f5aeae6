// Checks of the built module files themselves, in both formats: what they
// export, what they import and which bitmaps they carry. The folders come
// from the environment:
//   K729_PE_BIN   the 32-bit Windows build's bin/ (PE modules)
//   K729_ELF_BIN  the native build's bin/ (ELF modules)
//   K729_GAUGES   the gauges the build defines, comma-separated
#include <elf.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "k729binary/bundle_file.h"
#include "k729binary/bytes.h"
#include "k729binary/elf_file.h"
#include "k729binary/pe_file.h"
#include "k729binary/version_info.h"
#include "module_table.h"

namespace k729::checks {
namespace {

using binary::BundleResource;
using binary::ElfFile;
using binary::PeFile;
using binary::PeResource;

// These are numeric resource type and language ids as the PE resource directory records them.
// Bundle entries in the ELF modules are compared against the same values, so both formats share
// one numbering.
constexpr std::uint32_t kResourceBitmap = 2;
constexpr std::uint32_t kResourceVersion = 16;
constexpr std::uint32_t kLanguageEnUs = 1033;

// An unset variable and a set-but-empty one both give nullopt. An empty folder variable therefore
// fails the same ASSERT as a missing one.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// error must be non-null. Only a failure to open writes *error and returns an empty vector. A file
// that opens but is empty also returns an empty vector with error untouched, so callers tell the
// cases apart by error, not by size.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path.string();
        return {};
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Lowering is ASCII-only and ignores the locale, so an import spelt KERNEL32.dll still matches the
// allowed kernel32.dll.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Both formats use the same file name; only the folder it is looked up in differs.
std::string moduleFile(const ExpectedModule& m) {
    return m.name + ".gau";
}

// What is wrong with a bitmap resource (a BMP file without its file header),
// or nothing: a 40-byte BITMAPINFOHEADER, 8 bits per pixel, uncompressed,
// bottom-up rows, a full 256-entry colour table and exactly the pixel rows.
std::string bitmapProblem(std::span<const std::uint8_t> data, const ExpectedBitmap& expected) {
    const binary::Bytes b(data);
    // This size check must come before any read: the .value() calls below rely on every offset
    // lying inside the data.
    if (data.size() < 40) return "shorter than a BITMAPINFOHEADER";
    // Every read lies within the 40 bytes just checked.
    const std::uint32_t headerSize = b.u32(0, "").value();
    // Width and height are read as signed. A negative height, meaning top-down rows, then shows as
    // a mismatch against the positive expected height.
    const auto width = static_cast<std::int32_t>(b.u32(4, "").value());
    const auto height = static_cast<std::int32_t>(b.u32(8, "").value());
    const std::uint16_t planes = b.u16(12, "").value();
    const std::uint16_t bits = b.u16(14, "").value();
    const std::uint32_t compression = b.u32(16, "").value();
    const std::uint32_t imageSize = b.u32(20, "").value();
    const std::uint32_t coloursUsed = b.u32(32, "").value();
    std::ostringstream problem;
    if (headerSize != 40) problem << "header size " << headerSize << "; ";
    if (width != expected.width || height != expected.height)
        problem << "size " << width << "x" << height << ", expected " << expected.width << "x"
                << expected.height << "; ";
    if (planes != 1) problem << planes << " planes; ";
    if (bits != 8) problem << bits << " bits per pixel; ";
    if (compression != 0) problem << "compression " << compression << "; ";
    // In the BMP header, a colour count of 0 at 8 bits means the full table, so both 0 and 256
    // pass.
    if (coloursUsed != 0 && coloursUsed != 256) problem << coloursUsed << " colours; ";
    // The size checks run only for a positive expected size, so rows is never computed from a
    // negative width or height.
    if (expected.width > 0 && expected.height > 0) {
        // Each 8-bit row is padded to a multiple of 4 bytes. For a width of 30, (30+3)&~3 gives
        // 32, so a 30x10 bitmap needs 320 pixel bytes.
        const std::uint64_t rows = std::uint64_t((expected.width + 3) & ~3) * expected.height;
        // Uncompressed bitmaps may record an image size of 0, so only a nonzero size is compared.
        if (imageSize != 0 && imageSize != rows) problem << "image size " << imageSize << "; ";
        // The total is header plus 256 four-byte palette entries plus pixels: 40 + 1024 + 320 =
        // 1384 bytes for 30x10. Any extra or missing byte fails.
        const std::uint64_t total = 40 + 256 * 4 + rows;
        if (data.size() != total) problem << data.size() << " bytes, expected " << total << "; ";
    }
    // Each problem ends in "; ", so an empty result means the bitmap passed every check.
    return problem.str();
}

// Repeated ids in the table collapse to one entry.
std::set<std::uint32_t> expectedIds(const ExpectedModule& m) {
    std::set<std::uint32_t> ids;
    for (const ExpectedBitmap& b : m.bitmaps)
        ids.insert(b.id);
    return ids;
}

// Each expected bitmap, checked against what the module carries under its id.
void checkBitmaps(const ExpectedModule& m,
                  const std::map<std::uint32_t, std::vector<std::uint8_t>>& carried) {
    // Comparing the id sets first reports extra and missing bitmaps in a single message. The loop
    // below then checks only the bitmaps that are present.
    std::set<std::uint32_t> ids;
    for (const auto& [id, data] : carried)
        ids.insert(id);
    EXPECT_EQ(ids, expectedIds(m)) << "bitmap ids";
    for (const ExpectedBitmap& expected : m.bitmaps) {
        const auto found = carried.find(expected.id);
        // A missing id was already reported by the set comparison above.
        if (found == carried.end()) continue;
        EXPECT_EQ(bitmapProblem(found->second, expected), "") << "bitmap " << expected.id;
    }
}

// The parsed modules, read once per run.
template <class File> struct Loaded {
    // After loading, exactly one of file and error is set. Before loading, neither is.
    std::optional<File> file;
    std::string error;

    // On success the parsed file is moved out of the ErrorOr; on failure only its message is kept.
    void keep(ErrorOr<File> read) {
        if (read.isError())
            error = read.error().message;
        else
            file = read.release();
    }
};

// The cache is keyed by module name alone, so the first folder used for a name serves the rest of
// the run. Each module is read and parsed once, and a failure is cached too, so every test using
// that module reports the same message. std::map never moves its nodes, so the returned reference
// stays valid.
const Loaded<PeFile>& peModule(const std::string& folder, const ExpectedModule& m) {
    static std::map<std::string, Loaded<PeFile>> cache;
    // An empty entry is inserted only when the name is new, and added tells whether it still has
    // to be loaded.
    auto [it, added] = cache.try_emplace(m.name);
    if (added) {
        const auto bytes =
            readFile(std::filesystem::path(folder) / moduleFile(m), &it->second.error);
        // Parsing runs only if readFile left the error empty, meaning the file opened.
        if (it->second.error.empty()) it->second.keep(binary::readPe(bytes));
    }
    return it->second;
}

// Same caching as peModule, in a separate map, but parsing as ELF.
const Loaded<ElfFile>& elfModule(const std::string& folder, const ExpectedModule& m) {
    static std::map<std::string, Loaded<ElfFile>> cache;
    auto [it, added] = cache.try_emplace(m.name);
    if (added) {
        const auto bytes =
            readFile(std::filesystem::path(folder) / moduleFile(m), &it->second.error);
        if (it->second.error.empty()) it->second.keep(binary::readElf(bytes));
    }
    return it->second;
}

// Only bitmaps with a numeric type and a numeric id are kept. When two resources share an id, for
// example in two languages, the later one overwrites the earlier. That is why the resource test
// counts ids with a multiset.
std::map<std::uint32_t, std::vector<std::uint8_t>> peBitmaps(const PeFile& pe) {
    std::map<std::uint32_t, std::vector<std::uint8_t>> bitmaps;
    for (const PeResource& r : pe.resources)
        if (!r.type.isNamed() && r.type.id == kResourceBitmap && !r.id.isNamed())
            bitmaps[r.id.id] = r.data;
    return bitmaps;
}

// A missing section is an error rather than an empty bundle, so a module without one fails instead
// of passing with no bitmaps.
ErrorOr<std::vector<BundleResource>> bundleOf(const ElfFile& elf) {
    const binary::ElfSection* section = elf.section(".k729.resources");
    if (!section) return Error{"no .k729.resources section"};
    return binary::readBundle(section->data);
}

std::map<std::uint32_t, std::vector<std::uint8_t>>
bundleBitmaps(const std::vector<BundleResource>& bundle) {
    std::map<std::uint32_t, std::vector<std::uint8_t>> bitmaps;
    for (const BundleResource& r : bundle)
        if (r.type == kResourceBitmap) bitmaps[r.id] = r.data;
    return bitmaps;
}

// gtest accepts only letters, digits and underscores in test names, so every gauge name must be
// spelt that way.
std::string paramName(const testing::TestParamInfo<ExpectedModule>& info) {
    return info.param.name;
}

// --- The table against the build ---------------------------------------------

TEST(ModuleTable, NamesEveryGaugeTheBuildDefines) {
    const auto gauges = environment("K729_GAUGES");
    ASSERT_TRUE(gauges) << "K729_GAUGES is not set";
    std::set<std::string> built;
    std::istringstream list(*gauges);
    // Empty items from doubled or trailing commas are dropped rather than counted as gauges.
    for (std::string name; std::getline(list, name, ',');)
        if (!name.empty()) built.insert(name);
    std::set<std::string> table;
    for (const ExpectedModule& m : expectedModules())
        table.insert(m.name);
    // The sets are compared in both directions: a gauge that is built but not tabled fails, and so
    // does one that is tabled but not built.
    EXPECT_EQ(built, table) << "a gauge the build defines is missing from the checks' table, "
                               "or the reverse";
    // Every grouped name must be a tabled module; otherwise expected() throws in the group tests.
    for (const auto& group : identicalBitmapGroups())
        for (const std::string& name : group)
            EXPECT_TRUE(table.contains(name)) << name;
}

// --- PE modules --------------------------------------------------------------

class PeModule : public testing::TestWithParam<ExpectedModule> {
protected:
    void SetUp() override {
        const auto folder = environment("K729_PE_BIN");
        // A failed ASSERT in SetUp skips the test body, so pe is non-null in every body that runs.
        ASSERT_TRUE(folder) << "K729_PE_BIN is not set";
        const Loaded<PeFile>& loaded = peModule(*folder, GetParam());
        ASSERT_TRUE(loaded.file) << moduleFile(GetParam()) << ": " << loaded.error;
        // pe points into the static cache, which outlives every test.
        pe = &*loaded.file;
    }
    const PeFile* pe = nullptr;
};

TEST_P(PeModule, IsA32BitX86Dll) {
    EXPECT_EQ(pe->machine, binary::kMachineI386);
    EXPECT_EQ(pe->optionalMagic, binary::kOptionalPe32);
    EXPECT_TRUE(pe->isDll());
}

TEST_P(PeModule, ExportsOnlyItsTwoDataRecords) {
    // Without an export directory the export name and list would not exist to check.
    ASSERT_TRUE(pe->hasExportDirectory);
    // The recorded export name must equal the file name, extension included.
    EXPECT_EQ(pe->exportName, moduleFile(GetParam()));
    std::vector<std::string> names;
    for (const binary::PeExport& e : pe->exports)
        names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ImportTable", "Linkage"}));
    for (const binary::PeExport& e : pe->exports) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.forwarder, "");
        // A forwarded export has no section of its own, so the section checks apply only to real
        // definitions.
        if (!e.forwarder.empty()) continue;
        // Both exports are data records, so neither may sit in a code or executable section.
        EXPECT_EQ(e.sectionFlags & (binary::kSectionExecute | binary::kSectionCode), 0u)
            << "in executable section " << pe->sections[e.section].name;
        // The host writes its table into ImportTable after loading the module.
        if (e.name == "ImportTable") {
            EXPECT_NE(e.sectionFlags & binary::kSectionWrite, 0u)
                << "in read-only section " << pe->sections[e.section].name;
        }
    }
}

TEST_P(PeModule, ImportsOnlyFromTheSystemsLibraries) {
    // The host's machine has nothing else: the compiler's runtime is linked in.
    std::set<std::string> allowed = {"kernel32.dll", "msvcrt.dll"};
    // Per-module extras, such as user32.dll for the navigation data strip, join the two base
    // libraries. The table lists them in lower case, and import names are lowered before lookup.
    allowed.insert(GetParam().moreSystemLibraries.begin(), GetParam().moreSystemLibraries.end());
    for (const std::string& dll : pe->imports)
        EXPECT_TRUE(allowed.contains(lower(dll))) << dll;
    // No delay-loaded imports are allowed at all, not even from allowed libraries.
    EXPECT_EQ(pe->delayImports, std::vector<std::string>{});
}

TEST_P(PeModule, CarriesItsBitmapsAndOneVersionResource) {
    int versions = 0;
    for (const PeResource& r : pe->resources) {
        SCOPED_TRACE("resource type " +
                     (r.type.isNamed() ? r.type.name : std::to_string(r.type.id)) + " id " +
                     (r.id.isNamed() ? r.id.name : std::to_string(r.id.id)));
        // A named type stops the test at the first such resource, and the trace above identifies
        // it.
        ASSERT_FALSE(r.type.isNamed());
        // Version resources are only counted; they skip the id and language checks below.
        if (r.type.id == kResourceVersion) {
            ++versions;
            continue;
        }
        EXPECT_EQ(r.type.id, kResourceBitmap) << "neither a bitmap nor the version";
        EXPECT_FALSE(r.id.isNamed());
        EXPECT_EQ(r.language, kLanguageEnUs);
    }
    EXPECT_EQ(versions, 1);

    // A bitmap carried twice (two languages) would hide behind the id map.
    std::multiset<std::uint32_t> ids;
    for (const PeResource& r : pe->resources)
        if (!r.type.isNamed() && r.type.id == kResourceBitmap) ids.insert(r.id.id);
    const std::set<std::uint32_t> unique(ids.begin(), ids.end());
    // The multiset keeps duplicates, so a size difference from the set shows that some id appears
    // more than once.
    EXPECT_EQ(ids.size(), unique.size()) << "a bitmap id appears twice";
    checkBitmaps(GetParam(), peBitmaps(*pe));
}

TEST_P(PeModule, VersionResourceNamesTheFile) {
    const PeResource* version = nullptr;
    // If several version resources exist, the last one is read; the previous test reports the
    // count.
    for (const PeResource& r : pe->resources)
        if (!r.type.isNamed() && r.type.id == kResourceVersion) version = &r;
    ASSERT_NE(version, nullptr);
    const ErrorOr<binary::VersionInfo> read = binary::readVersionInfo(version->data);
    ASSERT_FALSE(read.isError()) << read.error().message;
    const binary::VersionInfo& info = read.value();
    EXPECT_EQ(info.fileType, binary::kFileTypeDll);
    // Major and minor fill the high 32 bits, and patch fills the upper half of the low 32 bits,
    // with the lowest field zero. Version 1.2.3 gives 0x00010002 and 0x00030000.
    EXPECT_EQ(info.fileVersionHigh, std::uint32_t{K729_VERSION_MAJOR} << 16 | K729_VERSION_MINOR);
    EXPECT_EQ(info.fileVersionLow, std::uint32_t{K729_VERSION_PATCH} << 16);
    // A missing key yields the text "(missing)", so the failure message shows the absence instead
    // of an empty string.
    const auto field = [&](const std::string& key) {
        const auto it = info.strings.find(key);
        return it == info.strings.end() ? "(missing)" : it->second;
    };
    EXPECT_EQ(field("OriginalFilename"), moduleFile(GetParam()));
    EXPECT_EQ(field("InternalName"), GetParam().name);
}

// One instance is created per table row, named by paramName.
INSTANTIATE_TEST_SUITE_P(Built, PeModule, testing::ValuesIn(expectedModules()), paramName);

// --- ELF modules -------------------------------------------------------------

class ElfModule : public testing::TestWithParam<ExpectedModule> {
protected:
    void SetUp() override {
        const auto folder = environment("K729_ELF_BIN");
        ASSERT_TRUE(folder) << "K729_ELF_BIN is not set";
        const Loaded<ElfFile>& loaded = elfModule(*folder, GetParam());
        ASSERT_TRUE(loaded.file) << moduleFile(GetParam()) << ": " << loaded.error;
        elf = &*loaded.file;
    }
    const ElfFile* elf = nullptr;
};

TEST_P(ElfModule, ExportsOnlyItsTwoDataRecords) {
    EXPECT_EQ(elf->type, ET_DYN);
    std::vector<std::string> names;
    // The sorted list must be exactly these two names, so any extra dynamic symbol fails.
    for (const binary::ElfSymbol& s : elf->dynamicSymbols)
        names.push_back(s.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ImportTable", "Linkage"}));
    for (const binary::ElfSymbol& s : elf->dynamicSymbols) {
        SCOPED_TRACE(s.name);
        // Both symbols must be data objects, not functions.
        EXPECT_EQ(s.type, unsigned{STT_OBJECT});
        EXPECT_EQ(s.sectionFlags & SHF_EXECINSTR, 0u) << "in executable section " << s.section;
        // The host writes its table into ImportTable after loading the module;
        // relocated read-only data turns read-only once loaded.
        if (s.name == "ImportTable") {
            EXPECT_NE(s.sectionFlags & SHF_WRITE, 0u) << "in read-only section " << s.section;
            EXPECT_FALSE(s.section.starts_with(".data.rel.ro")) << s.section;
        }
    }
}

TEST_P(ElfModule, BundleCarriesItsBitmaps) {
    const ErrorOr<std::vector<BundleResource>> read = bundleOf(*elf);
    ASSERT_FALSE(read.isError()) << read.error().message;
    const std::vector<BundleResource>& bundle = read.value();
    // Unlike a PE module, the bundle may hold nothing but bitmaps, and all of them must be en-US.
    for (const BundleResource& r : bundle) {
        SCOPED_TRACE("bundle entry " + std::to_string(r.id));
        EXPECT_EQ(r.type, kResourceBitmap);
        EXPECT_EQ(r.language, kLanguageEnUs);
    }
    // Ascending ids, each once: the order the art tool promises.
    for (std::size_t i = 1; i < bundle.size(); ++i)
        EXPECT_LT(bundle[i - 1].id, bundle[i].id) << "entry " << i;
    checkBitmaps(GetParam(), bundleBitmaps(bundle));
}

INSTANTIATE_TEST_SUITE_P(Built, ElfModule, testing::ValuesIn(expectedModules()), paramName);

// --- Both formats ------------------------------------------------------------

class PeElfModule : public testing::TestWithParam<ExpectedModule> {};

// Contents are compared per id in both directions. A bitmap found in only one format fails, and so
// does any byte that differs.
TEST_P(PeElfModule, CarrySameBitmaps) {
    const auto peFolder = environment("K729_PE_BIN");
    const auto elfFolder = environment("K729_ELF_BIN");
    ASSERT_TRUE(peFolder && elfFolder) << "K729_PE_BIN and K729_ELF_BIN must both be set";
    const Loaded<PeFile>& pe = peModule(*peFolder, GetParam());
    const Loaded<ElfFile>& elf = elfModule(*elfFolder, GetParam());
    ASSERT_TRUE(pe.file) << pe.error;
    ASSERT_TRUE(elf.file) << elf.error;
    // A missing resource section fails here before any comparison runs.
    const ErrorOr<std::vector<BundleResource>> bundle = bundleOf(*elf.file);
    ASSERT_FALSE(bundle.isError()) << bundle.error().message;
    const auto fromPe = peBitmaps(*pe.file);
    const auto fromElf = bundleBitmaps(bundle.value());
    for (const auto& [id, data] : fromPe) {
        const auto other = fromElf.find(id);
        if (other == fromElf.end())
            ADD_FAILURE() << "bitmap " << id << " only in the PE module";
        else
            EXPECT_TRUE(data == other->second) << "bitmap " << id << " differs";
    }
    for (const auto& [id, data] : fromElf)
        EXPECT_TRUE(fromPe.contains(id)) << "bitmap " << id << " only in the ELF module";
}

INSTANTIATE_TEST_SUITE_P(Built, PeElfModule, testing::ValuesIn(expectedModules()), paramName);

// --- Modules that must look alike ----------------------------------------------

const ExpectedModule& expected(const std::string& name) {
    // A linear search over the table. The exception thrown for an unknown name is caught by gtest
    // and reported as a test failure.
    for (const ExpectedModule& m : expectedModules())
        if (m.name == name) return m;
    throw std::runtime_error(name + " is not in the table");
}

TEST(PeModuleGroups, CarryIdenticalBitmaps) {
    const auto folder = environment("K729_PE_BIN");
    ASSERT_TRUE(folder) << "K729_PE_BIN is not set";
    for (const auto& group : identicalBitmapGroups()) {
        // Each member is compared against the first one in its group. An unloadable module ends
        // the whole test, including later groups.
        const Loaded<PeFile>& first = peModule(*folder, expected(group[0]));
        ASSERT_TRUE(first.file) << first.error;
        for (std::size_t i = 1; i < group.size(); ++i) {
            const Loaded<PeFile>& other = peModule(*folder, expected(group[i]));
            ASSERT_TRUE(other.file) << other.error;
            // The whole maps are compared, so the ids must match and so must every byte of each
            // bitmap.
            EXPECT_TRUE(peBitmaps(*first.file) == peBitmaps(*other.file))
                << group[0] << " and " << group[i] << " carry different bitmaps";
        }
    }
}

TEST(ElfModuleGroups, CarryIdenticalBitmaps) {
    const auto folder = environment("K729_ELF_BIN");
    ASSERT_TRUE(folder) << "K729_ELF_BIN is not set";
    for (const auto& group : identicalBitmapGroups()) {
        // This holds the first member's bitmaps once loaded, and each later member is compared to
        // it.
        std::optional<std::map<std::uint32_t, std::vector<std::uint8_t>>> first;
        for (const std::string& name : group) {
            const Loaded<ElfFile>& elf = elfModule(*folder, expected(name));
            ASSERT_TRUE(elf.file) << elf.error;
            const ErrorOr<std::vector<BundleResource>> bundle = bundleOf(*elf.file);
            ASSERT_FALSE(bundle.isError()) << name << ": " << bundle.error().message;
            if (!first)
                first = bundleBitmaps(bundle.value());
            else
                EXPECT_TRUE(*first == bundleBitmaps(bundle.value()))
                    << group[0] << " and " << name << " carry different bitmaps";
        }
    }
}

} // namespace
} // namespace k729::checks
