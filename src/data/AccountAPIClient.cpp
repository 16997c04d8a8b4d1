/*
 * Builds and sends the account page's requests and keeps no state of its own. Each request builder
 * makes a short-lived ApiClient from the session and the rules for its kind. Each sender first
 * builds its request, then hands it to a send that decodes the answer into the named type. Limits
 * and memories are sent by a second ApiClient made with the same rules, while the account answer
 * goes through AuthAPIClient.
 */
#include "AccountAPIClient.h"

#include <QUrl>

// Checked before encoding, since percent-encoding leaves "." unchanged. For example, id "a/b"
// becomes memoriesPath + "/a%2Fb".
std::optional<QString> AccountAPIClient::memoryPath(const QString &id) {
    if (id.isEmpty() || id == u'.' || id == QLatin1String(".."))
        return std::nullopt;
    // Everything but the unreserved characters is escaped, "/" and "%" included.
    return memoriesPath + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

HttpRequest AccountAPIClient::meRequest(AppSession &session) {
    return ApiClient(session, meRules()).request("GET", mePath);
}

HttpRequest AccountAPIClient::limitsRequest(const QByteArray &method, const std::optional<QJsonObject> &body,
                                            AppSession &session) {
    return ApiClient(session, rules()).request(method, limitsPath, body);
}

HttpRequest AccountAPIClient::memoriesRequest(const QByteArray &method, const QString &path,
                                              AppSession &session) {
    return ApiClient(session, memoriesRules()).request(method, path);
}

QCoro::Task<MeResponse> AccountAPIClient::fetchMe(AppSession &session) const {
    return AuthAPIClient().send<MeResponse>(meRequest(session));
}

QCoro::Task<StudyLimits> AccountAPIClient::fetchLimits(AppSession &session) const {
    return ApiClient(session, rules())
        .send<StudyLimits>(limitsRequest("GET", std::nullopt, session),
                           {.failure = ApiClient::Check::Failure::BadResponse});
}

QCoro::Task<StudyLimits> AccountAPIClient::saveLimits(QJsonObject body, AppSession &session) const {
    return ApiClient(session, rules())
        .send<StudyLimits>(limitsRequest("PUT", body, session),
                           ApiClient::Check::withFallback(limitsSaveFailedText));
}

QCoro::Task<MemoryList> AccountAPIClient::fetchMemories(AppSession &session) const {
    return ApiClient(session, memoriesRules())
        .send<MemoryList>(memoriesRequest("GET", memoriesPath, session));
}

// Expects a path that memoryPath returned; an id it answered with nothing must not reach here.
QCoro::Task<> AccountAPIClient::deleteMemory(QString memoryPath, AppSession &session) const {
    return ApiClient(session, memoriesRules()).send<void>(memoriesRequest("DELETE", memoryPath, session));
}

// The same DELETE as deleteMemory, but at the bare collection path.
QCoro::Task<> AccountAPIClient::clearMemories(AppSession &session) const {
    return ApiClient(session, memoriesRules()).send<void>(memoriesRequest("DELETE", memoriesPath, session));
}
