// What a module file is, told by its first bytes: the readers for each
// format (elf_file.h, pe_file.h) judge the rest.
#pragma once

#include <cstdint>
#include <span>

namespace k729::binary {

enum class ModuleFormat { Elf, Pe, Neither };

inline ModuleFormat moduleFormatOf(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' &&
        bytes[3] == 'F')
        return ModuleFormat::Elf;
    if (bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z') return ModuleFormat::Pe;
    return ModuleFormat::Neither;
}

} // namespace k729::binary
