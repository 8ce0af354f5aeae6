// The gauge a session target drives: one program per module, each built
// with its name (fuzz/CMakeLists.txt).
extern const char* const kFuzzedGauge;
const char* const kFuzzedGauge = K729_FUZZED_GAUGE;
