/*
 * Turns each practice and wrong-book operation into one request. Each method makes a fresh
 * ApiClient from the session through api(), then forms the path and, for a POST, a JSON body. It
 * hands the request to send with the model type that decodes the answer. listQuery and itemPath
 * build the text that the list request and the per-entry requests need. Only matchStem passes a
 * check of its own.
 */
#include "WrongBookAPIClient.h"

#include <QJsonObject>
#include <QUrl>

// For example, state "active" with due true gives "state=active&due=true", and a state "a+b"
// becomes "a%2Bb".
QString WrongBookAPIClient::listQuery(const QString &state, bool due) {
    // Built as text: QUrlQuery would leave a "+" in the state literal, which servers read as a space.
    return QStringLiteral("state=") + QString::fromLatin1(QUrl::toPercentEncoding(state)) +
           QStringLiteral("&due=") + (due ? QStringLiteral("true") : QStringLiteral("false"));
}

QString WrongBookAPIClient::itemPath(qint64 wrongItemId) {
    // For example, id 42 gives "/api/v1/wrong-book/42".
    return wrongBookPath + u'/' + QString::number(wrongItemId);
}

QCoro::Task<AnswerResultResponse> WrongBookAPIClient::submitAnswer(qint64 questionId, QString answer,
                                                                   QString source,
                                                                   AppSession &session) const {
    // The id goes in as a 64-bit integer: a JSON number written from a double would round ids above 2^53.
    const QJsonObject body{{QStringLiteral("question_id"), questionId},
                           {QStringLiteral("answer"), answer},
                           {QStringLiteral("source"), source}};
    const ApiClient client = api(session);
    return client.send<AnswerResultResponse>(client.request("POST", answersPath, body));
}

QCoro::Task<WrongBookList> WrongBookAPIClient::listWrongItems(QString state, bool due,
                                                              AppSession &session) const {
    const ApiClient client = api(session);
    HttpRequest request = client.request("GET", wrongBookPath);
    // The query from listQuery is already percent-encoded, so it is set as it stands rather than
    // being corrected tolerantly.
    request.url.setQuery(listQuery(state, due), QUrl::StrictMode);
    return client.send<WrongBookList>(std::move(request));
}

QCoro::Task<> WrongBookAPIClient::deleteWrongItem(qint64 wrongItemId, AppSession &session) const {
    const ApiClient client = api(session);
    return client.send<void>(client.request("DELETE", itemPath(wrongItemId)));
}

QCoro::Task<VariantsResponse> WrongBookAPIClient::fetchVariants(qint64 wrongItemId,
                                                                AppSession &session) const {
    const ApiClient client = api(session);
    // For example, id 42 asks for "/api/v1/wrong-book/42/variants".
    return client.send<VariantsResponse>(
        client.request("GET", itemPath(wrongItemId) + QStringLiteral("/variants")));
}

QCoro::Task<StemMatchResult> WrongBookAPIClient::matchStem(QString stem, AppSession &session) const {
    const ApiClient client = api(session);
    const QJsonObject body{{QStringLiteral("stem_text"), stem}};
    // This is the only send in this file that passes a check instead of the default one.
    return client.send<StemMatchResult>(client.request("POST", matchPath, body),
                                        ApiClient::Check::withFallback(matchFailedText));
}
