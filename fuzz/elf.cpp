// The ELF reader, and what the host reads through it from a native module:
// whether this build could load it, and the bitmaps of its resource bundle,
// decoded as the renderer draws them.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "k729art/bundle.h"
#include "k729binary/elf_file.h"
#include "k729core/module_file.h"
#include "k729render/picture.h"

using namespace k729;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ErrorOr<binary::ElfFile> read = binary::readElf(std::span(data, size));
    if (read.isError()) return 0;
    const binary::ElfFile& elf = read.value();
    // What the reader promises: a section's bytes are its size, but where
    // the file holds none of them.
    for (const binary::ElfSection& section : elf.sections)
        if (!section.data.empty() && section.data.size() != section.size) std::abort();
    (void)core::whyNotLoadableHere(core::FileFormat::Elf, elf.machine);
    if (const binary::ElfSection* bundle = elf.section(art::kBundleSection))
        (void)render::readBitmapBundle(bundle->data);
    return 0;
}
