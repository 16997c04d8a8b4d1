/*
 * Sends the home layout's two requests: a GET of the layout and a PUT of the learner's overrides.
 * Each goes through a fresh ApiClient made with rules() and is checked by check(). overridesBody
 * builds the PUT body.
 */
#include "HomeLayoutAPIClient.h"

#include <QJsonArray>

QJsonObject HomeLayoutAPIClient::overridesBody(qint64 revision, const QStringList &order,
                                               const QStringList &hidden,
                                               const QMap<QString, QString> &sizes) {
    QJsonObject sizesJson;
    // QMap iteration yields the sizes in key order; each becomes a string member of the inner
    // sizes object.
    for (auto it = sizes.begin(); it != sizes.end(); ++it)
        sizesJson.insert(it.key(), it.value());
    return {{QStringLiteral("revision"), revision},
            {QStringLiteral("overrides"),
             QJsonObject{{QStringLiteral("order"), QJsonArray::fromStringList(order)},
                         {QStringLiteral("hidden"), QJsonArray::fromStringList(hidden)},
                         {QStringLiteral("sizes"), sizesJson}}}};
}

QCoro::Task<HomeLayoutResponse> HomeLayoutAPIClient::fetchHomeLayout(AppSession &session) const {
    const ApiClient client(session, rules());
    return client.send<HomeLayoutResponse>(client.request("GET", layoutPath), check());
}

QCoro::Task<HomeLayoutResponse>
HomeLayoutAPIClient::putHomeLayoutOverrides(qint64 revision, QStringList order, QStringList hidden,
                                            QMap<QString, QString> sizes, AppSession &session) const {
    const ApiClient client(session, rules());
    // The PUT's answer is decoded as a full layout response, the same type the fetch returns.
    return client.send<HomeLayoutResponse>(
        client.request("PUT", overridesPath, overridesBody(revision, order, hidden, sizes)), check());
}
