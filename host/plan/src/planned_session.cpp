/*
 * Binds one host to one gauge session for a command. open readies the sound library, loads the
 * module into the host and runs the plan's steps with the implicit frame added. close destroys the
 * session and returns only the host problems that arose during that teardown.
 */
#include "k729plan/planned_session.h"

#include "k729core/sound.h"
#include "k729plan/report.h"

namespace k729::plan {

ErrorOr<std::unique_ptr<PlannedSession>> PlannedSession::open(const std::string& module,
                                                              const SessionPlan& plan) {
    core::prepareSound(plan.sound);
    std::unique_ptr<PlannedSession> run(new PlannedSession);
    run->session_ = TRY(
        core::GaugeSession::open(run->host_, module, {.textBufferBytes = plan.textBufferBytes}));
    runSteps(run->host_, *run->session_, withImplicitFrame(plan.steps));
    return run;
}

PlannedSession::~PlannedSession() {
    close();
}

std::vector<std::string> PlannedSession::errors() const {
    return collectErrors(*session_, host_);
}

std::vector<std::string> PlannedSession::close() {
    std::vector<std::string> closing;
    // Calling close again, or the destructor calling it after an explicit close, finds no session
    // and returns an empty list.
    if (!session_) return closing;
    // Problems already recorded belong to errors(), so only the ones added by the kill and
    // unloading are returned: 3 before the reset and 5 after gives the last two.
    const std::size_t reported = host_.problems().size();
    session_.reset();
    for (std::size_t i = reported; i < host_.problems().size(); ++i)
        closing.push_back(host_.problems()[i].describe());
    return closing;
}

} // namespace k729::plan
