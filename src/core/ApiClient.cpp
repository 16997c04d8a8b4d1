/*
 * Builds the service's HTTP requests for `ApiClient`, sends them, and judges their answers. A
 * request takes its URL from the session's base URL for the rules' `Base` (or from the given
 * base), and its headers from the `Rules` and the token. It goes out through the session's
 * renewing sender or straight over the platform transport. A passing answer comes back untouched.
 * A failing one becomes an `ApiError` built from its status, its error body or the check's fixed
 * text, and the check's `raise` hook gets the first chance to throw. Transport failures from
 * sending, opening and reading an error body's lines are rethrown as `ApiError` here.
 */
#include "ApiClient.h"

#include "JsonReader.h"
#include "Platform.h"

ApiClient::ApiClient(AppSession &session, Rules rules) : m_session(&session), m_rules(rules) {}

ApiClient::ApiClient(AppSession &session) : ApiClient(session, Rules()) {}

ApiClient::ApiClient(QUrl base, Rules rules) : m_base(std::move(base)), m_rules(rules) {}

ApiClient ApiClient::withToken(std::optional<QString> token) const {
    // `m_tokenGiven` makes even `std::nullopt` override the session, so `withToken(std::nullopt)`
    // sends no Authorization while the session's token is ignored.
    ApiClient copy = *this;
    copy.m_tokenGiven = true;
    copy.m_token = std::move(token);
    return copy;
}

QUrl ApiClient::baseURL() const {
    if (!m_session)
        return m_base;
    switch (m_rules.base) {
    case Base::Ai:
        return m_session->aiBaseURL();
    case Base::Trade:
        return m_session->tradeBaseURL();
    case Base::Api:
        break;
    }
    return m_session->baseURL();
}

std::optional<QString> ApiClient::token() const {
    // The order of precedence is: `Auth::None` beats a given token, and a given token (even none)
    // beats the session's.
    if (m_rules.auth == Auth::None)
        return std::nullopt;
    if (m_tokenGiven)
        return m_token;
    return m_session ? m_session->accessToken() : std::nullopt;
}

HttpRequest ApiClient::request(const QByteArray &method, const QString &path,
                               const std::optional<QJsonObject> &body) const {
    static const QByteArray json = "application/json";
    HttpRequest request;
    request.method = method;
    request.url = m_rules.resolvesReference ? baseURL().resolved(QUrl(path)) : appendPath(baseURL(), path);
    request.timeoutMs = 60000;
    if (m_rules.contentTypeAlways)
        request.setHeader("Content-Type", json);
    // Authorization is set between the two Content-Type steps, which gives the header order stated
    // for `request`.
    request = authorized(std::move(request));
    if (body) {
        request.setHeader("Content-Type", json);
        request.body = JsonWriter::compact(*body);
    }
    return request;
}

HttpRequest ApiClient::authorized(HttpRequest request) const {
    // An absent token never sends a header. An empty one sends "Bearer " only while
    // `emptyTokenSent` holds.
    if (const std::optional<QString> bearer = token();
        bearer && (m_rules.emptyTokenSent || !bearer->isEmpty()))
        request.setHeader("Authorization", "Bearer " + bearer->toUtf8());
    return request;
}

QPointer<AppSession> ApiClient::sender() const {
    // Only `Renewing` routes through the session. `Bearer` returns nothing, so its 401 reaches the
    // caller unrenewed.
    switch (m_rules.auth) {
    case Auth::Renewing:
        return m_session;
    case Auth::None:
    case Auth::Bearer:
        break;
    }
    return nullptr;
}

QCoro::Task<HttpResponse> ApiClient::data(HttpRequest request) const {
    return sendVia(sender(), std::move(request));
}

QCoro::Task<std::unique_ptr<ByteStream>> ApiClient::bytes(HttpRequest request) const {
    return openVia(sender(), std::move(request));
}

QCoro::Task<HttpResponse> ApiClient::checked(HttpRequest request, Check check) const {
    return checkWhenAnswered(data(std::move(request)), std::move(check), m_rules.keys);
}

QCoro::Task<std::unique_ptr<ByteStream>> ApiClient::checkedBytes(HttpRequest request, Check check) const {
    return checkWhenOpened(bytes(std::move(request)), std::move(check), m_rules.keys);
}

namespace {

// A task whose transport failure reaches the caller as the API failure it stands for: every failure past this
// client is an ApiError, whichever request or read it came from.
template <typename T>
QCoro::Task<T> transportAsApi(QCoro::Task<T> task) {
    try {
        co_return co_await std::move(task);
    } catch (const TransportError &failure) {
        throw ApiError::transport(failure);
    }
}

} // namespace

QCoro::Task<HttpResponse> ApiClient::sendVia(QPointer<AppSession> renewing, HttpRequest request) {
    // A session that is gone by now renews nothing: the request goes straight out.
    return transportAsApi(renewing ? renewing->data(std::move(request))
                                   : Platform::transport().send(std::move(request)));
}

QCoro::Task<std::unique_ptr<ByteStream>> ApiClient::openVia(QPointer<AppSession> renewing,
                                                            HttpRequest request) {
    return transportAsApi(renewing ? renewing->bytes(std::move(request))
                                   : Platform::transport().open(std::move(request)));
}

QCoro::Task<HttpResponse> ApiClient::checkWhenAnswered(QCoro::Task<HttpResponse> answer, Check check,
                                                       JsonKeys keys) {
    // The awaited task has already turned transport failures into `ApiError`, so only the check's
    // judgement is added here.
    HttpResponse response = co_await answer;
    verify(response, check, keys);
    co_return response;
}

namespace {

QString withStatus(const QString &text, int status) {
    return text.contains(QLatin1String("%1")) ? text.arg(status) : text;
}

// The error body of a failed answer; nothing when the body is no error body at all.
std::optional<ApiErrorBody> errorBody(const HttpResponse &response, JsonKeys keys) {
    try {
        return ApiErrorBody::fromJson(JsonReader::parse(response.body, keys));
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    }
}

ApiError failureOf(const HttpResponse &response, const ApiClient::Check &check, JsonKeys keys) {
    using Failure = ApiClient::Check::Failure;
    // Without an HTTP answer the status reported is -1, which also fills any "%1" in the texts.
    const int status = response.isHttp() ? response.status : -1;
    switch (check.failure) {
    case Failure::BadResponse:
        return ApiError::badServerResponse();
    case Failure::FixedText:
        return ApiError::http(status, withStatus(check.text, status));
    case Failure::ServerMessage:
    case Failure::ServerMessageOrBadResponse:
        break;
    }
    // The checks run in order: no answer with `ServerMessageOrBadResponse`, then `noAnswerText`,
    // then the parsed body. A `ServerMessage` check with no answer and no `noAnswerText` goes on
    // to parse the body and falls back to `text`.
    const bool badWithoutBody = check.failure == Failure::ServerMessageOrBadResponse;
    if (!response.isHttp() && badWithoutBody)
        return ApiError::badServerResponse();
    if (!response.isHttp() && check.noAnswerText)
        return ApiError::http(status, withStatus(*check.noAnswerText, status));
    const std::optional<ApiErrorBody> body = errorBody(response, keys);
    if (!body && badWithoutBody)
        return ApiError::badServerResponse();
    // A body with a `message` wins even when that message is empty. Only a missing message or an
    // unparsable body falls back to `text`.
    return ApiError::http(status, body && body->message ? *body->message : withStatus(check.text, status));
}

} // namespace

QCoro::Task<std::unique_ptr<ByteStream>>
ApiClient::checkWhenOpened(QCoro::Task<std::unique_ptr<ByteStream>> opening, Check check, JsonKeys keys) {
    std::unique_ptr<ByteStream> stream = co_await opening;
    HttpResponse answer = stream->response();
    // This is the same pass rule as `verify`, tested first so that a passing stream is handed back
    // before any of its body is read.
    const bool passes = answer.isHttp() ? answer.status >= check.okFrom && answer.status <= check.okTo
                                        : check.noAnswerIsNothing;
    if (passes)
        co_return stream;
    // `FixedText` and `BadResponse` never look at the body, so the stream is not read for them.
    const bool messageRead = answer.isHttp() && (check.failure == Check::Failure::ServerMessage ||
                                                 check.failure == Check::Failure::ServerMessageOrBadResponse);
    if (messageRead) {
        QByteArrayList lines;
        qsizetype read = 0;
        // Each line counts its size plus one for the newline it lost. The last line read may carry
        // the total past `errorBodyLimit` by up to that line's length.
        while (read < errorBodyLimit) {
            const std::optional<QByteArray> line = co_await transportAsApi(stream->nextLine());
            if (!line)
                break;
            lines.append(*line);
            read += line->size() + 1;
        }
        // Cancelled so that the rest of a failed body is not downloaded after its message has been
        // taken.
        stream->cancel();
        answer.body = lines.join('\n');
    }
    // The answer failed above, so `verify` judges it again and throws the failure built from the
    // collected body.
    verify(answer, check, keys);
    co_return stream;
}

void ApiClient::verify(const HttpResponse &response, const Check &check, JsonKeys keys) {
    if (response.isHttp() ? response.status >= check.okFrom && response.status <= check.okTo
                          : check.noAnswerIsNothing)
        return;
    const ApiError failure = failureOf(response, check, keys);
    // The client's own error is thrown first when a hook is set. If the hook returns, the plain
    // `ApiError` is thrown.
    if (check.raise)
        check.raise(failure);
    throw failure;
}

QUrl ApiClient::appendPath(const QUrl &base, const QString &path) {
    // Paths arrive with their segments already percent-encoded where they carry data: keep those escapes.
    QUrl url = base;
    // `FullyEncoded` keeps the base path's percent-escapes. The trailing slashes are dropped so
    // that "/v1//" joined with "/x" gives "/v1/x", not a double slash.
    QString basePath = base.path(QUrl::FullyEncoded);
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    // `TolerantMode` keeps the escapes already present in `path`. A path without a leading "/"
    // gets one.
    url.setPath(basePath + (path.startsWith(u'/') ? path : u'/' + path), QUrl::TolerantMode);
    return url;
}
