// A bound on the processor time an operation takes, measured against the size of the text it
// works on: a fixed allowance plus a cost per byte. A wall-clock timeout cannot tell a slow
// machine from a pattern that backtracks, and message counts do not see backtracking at all; the
// time of this thread, per byte, sees both and ignores other processes on the machine.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kavrel::fuzzing {

inline double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct TimeBound {
    double fixedSeconds;
    double secondsPerByte;
};

// KAVREL_FUZZ_TIME_SCALE multiplies every bound (a slower machine, a profiler); 0 turns them off.
inline double TimeScale() {
    static const double scale = [] {
        const char* text = std::getenv("KAVREL_FUZZ_TIME_SCALE");
        return text ? std::atof(text) : 1.0;
    }();
    return scale;
}

class TimedWork {
public:
    TimedWork() : start_(ThreadSeconds()) {}

    // Aborts, naming what took too long, when the time since construction exceeds the bound for
    // bytes of text.
    void Check(const TimeBound& bound, std::size_t bytes, const char* what) const {
        const double taken = ThreadSeconds() - start_;
        const double allowed =
            TimeScale() * (bound.fixedSeconds + bound.secondsPerByte * static_cast<double>(bytes));
        if (TimeScale() <= 0 || taken <= allowed) return;
        std::fprintf(stderr,
                     "%s took %.3f s of processor time on %zu bytes; the bound is %.3f s "
                     "(%.0f us + %.2f us per byte)\n",
                     what, taken, bytes, allowed, bound.fixedSeconds * 1e6,
                     bound.secondsPerByte * 1e6);
        std::abort();
    }

private:
    double start_;
};

} // namespace kavrel::fuzzing
