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

bool write(const fs::path& file, std::span<const std::uint8_t> bytes) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary);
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
        const std::string name = fs::path(argv[i]).filename().string();
        auto seed = [&](const char* target, const std::string& file,
                        std::span<const std::uint8_t> data) {
            ok = write(out / target / file, data) && ok;
            ++written;
        };
        switch (binary::moduleFormatOf(bytes)) {
        case binary::ModuleFormat::Elf: {
            const ErrorOr<binary::ElfFile> elf = binary::readElf(bytes);
            if (elf.isError()) break;
            const binary::ElfSection* section = elf.value().section(art::kBundleSection);
            if (!section) break;
            seed("bundle", name, section->data);
            const auto resources = binary::readBundle(section->data);
            if (resources.isError()) break;
            for (const binary::BundleResource& r : resources.value())
                if (r.type == art::kResourceBitmap)
                    seed("bitmap", name + "-" + std::to_string(r.id), r.data);
            break;
        }
        case binary::ModuleFormat::Pe: {
            const ErrorOr<binary::PeFile> pe = binary::readPe(bytes);
            if (pe.isError()) break;
            for (const binary::PeResource& r : pe.value().resources) {
                if (r.type.isNamed()) continue;
                const std::string id = r.id.isNamed() ? r.id.name : std::to_string(r.id.id);
                if (r.type.id == art::kResourceBitmap) seed("bitmap", name + "-" + id, r.data);
                if (r.type.id == kResourceVersion) seed("version", name + "-" + id, r.data);
            }
            break;
        }
        case binary::ModuleFormat::Neither:
            break;
        }
    }
    std::printf("fuzz_seeds: %d seeds from %d files\n", written, argc - 2);
    return ok ? 0 : 1;
}
