#include "k729plan/json.h"

#include "k729host/text_encoding.h"

namespace k729::host::plan {

Json jsonText(const std::string& bytes) {
    return cp1252ToUtf8(bytes);
}

} // namespace k729::host::plan
