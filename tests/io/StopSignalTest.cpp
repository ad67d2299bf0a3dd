#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "io/StopSignal.h"

namespace {

// Runs in the child of a death test: the stop signals caught, `signals` raised in turn.
void raiseAll(std::initializer_list<int> signals)
{
    io::setStopSignalForTesting(0);
    io::catchStopSignals();
    for (const int s : signals) {
        std::raise(s);
    }
}

} // namespace

TEST(StopSignal, ASecondSignalIsTheSameStop)
{
    struct Case {
        const char* what;
        std::initializer_list<int> signals;
        int first;
    };
    const Case cases[] = {
        {"a closed terminal's two hangups", {SIGHUP, SIGHUP}, SIGHUP},
        {"SIGINT then SIGTERM", {SIGINT, SIGTERM}, SIGINT},
        {"SIGTERM then any number of closed-pipe writes", {SIGTERM, SIGPIPE, SIGPIPE, SIGPIPE, SIGHUP}, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The process lives on to unwind, the first signal recorded.
        EXPECT_EXIT(
            {
                raiseAll(c.signals);
                std::_Exit(io::stopSignal() == c.first ? 0 : 3);
            },
            testing::ExitedWithCode(0), "");
        // and then ends by it.
        EXPECT_EXIT(
            {
                raiseAll(c.signals);
                io::endByStopSignal();
            },
            testing::KilledBySignal(c.first), "");
    }
}

TEST(StopSignal, AThirdSignalEndsAtOnce)
{
    EXPECT_EXIT(
        {
            raiseAll({SIGHUP, SIGINT, SIGTERM});
            std::_Exit(3); // not reached: the third takes its default course
        },
        testing::KilledBySignal(SIGTERM), "");
}
