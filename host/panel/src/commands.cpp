/*
 * Turns a key event into a change of one host variable. commandFor finds the event's rule,
 * commandedValue works out the new number, and carryOut reads the variable, stores the new value
 * and returns both values.
 */
#include "k729panel/commands.h"

#include <cmath>

#include "k729panel/scenario.h"

namespace k729::panel {

const CommandRule* commandFor(KeyEventId event) {
    for (const CommandRule& rule : kCommandRules)
        if (rule.event == event) return &rule;
    return nullptr;
}

double commandedValue(const CommandRule& rule, double current) {
    // Only exactly 1 turns into 0; any other value, such as 0, 0.5 or NaN, turns into 1.
    if (rule.kind == CommandKind::Toggle) return current == 1.0 ? 0.0 : 1.0;
    const double from = std::isfinite(current) ? current : 0.0;
    // A value that is not finite counts as 0, and the sum is rounded to six decimals. For example,
    // StepAround from 355 by 10 gives 365, which wraps to 5.
    double value = std::round((from + rule.step) * 1e6) / 1e6;
    if (rule.kind == CommandKind::StepAround && std::isfinite(value)) value = aroundCircle(value);
    return value;
}

CommandResult carryOut(KeyEventId event, core::VariableStore& store) {
    const CommandRule* rule = commandFor(event);
    // An event with no rule leaves the store untouched and returns an empty result.
    if (!rule) return {};
    CommandResult result{rule, store.number(rule->token), 0.0};
    result.after = commandedValue(*rule, result.before);
    store.set(rule->token, core::StoredValue::ofNumber(result.after));
    return result;
}

} // namespace k729::panel
