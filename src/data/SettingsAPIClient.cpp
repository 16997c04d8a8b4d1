#include "SettingsAPIClient.h"

namespace {

// The save's answer: {"prefs": {...}}, "prefs" required.
struct SavedPrefs {
    SettingsPrefs prefs;

    static SavedPrefs fromJson(const JsonReader &json) {
        json.object(QStringLiteral("prefs")); // throws when missing, null or not an object
        return {settingsPrefsFromJson(json.value(QStringLiteral("prefs")).toObject())};
    }
};

} // namespace

QString SettingsAPIClient::pagePath(const QString &pageId) {
    return pagePathPrefix + QString::fromLatin1(QUrl::toPercentEncoding(pageId));
}

bool SettingsAPIClient::isPageId(const QString &pageId) {
    // URLs decode "%2E" back to ".", so no escaping keeps these from naming the folder or its parent.
    return !pageId.isEmpty() && pageId != QStringLiteral(".") && pageId != QStringLiteral("..");
}

QJsonObject SettingsAPIClient::prefsBody(const QMap<QString, bool> &prefs) {
    QJsonObject values;
    for (auto it = prefs.begin(); it != prefs.end(); ++it)
        values.insert(it.key(), it.value());
    return {{QStringLiteral("prefs"), values}};
}

QCoro::Task<SettingsPageResponse> SettingsAPIClient::fetchPage(QString pageId, AppSession &session) const {
    if (!isPageId(pageId))
        return ApiClient::refused<SettingsPageResponse>(ApiError::badServerResponse());
    const ApiClient client(session, rules());
    return client.send<SettingsPageResponse>(client.request("GET", pagePath(pageId)), check());
}

QCoro::Task<SettingsPrefs> SettingsAPIClient::savePrefs(QMap<QString, bool> prefs,
                                                        AppSession &session) const {
    const ApiClient client(session, rules());
    return client.send(client.request("PUT", prefsPath, prefsBody(prefs)), check(), &SavedPrefs::prefs);
}
