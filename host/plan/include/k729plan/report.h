// The probe's JSON report of a session.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "k729core/host.h"
#include "k729core/session.h"
#include "k729plan/json.h"

namespace k729::plan {

// Faults of the session and unexpected host calls, in that order.
std::vector<std::string> collectErrors(const core::GaugeSession& session, const core::Host& host);

Json report(const core::GaugeSession& session, const core::Host& host, std::uint32_t terminateCalls,
            const std::vector<std::string>& errors);

} // namespace k729::plan
