/*
 * Decodes the onboarding answers, each fromJson reading its fields from a JsonReader. The overview
 * decodes its steps through OnboardingStepState. The usage state spells its snake_case keys
 * itself, because its client reads keys as they stand.
 */
#include "OnboardingModels.h"

OnboardingStepState OnboardingStepState::fromJson(const JsonReader &json) {
    // Brace order matches the struct, step then status.
    return {json.string(QStringLiteral("step")), json.string(QStringLiteral("status"))};
}

OnboardingOverview OnboardingOverview::fromJson(const JsonReader &json) {
    OnboardingOverview overview;
    overview.steps = json.list(QStringLiteral("steps"), &OnboardingStepState::fromJson);
    // finished is required while nextStep is optional, so a finished questionnaire still decodes
    // when the server names no next step.
    overview.finished = json.boolean(QStringLiteral("finished"));
    overview.nextStep = json.optString(QStringLiteral("nextStep"));
    return overview;
}

LearningProfile LearningProfile::fromJson(const JsonReader &json) {
    LearningProfile profile;
    profile.role = json.optString(QStringLiteral("role"));
    profile.nickname = json.optString(QStringLiteral("nickname"));
    profile.stage = json.optString(QStringLiteral("stage"));
    profile.grade = json.optInt64(QStringLiteral("grade"));
    profile.province = json.optString(QStringLiteral("province"));
    profile.city = json.optString(QStringLiteral("city"));
    profile.edition = json.optString(QStringLiteral("edition"));
    profile.school = json.optString(QStringLiteral("school"));
    profile.dailyMinutes = json.optInt64(QStringLiteral("dailyMinutes"));
    // filled is the profile's only required field: a body of just {"filled": false} decodes with
    // every other field empty.
    profile.filled = json.boolean(QStringLiteral("filled"));
    return profile;
}

UsageState UsageState::fromJson(const JsonReader &json) {
    UsageState state;
    state.enforced = json.boolean(QStringLiteral("enforced"));
    // Spelled in snake_case because usage answers are decoded with keys as they stand; a camelCase
    // name like "blockedNow" would not be found there.
    state.blockedNow = json.boolean(QStringLiteral("blocked_now"));
    state.dailyExceeded = json.boolean(QStringLiteral("daily_exceeded"));
    state.dailyMinutes = json.int64(QStringLiteral("daily_minutes"));
    state.usedMinutes = json.int64(QStringLiteral("used_minutes"));
    state.remainingMinutes = json.int64(QStringLiteral("remaining_minutes"));
    state.reasonCode = json.optString(QStringLiteral("reason_code"));
    state.message = json.optString(QStringLiteral("message"));
    return state;
}
