/*
 * Exercises the companion chat client end to end. It covers decoding single event-stream events
 * into typed events, building the request body and headers from a turn, and reading whole streamed
 * bodies through the stream's next() loop. It also covers how failures, oversized answers, token
 * renewal and cancellation end a stream. A fake transport from TestPlatform answers most requests,
 * while boundlessAnswers points the platform at a LoopbackServer over RealNetwork instead. Every
 * expected result is a short string made by describe(). readAll drives next() until it yields no
 * event or throws, and keeps both what arrived and the ApiError.
 */
#include "AppSession.h"
#include "Await.h"
#include "CompanionChatClient.h"
#include "Fixtures.h"
#include "LoopbackServer.h"
#include "RealNetwork.h"
#include "TestPlatform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimer>

namespace {

using namespace CompanionEvents;

// Path the chat is posted to. The fake transport and the loopback server are both keyed on it, and
// requestHeaders checks the full URL as the test API base followed by this path.
const QString chatPath = QStringLiteral("/ai/v1/companion/chat:stream");

// One event as a short line, so that a table row states a whole reply.
QString describe(const CompanionEvent &event) {
    // Visits the event variant and picks the branch at compile time. The final else takes any
    // alternative not matched above and reads e.items as Citation entries.
    return std::visit(
        [](const auto &e) -> QString {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, Delta>)
                return "delta " + e.text;
            else if constexpr (std::is_same_v<T, ToolCall>)
                return "tool " + e.skill;
            else if constexpr (std::is_same_v<T, Confirm>) {
                // Arguments come out in the container's own iteration order. The decode table
                // expects them sorted by key: a, b, big, chapter_id and so on.
                QStringList args;
                for (auto it = e.args.begin(); it != e.args.end(); ++it)
                    args << it.key() + "=" + it.value();
                return "confirm " + e.skill + " | " + e.title + " | " + args.join(", ");
            } else if constexpr (std::is_same_v<T, Crisis>) {
                // Each hotline prints as name/number, so a hotline without a number shows as "B/".
                QStringList lines;
                for (const Hotline &h : e.hotlines)
                    lines << h.name + "/" + h.number;
                // An empty text still leaves its separator, which gives the double space in
                // "crisis  | a/".
                return "crisis " + e.text + " | " + lines.join(", ");
            } else if constexpr (std::is_same_v<T, Error>)
                return "error " + e.code + " | " + e.message;
            else if constexpr (std::is_same_v<T, Done>)
                return QStringLiteral("done %1 %2 %3 %4")
                    .arg(e.model.value_or("-"), e.degraded ? "degraded" : "ok", e.location.value_or("-"),
                         e.language.value_or("-"));
            else if constexpr (std::is_same_v<T, Hint>)
                return QStringLiteral("hint %1/%2 %3").arg(e.level).arg(e.maxLevel).arg(e.label);
            else {
                // The index is filled first and then source, title and snippet. An item with index
                // 2, source s, title b and no snippet reads "2:s:b:".
                QStringList items;
                for (const Citation &c : e.items)
                    items << QStringLiteral("%1:%2:%3:%4").arg(c.index).arg(c.source, c.title, c.snippet);
                return "citation " + items.join(", ");
            }
        },
        event.value);
}

// No event prints as "nothing". Both a decode that yields nothing and the end of a stream compare
// against it.
QString describe(const std::optional<CompanionEvent> &event) {
    return event ? describe(*event) : QStringLiteral("nothing");
}

// Builds a turn with hint level 2, which requestBody checks, and empty optional fields. History
// alternates user and assistant, starting with user, and each text is the entry's index followed
// by textLength copies of one character. With textLength 3, entry 3 reads "3字字字".
CompanionTurn turnWithHistory(int entries, int textLength = 5) {
    CompanionTurn turn{QStringLiteral("问题"), 2, {}, QStringLiteral("auto"), {}, {}, {}};
    for (int i = 0; i < entries; ++i)
        turn.history.append({i % 2 ? QStringLiteral("assistant") : QStringLiteral("user"),
                             QString::number(i) + QString(textLength, u'字')});
    return turn;
}

// Result of reading a stream to its end: the described events in order, plus the error that
// stopped it, if any.
struct Outcome {
    QStringList events;
    std::optional<ApiError> failure;
};

// Awaits each next() in turn. An empty optional ends the loop normally, while a thrown ApiError
// ends it and is kept. Events read before the throw stay in the outcome, which the broken-body and
// endless-line rows rely on.
Outcome readAll(CompanionChatStream &stream) {
    Outcome outcome;
    try {
        while (true) {
            auto next = stream.next();
            const std::optional<CompanionEvent> event = Await::result(next);
            if (!event)
                break;
            outcome.events << describe(*event);
        }
    } catch (const ApiError &error) {
        outcome.failure = error;
    }
    return outcome;
}

} // namespace

class TestCompanionStream : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows give an event name, its raw data and the expected description. Mistyped fields fall
    // back to defaults, but a wrong name or invalid JSON yields no event.
    void decode_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("event");

        QTest::newRow("delta") << "delta" << QByteArray(R"({"text":"你好"})") << "delta 你好";
        // A missing or non-string text decodes as empty text rather than rejecting the event.
        QTest::newRow("delta without text") << "delta" << QByteArray("{}") << "delta ";
        QTest::newRow("delta with a number") << "delta" << QByteArray(R"({"text":5})") << "delta ";
        QTest::newRow("tool call") << "tool_call" << QByteArray(R"({"skill":"search"})") << "tool search";
        // Without a title or args, the event gets a fixed default title and no arguments.
        QTest::newRow("confirm, only a skill")
            << "confirm" << QByteArray(R"({"skill":"path.create"})") << "confirm path.create | 确认操作 | ";
        // Each JSON type becomes text: numbers in compact form (1e300 as 1e+300), null as empty,
        // and arrays and objects as compact JSON.
        QTest::newRow("confirm args of every type")
            << "confirm"
            << QByteArray(R"({"skill":"x","title":"T","args":{"chapter_id":12,"f":2.5,"b":true,"n":null,)"
                          R"("a":[1,"x"],"o":{"k":1},"s":"text","big":1e300,"neg":-3}})")
            << "confirm x | T | a=[1,\"x\"], b=true, big=1e+300, chapter_id=12, f=2.5, n=, neg=-3, "
               "o={\"k\":1}, "
               "s=text";
        // Args that are not an object are dropped, and the event keeps the default title.
        QTest::newRow("confirm args not an object")
            << "confirm" << QByteArray(R"({"skill":"x","args":[1]})") << "confirm x | 确认操作 | ";
        QTest::newRow("crisis with hotlines")
            << "crisis"
            << QByteArray(
                   R"({"text":"别怕","hotlines":[{"name":"热线","number":"400 161 9995"},{"name":"B"}]})")
            << "crisis 别怕 | 热线/400 161 9995, B/";
        // One hotline that is not an object drops the whole list. An object hotline missing its
        // number only gets an empty number.
        QTest::newRow("crisis, a hotline that is a string empties the list")
            << "crisis"
            << QByteArray(R"({"text":"t","hotlines":[{"name":"a","number":"1"},{"name":"b"},"c"]})")
            << "crisis t | ";
        // Text is absent here, so the event prints empty text before the separator.
        QTest::newRow("crisis, a numeric number reads as empty")
            << "crisis" << QByteArray(R"({"hotlines":[{"name":"a","number":110}]})") << "crisis  | a/";
        // A missing message is replaced by a fixed default message, while a missing code stays
        // empty.
        QTest::newRow("error without message") << "error" << QByteArray("{}") << "error  | 出错了";
        QTest::newRow("error") << "error" << QByteArray(R"({"code":"busy","message":"忙"})")
                               << "error busy | 忙";
        // Level defaults to 1 and max level to 3.
        QTest::newRow("hint empty") << "hint" << QByteArray("{}") << "hint 1/3 ";
        // A level given as a string or a fraction is not an integer, so the default of 1 is used.
        QTest::newRow("hint level as text") << "hint" << QByteArray(R"({"level":"2"})") << "hint 1/3 ";
        QTest::newRow("hint full") << "hint" << QByteArray(R"({"level":2,"max_level":4,"label":"关键"})")
                                   << "hint 2/4 关键";
        QTest::newRow("hint fraction") << "hint" << QByteArray(R"({"level":2.5})") << "hint 1/3 ";
        // A citation whose items all lack an index decodes to no event at all.
        QTest::newRow("citation without index")
            << "citation" << QByteArray(R"({"items":[{"title":"a"}]})") << "nothing";
        // Only items with an index are kept. The indexless first and third items vanish.
        QTest::newRow("citation, one of three has an index")
            << "citation"
            << QByteArray(R"({"items":[{"title":"a"},{"index":2,"title":"b","source":"s"},{}]})")
            << "citation 2:s:b:";
        // A single non-object item rejects the whole citation, even though the other item has an
        // index.
        QTest::newRow("citation items not objects")
            << "citation" << QByteArray(R"({"items":[{"index":1},2]})") << "nothing";
        QTest::newRow("citation without items") << "citation" << QByteArray("{}") << "nothing";
        QTest::newRow("done empty") << "done" << QByteArray("{}") << "done - ok - -";
        QTest::newRow("done full")
            << "done" << QByteArray(R"({"model":"m","degraded":true,"location":"cn","language":"en-US"})")
            << "done m degraded cn en-US";
        // A number for degraded and for language is the wrong type, so both fall back to their
        // defaults.
        QTest::newRow("done mistyped")
            << "done" << QByteArray(R"({"degraded":1,"language":7})") << "done - ok - -";
        // The payload must be a JSON object. Arrays, strings and numbers yield nothing.
        QTest::newRow("array payload") << "delta" << QByteArray(R"(["a"])") << "nothing";
        QTest::newRow("string payload") << "delta" << QByteArray(R"("a")") << "nothing";
        QTest::newRow("number payload") << "done" << QByteArray("3") << "nothing";
        QTest::newRow("not JSON") << "delta" << QByteArray("{text") << "nothing";
        // Malformed data that Qt's reader alone would take as an object.
        QTest::newRow("raw tab in a string") << "delta" << QByteArray("{\"text\":\"a\tb\"}") << "nothing";
        // These rows need a strict JSON check beyond Qt's reader.
        QTest::newRow("unknown escape") << "delta" << QByteArray(R"({"text":"\x41"})") << "nothing";
        QTest::newRow("number ending in a point")
            << "hint" << QByteArray(R"({"level":2.,"label":"a"})") << "nothing";
        // Names are matched exactly: case-sensitive, never trimmed, and never empty.
        QTest::newRow("capitalised name") << "Delta" << QByteArray(R"({"text":"a"})") << "nothing";
        QTest::newRow("empty name") << "" << QByteArray(R"({"text":"a"})") << "nothing";
        QTest::newRow("name with a trailing space") << "delta " << QByteArray(R"({"text":"a"})") << "nothing";
    }
    void decode() {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QFETCH(QString, event);
        // CompanionEvent::decode returns an optional event, so describe prints "nothing" for a
        // rejected payload.
        QCOMPARE(describe(CompanionEvent::decode(name, data)), event);
    }

    // Only the last 12 history entries are sent, and each text is cut to 2000 characters. With 15
    // entries the first 3 are dropped, so the first sent text is entry 3. A text of "0" plus 2499
    // characters, 2500 in all, keeps its first 2000.
    void requestBody_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("textLength");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("firstSentText");

        QTest::newRow("15 entries send the last 12") << 15 << 3 << 12 << QStringLiteral("3字字字");
        QTest::newRow("3 entries send all") << 3 << 3 << 3 << QStringLiteral("0字字字");
        QTest::newRow("none") << 0 << 3 << 0 << QString();
        QTest::newRow("2500 characters are cut to 2000") << 1 << 2499 << 1 << "0" + QString(1999, u'字');
        QTest::newRow("2000 characters stay whole") << 1 << 1999 << 1 << "0" + QString(1999, u'字');
    }
    void requestBody() {
        QFETCH(int, entries);
        QFETCH(int, textLength);
        QFETCH(int, sent);
        QFETCH(QString, firstSentText);
        const QJsonObject body = CompanionChatClient::body(turnWithHistory(entries, textLength));
        const QJsonArray history = body.value("history").toArray();
        // History must be an array even when the turn has none, as in the "none" row.
        QVERIFY(body.value("history").isArray());
        QCOMPARE(history.size(), sent);
        if (sent > 0) {
            QCOMPARE(history.first().toObject().value("text").toString(), firstSentText);
            // Each sent entry carries exactly role and text.
            QCOMPARE(history.first().toObject().keys(), QStringList({"role", "text"}));
        }
        QCOMPARE(body.value("hint_level").toInt(), 2);
        // QJsonObject keys come back sorted. Only these four appear because the turn's optional
        // fields are empty and are left out.
        QCOMPARE(body.keys(), QStringList({"hint_level", "history", "message", "model_pref"}));
    }

    // A text is cut at a character a reader sees, never inside an emoji sequence.
    void historyCutCountsCharacters() {
        // The family emoji is several code points joined into one visible character. 1999 letters
        // plus it make 2000 characters, so the cut keeps it whole and drops only "bc".
        const QString family = QStringLiteral("👨‍👩‍👧");
        CompanionTurn turn = turnWithHistory(0);
        turn.history.append({"user", QString(1999, u'a') + family + "bc"});
        turn.scene = "qa";
        // An empty language is still sent, as a string.
        turn.language = "";
        turn.subject = "math";
        const QJsonObject body = CompanionChatClient::body(turn);
        QCOMPARE(body.value("history")[0]["text"].toString(), QString(1999, u'a') + family);
        QCOMPARE(body.value("scene").toString(), QStringLiteral("qa"));
        QVERIFY(body.value("language").isString());
        QCOMPARE(body.value("subject").toString(), QStringLiteral("math"));
    }

    // An empty token still yields a Bearer header. Only an absent token leaves Authorization out.
    void requestHeaders_data() {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<std::optional<QByteArray>>("authorization");
        QTest::newRow("no token") << std::optional<QString>() << std::optional<QByteArray>();
        QTest::newRow("empty token") << std::optional<QString>("") << std::optional<QByteArray>("Bearer ");
        QTest::newRow("token") << std::optional<QString>("t1") << std::optional<QByteArray>("Bearer t1");
    }
    void requestHeaders() {
        QFETCH(std::optional<QString>, token);
        QFETCH(std::optional<QByteArray>, authorization);
        // The platform fixture is built before the session and the client call.
        TestPlatform platform;
        AppSession session;
        session.setAccessToken(token);
        const HttpRequest request = CompanionChatClient::request(session, turnWithHistory(0));
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.url.toString(), TestPlatform::apiBase + chatPath);
        QCOMPARE(request.header("Authorization"), authorization);
        QCOMPARE(request.header("Content-Type"), std::optional<QByteArray>("application/json"));
        QCOMPARE(request.header("Accept"), std::optional<QByteArray>("text/event-stream"));
        // The streamed chat request carries a 60000 ms timeout.
        QCOMPARE(request.timeoutMs, 60000);
    }

    // The event-stream reader over whole bodies, through the stream as the chat reads it.
    void lines_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("events");

        QTest::newRow("one name, two data lines")
            << QByteArray("event: delta\ndata: {\"text\":\"a\"}\ndata: {\"text\":\"b\"}\n\n")
            << QStringList{"delta a", "delta b"};
        // Data before any event name has no name to decode under and is dropped.
        QTest::newRow("data before any name") << QByteArray("data: {\"text\":\"a\"}\n") << QStringList{};
        QTest::newRow("blank line keeps the name")
            << QByteArray("event: delta\n\ndata: {\"text\":\"a\"}\n") << QStringList{"delta a"};
        QTest::newRow("event: without a space is ignored")
            << QByteArray("event: delta\nevent:error\ndata: {\"text\":\"a\"}\n") << QStringList{"delta a"};
        QTest::newRow("data: without a space is ignored")
            << QByteArray("event: delta\ndata:{\"text\":\"a\"}\n") << QStringList{};
        // The name keeps its trailing space, so it matches no event, just as in the decode table.
        QTest::newRow("a name ending in a space matches nothing")
            << QByteArray("event: delta \ndata: {\"text\":\"a\"}\n") << QStringList{};
        QTest::newRow("comments and other fields")
            << QByteArray(": hello\nid: 3\nretry: 10\nevent: delta\ndata: {\"text\":\"a\"}\n")
            << QStringList{"delta a"};
        QTest::newRow("events after done are read")
            << QByteArray("event: done\ndata: {}\n\nevent: delta\ndata: {\"text\":\"z\"}\n")
            << QStringList{"done - ok - -", "delta z"};
        QTest::newRow("CRLF") << QByteArray("event: delta\r\ndata: {\"text\":\"a\"}\r\n\r\nevent: "
                                            "done\r\ndata: {\"language\":\"en-US\"}\r\n")
                              << QStringList{"delta a", "done - ok - en-US"};
        // A data line that does not decode is skipped, and the lines after it still count.
        QTest::newRow("undecodable line between two good ones")
            << QByteArray("event: delta\ndata: {\"text\":\"a\"}\ndata: {oops\ndata: {\"text\":\"b\"}\n")
            << QStringList{"delta a", "delta b"};
        // JSON split over two data lines fails on each line, so nothing is shown.
        QTest::newRow("data lines are not joined")
            << QByteArray("event: delta\ndata: {\"text\":\ndata: \"a\"}\n") << QStringList{};
        QTest::newRow("empty body") << QByteArray() << QStringList{};
    }
    void lines() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, events);
        TestPlatform platform;
        AppSession session;
        platform.transport->on("POST", chatPath, FakeTransport::Reply::json(200, body));
        auto stream = CompanionChatClient().stream(session, turnWithHistory(0));
        const Outcome outcome = readAll(*stream);
        // None of these bodies ends in an error, whatever they contain.
        QVERIFY(!outcome.failure);
        QCOMPARE(outcome.events, events);
    }

    // Status 0 marks a transport failure. A JSON error body's message is shown as sent, even when
    // empty; otherwise a fixed text names the status.
    void failures_data() {
        QTest::addColumn<FakeTransport::Reply>("reply");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        using Reply = FakeTransport::Reply;
        QTest::newRow("503 with a message") << Reply::json(503, R"({"code":"x","message":"伙伴在休息"})")
                                            << QStringList{} << 503 << "伙伴在休息";
        QTest::newRow("502 with HTML") << Reply::json(502, "<html>bad gateway</html>") << QStringList{} << 502
                                       << "伙伴暂时不可用（502）";
        // An empty server message is passed on as empty rather than replaced.
        QTest::newRow("500 with an empty message")
            << Reply::json(500, R"({"message":""})") << QStringList{} << 500 << "";
        // The session has an access token but no refresh token, so a 401 is reported as a plain
        // HTTP error.
        QTest::newRow("401 without a session to renew")
            << Reply::json(401, "{}") << QStringList{} << 401 << "伙伴暂时不可用（401）";
        // A status below 200 counts as a failure.
        QTest::newRow("199") << Reply::json(199, "") << QStringList{} << 199 << "伙伴暂时不可用（199）";
        // A reply with no HTTP status gets its own fixed text.
        QTest::newRow("not HTTP") << Reply::json(-1, "") << QStringList{} << -1 << "无响应";
        QTest::newRow("no connection") << Reply::error(TransportError::Kind::NoConnection) << QStringList{}
                                       << 0 << "网络连接失败，请检查网络后重试";
        // Both events before the break are delivered, and then the stream throws a transport
        // failure with status 0.
        QTest::newRow("a body that breaks after two events")
            << Reply::json(200, "event: delta\ndata: {\"text\":\"a\"}\ndata: {\"text\":\"b\"}\n")
                   .brokenAtEnd()
            << QStringList{"delta a", "delta b"} << 0 << "网络连接失败，请检查网络后重试";
    }
    void failures() {
        QFETCH(FakeTransport::Reply, reply);
        QFETCH(QStringList, events);
        QFETCH(int, status);
        QFETCH(QString, message);
        TestPlatform platform;
        AppSession session;
        // A token is set so that the 401 row is a refused token with nothing to renew it.
        session.setAccessToken("t");
        platform.transport->on("POST", chatPath, reply);
        auto stream = CompanionChatClient().stream(session, turnWithHistory(0));
        const Outcome outcome = readAll(*stream);
        QCOMPARE(outcome.events, events);
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->status(), status);
        QCOMPARE(outcome.failure->message(), message);
    }

    // A hostile server over the real network: an endless line ends the reply after the events delivered
    // before it, and an endless error body is read only as far as an error message goes.
    void boundlessAnswers_data() {
        // Each row gives a status head, a start written once, and a chunk the server repeats
        // without end.
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream";
        // Each chunk is 64 KiB of 'x' after "data: ", so the line never ends. The client stops
        // with a too-large error after the two finished events.
        QTest::newRow("an endless line after two events")
            << ok << QByteArray("event: delta\ndata: {\"text\":\"a\"}\ndata: {\"text\":\"b\"}\ndata: ")
            << QByteArray(64 * 1024, 'x') << QStringList{"delta a", "delta b"} << 0
            << "服务器返回的数据过大，请稍后重试";
        // A stream of lines that carry nothing to show is as bounded as one long line.
        QTest::newRow("endless comments after an event")
            << ok << QByteArray("event: delta\ndata: {\"text\":\"a\"}\n")
            << QByteArray(": keep-alive\n").repeated(4096) << QStringList{"delta a"} << 0
            << "服务器返回的数据过大，请稍后重试";
        // Each chunk is 4096 copies of an 11-byte data line, 45056 bytes. The non-JSON 503 body
        // yields the status-based text, and the body is read only as far as an error message
        // needs.
        QTest::newRow("an endless error body")
            << QByteArray("HTTP/1.1 503 Busy\r\nContent-Type: text/event-stream") << QByteArray()
            << QByteArray("data: busy\n").repeated(4096) << QStringList{} << 503 << "伙伴暂时不可用（503）";
    }
    void boundlessAnswers() {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, chunk);
        QFETCH(QStringList, events);
        QFETCH(int, status);
        QFETCH(QString, message);
        LoopbackServer service;
        // The answer stops only after 200 MB, far past anything the client should read.
        service.answer(chatPath.toUtf8(),
                       LoopbackServer::Answer::endless(head, start, chunk, 200 * 1024 * 1024));
        // The AI base URL is pointed at the loopback server, so the real request reaches the
        // answer registered for chatPath.
        TestPlatform platform({{QStringLiteral("QVLAiBaseURL"), service.url("/ai").toString()}});
        RealNetwork real;
        AppSession session;
        session.setAccessToken("t");
        auto stream = CompanionChatClient().stream(session, turnWithHistory(0));
        const Outcome outcome = readAll(*stream);
        QCOMPARE(outcome.events, events);
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->status(), status);
        QCOMPARE(outcome.failure->message(), message);
        // What the server got out before the client hung up includes whatever the loopback socket buffers
        // of both ends took in meanwhile (several MB each on a busy machine); reading on would be 200 MB.
        QVERIFY2(service.sent() < 32 * 1024 * 1024, qPrintable(QString::number(service.sent())));
    }

    // A refused token is renewed once through the session and the turn is sent again.
    void refusedTokenIsRenewed() {
        // The refresh endpoint grants the new access token, and the chat fallback accepts only
        // that token and refuses any other with 401.
        TestPlatform platform;
        AppSession session;
        session.setAccessToken("old");
        session.setRefreshToken("rt");
        platform.transport->on(
            "POST", "/api/v1/auth/refresh",
            FakeTransport::Reply::json(200, Fixtures::patched("auth/grant.json", {{"access_token", "new"}})));
        platform.transport->fallback = [](const HttpRequest &request) {
            return request.header("Authorization") == "Bearer new"
                       ? FakeTransport::Reply::json(200, "event: delta\ndata: {\"text\":\"hi\"}\n")
                       : FakeTransport::Reply::json(401, R"({"message":"登录已失效"})");
        };
        auto stream = CompanionChatClient().stream(session, turnWithHistory(0));
        const Outcome outcome = readAll(*stream);
        QVERIFY(!outcome.failure);
        QCOMPARE(outcome.events, QStringList{"delta hi"});
        // Two chat requests: the refused one with the old token and the repeat with the renewed
        // one.
        QCOMPARE(platform.transport->requestsTo(chatPath).size(), 2);
    }

    // Cancelling ends the reading quietly: what was read stays read, nothing after it arrives, and the
    // request's body is abandoned.
    void cancelEndsWithoutError() {
        TestPlatform platform;
        AppSession session;
        // The reply's remaining body waits on hold, so the second next() is still pending when the
        // timer fires.
        auto hold = std::make_shared<Completion>();
        platform.transport->on(
            "POST", chatPath,
            FakeTransport::Reply::json(200, "event: delta\ndata: {\"text\":\"a\"}\ndata: {\"text\":\"b\"}\n")
                .heldAfter(2, hold));
        auto stream = CompanionChatClient().stream(session, turnWithHistory(0));
        auto first = stream->next();
        QCOMPARE(describe(Await::result(first)), QStringLiteral("delta a"));
        auto second = stream->next();
        // Cancelling first and then releasing hold means the released data arrives after the
        // cancel and must be dropped. The timer runs inside the event loop that Await::result
        // spins.
        QTimer::singleShot(0, [&] {
            stream->cancel();
            hold->finish();
        });
        QCOMPARE(describe(Await::result(second)), QStringLiteral("nothing"));
        QVERIFY(stream->isCancelled());
        // Cancel aborts the transport's stream exactly once.
        QCOMPARE(platform.transport->abortedStreams(), 1);
        // After a cancel, next() keeps ending with no event.
        auto third = stream->next();
        QCOMPARE(describe(Await::result(third)), QStringLiteral("nothing"));
    }

    // A cancel before the answer arrived aborts the request itself.
    void cancelWhileSending() {
        // The delayed reply means cancel happens before any answer arrives.
        TestPlatform platform;
        AppSession session;
        platform.transport->on("POST", chatPath,
                               FakeTransport::Reply::json(200, "event: done\ndata: {}\n").after(20));
        auto stream = CompanionChatClient().stream(session, turnWithHistory(0));
        auto first = stream->next();
        // Cancel is called synchronously, before the pending next() has been awaited.
        stream->cancel();
        QCOMPARE(describe(Await::result(first)), QStringLiteral("nothing"));
        QCOMPARE(platform.transport->abortedStreams(), 1);
    }
};

// Runs the tests under a core application with no GUI. The moc include is needed because the
// Q_OBJECT class lives in this source.
QTEST_GUILESS_MAIN(TestCompanionStream)
#include "tst_companionstream.moc"
