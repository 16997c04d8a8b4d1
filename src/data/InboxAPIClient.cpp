#include "InboxAPIClient.h"

#include "Settled.h"

#include <QJsonArray>
#include <QUrlQuery>

HttpRequest InboxAPIClient::fetchRequest(const ApiClient &client, int limit) {
    HttpRequest request = client.request("GET", listPath);
    // The one query item replaces whatever query the configured base URL carried.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    request.url.setQuery(query);
    return request;
}

HttpRequest InboxAPIClient::markReadRequest(const ApiClient &client, const QList<qint64> &ids) {
    QJsonArray list;
    for (const qint64 id : ids)
        list.append(QJsonValue(id)); // a JSON integer, written exactly beyond 2^53
    return client.request("POST", readPath, QJsonObject{{QStringLiteral("ids"), list}});
}

QList<QList<qint64>> InboxAPIClient::chunks(const QList<qint64> &ids) {
    QList<QList<qint64>> runs;
    for (qsizetype from = 0; from < ids.size(); from += idsPerRequest)
        runs.append(ids.mid(from, idsPerRequest));
    return runs;
}

QCoro::Task<QList<InboxMessage>> InboxAPIClient::fetchInbox(int limit, AppSession &session) const {
    const ApiClient client(session, rules());
    // No more messages than the page asked for, however many the answer holds.
    return client.send(fetchRequest(client, limit), check(fetchFailedText),
                       [limit](const QByteArray &body) { return InboxMessage::listFromJson(body, limit); });
}

QCoro::Task<InboxMarkReadResult> InboxAPIClient::markRead(QList<qint64> ids, AppSession &session) const {
    const ApiClient client(session, rules());
    return sendChunks(&session, client.baseURL(), session.accessToken(), chunks(ids));
}

QCoro::Task<InboxMarkReadResult> InboxAPIClient::sendChunks(QPointer<AppSession> session, QUrl base,
                                                            std::optional<QString> token,
                                                            QList<QList<qint64>> chunks) {
    InboxMarkReadResult result;
    for (const QList<qint64> &chunk : std::as_const(chunks)) {
        // Each request takes the session's token as it is by then (a renewal for an earlier one carries
        // over); should the session be gone meanwhile, the rest still go out with what it held at the start.
        const ApiClient client =
            session ? ApiClient(*session, rules()) : ApiClient(base, rules()).withToken(token);
        const Settled<void> sent =
            co_await settle(client.send<void>(markReadRequest(client, chunk), check(markReadFailedText)));
        if (!sent) {
            result.failure = sent.failure();
            break;
        }
        result.confirmed.append(chunk);
    }
    co_return result;
}
