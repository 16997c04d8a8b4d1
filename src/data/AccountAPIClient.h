#pragma once

#include "ApiClient.h"
#include "AppSession.h"
#include "AuthAPIClient.h"
#include "CompanionMemories.h"
#include "StudyLimits.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>

#include <optional>

// The account pages behind the settings page's native routes: the account information, the study limits with
// the rest periods, and the companion's memories. A stateless value; each page makes its own.
//
// Requests: 60 s, the method, "Authorization" while the session holds a token (an empty one included),
// "Content-Type: application/json" and the compact body only with a body.
// - The account, GET "/api/v1/me" on the API base, goes straight over the transport through the account
//   client, whose answer checks and texts it has: a 401 is shown as it came, never renewed.
// - The study limits on the API base and the memories on the AI base go through the given session's
//   signed-in sender (a 401 renews the token once and resends), with its token and base, read when the
//   request is built.
// Study limits: a failed load is `ApiError::badServerResponse()` whatever it says; a failed save is
// `ApiError::http` with the server's message, else "保存失败，请稍后再试" (no HTTP answer likewise). A
// memories answer is checked like the account clients' ("无响应", the server's message, else
// "请求失败（<status>）"). A success body that does not fit is `ApiError::decoding()`.
class AccountAPIClient {
public:
    // The study limits'.
    static ApiClient::Rules rules() { return ApiClient::Rules::signedIn(); }
    // The memories'. (An error body's "message" reads the same under either key rule.)
    static ApiClient::Rules memoriesRules() { return ApiClient::Rules::signedIn(ApiClient::Base::Ai); }
    // The account's, sent by the account client.
    static ApiClient::Rules meRules() { return ApiClient::Rules::bearer(); }

    static inline const QString mePath = QStringLiteral("/api/v1/me");
    static inline const QString limitsPath = QStringLiteral("/api/v1/me/limits");
    static inline const QString memoriesPath = QStringLiteral("/v1/companion/memories");
    static inline const QString limitsSaveFailedText = QStringLiteral("保存失败，请稍后再试");

    // The path of the memory `id`: the id percent-encoded as one segment, so that a "/", "?" or "#" in it
    // stays inside that segment. Nothing for "", "." and "..": appended as they stand they would name the
    // collection itself (deleting every memory) or the folder above it.
    static std::optional<QString> memoryPath(const QString &id);

    QCoro::Task<MeResponse> fetchMe(AppSession &session) const;

    QCoro::Task<StudyLimits> fetchLimits(AppSession &session) const;
    // Answers with the limits as the server now keeps them.
    QCoro::Task<StudyLimits> saveLimits(QJsonObject body, AppSession &session) const;

    QCoro::Task<MemoryList> fetchMemories(AppSession &session) const;
    // DELETE of one memory, at its `memoryPath`.
    QCoro::Task<> deleteMemory(QString memoryPath, AppSession &session) const;
    // DELETE of the whole list.
    QCoro::Task<> clearMemories(AppSession &session) const;

    // The requests as they are sent.
    static HttpRequest meRequest(AppSession &session);
    static HttpRequest limitsRequest(const QByteArray &method, const std::optional<QJsonObject> &body,
                                     AppSession &session);
    static HttpRequest memoriesRequest(const QByteArray &method, const QString &path, AppSession &session);
};
