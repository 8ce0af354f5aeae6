// The ELF reader on a small library built with the tests (K729_ELF_FIXTURE):
// its exported symbols and a named section, every truncation of it, and
// single-field corruptions that must each be caught.
#include "k729binary/elf_file.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

namespace k729::binary {
namespace {

// Reads the whole fixture file. If the file cannot be opened the result is empty, which the tests
// that need bytes assert against.
std::vector<std::uint8_t> fixture() {
    std::ifstream in(K729_ELF_FIXTURE, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(ElfReader, ReadsTheFixtureLibrary) {
    const ErrorOr<ElfFile> read = readElf(fixture());
    ASSERT_FALSE(read.isError()) << read.error().message;
    const ElfFile& elf = read.value();
    // ET_DYN means a shared object.
    EXPECT_EQ(elf.type, ET_DYN);

    // The symbols are keyed by name, so the check below ignores the order the reader returns them
    // in.
    std::map<std::string, const ElfSymbol*> symbols;
    for (const ElfSymbol& s : elf.dynamicSymbols)
        symbols[s.name] = &s;
    // Only what the version script leaves global, and nothing undefined.
    std::vector<std::string> names;
    for (const auto& [name, s] : symbols)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"fixtureBytes", "fixtureFunction", "fixtureObject",
                                               "fixtureWeak"}));
    // Stop here when a name is missing: operator[] would insert a null pointer for it, and the
    // lines below would dereference it.
    if (names.size() != 4) return;

    EXPECT_EQ(symbols["fixtureObject"]->type, unsigned{STT_OBJECT});
    EXPECT_EQ(symbols["fixtureObject"]->binding, unsigned{STB_GLOBAL});
    EXPECT_EQ(symbols["fixtureObject"]->section, ".data");
    EXPECT_NE(symbols["fixtureObject"]->sectionFlags & SHF_WRITE, 0u);
    EXPECT_EQ(symbols["fixtureFunction"]->type, unsigned{STT_FUNC});
    EXPECT_NE(symbols["fixtureFunction"]->sectionFlags & SHF_EXECINSTR, 0u);
    EXPECT_EQ(symbols["fixtureWeak"]->binding, unsigned{STB_WEAK});
    EXPECT_EQ(symbols["fixtureBytes"]->section, ".fixture.bytes");
    EXPECT_EQ(symbols["fixtureBytes"]->size, 4u);

    const ElfSection* bytes = elf.section(".fixture.bytes");
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes->data.begin(), bytes->data.end()), "K729");
    EXPECT_EQ(bytes->size, 4u);
    EXPECT_EQ(elf.section(".no.such.section"), nullptr);
    // A section without bytes in the file still has its size in memory.
    const ElfSection* zeroes = elf.section(".bss");
    ASSERT_NE(zeroes, nullptr);
    EXPECT_TRUE(zeroes->data.empty());
    EXPECT_GE(zeroes->size, 64 * sizeof(int));
}

TEST(ElfReader, EveryTruncationIsAnError) {
    const auto whole = fixture();
    ASSERT_FALSE(whole.empty());
    // Each cut is a view of the one loaded buffer.
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_TRUE(readElf(std::span(whole).first(size)).isError()) << "cut at " << size;
}

// Corruptions of the fixture through its own headers (this machine's word size).
using Header = ElfW(Ehdr);
using SectionHeader = ElfW(Shdr);
using Symbol = ElfW(Sym);

// Copies a header out of the bytes in this machine's layout, and memcpy avoids any unaligned
// access. The caller keeps at + sizeof(T) within f.
template <class T> T get(const std::vector<std::uint8_t>& f, std::size_t at) {
    T value;
    std::memcpy(&value, &f[at], sizeof value);
    return value;
}
template <class T> void set(std::vector<std::uint8_t>& f, std::size_t at, const T& value) {
    std::memcpy(&f[at], &value, sizeof value);
}

// The file offset of the header of the first section of `type`.
std::size_t sectionHeader(const std::vector<std::uint8_t>& f, std::uint32_t type) {
    const auto h = get<Header>(f, 0);
    for (std::size_t i = 0; i < h.e_shnum; ++i) {
        const std::size_t at = h.e_shoff + i * h.e_shentsize;
        if (get<SectionHeader>(f, at).sh_type == type) return at;
    }
    throw std::runtime_error("fixture has no such section");
}

struct Corruption {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> apply;
    const char* error;
};
void PrintTo(const Corruption& c, std::ostream* out) {
    *out << c.what;
}

class ElfCorruption : public testing::TestWithParam<Corruption> {};

// A substring check: the message only needs to contain the given words.
TEST_P(ElfCorruption, IsReported) {
    auto file = fixture();
    ASSERT_FALSE(file.empty());
    GetParam().apply(file);
    const ErrorOr<ElfFile> read = readElf(file);
    ASSERT_TRUE(read.isError());
    EXPECT_NE(read.error().message.find(GetParam().error), std::string::npos)
        << read.error().message;
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, ElfCorruption,
    testing::Values(
        Corruption{"NoElfSignature", [](auto& f) { f[EI_MAG3] = 'G'; }, "no ELF signature"},
        Corruption{"BigEndian", [](auto& f) { f[EI_DATA] = ELFDATA2MSB; }, "little-endian"},
        Corruption{"UnknownClass", [](auto& f) { f[EI_CLASS] = ELFCLASSNUM; }, "unknown ELF class"},
        Corruption{"SectionTablePastTheEnd",
                   [](auto& f) {
                       auto h = get<Header>(f, 0);
                       // The table now starts one entry before the end, so only its first header
                       // fits.
                       h.e_shoff = f.size() - h.e_shentsize;
                       set(f, 0, h);
                   },
                   "section header table"},
        Corruption{"HugeSectionCount",
                   [](auto& f) {
                       auto h = get<Header>(f, 0);
                       h.e_shnum = 0; // the count then comes from section 0
                       set(f, 0, h);
                       auto first = get<SectionHeader>(f, h.e_shoff);
                       // Half the largest value the field can hold, which is far more headers than
                       // the file could contain.
                       first.sh_size = ~decltype(first.sh_size){0} / 2;
                       set(f, h.e_shoff, first);
                   },
                   "section count larger than the file"},
        Corruption{"NameTableIndexOutOfRange",
                   [](auto& f) {
                       auto h = get<Header>(f, 0);
                       // One past the last section index.
                       h.e_shstrndx = h.e_shnum;
                       set(f, 0, h);
                   },
                   "index out of range"},
        Corruption{"SymbolTablePastTheEnd",
                   [](auto& f) {
                       const std::size_t at = sectionHeader(f, SHT_DYNSYM);
                       auto s = get<SectionHeader>(f, at);
                       // The 8 bytes left are fewer than the table's size.
                       s.sh_offset = f.size() - 8;
                       set(f, at, s);
                   },
                   "data of section '.dynsym'"},
        Corruption{"SymbolStringTableOutOfRange",
                   [](auto& f) {
                       const std::size_t at = sectionHeader(f, SHT_DYNSYM);
                       auto s = get<SectionHeader>(f, at);
                       s.sh_link = 0xFFFF;
                       set(f, at, s);
                   },
                   "string table out of range"},
        Corruption{"SymbolNamePastItsTable",
                   [](auto& f) {
                       // The dynamic symbol table's header gives where its entries start and how
                       // many bytes they take.
                       const auto table = get<SectionHeader>(f, sectionHeader(f, SHT_DYNSYM));
                       // Every entry after the null one.
                       for (std::size_t at = table.sh_offset + sizeof(Symbol);
                            at < table.sh_offset + table.sh_size; at += sizeof(Symbol)) {
                           auto sym = get<Symbol>(f, at);
                           // Far past the end of the fixture's string table.
                           sym.st_name = 0x7FFFFFFF;
                           set(f, at, sym);
                       }
                   },
                   "symbol name"}),
    [](const testing::TestParamInfo<Corruption>& info) { return info.param.what; });

// A library written by the test, in either class: 32-bit files take other
// offsets for every field, and no 32-bit compiler need be at hand.
struct Elf32 {
    using Ehdr = Elf32_Ehdr;
    using Phdr = Elf32_Phdr;
    using Shdr = Elf32_Shdr;
    using Sym = Elf32_Sym;
    // Written into e_ident[EI_CLASS]; it also names the typed test.
    static constexpr unsigned char kClass = ELFCLASS32;
    // This is the generated file's e_machine, and the reader's result is checked against it.
    static constexpr std::uint16_t kMachine = EM_386;
};
struct Elf64 {
    using Ehdr = Elf64_Ehdr;
    using Phdr = Elf64_Phdr;
    using Shdr = Elf64_Shdr;
    using Sym = Elf64_Sym;
    static constexpr unsigned char kClass = ELFCLASS64;
    static constexpr std::uint16_t kMachine = EM_X86_64;
};

// Its sections, by index.
enum : std::uint16_t { kNull, kDynsym, kDynstr, kText, kData, kBss, kShstrtab, kSections };
// Section 0, the null one, has no name. The other names fill .shstrtab in this order.
constexpr const char* kSectionNames[kSections] = {"",      ".dynsym", ".dynstr",  ".text",
                                                  ".data", ".bss",    ".shstrtab"};
constexpr std::uint64_t kBase = 0x10000; // a section's address: this plus its offset

// Its dynamic symbols after the null one. Only the defined global, weak and
// unique ones are the library's.
struct GeneratedSymbol {
    const char* name;
    unsigned binding, type, visibility;
    std::uint16_t section;
    std::uint64_t value, size;
};
// File offsets of the 4-byte .text and .data payloads and of .bss. Since .bss has no bytes in the
// file, .shstrtab reuses 0x208.
constexpr std::uint64_t kTextAt = 0x200, kDataAt = 0x204, kBssAt = 0x208;
// Two of these seven must not be read back: gaugeLocal is local and gaugeImported is undefined,
// which leaves five. gaugeUnique overlaps the second half of .data, and gaugeAbsolute is in no
// section (SHN_ABS).
constexpr GeneratedSymbol kSymbols[] = {
    {"gaugeObject", STB_GLOBAL, STT_OBJECT, STV_DEFAULT, kData, kBase + kDataAt, 4},
    {"gaugeFunction", STB_GLOBAL, STT_FUNC, STV_PROTECTED, kText, kBase + kTextAt, 4},
    {"gaugeLocal", STB_LOCAL, STT_OBJECT, STV_DEFAULT, kData, kBase + kDataAt, 4},
    {"gaugeWeak", STB_WEAK, STT_OBJECT, STV_DEFAULT, kBss, kBase + kBssAt, 64},
    {"gaugeImported", STB_GLOBAL, STT_FUNC, STV_DEFAULT, SHN_UNDEF, 0, 0},
    {"gaugeUnique", STB_GNU_UNIQUE, STT_OBJECT, STV_DEFAULT, kData, kBase + kDataAt + 2, 2},
    {"gaugeAbsolute", STB_GLOBAL, STT_NOTYPE, STV_DEFAULT, SHN_ABS, 0x1234, 0},
};
// One more for the null symbol at index 0, giving 8 entries.
constexpr std::size_t kSymbolCount = std::size(kSymbols) + 1;

// Where the generated file keeps its tables.
template <class E> struct GeneratedLayout {
    // Right after the ELF header, which is 52 bytes for 32-bit files and 64 for 64-bit ones.
    static constexpr std::size_t kProgramHeader = sizeof(typename E::Ehdr);
    // This lies past the header and the one program header in both classes: 64 + 56 = 120 bytes
    // for 64-bit files.
    static constexpr std::size_t kSymbolTable = 0x80;
    // The section table ends the file: 0x240 + 7 * 64 = 1024 bytes for 64-bit files, and 0x240 + 7
    // * 40 = 856 for 32-bit ones.
    static constexpr std::size_t kSectionTable = 0x240;
    static constexpr std::size_t section(std::size_t index) {
        return kSectionTable + index * sizeof(typename E::Shdr);
    }
    static constexpr std::size_t symbol(std::size_t index) {
        return kSymbolTable + index * sizeof(typename E::Sym);
    }
};

template <class E> std::vector<std::uint8_t> generated() {
    using L = GeneratedLayout<E>;
    std::vector<std::uint8_t> f(L::kSectionTable + kSections * sizeof(typename E::Shdr));
    // Both string tables start with a NUL, so offset 0 gives the empty name of the null symbol and
    // the null section.
    std::string dynstr(1, '\0'), shstrtab(1, '\0');

    std::size_t at = L::kSymbolTable + sizeof(typename E::Sym); // after the null symbol
    for (const GeneratedSymbol& g : kSymbols) {
        typename E::Sym sym{};
        // The offset of this name in .dynstr, which receives the name next, with its NUL.
        sym.st_name = static_cast<std::uint32_t>(dynstr.size());
        dynstr += g.name + std::string(1, '\0');
        // Binding goes in the high four bits and type in the low four: STB_WEAK (2) and STT_OBJECT
        // (1) give 0x21.
        sym.st_info = static_cast<unsigned char>(g.binding << 4 | g.type);
        sym.st_other = static_cast<unsigned char>(g.visibility);
        sym.st_shndx = g.section;
        sym.st_value = static_cast<decltype(sym.st_value)>(g.value);
        sym.st_size = static_cast<decltype(sym.st_size)>(g.size);
        set(f, at, sym);
        at += sizeof sym;
    }
    // Right after the last symbol, at 0x80 + 8 * 24 = 0x140 for 64-bit files. .dynstr then takes
    // 88 bytes, up to 0x198.
    const std::size_t dynstrAt = at;
    std::memcpy(&f[dynstrAt], dynstr.data(), dynstr.size());
    // Guards the layout: .dynstr must end before .text at 0x200.
    EXPECT_LE(dynstrAt + dynstr.size(), kTextAt);
    std::memcpy(&f[kTextAt], "RET!", 4);
    std::memcpy(&f[kDataAt], "K729", 4);
    const std::size_t shstrtabAt = kBssAt; // .bss takes no bytes in the file
    for (const char* name : kSectionNames)
        if (*name) shstrtab += name + std::string(1, '\0');
    std::memcpy(&f[shstrtabAt], shstrtab.data(), shstrtab.size());
    EXPECT_LE(shstrtabAt + shstrtab.size(), L::kSectionTable);

    struct Row {
        std::uint32_t type;
        std::uint64_t flags, offset, size;
        std::uint32_t link;
        std::uint64_t entrySize;
    };
    // .dynsym links to .dynstr by index and gives its entry size, while the other sections leave
    // both at 0.
    const Row rows[kSections] = {
        {SHT_NULL, 0, 0, 0, 0, 0},
        {SHT_DYNSYM, SHF_ALLOC, L::kSymbolTable, kSymbolCount * sizeof(typename E::Sym), kDynstr,
         sizeof(typename E::Sym)},
        {SHT_STRTAB, SHF_ALLOC, dynstrAt, dynstr.size(), 0, 0},
        {SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, kTextAt, 4, 0, 0},
        {SHT_PROGBITS, SHF_ALLOC | SHF_WRITE, kDataAt, 4, 0, 0},
        {SHT_NOBITS, SHF_ALLOC | SHF_WRITE, kBssAt, 64, 0, 0},
        {SHT_STRTAB, 0, shstrtabAt, shstrtab.size(), 0, 0},
    };
    std::uint32_t nameAt = 1;
    for (std::size_t i = 0; i < kSections; ++i) {
        typename E::Shdr h{};
        if (i != kNull) {
            h.sh_name = nameAt;
            nameAt += static_cast<std::uint32_t>(std::strlen(kSectionNames[i]) + 1);
        }
        h.sh_type = rows[i].type;
        h.sh_flags = rows[i].flags;
        // Section 0 stays all zero. The others are mapped at kBase plus their offset, for example
        // 0x10200 for .text.
        h.sh_addr = i == kNull ? 0 : kBase + rows[i].offset;
        h.sh_offset = rows[i].offset;
        h.sh_size = rows[i].size;
        h.sh_link = rows[i].link;
        h.sh_entsize = rows[i].entrySize;
        set(f, L::section(i), h);
    }

    // One loadable segment, from offset 0 over the whole file.
    typename E::Phdr load{};
    load.p_type = PT_LOAD;
    load.p_filesz = f.size();
    load.p_memsz = f.size();
    set(f, L::kProgramHeader, load);

    typename E::Ehdr h{};
    std::memcpy(h.e_ident, ELFMAG, SELFMAG);
    h.e_ident[EI_CLASS] = E::kClass;
    h.e_ident[EI_DATA] = ELFDATA2LSB;
    h.e_ident[EI_VERSION] = EV_CURRENT;
    h.e_type = ET_DYN;
    h.e_machine = E::kMachine;
    h.e_version = EV_CURRENT;
    h.e_phoff = L::kProgramHeader;
    h.e_shoff = L::kSectionTable;
    h.e_ehsize = sizeof h;
    h.e_phentsize = sizeof(typename E::Phdr);
    h.e_phnum = 1;
    h.e_shentsize = sizeof(typename E::Shdr);
    h.e_shnum = kSections;
    // The reader finds section names through .shstrtab, at index 6.
    h.e_shstrndx = kShstrtab;
    set(f, 0, h);
    return f;
}

// A symbol as the tests compare it.
struct Defined {
    std::string name;
    unsigned type, binding, visibility;
    std::uint64_t value, size;
    std::string section;
    std::uint64_t sectionFlags;
    bool operator==(const Defined&) const = default;
};
void PrintTo(const Defined& d, std::ostream* out) {
    *out << d.name << " type " << d.type << " binding " << d.binding << " visibility "
         << d.visibility << " value " << d.value << " size " << d.size << " in '" << d.section
         << "' flags " << d.sectionFlags;
}

template <class E> class GeneratedElf : public testing::Test {};
using Classes = testing::Types<Elf32, Elf64>;
class ClassNames {
public:
    // Names each instantiation Elf32 or Elf64.
    template <class E> static std::string GetName(int) {
        return E::kClass == ELFCLASS32 ? "Elf32" : "Elf64";
    }
};
TYPED_TEST_SUITE(GeneratedElf, Classes, ClassNames);

TYPED_TEST(GeneratedElf, IsRead) {
    using E = TypeParam;
    const ErrorOr<ElfFile> read = readElf(generated<E>());
    ASSERT_FALSE(read.isError()) << read.error().message;
    const ElfFile& elf = read.value();
    // is64 follows the file's class, which differs from this machine's word size for one of the
    // two instantiations.
    EXPECT_EQ(elf.is64, E::kClass == ELFCLASS64);
    EXPECT_EQ(elf.type, ET_DYN);
    EXPECT_EQ(elf.machine, E::kMachine);

    // The null section counts, so there are 7.
    ASSERT_EQ(elf.sections.size(), std::size_t{kSections});
    for (std::size_t i = 0; i < kSections; ++i)
        EXPECT_EQ(elf.sections[i].name, kSectionNames[i]);
    const ElfSection& text = elf.sections[kText];
    EXPECT_EQ(text.type, unsigned{SHT_PROGBITS});
    EXPECT_EQ(text.flags, std::uint64_t{SHF_ALLOC | SHF_EXECINSTR});
    // kBase + 0x200 = 0x10200.
    EXPECT_EQ(text.address, kBase + kTextAt);
    EXPECT_EQ(text.size, 4u);
    EXPECT_EQ(std::string(text.data.begin(), text.data.end()), "RET!");
    EXPECT_EQ(std::string(elf.sections[kData].data.begin(), elf.sections[kData].data.end()),
              "K729");
    EXPECT_EQ(elf.sections[kBss].type, unsigned{SHT_NOBITS});
    EXPECT_EQ(elf.sections[kBss].size, 64u);
    // A NOBITS section: size 64 in memory, with nothing read from the file.
    EXPECT_TRUE(elf.sections[kBss].data.empty());

    // The expected list is in table order, five of the seven symbols. The absolute symbol reports
    // section "*ABS*" with no flags.
    std::vector<Defined> symbols;
    for (const ElfSymbol& s : elf.dynamicSymbols)
        symbols.push_back(
            {s.name, s.type, s.binding, s.visibility, s.value, s.size, s.section, s.sectionFlags});
    constexpr std::uint64_t kWritable = SHF_ALLOC | SHF_WRITE;
    // Neither the local symbol nor the undefined one.
    EXPECT_EQ(
        symbols,
        (std::vector<Defined>{
            {"gaugeObject", STT_OBJECT, STB_GLOBAL, STV_DEFAULT, kBase + kDataAt, 4, ".data",
             kWritable},
            {"gaugeFunction", STT_FUNC, STB_GLOBAL, STV_PROTECTED, kBase + kTextAt, 4, ".text",
             SHF_ALLOC | SHF_EXECINSTR},
            {"gaugeWeak", STT_OBJECT, STB_WEAK, STV_DEFAULT, kBase + kBssAt, 64, ".bss", kWritable},
            {"gaugeUnique", STT_OBJECT, STB_GNU_UNIQUE, STV_DEFAULT, kBase + kDataAt + 2, 2,
             ".data", kWritable},
            {"gaugeAbsolute", STT_NOTYPE, STB_GLOBAL, STV_DEFAULT, 0x1234, 0, "*ABS*", 0},
        }));
}

// Each cut in a buffer of its own size, so that the sanitizers catch a read
// past its end; also of a file without program headers, whose header is read
// on to the section table's fields.
TYPED_TEST(GeneratedElf, EveryTruncationIsAnError) {
    using Ehdr = typename TypeParam::Ehdr;
    // The same file with e_phnum set to 0, so its program headers are not read.
    auto withoutSegments = generated<TypeParam>();
    auto h = get<Ehdr>(withoutSegments, 0);
    h.e_phnum = 0;
    set(withoutSegments, 0, h);
    // Both files, each cut at every size below its own.
    for (const auto& whole : {generated<TypeParam>(), withoutSegments}) {
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const std::vector<std::uint8_t> cut(whole.begin(),
                                                whole.begin() + static_cast<std::ptrdiff_t>(size));
            const ErrorOr<ElfFile> read = readElf(cut);
            ASSERT_TRUE(read.isError()) << "cut at " << size;
            // Every failure must carry a message.
            EXPECT_NE(read.error().message, "") << "cut at " << size;
        }
    }
}

// Unusual but sound: each read with the same sections as the file itself.
TYPED_TEST(GeneratedElf, UnusualLayoutsAreRead) {
    using E = TypeParam;
    using L = GeneratedLayout<E>;
    using Ehdr = typename E::Ehdr;
    using Phdr = typename E::Phdr;
    using Shdr = typename E::Shdr;
    // Each change, and the section count it leaves. No section table means no sections and no
    // dynamic symbols either.
    const struct {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> apply;
        std::size_t sections;
    } rows[] = {
        {"no program headers",
         [](auto& f) {
             auto h = get<Ehdr>(f, 0);
             h.e_phnum = 0;
             set(f, 0, h);
         },
         kSections},
        {"a null segment, whose sizes mean nothing",
         [](auto& f) {
             auto p = get<Phdr>(f, L::kProgramHeader);
             p.p_type = PT_NULL;
             // A PT_NULL segment's sizes are not checked, so a size past the file is accepted
             // here.
             p.p_filesz = 0x7FFFFFFF;
             set(f, L::kProgramHeader, p);
         },
         kSections},
        {"no section table",
         [](auto& f) {
             auto h = get<Ehdr>(f, 0);
             // An e_shoff of 0 means there is no section table.
             h.e_shoff = 0;
             set(f, 0, h);
         },
         0},
        // The count and the name table's index kept in section 0, as a file
        // of 0xFF00 sections or more must.
        {"extended section numbering",
         [](auto& f) {
             auto h = get<Ehdr>(f, 0);
             // An e_shnum of 0 sends the reader to section 0's sh_size for the count, and
             // SHN_XINDEX sends it to sh_link for the name table's index.
             h.e_shnum = 0;
             h.e_shstrndx = SHN_XINDEX;
             set(f, 0, h);
             auto first = get<Shdr>(f, L::section(0));
             first.sh_size = kSections;
             first.sh_link = kShstrtab;
             set(f, L::section(0), first);
         },
         kSections},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto file = generated<E>();
        row.apply(file);
        const ErrorOr<ElfFile> read = readElf(file);
        ASSERT_FALSE(read.isError()) << read.error().message;
        ASSERT_EQ(read.value().sections.size(), row.sections);
        for (std::size_t i = 0; i < row.sections; ++i)
            EXPECT_EQ(read.value().sections[i].name, kSectionNames[i]);
        // The five defined, non-local symbols, as in IsRead.
        EXPECT_EQ(read.value().dynamicSymbols.size(), row.sections == 0 ? 0u : 5u);
    }
}

TYPED_TEST(GeneratedElf, DamageIsReported) {
    using E = TypeParam;
    using L = GeneratedLayout<E>;
    using Ehdr = typename E::Ehdr;
    using Phdr = typename E::Phdr;
    using Shdr = typename E::Shdr;
    using Sym = typename E::Sym;
    // Wraps an edit of the ELF header into an apply function. The edit also receives the file's
    // size, for offsets near its end.
    const auto header = [](auto change) {
        return [change](std::vector<std::uint8_t>& f) {
            auto h = get<Ehdr>(f, 0);
            change(h, f.size());
            set(f, 0, h);
        };
    };
    // The same for the section header at `index`.
    const auto section = [](std::size_t index, auto change) {
        return [index, change](std::vector<std::uint8_t>& f) {
            auto s = get<Shdr>(f, L::section(index));
            change(s, f.size());
            set(f, L::section(index), s);
        };
    };
    // The same for symbol `index`. Index 1 is gaugeObject, the first symbol after the null one.
    const auto symbol = [](std::size_t index, auto change) {
        return [index, change](std::vector<std::uint8_t>& f) {
            auto s = get<Sym>(f, L::symbol(index));
            change(s);
            set(f, L::symbol(index), s);
        };
    };
    // Worked numbers: sizes of sizeof(Phdr) - 1 and sizeof(Shdr) - 1 are too small, and offsets of
    // size - 4 or size leave too little room. The lost NUL belongs to ".shstrtab", whose name
    // starts at 0x22 within the name table. SHN_LORESERVE is 0xFF00, which the message prints as
    // 65280. Section 7 is one past the 7 sections.
    const struct {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> apply;
        std::string error; // the message, or its start where sizes follow
    } rows[] = {
        {"ProgramHeadersTooSmall",
         header([](Ehdr& h, std::size_t) { h.e_phentsize = sizeof(Phdr) - 1; }),
         "program headers too small"},
        {"ProgramHeaderTablePastTheEnd",
         header([](Ehdr& h, std::size_t size) { h.e_phoff = size - 4; }),
         "program header table (" + std::to_string(sizeof(Phdr)) + " bytes at "},
        {"SegmentPastTheEnd",
         [](auto& f) {
             auto p = get<Phdr>(f, L::kProgramHeader);
             // From offset 0, one byte more than the file holds; the expected message spells out
             // that size.
             p.p_filesz = f.size() + 1;
             set(f, L::kProgramHeader, p);
         },
         "segment 0 (" + std::to_string(generated<E>().size() + 1) + " bytes at 0x0) runs past "},
        {"SectionHeadersTooSmall",
         header([](Ehdr& h, std::size_t) { h.e_shentsize = sizeof(Shdr) - 1; }),
         "section headers too small"},
        {"FirstSectionHeaderPastTheEnd",
         header([](Ehdr& h, std::size_t size) { h.e_shoff = size - 4; }), "section header 0 ("},
        {"SectionCountLargerThanTheFile",
         [](auto& f) {
             auto h = get<Ehdr>(f, 0);
             h.e_shnum = 0;
             set(f, 0, h);
             auto first = get<Shdr>(f, L::section(0));
             // A count of one header per byte of the file, far more than can fit.
             first.sh_size = static_cast<decltype(first.sh_size)>(f.size());
             set(f, L::section(0), first);
         },
         "section count larger than the file"},
        {"NameTableIndexOutOfRange", header([](Ehdr& h, std::size_t) { h.e_shstrndx = kSections; }),
         "section name table index out of range"},
        {"ExtendedNameTableIndexOutOfRange",
         [](auto& f) {
             auto h = get<Ehdr>(f, 0);
             h.e_shstrndx = SHN_XINDEX;
             set(f, 0, h);
             auto first = get<Shdr>(f, L::section(0));
             // One past the last index, given through section 0 because e_shstrndx says
             // SHN_XINDEX.
             first.sh_link = kSections;
             set(f, L::section(0), first);
         },
         "section name table index out of range"},
        {"NameTablePastTheEnd",
         section(kShstrtab, [](Shdr& s, std::size_t size) { s.sh_offset = size; }),
         "section name table ("},
        {"SectionNamePastItsTable",
         section(kText, [](Shdr& s, std::size_t) { s.sh_name = 0x7FFFFFFF; }),
         "section name starts past the end"},
        // The last name, ".shstrtab", loses its NUL.
        {"SectionNameWithoutNul", section(kShstrtab, [](Shdr& s, std::size_t) { --s.sh_size; }),
         "section name at 0x22 has no terminating NUL"},
        {"SectionDataPastTheEnd",
         section(kData, [](Shdr& s, std::size_t size) { s.sh_offset = size - 2; }),
         "data of section '.data' (4 bytes at "},
        {"UnexpectedSymbolEntrySize",
         section(kDynsym, [](Shdr& s, std::size_t) { s.sh_entsize = sizeof(Sym) + 1; }),
         "unexpected symbol entry size"},
        {"SymbolStringTableOutOfRange",
         section(kDynsym, [](Shdr& s, std::size_t) { s.sh_link = kSections; }),
         "symbol string table out of range"},
        {"SymbolNamePastItsTable", symbol(1, [](Sym& s) { s.st_name = 0x7FFFFFFF; }),
         "symbol name starts past the end"},
        {"SymbolInAReservedSection", symbol(1, [](Sym& s) { s.st_shndx = SHN_LORESERVE; }),
         "symbol 'gaugeObject' in section 65280 of 7"},
        {"SymbolInASectionBeyondTheTable", symbol(1, [](Sym& s) { s.st_shndx = kSections; }),
         "symbol 'gaugeObject' in section 7 of 7"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto file = generated<E>();
        row.apply(file);
        const ErrorOr<ElfFile> read = readElf(file);
        ASSERT_TRUE(read.isError());
        // Only the start is compared, because what follows differs with each class's sizes and
        // offsets.
        EXPECT_EQ(read.error().message.substr(0, row.error.size()), row.error);
    }
}

} // namespace
} // namespace k729::binary
