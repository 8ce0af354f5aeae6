// fuzz_seeds OUT FILE...: the parts of module files that targets of their
// own read, written as seeds under OUT: an ELF module's resource bundle
// (OUT/bundle), every bitmap payload of either format (OUT/bitmap) and a PE
// module's version resource (OUT/version). Read with the host's own readers;
// a file they refuse is passed over.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "k729art/bundle.h"
#include "k729binary/bundle_file.h"
#include "k729binary/elf_file.h"
#include "k729binary/module_format.h"
#include "k729binary/pe_file.h"

namespace fs = std::filesystem;
using namespace k729;

namespace {

constexpr std::uint32_t kResourceVersion = 16;

// Seeds are named by their bytes (FNV-1a), as the fuzzer names what it
// adds: the same bitmap in two builds is one seed.
std::string nameOf(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325;
    for (std::uint8_t b : bytes)
        hash = (hash ^ b) * 0x100000001b3;
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}

bool write(const fs::path& folder, std::span<const std::uint8_t> bytes) {
    std::error_code error;
    fs::create_directories(folder, error);
    std::ofstream out(folder / nameOf(bytes), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUT FILE...\n");
        return 2;
    }
    const fs::path out = argv[1];
    int written = 0;
    bool ok = true;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        auto seed = [&](const char* target, std::span<const std::uint8_t> data) {
            ok = write(out / target, data) && ok;
            ++written;
        };
        switch (binary::moduleFormatOf(bytes)) {
        case binary::ModuleFormat::Elf: {
            const ErrorOr<binary::ElfFile> elf = binary::readElf(bytes);
            if (elf.isError()) break;
            const binary::ElfSection* section = elf.value().section(art::kBundleSection);
            if (!section) break;
            seed("bundle", section->data);
            const auto resources = binary::readBundle(section->data);
            if (resources.isError()) break;
            for (const binary::BundleResource& r : resources.value())
                if (r.type == art::kResourceBitmap) seed("bitmap", r.data);
            break;
        }
        case binary::ModuleFormat::Pe: {
            const ErrorOr<binary::PeFile> pe = binary::readPe(bytes);
            if (pe.isError()) break;
            for (const binary::PeResource& r : pe.value().resources) {
                if (r.type.isNamed()) continue;
                if (r.type.id == art::kResourceBitmap) seed("bitmap", r.data);
                if (r.type.id == kResourceVersion) seed("version", r.data);
            }
            break;
        }
        case binary::ModuleFormat::Neither:
            break;
        }
    }
    std::printf("fuzz_seeds: %d seeds (some alike) from %d files\n", written, argc - 2);
    return ok ? 0 : 1;
}
