// Stands in for the Windows wsprintfA where modules are ELF libraries: the
// same output for the integer and text conversions, and the same 1024-byte
// limit on what it writes.
#include <cstdarg>
#include <cstdio>

#include "k729/win_format.h"

int wsprintfA(char* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out, k729::kWindowsFormatLimit, format, args);
    va_end(args);
    if (n < 0) {
        out[0] = '\0';
        return 0;
    }
    return n < k729::kWindowsFormatLimit ? n : k729::kWindowsFormatLimit - 1;
}
