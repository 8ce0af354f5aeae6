// The PE reader, and what the host reads through it from a Windows module:
// whether this build could load it, its bitmaps decoded as the renderer
// draws them and its version resource as the module checks read it.
#include <cstdint>
#include <span>

#include "k729art/bundle.h"
#include "k729binary/pe_file.h"
#include "k729binary/version_info.h"
#include "k729core/module_file.h"
#include "k729render/picture.h"

using namespace k729;

namespace {
constexpr std::uint32_t kResourceVersion = 16;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ErrorOr<binary::PeFile> read = binary::readPe(std::span(data, size));
    if (read.isError()) return 0;
    const binary::PeFile& pe = read.value();
    (void)core::whyNotLoadableHere(core::FileFormat::Pe, pe.machine);
    for (const binary::PeResource& resource : pe.resources) {
        if (resource.type.isNamed()) continue;
        if (resource.type.id == art::kResourceBitmap) (void)render::decodeDib(resource.data);
        if (resource.type.id == kResourceVersion) (void)binary::readVersionInfo(resource.data);
    }
    return 0;
}
