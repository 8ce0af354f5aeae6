/*
 * Reads a module file, tells ELF from PE by its first bytes, and lists its bitmap resources,
 * checking each header as the renderer would. ELF modules carry their resources in a bundle
 * section and PE modules in their resource table; both end up as BitmapResource entries. The
 * file's machine field is compared with the one this build runs on, to give the reason a module
 * cannot be loaded here.
 */
#include "k729core/module_file.h"

#include <span>

#include "k729art/bundle.h"
#include "k729base/quoted.h"
#include "k729binary/bundle_file.h"
#include "k729binary/bytes.h"
#include "k729binary/dib_header.h"
#include "k729binary/elf_file.h"
#include "k729binary/module_format.h"
#include "k729binary/pe_file.h"
#include "k729core/files.h"
#include "k729core/session.h"

namespace k729::core {
namespace {

// The header of a bitmap payload (BITMAPINFOHEADER and what follows).
BitmapResource describe(std::uint32_t id, std::uint32_t language,
                        std::span<const std::uint8_t> payload) {
    BitmapResource bitmap;
    bitmap.id = id;
    bitmap.language = language;
    // The payload size is narrowed to 32 bits.
    bitmap.bytes = static_cast<std::uint32_t>(payload.size());
    // Judged as the renderer judges it: a bitmap it cannot draw has a problem.
    const ErrorOr<binary::DibHeader> read = binary::checkDib(payload);
    // A bitmap the check refuses keeps its id, language and size, with problem set and the picture
    // fields left at their defaults.
    if (read.isError()) {
        bitmap.problem = read.error().message;
        return bitmap;
    }
    const binary::DibHeader& header = read.value();
    bitmap.width = header.width;
    bitmap.height = header.storedHeight;
    bitmap.bitsPerPixel = header.bitsPerPixel;
    bitmap.colours = header.colours;
    return bitmap;
}

ErrorOr<ModuleFile> fromElf(std::span<const std::uint8_t> bytes) {
    const ErrorOr<binary::ElfFile> elf = binary::readElf(bytes);
    if (elf.isError()) return Error{"malformed ELF file: " + elf.error().message};
    ModuleFile file{.format = FileFormat::Elf, .is64 = elf.value().is64, .bitmaps = {}};
    const binary::ElfSection* section = elf.value().section(art::kBundleSection);
    // A module with no bundle section is valid and has no resources.
    if (!section) return file;
    const ErrorOr<std::vector<binary::BundleResource>> resources =
        binary::readBundle(section->data);
    // A malformed bundle fails the whole file, not just its bitmaps.
    if (resources.isError())
        return Error{"malformed resource section: " + resources.error().message};
    file.hasResources = true;
    for (const binary::BundleResource& r : resources.value())
        if (r.type == art::kResourceBitmap)
            file.bitmaps.push_back(describe(r.id, r.language, r.data));
    return file;
}

ErrorOr<ModuleFile> fromPe(std::span<const std::uint8_t> bytes) {
    const ErrorOr<binary::PeFile> read = binary::readPe(bytes);
    if (read.isError()) return Error{"malformed PE file: " + read.error().message};
    const binary::PeFile& pe = read.value();
    ModuleFile file{.format = FileFormat::Pe,
                    .is64 = pe.optionalMagic == binary::kOptionalPe32Plus,
                    .bitmaps = {}};
    // Any PE resource counts, even when none is a bitmap.
    file.hasResources = !pe.resources.empty();
    for (const binary::PeResource& r : pe.resources) {
        // Only numbered bitmap types are taken; a bitmap with a named id is kept with its name
        // set.
        if (r.type.isNamed() || r.type.id != art::kResourceBitmap) continue;
        BitmapResource bitmap = describe(r.id.id, r.language, r.data);
        bitmap.name = r.id.name;
        file.bitmaps.push_back(std::move(bitmap));
    }
    return file;
}

} // namespace

std::string ModuleFile::formatName() const {
    // For example "ELF 64-bit" or "PE 32-bit".
    return std::string(format == FileFormat::Elf ? "ELF" : "PE") + (is64 ? " 64-bit" : " 32-bit");
}

// Only numbered bitmaps match; a named one is never found by id.
const BitmapResource* ModuleFile::findBitmap(std::int64_t id) const {
    for (const BitmapResource& bitmap : bitmaps)
        if (bitmap.name.empty() && bitmap.id == id) return &bitmap;
    return nullptr;
}

namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    // A view over the string's bytes, valid only while that string lives.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Error notAModule(const std::string& path) {
    return Error{quotedName(path) + ": not a module file (neither ELF nor PE)"};
}

} // namespace

ErrorOr<std::string> readModuleBytes(const std::string& path) {
    constexpr std::size_t kFormatBytes = 4; // enough for moduleFormatOf
    // Only the first four bytes are read first, so a file that is not a module is refused before
    // up to kMaxModuleFileBytes are read.
    const std::string start = TRY(readInputFileStart(path, kFormatBytes));
    if (binary::moduleFormatOf(bytesOf(start)) == binary::ModuleFormat::Neither)
        return notAModule(path);
    return readInputFile(path, kMaxModuleFileBytes);
}

ErrorOr<ModuleFile> readModuleFile(const std::string& path) {
    const std::string bytes = TRY(readModuleBytes(path));
    const std::span<const std::uint8_t> b = bytesOf(bytes);
    const binary::ModuleFormat format = binary::moduleFormatOf(b);
    // The format is judged again on the full read, since the file can change between the two
    // reads.
    if (format == binary::ModuleFormat::Neither) return notAModule(path); // changed since
    // Any format but ELF is read as PE here.
    ErrorOr<ModuleFile> file = format == binary::ModuleFormat::Elf ? fromElf(b) : fromPe(b);
    if (file.isError()) return Error{quotedName(path) + ": " + file.error().message};
    return file;
}

namespace {

// The machine field of the modules this build loads, and a few a designer may
// hand it by mistake, as the two formats number them.
struct MachineName {
    FileFormat format;
    std::uint16_t machine;
    const char* name;
};
// clang-format off
constexpr MachineName kMachines[] = {
    {FileFormat::Elf,  3,      "32-bit x86"},
    {FileFormat::Elf,  62,     "x86-64"},
    {FileFormat::Elf,  40,     "32-bit ARM"},
    {FileFormat::Elf,  183,    "64-bit ARM"},
    {FileFormat::Elf,  243,    "RISC-V"},
    {FileFormat::Pe,   0x014C, "32-bit x86"},
    {FileFormat::Pe,   0x8664, "x86-64"},
    {FileFormat::Pe,   0xAA64, "64-bit ARM"},
    {FileFormat::Pe,   0x5064, "RISC-V"},
};
// clang-format on

#if defined(_WIN32)
constexpr std::uint16_t kThisMachine = 0x014C; // the Windows build is 32-bit x86 only
#elif defined(__x86_64__)
// Each value matches an entry in kMachines for its format, so machineName can name it.
constexpr std::uint16_t kThisMachine = 62;
#elif defined(__i386__)
constexpr std::uint16_t kThisMachine = 3;
#elif defined(__aarch64__)
constexpr std::uint16_t kThisMachine = 183;
#else
// Zero turns the machine check off in whyNotLoadableHere.
constexpr std::uint16_t kThisMachine = 0; // not known: left to the system loader
#endif

std::string machineName(FileFormat format, std::uint16_t machine) {
    for (const MachineName& m : kMachines)
        if (m.format == format && m.machine == machine) return m.name;
    // A machine not in the list is shown by its number.
    return "machine " + std::to_string(machine);
}

} // namespace

// An empty text means loadable; the format is checked before the machine. On an x86-64 Linux
// build, an ELF module with machine 183 gives "a module for 64-bit ARM; this gaugehost loads
// modules for x86-64".
std::string whyNotLoadableHere(FileFormat format, std::uint16_t machine) {
    if (!loadableHere(format))
        return format == FileFormat::Pe
                   ? "a PE module loads only in the Windows build of gaugehost"
                   : "an ELF module loads only in the Linux build of gaugehost";
    if (kThisMachine == 0 || machine == kThisMachine) return {};
    return "a module for " + machineName(format, machine) + "; this gaugehost loads modules for " +
           machineName(format, kThisMachine);
}

// The Windows build loads only PE modules, every other build only ELF ones.
bool loadableHere(FileFormat format) {
#if defined(_WIN32)
    return format == FileFormat::Pe;
#else
    return format == FileFormat::Elf;
#endif
}

} // namespace k729::core
