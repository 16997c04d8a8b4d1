/*
 * Drives ApiClient against the fake transport of a TestPlatform and checks, table by table, what
 * it builds and what each call hands back. Requests are built from an AppSession's base URLs and
 * token under a header rule. Replies registered on the fake transport then pass through a Check,
 * and outcomeOf and failureOf flatten each result into one text so rows compare as strings.
 * Further slots cover token renewal through the client's own session, a call that outlives its
 * client, and the screen text errorText gives each failure. Slots that send create a TestPlatform
 * before any session or client.
 */
#include "ApiClient.h"
#include "AppSession.h"
#include "Await.h"
#include "ErrorText.h"
#include "Fixtures.h"
#include "TestPlatform.h"

#include <QJsonDocument>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

using Reply = FakeTransport::Reply;
using Rules = ApiClient::Rules;
using Check = ApiClient::Check;

const QString path = QStringLiteral("/v1/thing");

// A model with a two-word key, so that the key rule shows in what decodes.
struct Thing {
    QString userName;
    // Reads the camelCase key, while the bodies below carry snake_case. Decoding succeeds only if
    // the client's key rule converts one to the other before fromJson runs.
    static Thing fromJson(const JsonReader &json) { return {json.string(QStringLiteral("userName"))}; }
};

// "ok ann" from this body proves "user_name" reached userName. A body of "{}" lacks the key and
// fails as decoding.
const QByteArray thingBody = R"({"user_name":"ann"})";

// Keeps the request's header order, so comparing these lines checks order as well as content. Name
// and value are joined as bytes, then read as UTF-8.
QStringList headerLines(const HttpRequest &request) {
    QStringList lines;
    for (const auto &[name, value] : request.headers)
        lines << QString::fromUtf8(name + ": " + value);
    return lines;
}

// A failure as one text: "http <status> <message>" or its kind; "own <message>" for the client's own error
// and "decoder error" for the decoder's own.
QString failureOf(std::exception_ptr failure);

// The outcome of a call as one text: "ok <userName>" or its failure.
QString outcomeOf(QCoro::Task<Thing> task) {
    try {
        // A failed call comes out of the await as an exception, and the catch below hands it to
        // failureOf.
        return QStringLiteral("ok ") + Await::result(task).userName;
    } catch (...) {
        return failureOf(std::current_exception());
    }
}

// A client's own error type, made by a check from the ApiError it would throw.
class OwnError : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

// Rethrows so that the catch clauses can sort the failure by type. Exceptions of any other type
// propagate out of this function.
QString failureOf(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const OwnError &error) {
        return QStringLiteral("own ") + error.message();
    } catch (const JsonDecodeError &) {
        return QStringLiteral("decoder error");
    } catch (const ApiError &error) {
        // Only an Http failure keeps its status and message. Every other kind is reduced to a
        // fixed word, so rows compare the kind alone.
        switch (error.kind()) {
        case ApiError::Kind::Http:
            return QStringLiteral("http %1 %2").arg(error.status()).arg(error.message());
        case ApiError::Kind::Decoding:
            return QStringLiteral("decoding");
        case ApiError::Kind::BadServerResponse:
            return QStringLiteral("bad server response");
        case ApiError::Kind::NoConnection:
            return QStringLiteral("no connection");
        case ApiError::Kind::TimedOut:
            return QStringLiteral("timed out");
        case ApiError::Kind::Cancelled:
            return QStringLiteral("cancelled");
        }
    }
    // Reached only when an ApiError's kind matches none of the cases above.
    return {};
}

// The outcome of any typed send: "ok <what came, described>" or its failure.
template <typename Answer, typename Describe>
QString outcomeOf(QCoro::Task<Answer> task, Describe describe) {
    try {
        // With a void answer there is nothing to describe, so describe is never called and plain
        // "ok" is the success text.
        if constexpr (std::is_void_v<Answer>) {
            Await::result(task);
            return QStringLiteral("ok");
        } else {
            return QStringLiteral("ok ") + describe(Await::result(task));
        }
    } catch (...) {
        return failureOf(std::current_exception());
    }
}

} // namespace

// These types must be registered as metatypes before QTest can use them as data columns.
Q_DECLARE_METATYPE(Rules)
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(Reply)
Q_DECLARE_METATYPE(std::exception_ptr)

class TestApiClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Base URL, headers in their order, timeout and body, per header rule.
    void requestRules_data() {
        using B = ApiClient::Base;
        // Each row gives the header rule, the session token, and whether a body is passed. It then
        // gives the URL and the exact header lines expected, in order.
        QTest::addColumn<Rules>("rules");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<bool>("withBody");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("headers");

        // Three token states: absent, present but empty, and non-empty. The rules differ on the
        // empty one: signedIn still sends "Bearer " while the AI rule omits it.
        const std::optional<QString> none;
        const std::optional<QString> empty = QString();
        const std::optional<QString> tok = QStringLiteral("tok");
        const QString api = QStringLiteral("https://api.test.example/base/v1/thing");
        // signedIn sends Authorization whenever a token exists and adds Content-Type after it only
        // when there is a body. bearerJson always sends Content-Type, placed first.
        const Rules learning = Rules::signedIn();
        const Rules account = Rules::bearerJson();
        const Rules media = Rules::signedInWithToken(B::Ai);

        QTest::newRow("signed GET") << learning << tok << false << api
                                    << QStringList{"Authorization: Bearer tok"};
        QTest::newRow("signed POST: content type after the token")
            << learning << tok << true << api
            << QStringList{"Authorization: Bearer tok", "Content-Type: application/json"};
        QTest::newRow("empty token still sent")
            << learning << empty << false << api << QStringList{"Authorization: Bearer "};
        // With no token at all the signed rule sends no headers, since this row's request has no
        // body.
        QTest::newRow("no token") << learning << none << false << api << QStringList{};
        QTest::newRow("content type always, first")
            << account << tok << true << api
            << QStringList{"Content-Type: application/json", "Authorization: Bearer tok"};
        QTest::newRow("content type always, without a body")
            << account << none << false << api << QStringList{"Content-Type: application/json"};
        QTest::newRow("AI base, empty token omitted")
            << media << empty << false << "https://ai.test.example/ai/v1/thing" << QStringList{};
        QTest::newRow("AI base, token") << media << tok << false << "https://ai.test.example/ai/v1/thing"
                                        << QStringList{"Authorization: Bearer tok"};
        // The trade base has no path of its own, so the URL is host plus path alone.
        QTest::newRow("trade base") << Rules::signedIn(B::Trade) << none << false
                                    << "https://trade.test.example/v1/thing" << QStringList{};
        // anonymous drops Authorization even though the session holds "tok". Content-Type still
        // follows the body.
        QTest::newRow("unauthenticated ignores the session's token")
            << Rules::anonymous() << tok << true << api << QStringList{"Content-Type: application/json"};
    }
    void requestRules() {
        QFETCH(Rules, rules);
        QFETCH(std::optional<QString>, token);
        QFETCH(bool, withBody);
        QFETCH(QString, url);
        QFETCH(QStringList, headers);

        TestPlatform platform;
        AppSession session;
        session.setBaseURL(QUrl(QStringLiteral("https://api.test.example/base/")));
        session.setAiBaseURL(QUrl(QStringLiteral("https://ai.test.example/ai")));
        session.setTradeBaseURL(QUrl(QStringLiteral("https://trade.test.example")));
        session.setAccessToken(token);
        // Only builds the request and never sends it. Every row uses POST and differs only by
        // rules, token and body.
        const HttpRequest request =
            ApiClient(session, rules)
                .request("POST", path, withBody ? std::optional(QJsonObject{{"b", 1}}) : std::nullopt);
        QCOMPARE(request.url.toString(), url);
        QCOMPARE(headerLines(request), headers);
        // The same 60-second timeout is expected under every rule in the table.
        QCOMPARE(request.timeoutMs, 60000);
        // The body is the object's compact JSON. Without a body it must be empty, not "{}".
        QCOMPARE(request.body, withBody ? QByteArray(R"({"b":1})") : QByteArray());
    }

    // The answer check chosen per call, and what comes back from a failure below HTTP.
    void answerCheck_data() {
        QTest::addColumn<Check>("check");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("outcome");

        // A default Check passes any 2xx status. On failure it uses the body's "message" and
        // otherwise a default text carrying the status.
        const Check standard;
        // The "%1" in a fixed text is filled with the status, e.g. 404 gives "…（404）". The body is
        // never read.
        const Check fixed = Check::withFixedText(QStringLiteral("取题失败（%1）"));
        const QByteArray message = R"({"message":"不存在"})";
        QTest::newRow("2xx decodes") << standard << Reply::json(201, thingBody) << "ok ann";
        QTest::newRow("wrong shape") << standard << Reply::json(200, "{}") << "decoding";
        QTest::newRow("server message") << standard << Reply::json(404, message) << "http 404 不存在";
        QTest::newRow("no message") << standard << Reply::json(500, "<html>") << "http 500 请求失败（500）";
        // Status -1 stands for no HTTP answer. The valid body is ignored and a no-answer text is
        // reported under status -1.
        QTest::newRow("no HTTP answer") << standard << Reply::json(-1, thingBody) << "http -1 无响应";
        QTest::newRow("fixed text, body unread")
            << fixed << Reply::json(404, message) << "http 404 取题失败（404）";
        QTest::newRow("fixed text, no HTTP answer")
            << fixed << Reply::json(-1, {}) << "http -1 取题失败（-1）";
        // onlyStatus(200) narrows success to one code, so a 201 fails with the default text even
        // though its body would decode.
        QTest::newRow("only 200") << Check::onlyStatus(200) << Reply::json(201, thingBody)
                                  << "http 201 请求失败（201）";
        // Transport failures map to their own kinds. Any kind other than timeout or cancellation
        // is reported as no connection.
        QTest::newRow("timed out") << standard << Reply::error(TransportError::Kind::TimedOut) << "timed out";
        QTest::newRow("cancelled") << standard << Reply::error(TransportError::Kind::Cancelled)
                                   << "cancelled";
        QTest::newRow("other transport failure")
            << standard << Reply::error(TransportError::Kind::Other) << "no connection";
    }
    void answerCheck() {
        QFETCH(Check, check);
        QFETCH(Reply, reply);
        QFETCH(QString, outcome);
        TestPlatform platform;
        platform.transport->on("GET", path, reply);
        AppSession session;
        // Built with the session alone, so the client's default rules apply.
        const ApiClient client(session);
        QCOMPARE(outcomeOf(client.send<Thing>(client.request("GET", path), check)), outcome);
    }

    // What each check makes of a failed answer, and what each typed send hands back.
    void checkOutcomes_data() {
        using Failure = Check::Failure;
        QTest::addColumn<Check>("check");
        QTest::addColumn<QString>("as");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("outcome");

        const Check standard;
        // A fallback replaces only the default text: a server "message" still wins, even when no
        // HTTP answer came (status -1).
        const Check fallback = Check::withFallback(QStringLiteral("拉取站内信失败"));
        // With this failure mode, a body that is not JSON means a bad server response. A JSON body
        // is read as the standard check reads it.
        const Check badWithoutBody{.failure = Failure::ServerMessageOrBadResponse};
        // raise turns the ApiError the check would throw into OwnError with the same message. The
        // "%1" text is the fallback when the body has no message.
        const Check own{.text = QStringLiteral("保存失败（%1）"), .raise = Check::raiseAs<OwnError>};
        const QByteArray message = R"({"message":"不存在"})";

        QTest::newRow("server message")
            << standard << "model" << Reply::json(404, message) << "http 404 不存在";
        // An empty "message" is kept as the text rather than replaced by the default, hence the
        // trailing space.
        QTest::newRow("empty server message")
            << standard << "model" << Reply::json(404, R"({"message":""})") << "http 404 ";
        QTest::newRow("fixed fallback, no message")
            << fallback << "model" << Reply::json(500, "<html>") << "http 500 拉取站内信失败";
        QTest::newRow("fixed fallback, server message")
            << fallback << "model" << Reply::json(500, message) << "http 500 不存在";
        QTest::newRow("fixed fallback, no HTTP answer")
            << fallback << "model" << Reply::json(-1, "") << "http -1 拉取站内信失败";
        QTest::newRow("fixed fallback, no HTTP answer with a message")
            << fallback << "model" << Reply::json(-1, message) << "http -1 不存在";
        QTest::newRow("fixed text whatever the body")
            << Check::withFixedText(QStringLiteral("读取失败（%1）")) << "model" << Reply::json(404, message)
            << "http 404 读取失败（404）";
        QTest::newRow("no error body: bad response")
            << badWithoutBody << "model" << Reply::json(502, "<html>") << "bad server response";
        QTest::newRow("error body without message")
            << badWithoutBody << "model" << Reply::json(409, "{}") << "http 409 请求失败（409）";
        QTest::newRow("error body with message")
            << badWithoutBody << "model" << Reply::json(409, message) << "http 409 不存在";
        QTest::newRow("no HTTP answer: bad response")
            << badWithoutBody << "model" << Reply::json(-1, message) << "bad server response";
        QTest::newRow("bad response whatever the body") << Check{.failure = Failure::BadResponse} << "model"
                                                        << Reply::json(404, message) << "bad server response";
        QTest::newRow("own error, server message")
            << own << "model" << Reply::json(404, message) << "own 不存在";
        QTest::newRow("own error, its fallback")
            << own << "model" << Reply::json(500, "") << "own 保存失败（500）";
        QTest::newRow("own error, no HTTP answer") << own << "model" << Reply::json(-1, "") << "own 无响应";
        // raise covers only failed answers: a 200 whose body lacks the key still fails as a plain
        // decoding error.
        QTest::newRow("own error leaves a wrong shape to decoding")
            << own << "model" << Reply::json(200, "{}") << "decoding";
        // decoderErrors lets the decoder's own JsonDecodeError through instead of wrapping it as a
        // decoding ApiError.
        QTest::newRow("decoder's own error")
            << Check{.decoderErrors = true} << "model" << Reply::json(200, "{}") << "decoder error";
        // A void send never parses the body, so non-JSON with 2xx passes.
        QTest::newRow("no body: body unread") << standard << "void" << Reply::json(200, "<html>") << "ok";
        QTest::newRow("no body: 204") << standard << "void" << Reply::json(204, "") << "ok";
        QTest::newRow("no body: failure")
            << standard << "void" << Reply::json(500, message) << "http 500 不存在";
        // Even the raw response passes the check first: the 201 succeeds here but fails under
        // onlyStatus(200) in the next row.
        QTest::newRow("raw answer") << standard << "raw" << Reply::json(201, "<x>") << "ok 201 <x>";
        QTest::newRow("raw answer, checked")
            << Check::onlyStatus(200) << "raw" << Reply::json(201, "<x>") << "http 201 请求失败（201）";
        QTest::newRow("body as it came") << standard << "bytes" << Reply::json(200, "<x>") << "ok <x>";
        // For an optional answer, 204 yields no value instead of a decode attempt.
        QTest::newRow("optional: 204 is nothing")
            << standard << "optional" << Reply::json(204, "") << "ok nothing";
        QTest::newRow("optional: decoded")
            << standard << "optional" << Reply::json(200, thingBody) << "ok ann";
        // noAnswerIsNothing turns status -1 into no value only for this optional send. Without it
        // the same reply fails.
        QTest::newRow("optional: no HTTP answer is nothing where it passes")
            << Check{.noAnswerIsNothing = true} << "optional" << Reply::json(-1, thingBody) << "ok nothing";
        QTest::newRow("optional: no HTTP answer fails elsewhere")
            << standard << "optional" << Reply::json(-1, thingBody) << "http -1 无响应";
        QTest::newRow("optional: failure")
            << standard << "optional" << Reply::json(404, message) << "http 404 不存在";
        QTest::newRow("one field") << standard << "field" << Reply::json(200, thingBody) << "ok ann";
        // The reader gets the raw body bytes: "[1,2]" parses to two elements, giving "ok 2".
        QTest::newRow("reader") << standard << "reader" << Reply::json(200, "[1,2]") << "ok 2";
        QTest::newRow("reader's decode error")
            << standard << "reader" << Reply::json(200, "{}") << "decoding";
        QTest::newRow("reader, decoder's own error")
            << Check{.decoderErrors = true} << "reader" << Reply::json(200, "{}") << "decoder error";
    }
    void checkOutcomes() {
        QFETCH(Check, check);
        QFETCH(QString, as);
        QFETCH(Reply, reply);
        QFETCH(QString, outcome);
        TestPlatform platform;
        platform.transport->on("GET", path, reply);
        AppSession session;
        const ApiClient client(session);
        const HttpRequest request = client.request("GET", path);
        // Passes text straight through for sends whose answer is already the text to compare.
        const auto same = [](const QString &text) { return text; };
        QString came;
        if (as == QLatin1String("model")) {
            came = outcomeOf(client.send<Thing>(request, check), [](const Thing &t) { return t.userName; });
        } else if (as == QLatin1String("void")) {
            came = outcomeOf(client.send<void>(request, check), same);
        } else if (as == QLatin1String("raw")) {
            came = outcomeOf(client.send<HttpResponse>(request, check), [](const HttpResponse &r) {
                return QString::number(r.status) + u' ' + QString::fromUtf8(r.body);
            });
        } else if (as == QLatin1String("bytes")) {
            came = outcomeOf(client.send<QByteArray>(request, check),
                             [](const QByteArray &body) { return QString::fromUtf8(body); });
        } else if (as == QLatin1String("optional")) {
            came = outcomeOf(
                client.send<std::optional<Thing>>(request, check),
                [](const std::optional<Thing> &t) { return t ? t->userName : QStringLiteral("nothing"); });
        } else if (as == QLatin1String("field")) {
            // Given a member pointer, send decodes a Thing and hands back only that field.
            came = outcomeOf(client.send(request, check, &Thing::userName), same);
        } else {
            // parseArray throws on "{}". The failure is reported as decoding unless decoderErrors
            // lets the decoder's own error through.
            const auto count = [](const QByteArray &body) {
                return QString::number(JsonReader::parseArray(body).size());
            };
            came = outcomeOf(client.send(request, check, count), same);
        }
        QCOMPARE(came, outcome);
    }

    // Renewal goes through the session the client was given, not through another one alive beside it.
    void renewsThroughTheGivenSession() {
        TestPlatform platform;
        AppSession given;
        given.setAccessToken(QStringLiteral("old"));
        given.setRefreshToken(QStringLiteral("rt-given"));
        AppSession later;
        later.setAccessToken(QStringLiteral("other"));
        later.setRefreshToken(QStringLiteral("rt-later"));
        // The refresh endpoint answers with the grant fixture, its access token patched to "new".
        platform.transport->on(
            "POST", QStringLiteral("/api/v1/auth/refresh"),
            Reply::json(200, Fixtures::patched("auth/grant.json", {{"access_token", "new"}})));
        // Every other request passes only with the renewed token. The first GET, carrying "old",
        // gets 401, which should trigger one refresh and a retry.
        platform.transport->fallback = [](const HttpRequest &request) {
            return request.header("Authorization") == "Bearer new" ? Reply::json(200, thingBody)
                                                                   : Reply::json(401, "{}");
        };

        const ApiClient client(given);
        QCOMPARE(outcomeOf(client.send<Thing>(client.request("GET", path))), QStringLiteral("ok ann"));
        const QList<HttpRequest> refreshes =
            platform.transport->requestsTo(QStringLiteral("/api/v1/auth/refresh"));
        // Exactly one refresh was made, and it carried the given session's refresh token rather
        // than the other session's.
        QCOMPARE(refreshes.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(refreshes[0].body)["refresh_token"].toString(),
                 QStringLiteral("rt-given"));
        QCOMPARE(given.accessToken(), std::optional<QString>(QStringLiteral("new")));
        // The second session's token is untouched, so renewal wrote only into the session the
        // client holds.
        QCOMPARE(later.accessToken(), std::optional<QString>(QStringLiteral("other")));

        // A bearer client never renews: its 401 is the answer.
        const ApiClient straight(given, Rules::bearer());
        // The token is read when the request is built, so "stale" is sent. Under the bearer rule
        // the resulting 401 is final, and the refresh count stays at one.
        given.setAccessToken(QStringLiteral("stale"));
        QCOMPARE(outcomeOf(straight.send<Thing>(straight.request("GET", path))),
                 QStringLiteral("http 401 请求失败（401）"));
        QCOMPARE(platform.transport->requestsTo(QStringLiteral("/api/v1/auth/refresh")).size(), 1);
    }

    // Everything needed after the first wait is held by the call: the client may go at once.
    void aClientGoneRightAfterSendingStillCompletes_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("outcome");
        // Each reply is delayed by after(20), so the call is still waiting when the client is
        // destroyed.
        QTest::newRow("key rule kept") << Reply::json(200, thingBody).after(20) << "ok ann";
        // The fixed text "失败 %1" yields "失败 500" only if the call kept its own copy of the check.
        QTest::newRow("check kept") << Reply::json(500, "{}").after(20) << "http 500 失败 500";
    }
    void aClientGoneRightAfterSendingStillCompletes() {
        QFETCH(Reply, reply);
        QFETCH(QString, outcome);
        TestPlatform platform;
        platform.transport->on("GET", path, reply);
        AppSession session;
        auto client = std::make_unique<ApiClient>(session);
        QCoro::Task<Thing> task = client->send<Thing>(client->request("GET", path),
                                                      Check::withFixedText(QStringLiteral("失败 %1")));
        // Destroys the client while the task is suspended. The task alone must carry the session
        // reference, key rule and check from here on.
        client.reset();
        // outcomeOf takes the task by value, so it is moved in.
        QCOMPARE(outcomeOf(std::move(task)), outcome);
    }

    // What a screen shows for each kind of failure; nothing for a cancellation.
    void errorTexts_data() {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<std::optional<QString>>("text");
        // Builds a bare TransportError, the form a stream failure takes, as opposed to one wrapped
        // by ApiError::transport.
        const auto transport = [](TransportError::Kind kind) {
            return std::make_exception_ptr(TransportError::fromKind(kind));
        };
        const std::optional<QString> nothing;

        QTest::newRow("http") << std::make_exception_ptr(
                                     ApiError::http(404, QStringLiteral("学习路径不存在")))
                              << std::optional<QString>(QStringLiteral("学习路径不存在"));
        // Unlike a check's failure, which keeps an empty message as is, errorText replaces an
        // empty HTTP message with a generic retry text.
        QTest::newRow("http with an empty message")
            << std::make_exception_ptr(ApiError::http(500, QString()))
            << std::optional<QString>(QStringLiteral("请求失败，请稍后重试"));
        QTest::newRow("decoding") << std::make_exception_ptr(ApiError::decoding())
                                  << std::optional<QString>(QStringLiteral("响应格式不正确"));
        // A cancellation gives no text whether it comes wrapped in an ApiError or bare, so a
        // screen shows nothing.
        QTest::newRow("cancelled call") << std::make_exception_ptr(ApiError::transport(
                                               TransportError::fromKind(TransportError::Kind::Cancelled)))
                                        << nothing;
        QTest::newRow("cancelled stream") << transport(TransportError::Kind::Cancelled) << nothing;
        QTest::newRow("timed out stream") << transport(TransportError::Kind::TimedOut)
                                          << std::optional<QString>(QStringLiteral("请求超时，请稍后重试"));
        QTest::newRow("no connection")
            << transport(TransportError::Kind::NoConnection)
            << std::optional<QString>(QStringLiteral("网络连接失败，请检查网络后重试"));
        // A raw decoder error gets the same text as a decoding ApiError.
        QTest::newRow("raw decode failure")
            << std::make_exception_ptr(JsonDecodeError(QStringLiteral("items"), QStringLiteral("missing")))
            << std::optional<QString>(QStringLiteral("响应格式不正确"));
        QTest::newRow("unknown exception") << std::make_exception_ptr(std::runtime_error("boom"))
                                           << std::optional<QString>(QStringLiteral("请求失败，请稍后重试"));
        // Anything thrown that is not a known failure, even a non-exception value, falls back to
        // the generic text.
        QTest::newRow("not an exception")
            << std::make_exception_ptr(42) << std::optional<QString>(QStringLiteral("请求失败，请稍后重试"));
        // A null exception_ptr means no failure and gives no text.
        QTest::newRow("no failure") << std::exception_ptr() << nothing;
    }
    void errorTexts() {
        QFETCH(std::exception_ptr, failure);
        QFETCH(std::optional<QString>, text);
        QCOMPARE(errorText(failure), text);
    }
};

// Runs the test object under a QCoreApplication without any GUI.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_apiclient.moc"
