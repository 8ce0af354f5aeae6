/*
 * Builds the table of service entries that a loaded module calls, and routes each call to the one
 * live Host. Host::current reads a process-wide pointer that the constructor sets and the
 * destructor clears; constructing a second Host aborts the process. Each entry the host does not
 * serve is its own template instance, which records its index as an "unexpected call" problem.
 * VariableStore keeps values by token as raw bytes. lookup copies those bytes into the module's
 * variable and notes which tokens were read and by which reader.
 */
#include "k729core/host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace k729::core {
namespace {

Host* currentHost = nullptr;

// Index is fixed at compile time, so each unused entry reports its own number.
template <std::size_t Index> void K729_CALL unusedEntry() {
    if (Host* host = Host::current()) host->recordProblem(Index, "unexpected call");
}

// Expands to one instance per index from 0 to kHostServiceCount - 1, all built at compile time.
template <std::size_t... Index>
constexpr std::array<UnusedHostService, kHostServiceCount>
unusedEntries(std::index_sequence<Index...>) {
    return {&unusedEntry<Index>...};
}
constexpr auto kUnusedEntries = unusedEntries(std::make_index_sequence<kHostServiceCount>{});

void K729_CALL triggerKeyEventEntry(KeyEventId event, std::uint32_t value) {
    if (Host* host = Host::current()) host->triggerKeyEvent(event, value);
}

void K729_CALL registerNamedVariableEntry(void* address, std::int32_t typeCode, const char* name) {
    if (Host* host = Host::current()) host->registerNamedVariable(address, typeCode, name);
}

void K729_CALL lookupModuleVarEntry(ModuleVar* var) {
    Host* host = Host::current();
    // A call made while no Host exists is ignored.
    if (!host) return;
    // A null variable is recorded as a problem rather than read through.
    if (!var)
        host->recordProblem(kLookupModuleVarEntry, "null variable");
    else
        host->lookup(*var);
}

void K729_CALL unregisterNamedVariableEntry(const char* name) {
    if (Host* host = Host::current()) host->unregisterNamedVariable(name);
}

HostServices makeServices() {
    HostServices services{};
    // The three runs of unused slots take their entries from kUnusedEntries starting at 0, 38 and
    // 42, so a problem reports the index at that offset.
    for (std::size_t i = 0; i < std::size(services.unusedBefore); ++i)
        services.unusedBefore[i] = kUnusedEntries[i];
    for (std::size_t i = 0; i < std::size(services.unusedBetween); ++i)
        services.unusedBetween[i] = kUnusedEntries[38 + i];
    for (std::size_t i = 0; i < std::size(services.unusedAfter); ++i)
        services.unusedAfter[i] = kUnusedEntries[42 + i];
    services.triggerKeyEvent = triggerKeyEventEntry;
    services.registerNamedVariable = registerNamedVariableEntry;
    services.lookupModuleVar = lookupModuleVarEntry;
    services.unregisterNamedVariable = unregisterNamedVariableEntry;
    return services;
}

} // namespace

// Numbers and integers are copied bytewise into a zeroed RawValue. Text is kept in texts_ and only
// its pointer is stored; set elements do not move, so the pointer stays valid while the store
// lives, and equal texts share one copy.
void VariableStore::set(VarToken token, const StoredValue& value) {
    RawValue raw{};
    switch (value.kind) {
    case StoredValue::Kind::Number:
        std::memcpy(raw.data(), &value.number, sizeof value.number);
        break;
    case StoredValue::Kind::Integer:
        std::memcpy(raw.data(), &value.integer, sizeof value.integer);
        break;
    case StoredValue::Kind::Text: {
        const char* text = texts_.insert(value.text).first->c_str();
        static_assert(sizeof text <= sizeof raw);
        std::memcpy(raw.data(), &text, sizeof text);
        break;
    }
    }
    setRaw(token, raw);
}

void VariableStore::setRaw(VarToken token, const RawValue& value) {
    // Token 0 is never stored, so reading it gives zero bytes.
    if (token == 0) return;
    values_[token] = value;
}

RawValue VariableStore::raw(VarToken token) const {
    auto found = values_.find(token);
    // An unknown token reads as all zero bytes, which number turns into 0.0.
    return found == values_.end() ? RawValue{} : found->second;
}

// Reads the leading bytes as a double, whatever kind was stored.
double VariableStore::number(VarToken token) const {
    RawValue bytes = raw(token);
    double value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

std::uint32_t NamedVariable::read() const {
    std::uint32_t value;
    // Reads four bytes at the address the module registered, so that address must still be live.
    std::memcpy(&value, address, sizeof value);
    return value;
}

std::string HostCallProblem::describe() const {
    return "host entry " + std::to_string(entry) + ": " + what;
}

// Only one Host may exist at a time, because the entries find it through one process-wide pointer.
Host::Host() : services_(makeServices()) {
    if (currentHost) {
        std::fputs("gaugehost: only one host per process at a time\n", stderr);
        std::abort();
    }
    currentHost = this;
}

Host::~Host() {
    currentHost = nullptr;
}

Host* Host::current() {
    return currentHost;
}

void Host::lookup(ModuleVar& var) const {
    static_assert(sizeof var.value == sizeof(RawValue));
    RawValue bytes = variables_.raw(var.token);
    // Token 0 is not recorded, and a negative reader_ means no reader is being tracked.
    if (var.token != 0) tokensRead_.insert(var.token);
    if (var.token != 0 && reader_ >= 0) readers_[var.token].insert(reader_);
    // The whole raw value is copied, zeros included for an unknown token.
    std::memcpy(&var.value, bytes.data(), bytes.size());
}

const NamedVariable* Host::findNamedVariable(std::string_view name) const {
    for (const NamedVariable& variable : namedVariables_)
        if (variable.name == name) return &variable;
    return nullptr;
}

void Host::triggerKeyEvent(KeyEventId event, std::uint32_t value) {
    keyEvents_.push_back({event, value});
}

void Host::registerNamedVariable(void* address, std::int32_t typeCode, const char* name) {
    if (!name) return recordProblem(kRegisterNamedVariableEntry, "null name");
    if (!address)
        return recordProblem(kRegisterNamedVariableEntry,
                             "null address for \"" + std::string(name) + "\"");
    // Registering a known name again updates its address and type in place, so each name appears
    // once.
    for (NamedVariable& variable : namedVariables_) {
        if (variable.name == name) {
            variable.address = address;
            variable.typeCode = typeCode;
            return;
        }
    }
    namedVariables_.push_back({name, address, typeCode});
}

void Host::unregisterNamedVariable(const char* name) {
    if (!name) return recordProblem(kUnregisterNamedVariableEntry, "null name");
    // Removes every entry with that name; an unknown name changes nothing.
    std::erase_if(namedVariables_, [&](const NamedVariable& v) { return v.name == name; });
}

void Host::recordProblem(std::size_t entry, std::string what) {
    problems_.push_back({entry, std::move(what)});
}

} // namespace k729::core
