// One module driven through a session plan, as `probe` and `render` drive it:
// opened with the plan's settings, run through its steps (the implicit frame
// added), and closed once the command has said what it found. The closing
// kill comes after that report, so what goes wrong in it is handed back apart.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "k729base/error.h"
#include "k729core/host.h"
#include "k729core/session.h"
#include "k729plan/steps.h"

namespace k729::plan {

class PlannedSession {
public:
    // Makes the sound library findable as the plan says, loads the module and
    // runs the steps; an error when the module does not load.
    static ErrorOr<std::unique_ptr<PlannedSession>> open(const std::string& module,
                                                         const SessionPlan& plan);
    PlannedSession(const PlannedSession&) = delete;
    PlannedSession& operator=(const PlannedSession&) = delete;
    ~PlannedSession();

    const core::Host& host() const { return host_; }
    // Valid until close().
    const core::GaugeSession& session() const { return *session_; }
    // The session's faults, then the host's unexpected calls, so far.
    std::vector<std::string> errors() const;
    // The closing kill and unloading; returns what the host reported in them.
    std::vector<std::string> close();

private:
    PlannedSession() = default;

    core::Host host_;
    std::unique_ptr<core::GaugeSession> session_;
};

} // namespace k729::plan
