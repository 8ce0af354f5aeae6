// The Windows `wsprintfA`, which the navigation data strip prints its
// frequency digits with: on Windows the system's own (USER32), elsewhere a
// stand-in of the runtime with the same meaning for the integer conversions.
#pragma once

#include "k729/text.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
// Writes at most kWindowsFormatLimit bytes with the terminator, as Windows
// does; returns the characters written without it.
int wsprintfA(char* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
#endif

namespace k729 {

inline constexpr int kWindowsFormatLimit = 1024;

// wsprintfA with its format checked against the arguments while compiling;
// the buffer must hold what the format can give (the caller sizes it).
template <class... Args>
int formatWindows(char* out, std::type_identity_t<TextFormat<Args...>> format, Args... args) {
#if defined(__GNUC__)
// The format is not a literal here, but TextFormat has checked it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#endif
    return wsprintfA(out, format.text, args...);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

} // namespace k729
