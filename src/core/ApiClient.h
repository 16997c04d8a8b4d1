#pragma once

#include "ApiError.h"
#include "AppSession.h"
#include "JsonReader.h"
#include "Transport.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>

#include <concepts>
#include <memory>
#include <optional>
#include <type_traits>

// How every API client talks to the service: which base URL, which authorization, the header rules of its
// requests, and the check its answers pass before their bodies are read. A small value: a client of the
// service (src/data) builds one per call from the session it is given, with one of the presets below.
// Every sending call keeps what it needs by value, so the client may be gone long before the answer arrives.
//
// Failures are `ApiError`: transport failures are converted at this boundary (only the lines of a byte
// stream, read later, still throw `TransportError`).
class ApiClient {
public:
    enum class Base { Api, Ai, Trade };
    enum class Auth {
        None,     // no Authorization header, whatever the session holds; a 401 is just an answer
        Bearer,   // the token, sent straight over the transport: a 401 is never renewed
        Renewing, // the session's token, through that session's signed-in sender: a 401 renews once
    };
    // The header rules of a client's requests (the timeout is always 60 s). Clients take one of the named
    // presets, with the key rule and the path rule of their answers where those differ from the default.
    struct Rules {
        Base base = Base::Api;
        Auth auth = Auth::Renewing;
        // "Content-Type: application/json" on every request, not only on those with a body.
        bool contentTypeAlways = false;
        // An empty token still sends "Bearer "; otherwise an empty token sends no Authorization at all.
        bool emptyTokenSent = true;
        JsonKeys keys = JsonKeys::FromSnakeCase;
        // The path is resolved against the base URL as a relative reference (a path of the base itself gives
        // way to the request's own) instead of being appended to it.
        bool resolvesReference = false;

        // Through the session's signed-in sender (a 401 renews the token once), "Bearer " even for an empty
        // token, "Content-Type" only with a body: most of the service.
        static constexpr Rules signedIn(Base base = Base::Api) { return {.base = base}; }
        // As `signedIn`, but an empty token sends no Authorization at all.
        static constexpr Rules signedInWithToken(Base base = Base::Api) {
            return {.base = base, .emptyTokenSent = false};
        }
        // As `signedIn`, with "Content-Type: application/json" on every request.
        static constexpr Rules signedInJson(Base base = Base::Api) {
            return {.base = base, .contentTypeAlways = true};
        }
        // The token straight over the transport, never renewed: a 401 is an answer like any other.
        // "Content-Type" only with a body.
        static constexpr Rules bearer() { return {.auth = Auth::Bearer}; }
        // As `bearer`, with "Content-Type: application/json" on every request: the account server.
        static constexpr Rules bearerJson() { return {.auth = Auth::Bearer, .contentTypeAlways = true}; }
        // No Authorization at all, whatever the session holds.
        static constexpr Rules anonymous(Base base = Base::Api) { return {.base = base, .auth = Auth::None}; }

        // The same rules with answers (and error bodies) read with `decoding`'s key rule.
        constexpr Rules withKeys(JsonKeys decoding) const {
            Rules rules = *this;
            rules.keys = decoding;
            return rules;
        }
        // The same rules with paths resolved as relative references.
        constexpr Rules resolvingReferences() const {
            Rules rules = *this;
            rules.resolvesReference = true;
            return rules;
        }
    };
    // How an answer is judged before its body is decoded, and what a failed one throws. An answer fails with
    // a status outside `okFrom` to `okTo`, or when it is no HTTP answer at all.
    struct Check {
        enum class Failure {
            // `ApiError::http` with the status and the error body's `message` (an empty one included), else
            // `text`; no HTTP answer is status -1 with `noAnswerText`, its body unread (none: judged like a
            // failed status).
            ServerMessage,
            // As `ServerMessage`, but no HTTP answer, or a failed status whose body is no error body at all
            // (an HTML page, nothing), is `ApiError::badServerResponse()`.
            ServerMessageOrBadResponse,
            // `ApiError::http` with the status (-1 without an HTTP answer) and `text`, the body unread.
            FixedText,
            // `ApiError::badServerResponse()` whatever the answer says, the body unread.
            BadResponse,
        };

        int okFrom = 200;
        int okTo = 299;
        Failure failure = Failure::ServerMessage;
        // "%1" stands for the status.
        QString text = QStringLiteral("请求失败（%1）");
        std::optional<QString> noAnswerText = QStringLiteral("无响应");
        // The client's own error for a failed answer, made from the `ApiError` above (see `raiseAs`).
        void (*raise)(const ApiError &) = nullptr;
        // A success body that does not fit its model throws the decoder's own JsonDecodeError instead of
        // `ApiError::decoding()`.
        bool decoderErrors = false;
        // No HTTP answer passes as an answer without content: with an optional model, nothing.
        bool noAnswerIsNothing = false;

        static Check onlyStatus(int status) { return {.okFrom = status, .okTo = status}; }
        static Check withFixedText(QString text) { return {.failure = Failure::FixedText, .text = text}; }
        // The server's message, else `text`, with or without an HTTP answer.
        static Check withFallback(QString text) { return {.text = text, .noAnswerText = std::nullopt}; }
        // Every failure judged so is `Error` with the message the check gives it.
        template <typename Error>
        static void raiseAs(const ApiError &failure) {
            throw Error(failure.message());
        }
    };

    ApiClient(AppSession &session, Rules rules);
    explicit ApiClient(AppSession &session);
    // Without a session, for calls that must not depend on one still living (a sign-out's logout): the base
    // URL is given, and only a token given with `withToken` is sent.
    ApiClient(QUrl base, Rules rules);

    // Sends this token (or none) instead of the session's.
    ApiClient withToken(std::optional<QString> token) const;

    const Rules &rules() const { return m_rules; }
    // Read from the session when called: a base URL changed meanwhile applies to the next request.
    QUrl baseURL() const;
    // `path` begins with "/" and has its data segments percent-encoded already; it is appended to the base
    // URL's own path. Header order: Content-Type when always sent, Authorization, Content-Type with a body.
    HttpRequest request(const QByteArray &method, const QString &path,
                        const std::optional<QJsonObject> &body = std::nullopt) const;
    // A request built elsewhere with this client's Authorization header set (added last when it has none).
    HttpRequest authorized(HttpRequest request) const;

    // Every HTTP answer as it came.
    QCoro::Task<HttpResponse> data(HttpRequest request) const;
    QCoro::Task<std::unique_ptr<ByteStream>> bytes(HttpRequest request) const;
    // The answer once it passed `check`; its body untouched.
    QCoro::Task<HttpResponse> checked(HttpRequest request, Check check) const;
    QCoro::Task<HttpResponse> checked(HttpRequest request) const {
        return checked(std::move(request), Check());
    }
    // The byte stream once its answer passed `check`. The body of a failed answer is read for its message no
    // further than an error body goes (`errorBodyLimit`), and the stream is then cancelled.
    QCoro::Task<std::unique_ptr<ByteStream>> checkedBytes(HttpRequest request, Check check) const;
    static constexpr qsizetype errorBodyLimit = 64 * 1024;

    // The answer once it passed `check`, as `Answer`: a model decoded as `Answer::fromJson` with this
    // client's key rule; `std::optional` of one, empty for a 204 (or a passed non-HTTP answer); `void` (the
    // body dropped unread); `QByteArray` (the body as it came); `HttpResponse` (the whole answer).
    template <typename Answer>
    QCoro::Task<Answer> send(HttpRequest request, Check check) const {
        const bool decoderErrors = check.decoderErrors;
        return answerAs<Answer>(checked(std::move(request), std::move(check)), m_rules.keys, decoderErrors);
    }
    template <typename Answer>
    QCoro::Task<Answer> send(HttpRequest request) const {
        return send<Answer>(std::move(request), Check());
    }
    // One field of the decoded model: `send(request, check, &PracticeQuestionList::items)`.
    template <typename Model, typename Field>
    QCoro::Task<Field> send(HttpRequest request, Check check, Field Model::*field) const {
        return fieldOf(send<Model>(std::move(request), std::move(check)), field);
    }
    // The body read by `decode` (a JSON array, say), whose JsonDecodeError counts as a decoding failure.
    template <typename Decode>
    requires std::invocable<Decode, const QByteArray &>
    auto send(HttpRequest request, Check check, Decode decode) const
        -> QCoro::Task<std::invoke_result_t<Decode, const QByteArray &>> {
        const bool decoderErrors = check.decoderErrors;
        return decodedBy(checked(std::move(request), std::move(check)), std::move(decode), decoderErrors);
    }

    // A call that fails with `error` before anything is sent (an address that cannot be made, say).
    template <typename Answer, typename Error>
    static QCoro::Task<Answer> refused(Error error) {
        if (true)
            throw error;
        if constexpr (std::is_void_v<Answer>)
            co_return;
        else
            co_return Answer();
    }
    // A call answered at once with `value`, nothing sent.
    template <typename Answer>
    static QCoro::Task<Answer> ready(Answer value) {
        co_return value;
    }

    static QUrl appendPath(const QUrl &base, const QString &path);
    // Throws what `check` makes of an answer that fails it.
    static void verify(const HttpResponse &response, const Check &check, JsonKeys keys);
    // `ApiError::decoding()` for a body that does not fit, unless the decoder's own error is asked for.
    template <typename Model>
    static Model decode(const QByteArray &body, JsonKeys keys, bool decoderErrors = false) {
        return decoded([&] { return Model::fromJson(JsonReader::parse(body, keys)); }, decoderErrors);
    }

private:
    template <typename Read>
    static auto decoded(Read read, bool decoderErrors) -> decltype(read()) {
        try {
            return read();
        } catch (const JsonDecodeError &) {
            if (decoderErrors)
                throw;
            throw ApiError::decoding();
        }
    }
    template <typename T>
    struct IsOptional : std::false_type {};
    template <typename T>
    struct IsOptional<std::optional<T>> : std::true_type {};

    template <typename Answer>
    static QCoro::Task<Answer> answerAs(QCoro::Task<HttpResponse> answer, JsonKeys keys, bool decoderErrors) {
        HttpResponse response = co_await answer;
        if constexpr (std::is_void_v<Answer>) {
            co_return;
        } else if constexpr (std::is_same_v<Answer, HttpResponse>) {
            co_return response;
        } else if constexpr (std::is_same_v<Answer, QByteArray>) {
            co_return response.body;
        } else if constexpr (IsOptional<Answer>::value) {
            if (response.status == 204 || !response.isHttp())
                co_return Answer();
            co_return Answer(decode<typename Answer::value_type>(response.body, keys, decoderErrors));
        } else {
            co_return decode<Answer>(response.body, keys, decoderErrors);
        }
    }
    template <typename Model, typename Field>
    static QCoro::Task<Field> fieldOf(QCoro::Task<Model> answer, Field Model::*field) {
        Model model = co_await answer;
        co_return std::move(model.*field);
    }
    template <typename Decode>
    static auto decodedBy(QCoro::Task<HttpResponse> answer, Decode decode, bool decoderErrors)
        -> QCoro::Task<std::invoke_result_t<Decode, const QByteArray &>> {
        const HttpResponse response = co_await answer;
        co_return decoded([&] { return decode(response.body); }, decoderErrors);
    }
    static QCoro::Task<std::unique_ptr<ByteStream>>
    checkWhenOpened(QCoro::Task<std::unique_ptr<ByteStream>> opening, Check check, JsonKeys keys);
    static QCoro::Task<HttpResponse> checkWhenAnswered(QCoro::Task<HttpResponse> answer, Check check,
                                                       JsonKeys keys);
    static QCoro::Task<HttpResponse> sendVia(QPointer<AppSession> renewing, HttpRequest request);
    static QCoro::Task<std::unique_ptr<ByteStream>> openVia(QPointer<AppSession> renewing,
                                                            HttpRequest request);
    // The session whose signed-in sender sends now; none: straight over the transport.
    QPointer<AppSession> sender() const;
    std::optional<QString> token() const;

    QPointer<AppSession> m_session;
    QUrl m_base; // only without a session
    Rules m_rules;
    bool m_tokenGiven = false;
    std::optional<QString> m_token;
};
