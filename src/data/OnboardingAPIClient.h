#pragma once

#include "ApiClient.h"
#include "AppSession.h"
#include "AuthAPIClient.h"
#include "OnboardingModels.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>

#include <optional>

// The onboarding questionnaire and the learning profile on the server: the overview and its step writes, the
// profile read and write; the birth month of the gate; the youth-mode usage reports. A stateless value; a
// caller may make one per request.
//
// Requests: the session's API base with the path appended, 60 s, the caller's method. "Authorization" only
// while the session holds a token; "Content-Type: application/json" and the compact JSON body only when a
// body is given. The questionnaire, the profile and the usage reports go through the given session's
// signed-in sender (a 401 renews the token once and resends); the birth month straight out through the
// account client, never renewed.
//
// Answers: a status from 200 to 299 is decoded into the model, and a body that does not decode is thrown as
// the decoder's own JsonDecodeError. Anything else is `ApiError` http with the status (-1 without an HTTP
// answer) and the error body's message, or "请求失败" when there is none to read. Transport failures are the
// transport's `ApiError`s.
class OnboardingAPIClient {
public:
    static ApiClient::Rules rules() { return ApiClient::Rules::signedIn(); }

    static inline const QString overviewPath = QStringLiteral("/api/v1/me/onboarding");
    static inline const QString learningProfilePath = QStringLiteral("/api/v1/me/learning-profile");
    static inline const QString profilePath = QStringLiteral("/api/v1/me/profile");
    static inline const QString usagePath = QStringLiteral("/api/v1/me/usage");
    static inline const QString heartbeatPath = QStringLiteral("/api/v1/me/usage/heartbeat");
    static inline const QString fallbackMessage = QStringLiteral("请求失败");

    // `path` begins with "/" and is appended as it stands: segments taken from data must be encoded already
    // (`stepPath`).
    QCoro::Task<OnboardingOverview> send(QByteArray method, QString path, std::optional<QJsonObject> body,
                                         AppSession &session) const {
        const ApiClient client(session, rules());
        return client.send<OnboardingOverview>(client.request(method, path, body), check());
    }
    QCoro::Task<LearningProfile> sendLearningProfile(QByteArray method, std::optional<QJsonObject> body,
                                                     AppSession &session) const {
        const ApiClient client(session, rules());
        return client.send<LearningProfile>(client.request(method, learningProfilePath, body), check());
    }
    // PUT of one questionnaire step: {"skip": skip, "answers": answers} to the step's own path. A step name
    // that cannot stand as one path segment fails as `decoding` without a request.
    QCoro::Task<OnboardingOverview> sendStep(QString step, bool skip, QJsonObject answers,
                                             AppSession &session) const;

    // PUT {"birth_year_month"} with `token` (none: no Authorization), checked and decoded by the account
    // client: its texts, and a 401 is an answer like any other.
    QCoro::Task<ProfileResponse> saveBirthMonth(QString birthYearMonth, std::optional<QString> token,
                                                AppSession &session) const;

    // The youth-mode usage state, and one heartbeat {"delta_seconds": seconds}, which answers with the state
    // too. Only a 200 is an answer (anything else is `ApiError::http`); its body decoded under the state's
    // own keys, or the decoder's JsonDecodeError.
    QCoro::Task<UsageState> fetchUsage(AppSession &session) const;
    QCoro::Task<UsageState> postHeartbeat(qint64 deltaSeconds, AppSession &session) const;

    // "/api/v1/me/onboarding/<step>" with the step name as exactly one segment, or nothing for a name that
    // cannot be one (empty, "." or ".."). The name is the server's: "/", "?", "#", "%" and everything else
    // that would end the segment, split it or start a query is escaped, so the write cannot land elsewhere.
    static std::optional<QString> stepPath(const QString &step);
    static QJsonObject stepBody(bool skip, const QJsonObject &answers);

    // The checks of every answer, as described above.
    static ApiClient::Check check() {
        ApiClient::Check check = ApiClient::Check::withFallback(fallbackMessage);
        check.decoderErrors = true;
        return check;
    }
};
