// The inbox's messages as they arrive (a bare array, which keys are needed, ids exact beyond 2^53) and its
// two requests: the list's GET and the mark-read POST cut into runs of at most 50 ids, with every kind of
// answer.
#include "AppSession.h"
#include "Await.h"
#include "ErrorText.h"
#include "Fixtures.h"
#include "InboxAPIClient.h"
#include "InboxFixture.h"
#include "TestPlatform.h"

#include <QJsonDocument>
#include <QTest>

#include <memory>

namespace {

using Reply = FakeTransport::Reply;

// Renewal route that fetch registers under the same "/base" prefix as the list path, so that a 401
// on the list GET can be followed by a refresh and one repeat.
const QString refreshPath = QStringLiteral("/api/v1/auth/refresh");

// One-message list built from inboxMessage(1) with a single key changed. The "missing" rows pass a
// default QJsonValue, which is Undefined, while the "null" rows pass QJsonValue::Null, so each row
// shows how the decoder treats that one change.
QByteArray withChange(const QString &location, const QJsonValue &value) {
    return inboxAnswer({Fixtures::with(inboxMessage(1), location, value)});
}

// Status -1 models an exchange that produced no HTTP status. The rows expect it to surface as an
// Http error carrying status -1, not as a transport failure, and a body given here can still
// supply the message.
Reply noHttpAnswer(const QByteArray &body = {}) {
    Reply reply;
    reply.status = -1;
    reply.body = body;
    return reply;
}

// "ok <count>", "http <status> <message>", "decoder", "offline" or "other".
QString outcomeOf(std::exception_ptr failure) {
    // Rethrowing is the only way to inspect the type behind an exception_ptr. A null pointer must
    // never reach it: fetch passes current_exception from inside a catch, and markRead passes
    // result.failure only after checking it.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &error) {
        // Status and message both go into the text, so a row can tell the server's message from
        // the client's fallback. An empty message leaves a trailing space, for example "http 500
        // ".
        if (error.kind() == ApiError::Kind::Http)
            return QStringLiteral("http %1 %2").arg(error.status()).arg(error.message());
        // Every ApiError kind other than Http and NoConnection becomes "other", so rows cannot
        // tell those kinds apart.
        return error.kind() == ApiError::Kind::NoConnection ? QStringLiteral("offline")
                                                            : QStringLiteral("other");
    } catch (const JsonDecodeError &) {
        // A list that fails to decode arrives as JsonDecodeError rather than ApiError, which is
        // what the "200 items envelope" row expects as "decoder".
        return QStringLiteral("decoder");
    } catch (...) {
        return QStringLiteral("other");
    }
}

// Reads back the ids one mark-read POST carried in its {"ids":[...]} body. A body that is not a
// JSON object, or has no "ids" array, gives an empty list, so a run with a malformed body would
// show up as size 0.
QList<qint64> idsOf(const HttpRequest &request) {
    QList<qint64> ids;
    const QJsonArray list = QJsonDocument::fromJson(request.body).object().value("ids").toArray();
    for (const QJsonValue &id : list)
        ids.append(id.toInteger());
    return ids;
}

// count consecutive ids starting at 9000, so firstIds(3) is {9000, 9001, 9002} and firstIds(0) is
// empty. Distinct ids let the order checks in markRead catch any id that is reordered or repeated.
QList<qint64> firstIds(int count) {
    QList<qint64> ids;
    for (int i = 0; i < count; ++i)
        ids.append(9000 + i);
    return ids;
}

} // namespace

// Registers Reply with the meta-type system so QTest data columns can hold QList<Reply>.
Q_DECLARE_METATYPE(FakeTransport::Reply)

class TestInboxClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows fall into three groups: spellings and absent or null references that still decode,
    // ids beyond double precision that must survive exactly, and shapes that reject the whole
    // list.
    void decoding_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome"); // "ids ..." with refs as "<id>:<refType>/<refId>", or "fails"

        // The expected references study_report/88 come from the inboxMessage fixture for both
        // messages. Only the ids, and their order, separate the two in the outcome.
        const auto two = inboxAnswer({inboxMessage(1), inboxMessage(2, "anything_new", true)});
        QTest::newRow("two in server order") << two << "1:study_report/88 2:study_report/88";
        // An empty array is a valid empty inbox, not a failure. Joining no parts gives the empty
        // string.
        QTest::newRow("empty array") << QByteArray("[]") << "";
        // Here both reference keys are removed, and in the next row both are null. Either way
        // refType and refId must come out as empty optionals, printed "-/-".
        QTest::newRow("refs missing")
            << inboxAnswer({Fixtures::with(Fixtures::with(inboxMessage(1), "ref_type", QJsonValue()),
                                           "ref_id", QJsonValue())})
            << "1:-/-";
        QTest::newRow("refs null") << inboxAnswer({Fixtures::with(
                                          Fixtures::with(inboxMessage(1), "ref_type", QJsonValue::Null),
                                          "ref_id", QJsonValue::Null)})
                                   << "1:-/-";
        // Camel-case spellings are accepted as well: refId gives the reference 4, and createdAt
        // satisfies the timestamp that the "created_at missing" row shows is required. With no
        // refType, the type prints as "-".
        QTest::newRow("camel-case keys")
            << QByteArray(
                   R"([{"id":3,"kind":"k","title":"t","body":"b","refId":4,"createdAt":"x","read":true}])")
            << "3:-/4";
        QTest::newRow("extra keys ignored") << withChange("priority", "high") << "1:study_report/88";
        // 9007199254740993 is 2^53+1, the first integer a double cannot hold, and the reference is
        // the largest qint64. The row fails if either value passes through a double on the way.
        QTest::newRow("id beyond 2^53 kept exactly")
            << QByteArray(
                   R"([{"id":9007199254740993,"kind":"k","title":"t","body":"b","ref_id":9223372036854775807,)"
                   R"("created_at":"x","read":false}])")
            << "9007199254740993:-/9223372036854775807";

        // Rows built here expect listFromJson to throw JsonDecodeError instead of returning a
        // list.
        const auto fails = [](const char *name, const QByteArray &body) {
            QTest::newRow(name) << body << "fails";
        };
        // The list must be a bare top-level array; the same messages wrapped in an "items" object
        // are rejected.
        fails("items envelope", R"({"items":[]})");
        // Types are strict: "read" must be a JSON boolean and "id" a JSON integer. Text such as
        // "false" or "1", and the fractional 1.5, are all rejected instead of being converted.
        fails("read missing", withChange("read", QJsonValue()));
        fails("read as text", withChange("read", "false"));
        fails("id as text", withChange("id", "1"));
        fails("fractional id", withChange("id", 1.5));
        fails("title null", withChange("title", QJsonValue::Null));
        fails("created_at missing", withChange("created_at", QJsonValue()));
        fails("ref_id as text", withChange("ref_id", "88"));
        // A single bad element rejects the whole list rather than being skipped, so no partial
        // inbox is returned.
        fails("one bad element fails the list",
              inboxAnswer({inboxMessage(1), Fixtures::with(inboxMessage(2), "kind", QJsonValue())}));
        fails("element not an object", "[1]");
        fails("not JSON", "[{");
        fails("empty body", "");
    }
    // If decoding throws in a row that expected a list, QVERIFY2 fails with the decoder's own
    // text. If a "fails" row decodes instead, the QCOMPARE against "fails" catches it.
    void decoding() {
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        try {
            QStringList got;
            // Every row passes 50 as the second argument, and no row holds more than two messages.
            for (const InboxMessage &m : InboxMessage::listFromJson(body, 50))
                got << QStringLiteral("%1:%2/%3")
                           .arg(m.id)
                           .arg(m.refType.value_or("-"))
                           .arg(m.refId ? QString::number(*m.refId) : QStringLiteral("-"));
            QCOMPARE(got.join(u' '), outcome);
        } catch (const JsonDecodeError &error) {
            QVERIFY2(outcome == QLatin1String("fails"), error.what());
        }
    }

    // The replies answer successive GETs to the list path. The authorizations column records the
    // header each GET carried, so its length also shows how many attempts were made.
    void fetch_data() {
        QTest::addColumn<QList<Reply>>("replies");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QList<QByteArray>>("authorizations"); // of each GET sent; "-" for none

        using Q = QList<QByteArray>;
        using T = std::optional<QString>;
        // Two messages decode, giving "ok 2".
        const Reply ok = Reply::json(200, inboxAnswer({inboxMessage(1), inboxMessage(2)}));
        // Refusal whose message must surface in the "401 twice" row once the single renewal is
        // used up.
        const Reply unauthorized = Reply::json(401, R"({"message":"登录已过期"})");
        QTest::newRow("200") << QList<Reply>{ok} << T("tok") << "ok 2" << Q{"Bearer tok"};
        QTest::newRow("200 empty") << QList<Reply>{Reply::json(200, "[]")} << T("tok") << "ok 0"
                                   << Q{"Bearer tok"};
        QTest::newRow("200 items envelope")
            << QList<Reply>{Reply::json(200, R"({"items":[]})")} << T("tok") << "decoder" << Q{"Bearer tok"};
        QTest::newRow("500 with a message")
            << QList<Reply>{Reply::json(500, R"({"message":"服务暂时不可用"})")} << T("tok")
            << "http 500 服务暂时不可用" << Q{"Bearer tok"};
        // When there is no body, or a body without a usable "message", the client's fixed fetch
        // fallback text is used. An empty "message", as in the next row, is kept as is.
        QTest::newRow("500 empty body")
            << QList<Reply>{Reply::json(500, {})} << T("tok") << "http 500 拉取站内信失败" << Q{"Bearer tok"};
        QTest::newRow("500 empty message") << QList<Reply>{Reply::json(500, R"({"message":""})")} << T("tok")
                                           << "http 500 " << Q{"Bearer tok"};
        QTest::newRow("404 code without message") << QList<Reply>{Reply::json(404, R"({"code":"gone"})")}
                                                  << T("tok") << "http 404 拉取站内信失败" << Q{"Bearer tok"};
        // Status -1 is still reported as an Http failure. The fallback text applies unless the
        // body carries a message.
        QTest::newRow("not HTTP") << QList<Reply>{noHttpAnswer()} << T("tok") << "http -1 拉取站内信失败"
                                  << Q{"Bearer tok"};
        QTest::newRow("not HTTP with a message") << QList<Reply>{noHttpAnswer(R"({"message":"网关"})")}
                                                 << T("tok") << "http -1 网关" << Q{"Bearer tok"};
        // A transport-level NoConnection becomes an ApiError of kind NoConnection, reported as
        // "offline".
        QTest::newRow("no connection") << QList<Reply>{Reply::error(TransportError::Kind::NoConnection)}
                                       << T("tok") << "offline" << Q{"Bearer tok"};
        // The first 401 triggers one refresh POST, whose grant supplies the access token "new",
        // and the repeat carries it. A second 401 is not renewed again: its error surfaces after
        // exactly two GETs.
        QTest::newRow("401 renewed, then 200")
            << QList<Reply>{unauthorized, ok} << T("tok") << "ok 2" << Q{"Bearer tok", "Bearer new"};
        QTest::newRow("401 twice") << QList<Reply>{unauthorized, unauthorized} << T("tok")
                                   << "http 401 登录已过期" << Q{"Bearer tok", "Bearer new"};
        // Without a token no Authorization header is sent, and "-" marks that. An empty token
        // still sends "Bearer " with its trailing space.
        QTest::newRow("no token: no header") << QList<Reply>{ok} << T() << "ok 2" << Q{"-"};
        QTest::newRow("empty token still sent") << QList<Reply>{ok} << T("") << "ok 2" << Q{"Bearer "};
    }
    void fetch() {
        QFETCH(QList<Reply>, replies);
        QFETCH(std::optional<QString>, token);
        QFETCH(QString, outcome);
        QFETCH(QList<QByteArray>, authorizations);

        // The base carries a path and a trailing slash. The expected URL below contains "/base/"
        // exactly once, with no doubled slash.
        QJsonObject bundle = TestPlatform::defaultBundle();
        bundle.insert(QStringLiteral("QVLApiBaseURL"), QStringLiteral("https://api.test.example/base/"));
        TestPlatform platform(bundle);
        const QString path = QStringLiteral("/base") + InboxAPIClient::listPath;
        for (const Reply &reply : replies)
            platform.transport->on("GET", path, reply);
        // Refresh is registered under the same base path, and its grant fixture is patched so that
        // the renewed token is "new".
        platform.transport->on(
            "POST", QStringLiteral("/base") + refreshPath,
            Reply::json(200, Fixtures::patched("auth/grant.json", {{"access_token", "new"}})));
        AppSession session;
        session.setAccessToken(token);
        // A refresh token is present so that renewal can proceed in the 401 rows. Rows without a
        // 401 never use it.
        session.setRefreshToken(QStringLiteral("rt"));

        QString got;
        try {
            // Limit 50 shows up below as "?limit=50". Any exception, whatever its type, is turned
            // into an outcome string by the catch.
            got = QStringLiteral("ok %1").arg(Await::result(InboxAPIClient().fetchInbox(50, session)).size());
        } catch (...) {
            got = outcomeOf(std::current_exception());
        }
        QCOMPARE(got, outcome);

        QList<QByteArray> sent;
        // Every GET to the list path is checked, retries included: the same URL, a 60000 ms
        // timeout, and no body and therefore no Content-Type.
        for (const HttpRequest &request : platform.transport->requestsTo(path)) {
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.url.toString(QUrl::FullyEncoded),
                     QStringLiteral("https://api.test.example/base/api/v1/me/inbox?limit=50"));
            QCOMPARE(request.timeoutMs, 60000);
            QVERIFY(request.body.isEmpty());
            QVERIFY(!request.hasHeader("Content-Type"));
            // "-" stands for a missing header so that the list can be compared with the row's
            // column.
            sent.append(request.header("Authorization").value_or("-"));
        }
        QCOMPARE(sent, authorizations);
    }

    // The limit is the only query item, whatever query the configured base carried.
    void fetchQueryReplacesTheBasesQuery() {
        // The ApiClient is built straight from the inbox rules, with no platform or transport, and
        // fetchRequest's URL is inspected without sending it. The base's "lang" query is dropped
        // and the limit 7 passes through.
        const ApiClient client(QUrl(QStringLiteral("https://h.example/base/?lang=zh")),
                               InboxAPIClient::rules());
        QCOMPARE(InboxAPIClient::fetchRequest(client, 7).url.toString(QUrl::FullyEncoded),
                 QStringLiteral("https://h.example/base/api/v1/me/inbox?limit=7"));
    }

    // Runs of at most 50, in order, each after the one before was confirmed; the first failure stops the
    // rest.
    void markRead_data() {
        // count is the number of ids from firstIds to mark. confirmed is how many leading ids the
        // result must report as confirmed, which in every row is a whole number of runs.
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<Reply>>("replies"); // to the successive POSTs; the last keeps answering
        QTest::addColumn<QList<int>>("sizes");     // of the POSTs sent
        QTest::addColumn<int>("confirmed");
        QTest::addColumn<QString>("failure"); // "" for none

        // A 204 with an empty body confirms its run. A later row shows that a 200 with a body that
        // is not JSON confirms its run too, so the body of a success is not decoded.
        const Reply done = Reply::json(204, {});
        // Refusal whose message must come back as the run's failure.
        const Reply tooMany = Reply::json(400, R"({"code":"too_many_ids","message":"一次最多标记 50 条"})");
        using R = QList<Reply>;
        using S = QList<int>;
        // Zero ids send no request at all and end with nothing confirmed and no failure.
        QTest::newRow("none: nothing sent") << 0 << R{done} << S{} << 0 << "";
        QTest::newRow("one") << 1 << R{done} << S{1} << 1 << "";
        QTest::newRow("fifty in one") << 50 << R{done} << S{50} << 50 << "";
        // Runs are filled to 50 before a new one starts: 51 = 50 + 1, and 120 = 50 + 50 + 20.
        QTest::newRow("fifty-one in two") << 51 << R{done} << S{50, 1} << 51 << "";
        QTest::newRow("120 in three") << 120 << R{done} << S{50, 50, 20} << 120 << "";
        QTest::newRow("200 with a body") << 3 << R{Reply::json(200, "not json")} << S{3} << 3 << "";
        // The first run is confirmed, the second is refused, and the third is never sent, so
        // exactly 50 ids are confirmed.
        QTest::newRow("second run fails")
            << 120 << R{done, tooMany} << S{50, 50} << 50 << "http 400 一次最多标记 50 条";
        // A transport failure on the first run confirms nothing and stops after one POST of 50
        // ids.
        QTest::newRow("first run offline")
            << 120 << R{Reply::error(TransportError::Kind::NoConnection)} << S{50} << 0 << "offline";
        // Mark-read has its own fallback text, used for an empty error body and for status -1
        // alike.
        QTest::newRow("500 empty body")
            << 1 << R{Reply::json(500, {})} << S{1} << 0 << "http 500 标记已读失败";
        QTest::newRow("not HTTP") << 2 << R{noHttpAnswer()} << S{2} << 0 << "http -1 标记已读失败";
    }
    void markRead() {
        QFETCH(int, count);
        QFETCH(QList<Reply>, replies);
        QFETCH(QList<int>, sizes);
        QFETCH(int, confirmed);
        QFETCH(QString, failure);

        // The default bundle's base has no path, so routes are registered at "/api/..." and the
        // expected URL has no "/base".
        TestPlatform platform;
        // Every reply is registered for the same route; the column comment above says how they are
        // used across successive POSTs.
        for (const Reply &reply : replies)
            platform.transport->on("POST", InboxAPIClient::readPath, reply);
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));

        const QList<qint64> ids = firstIds(count);
        // Failures come back inside the result rather than being thrown, so Await::result returns
        // even in failing rows.
        const InboxMarkReadResult result = Await::result(InboxAPIClient().markRead(ids, session));
        // Confirmed ids must be a prefix of the input, in input order.
        QCOMPARE(result.confirmed, ids.mid(0, confirmed));
        QCOMPARE(result.failure ? outcomeOf(result.failure) : QString(), failure);

        QList<int> sentSizes;
        QList<qint64> sentIds;
        // Every recorded request is checked, since this route is the only one the platform answers
        // here.
        for (const HttpRequest &request : platform.transport->requests) {
            QCOMPARE(request.method, QByteArray("POST"));
            // The colon stays literal: "%3A" would name another route.
            QCOMPARE(request.url.toString(QUrl::FullyEncoded),
                     QStringLiteral("https://api.test.example/api/v1/me/inbox:read"));
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
            // Counting the ids in each request shows where the runs were cut.
            sentSizes.append(int(idsOf(request).size()));
            sentIds.append(idsOf(request));
        }
        QCOMPARE(sentSizes, sizes);
        QCOMPARE(sentIds, ids.mid(0, sentIds.size())); // in the order given, none twice
    }

    // Ids go out as JSON integers, digit for digit, also where a double would round them.
    void markReadBodyKeepsIdsExact() {
        TestPlatform platform;
        platform.transport->on("POST", InboxAPIClient::readPath, Reply::json(204, {}));
        AppSession session;
        // These are 2^53+1, a negative id and the qint64 maximum. The body must spell each one
        // exactly, in the given order and with no spaces. The session has no token, so the last
        // check expects no Authorization header.
        const QList<qint64> ids{9007199254740993, -1, 9223372036854775807};
        QCOMPARE(Await::result(InboxAPIClient().markRead(ids, session)).confirmed, ids);
        QCOMPARE(platform.transport->requests.value(0).body,
                 QByteArray(R"({"ids":[9007199254740993,-1,9223372036854775807]})"));
        QVERIFY(!platform.transport->requests.value(0).hasHeader("Authorization"));
    }

    // A session closed while its runs go out: the rest still go, with the token it held at the start.
    void markReadOutlivesItsSession() {
        TestPlatform platform;
        // Each answer is delayed with after(5), so the session is destroyed before any run is
        // confirmed.
        platform.transport->on("POST", InboxAPIClient::readPath, Reply::json(204, {}).after(5));
        auto session = std::make_unique<AppSession>();
        session->setAccessToken(QStringLiteral("tok"));
        // The task starts while the session exists, and the session is destroyed right after. The
        // later runs must neither stop nor lose the token.
        auto marking = InboxAPIClient().markRead(firstIds(120), *session);
        session.reset();
        // All 120 ids are confirmed over three POSTs, and each POST still carries the token the
        // session held at the start.
        QCOMPARE(Await::result(marking).confirmed.size(), 120);
        QCOMPARE(platform.transport->requests.size(), 3);
        for (const HttpRequest &request : platform.transport->requests)
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
    }
};

// Runs the slots without a GUI application. The .moc include supplies the meta-object code for the
// test class defined in this .cpp.
QTEST_GUILESS_MAIN(TestInboxClient)
#include "tst_inboxclient.moc"
