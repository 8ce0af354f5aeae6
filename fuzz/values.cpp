// The value syntax of `--set`, `--click`, `--hold` and a scenario's fields:
// the whole input through each of its parsers, and a parsed value into the
// host's variables.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "k729base/whole_range.h"
#include "k729core/host.h"
#include "k729core/text_encoding.h"
#include "k729plan/values.h"

using namespace k729;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    core::VariableStore store;
    if (ErrorOr<core::StoredValue> value = plan::parseValue(text); !value.isError()) {
        store.set(1, value.value());
        (void)store.number(1);
    }
    if (ErrorOr<plan::Assignment> set = plan::parseAssignment(text); !set.isError())
        store.set(set.value().token, set.value().value);
    (void)plan::parseToken(text);
    (void)plan::parsePoint(text);
    (void)plan::parseHold(text);
    (void)plan::parseSigned(text);
    (void)plan::parseUnsigned(text, 1000);
    (void)plan::parseWithin("--scale", text, WholeRange{1, 64});
    // A text the module gets back as the user wrote it.
    if (const std::optional<std::string> cp1252 = core::utf8ToCp1252(text))
        if (core::cp1252ToUtf8(*cp1252) != text) std::abort();
    return 0;
}
