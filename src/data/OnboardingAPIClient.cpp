/*
 * Carries the onboarding client's out-of-line requests. It builds and guards a questionnaire
 * step's path and body, and sends the birth month through the account client. The usage reads and
 * heartbeats go through a client that reads keys as they stand and checks for a 200 alone.
 */
#include "OnboardingAPIClient.h"

#include <QUrl>

std::optional<QString> OnboardingAPIClient::stepPath(const QString &step) {
    // A URL reads "." and ".." as moves in the path, never as names, however they are escaped.
    if (step.isEmpty() || step == QLatin1String(".") || step == QLatin1String(".."))
        return std::nullopt;
    // Every character outside the unreserved set is percent-encoded, so "a/b" becomes
    // "/api/v1/me/onboarding/a%2Fb". The encoded bytes are plain ASCII, hence fromLatin1.
    return overviewPath + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(step));
}

QJsonObject OnboardingAPIClient::stepBody(bool skip, const QJsonObject &answers) {
    return {{QStringLiteral("skip"), skip}, {QStringLiteral("answers"), answers}};
}

QCoro::Task<OnboardingOverview> OnboardingAPIClient::sendStep(QString step, bool skip, QJsonObject answers,
                                                              AppSession &session) const {
    const std::optional<QString> path = stepPath(step);
    // An unusable step name ends the task with a decoding error before any request is built or
    // sent.
    if (!path)
        return ApiClient::refused<OnboardingOverview>(ApiError::decoding());
    return send("PUT", *path, stepBody(skip, answers), session);
}

QCoro::Task<ProfileResponse> OnboardingAPIClient::saveBirthMonth(QString birthYearMonth,
                                                                 std::optional<QString> token,
                                                                 AppSession &session) const {
    const QJsonObject body{{QStringLiteral("birth_year_month"), birthYearMonth}};
    // Goes through a fresh AuthAPIClient rather than send, so this write follows the account
    // client's checks instead of check().
    return AuthAPIClient().putJSON<ProfileResponse>(profilePath, body, std::move(token), session);
}

namespace {

// The usage state's keys are read as they stand.
ApiClient usageClient(AppSession &session) {
    // The same signed-in rules as the questionnaire, with only the key handling replaced.
    return ApiClient(session, OnboardingAPIClient::rules().withKeys(JsonKeys::AsIs));
}

ApiClient::Check usageCheck() {
    // Starts from a check that takes 200 alone, so a 201 or 204 is an error here, then lets
    // decoder errors through as check() does.
    ApiClient::Check check = ApiClient::Check::onlyStatus(200);
    check.decoderErrors = true;
    return check;
}

} // namespace

QCoro::Task<UsageState> OnboardingAPIClient::fetchUsage(AppSession &session) const {
    const ApiClient client = usageClient(session);
    return client.send<UsageState>(client.request("GET", usagePath), usageCheck());
}

QCoro::Task<UsageState> OnboardingAPIClient::postHeartbeat(qint64 deltaSeconds, AppSession &session) const {
    const ApiClient client = usageClient(session);
    const QJsonObject body{{QStringLiteral("delta_seconds"), deltaSeconds}};
    return client.send<UsageState>(client.request("POST", heartbeatPath, body), usageCheck());
}
