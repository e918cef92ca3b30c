#include "faults.h"

#include <array>

namespace fakevts {

namespace {

// Error ids VTube Studio really answers with under load or misuse.
constexpr std::array<int, 8> kErrorIDs = {1, 8, 50, 51, 200, 202, 454, 1200};

// Frames that are not an answer: broken JSON, JSON of the wrong shape, an event with no
// request, an answer to a request nobody made.
const std::array<const char *, 8> kGarbage = {
    "{\"apiName\":\"VTubeStudioPublicAPI\",\"requestID\":",
    "\xef\xbf\xbd not json at all",
    "[1,2,3]",
    "null",
    "{\"requestID\":42,\"messageType\":7,\"data\":[]}",
    "{\"apiName\":\"VTubeStudioPublicAPI\",\"apiVersion\":\"1.0\",\"timestamp\":0,"
    "\"messageType\":\"ModelLoadedEvent\",\"data\":{\"modelLoaded\":true}}",
    "{\"apiName\":\"VTubeStudioPublicAPI\",\"apiVersion\":\"1.0\",\"timestamp\":0,"
    "\"requestID\":\"00000000-0000-4000-8000-000000000000\",\"messageType\":\"APIError\","
    "\"data\":{\"errorID\":0}}",
    "{\"requestID\":\"\",\"data\":{\"data\":{\"data\":{}}}}",
};

} // namespace

FaultPlan::FaultPlan(std::uint64_t seed) : m_random(seed) {}

int FaultPlan::uniform(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(m_random);
}

FaultPlan::Decision FaultPlan::nextReply() {
    // Per thousand answers: 4 late, 2 never, 6 garbage before the answer, 3 binary, 8 APIError.
    Decision d;
    const int roll = uniform(0, 999);
    if (roll < 4) {
        d.kind = Reply::Late;
        d.delayMs = uniform(12'500, 20'000);
    } else if (roll < 6) {
        d.kind = Reply::Never;
    } else if (roll < 12) {
        d.kind = Reply::Garbage;
        d.garbage = QString::fromUtf8(kGarbage[std::size_t(uniform(0, int(kGarbage.size()) - 1))]);
    } else if (roll < 15) {
        d.kind = Reply::Binary;
    } else if (roll < 23) {
        d.kind = Reply::ApiError;
        d.errorID = kErrorIDs[std::size_t(uniform(0, int(kErrorIDs.size()) - 1))];
    }
    return d;
}

bool FaultPlan::leavePromptUnanswered() { return uniform(0, 2) == 0; }

int FaultPlan::nextDropInMs() { return uniform(15'000, 45'000); }

bool FaultPlan::abortiveDrop() { return uniform(0, 1) == 0; }

int FaultPlan::nextRestartInMs() { return uniform(50'000, 110'000); }

int FaultPlan::downtimeMs() { return uniform(500, 9'000); }

QString FaultPlan::name(Reply kind) {
    switch (kind) {
    case Reply::Normal:
        return QStringLiteral("normal");
    case Reply::Late:
        return QStringLiteral("late");
    case Reply::Never:
        return QStringLiteral("never");
    case Reply::Garbage:
        return QStringLiteral("garbage");
    case Reply::Binary:
        return QStringLiteral("binary");
    case Reply::ApiError:
        return QStringLiteral("apiError");
    }
    return {};
}

} // namespace fakevts
