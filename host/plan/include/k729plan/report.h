// The probe's JSON report of a session.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "k729host/host.h"
#include "k729host/session.h"
#include "k729plan/json.h"

namespace k729::host::plan {

// Faults of the session and unexpected host calls, in that order.
std::vector<std::string> collectErrors(const GaugeSession& session, const Host& host);

Json report(const GaugeSession& session, const Host& host, std::uint32_t terminateCalls,
            const std::vector<std::string>& errors);

} // namespace k729::host::plan
