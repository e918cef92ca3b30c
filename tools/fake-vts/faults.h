#pragma once

#include <QString>

#include <cstdint>
#include <random>

namespace fakevts {

// The misbehaviour of a VTube Studio under strain, drawn from one seeded generator so that a
// run can be repeated: connections dropped, answers late past a plugin's 12 s time-out or never
// sent, garbage and binary frames, "APIError" answers at random, token prompts nobody answers,
// and whole restarts of the application.
class FaultPlan {
public:
    explicit FaultPlan(std::uint64_t seed);

    // What happens to one answer.
    enum class Reply { Normal, Late, Never, Garbage, Binary, ApiError };
    struct Decision {
        Reply kind = Reply::Normal;
        int delayMs = 0; // Late: how long the answer waits (always past 12 s)
        int errorID = 0; // ApiError
        QString garbage; // Garbage: the frame sent before the answer
    };
    Decision nextReply();

    // Whether the user leaves this token prompt unanswered.
    bool leavePromptUnanswered();

    // Time until one session's connection is dropped, and whether it is dropped without a
    // closing handshake (as when the application crashes).
    int nextDropInMs();
    bool abortiveDrop();
    // Time until the next restart, and how long the application stays away.
    int nextRestartInMs();
    int downtimeMs();

    // One of n things, evenly.
    int pick(int n) { return uniform(0, n - 1); }

    static QString name(Reply kind);

private:
    int uniform(int lo, int hi);
    std::mt19937_64 m_random;
};

} // namespace fakevts
