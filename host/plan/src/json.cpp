/*
 * Converts module text, held as code page 1252 bytes, into UTF-8 JSON strings.
 */
#include "k729plan/json.h"

#include "k729core/text_encoding.h"

namespace k729::plan {

Json jsonText(const std::string& bytes) {
    return core::cp1252ToUtf8(bytes);
}

} // namespace k729::plan
