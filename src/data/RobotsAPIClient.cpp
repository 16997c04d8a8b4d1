/*
 * Decodes and sends the robots service's three calls, each building an ApiClient from the session
 * and the shared rules for one request. The catalogue call builds its address first, sends nothing
 * when that fails, and lets the catalogue decoder's own errors pass through. The speech-switch
 * call reduces the capability list to one flag, and the speech call returns the raw audio bytes.
 */
#include "RobotsAPIClient.h"

#include <QJsonObject>

#include <algorithm>

namespace {

// The capability list: whether its "tts" item is enabled.
struct MediaCapabilities {
    bool tts = false;

    static MediaCapabilities fromJson(const JsonReader &json) {
        // Each item must carry a "capability" text and an "enabled" boolean; an item lacking
        // either fails the whole list.
        const auto items = json.list(QStringLiteral("items"), [](const JsonReader &item) {
            return std::make_pair(item.string(QStringLiteral("capability")),
                                  item.boolean(QStringLiteral("enabled")));
        });
        // When several items are named "tts", the first one decides; with none, speech counts as
        // disabled.
        const auto tts = std::find_if(items.cbegin(), items.cend(),
                                      [](const auto &item) { return item.first == QStringLiteral("tts"); });
        return {tts != items.cend() && tts->second};
    }
};

// The catalogue as its own decoder reads it, its errors as they are.
std::optional<RobotCatalog> catalogOf(const QByteArray &body) {
    return RobotCatalog::decode(body);
}

} // namespace

QCoro::Task<std::optional<RobotCatalog>> RobotsAPIClient::fetchCatalog(QString language,
                                                                       AppSession &session) const {
    const ApiClient api(session, rules());
    HttpRequest request = api.request("GET", catalogPath);
    // The query is set only on a valid address; the second check catches an address the strict
    // query made invalid.
    if (request.url.isValid())
        request.url.setQuery(QStringLiteral("language=") +
                                 QString::fromLatin1(QUrl::toPercentEncoding(language)),
                             QUrl::StrictMode);
    if (!request.url.isValid())
        return ApiClient::ready<std::optional<RobotCatalog>>(std::nullopt);
    ApiClient::Check catalogCheck = check();
    // The decoder's JsonDecodeError reaches the caller as thrown instead of being turned into a
    // generic decoding error.
    catalogCheck.decoderErrors = true;
    return api.send(std::move(request), catalogCheck, catalogOf);
}

QCoro::Task<bool> RobotsAPIClient::fetchSpeechEnabled(AppSession &session) const {
    const ApiClient api(session, rules());
    return api.send(api.request("GET", capabilitiesPath), check(), &MediaCapabilities::tts);
}

QCoro::Task<QByteArray> RobotsAPIClient::fetchSpeech(QString text, QString language,
                                                     std::optional<QString> voice,
                                                     AppSession &session) const {
    QJsonObject body{{QStringLiteral("text"), text}, {QStringLiteral("language"), language}};
    // Without a voice the key is left out entirely, not sent as null.
    if (voice)
        body.insert(QStringLiteral("robot_voice"), *voice);
    const ApiClient api(session, rules());
    return api.send<QByteArray>(api.request("POST", speechPath, body), check());
}
