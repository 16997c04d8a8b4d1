/*
 * Tests companion settings: decoding and encoding CompanionSettings with optional persona, name
 * and reminder, mapping raw persona strings to CompanionPersona and its texts, and
 * CompanionSettingsClient's load (GET) and save (PUT) on /api/v1/me/companion. Client tests run on
 * TestPlatform's fake transport: each installs a fallback or route reply, runs a Call on an
 * AppSession, then inspects the recorded requests. A non-2xx status or no answer becomes a
 * CompanionSettingsError. A 2xx body that does not decode becomes an ApiError of kind Decoding,
 * and a transport failure passes through as an ApiError with the transport's kind and message.
 */
#include "ApiError.h"
#include "AppSession.h"
#include "Await.h"
#include "ChatStrings.h"
#include "CompanionSettings.h"
#include "Fixtures.h"
#include "JsonReader.h"
#include "TestPlatform.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

namespace {

// The base carries a path ("/base"), so requestShape can show that the endpoint is appended to it
// rather than replacing it.
const QString base = QStringLiteral("https://api.test.example/base");
// An empty optional that the rows use to mean "field absent".
const std::optional<QString> none;

// Starts from the default bundle and swaps only the API base.
QJsonObject bundleWithBasePath() {
    QJsonObject bundle = TestPlatform::defaultBundle();
    bundle.insert(QStringLiteral("QVLApiBaseURL"), base);
    return bundle;
}

// Builds expected values. The reminder defaults to absent because save takes only a persona and a
// name.
CompanionSettings settings(std::optional<QString> persona, std::optional<QString> name,
                           std::optional<QString> reminder = std::nullopt) {
    return {std::move(persona), std::move(name), std::move(reminder)};
}

using Call = std::function<QCoro::Task<CompanionSettings>(AppSession &)>;

// Calls are wrapped as std::function so that load and save can share one data column and one loop.
Call load() {
    return [](AppSession &s) { return CompanionSettingsClient().load(s); };
}

// Captures persona and name by value, so the lambda stays valid after the data row that built it
// is gone.
Call save(std::optional<QString> persona, std::optional<QString> name) {
    return [=](AppSession &s) { return CompanionSettingsClient().save(persona, name, s); };
}

} // namespace

// Registers the types so that QTest data columns and QFETCH can hold them.
Q_DECLARE_METATYPE(CompanionSettings)
Q_DECLARE_METATYPE(Call)

class TestCompanionSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows pin the decode rules. Unknown keys are ignored and an unknown persona is kept as
    // given. A null counts as absent, while an empty string is a present value. A field of the
    // wrong type, a non-object or an empty body throws JsonDecodeError.
    void decode_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<CompanionSettings>("expected");
        QTest::newRow("empty object: nothing set") << QByteArray("{}") << true << settings(none, none);
        QTest::newRow("all three, other keys ignored")
            << QByteArray(R"({"persona":"calm","name":"小星","reminder":"daily","extra":1})") << true
            << settings("calm", "小星", "daily");
        QTest::newRow("unknown persona kept, null name absent")
            << QByteArray(R"({"persona":"pirate","name":null})") << true << settings("pirate", none);
        QTest::newRow("empty name is a name") << QByteArray(R"({"name":""})") << true << settings(none, "");
        QTest::newRow("name a number") << QByteArray(R"({"name":5})") << false << CompanionSettings();
        QTest::newRow("persona a bool") << QByteArray(R"({"persona":true})") << false << CompanionSettings();
        QTest::newRow("reminder an array")
            << QByteArray(R"({"reminder":[]})") << false << CompanionSettings();
        QTest::newRow("not an object") << QByteArray("[]") << false << CompanionSettings();
        QTest::newRow("empty body") << QByteArray() << false << CompanionSettings();
    }
    void decode() {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        QFETCH(CompanionSettings, expected);
        try {
            const CompanionSettings decoded =
                CompanionSettings::fromJson(JsonReader::parse(body, JsonKeys::AsIs));
            QVERIFY(decodes);
            QVERIFY(decoded == expected);
            // Written back, only the present fields come out, and they read in again unchanged.
            const QJsonObject written = decoded.toJson();
            // The expected size counts the present fields: "all three" gives 3, and "empty name is
            // a name" gives 1 because "" is present.
            QCOMPARE(written.size(),
                     int(bool(expected.persona)) + int(bool(expected.name)) + int(bool(expected.reminder)));
            QVERIFY(CompanionSettings::fromJson(JsonReader(written, JsonKeys::AsIs)) == decoded);
        } catch (const JsonDecodeError &) {
            QVERIFY(!decodes);
        }
    }

    // Equality compares presence as well as value: absent differs from "", and a present reminder
    // breaks equality even when everything else matches.
    void equalityTellsAbsentFromEmpty() {
        QVERIFY(settings(none, none) == CompanionSettings());
        QVERIFY(!(settings(none, "") == settings(none, none)));
        QVERIFY(!(settings("calm", none, "r") == settings("calm", none)));
    }

    // The index is the position in CompanionPersona::all(): cheerful 0, calm 1, strict 2.
    void personaFromRaw_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("index"); // in all(); -1: none
        QTest::newRow("cheerful") << "cheerful" << 0;
        QTest::newRow("calm") << "calm" << 1;
        QTest::newRow("strict") << "strict" << 2;
        QTest::newRow("case matters") << "Calm" << -1;
        QTest::newRow("no trimming") << "calm " << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void personaFromRaw() {
        QFETCH(QString, raw);
        QFETCH(int, index);
        // fromRaw matches exactly: "Calm" and "calm " are both rejected.
        const std::optional<CompanionPersona> persona = CompanionPersona::fromRaw(raw);
        QCOMPARE(persona.has_value(), index >= 0);
        if (persona) {
            QVERIFY(*persona == CompanionPersona::all().at(index));
            // rawValue gives back the very string that was parsed.
            QCOMPARE(persona->rawValue(), raw);
        }
    }

    // Unknown raw values, including a case variant of a known one, show the raw string as label
    // and an empty detail.
    void personaTexts_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("detail");
        QTest::newRow("zh cheerful") << "zh-CN"
                                     << "cheerful"
                                     << "活力伙伴"
                                     << "语气活泼，多鼓励";
        QTest::newRow("en calm") << "en-US"
                                 << "calm"
                                 << "Patient buddy"
                                 << "Explains step by step";
        QTest::newRow("yue strict") << "yue-HK"
                                    << "strict"
                                    << "督學夥伴"
                                    << "簡潔直接，督促你跟計劃完成";
        QTest::newRow("ja cheerful") << "ja-JP"
                                     << "cheerful"
                                     << "元気なパートナー"
                                     << "明るく、たくさん励まします";
        QTest::newRow("unknown: raw label, no detail") << "zh-CN"
                                                       << "pirate"
                                                       << "pirate"
                                                       << "";
        QTest::newRow("unknown in English") << "en-US"
                                            << "Calm"
                                            << "Calm"
                                            << "";
    }
    void personaTexts() {
        QFETCH(QString, code);
        QFETCH(QString, raw);
        QFETCH(QString, label);
        QFETCH(QString, detail);
        const ChatStrings &strings = ChatStrings::forLanguage(code);
        // The static lookups that take a raw string must agree with the member versions on a
        // parsed persona. The member versions are checked only where fromRaw succeeds.
        QCOMPARE(CompanionPersona::label(raw, strings), label);
        QCOMPARE(CompanionPersona::detail(raw, strings), detail);
        if (const std::optional<CompanionPersona> persona = CompanionPersona::fromRaw(raw)) {
            QCOMPARE(persona->label(strings), label);
            QCOMPARE(persona->detail(strings), detail);
        }
    }

    // What goes on the wire: URL on the API base (its path kept), method, headers and the body's keys.
    void requestShape_data() {
        QTest::addColumn<Call>("call");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body"); // empty: no body and no Content-Type
        QTest::addColumn<std::optional<QByteArray>>("authorization");

        // Rows without a token expect no Authorization header at all, not an empty one.
        const std::optional<QString> tok = QStringLiteral("tok");
        const std::optional<QByteArray> bearer = QByteArray("Bearer tok");
        QTest::newRow("load") << load() << tok << QByteArray("GET") << QByteArray() << bearer;
        QTest::newRow("load without token")
            << load() << none << QByteArray("GET") << QByteArray() << std::optional<QByteArray>();
        QTest::newRow("persona only") << save("strict", none) << tok << QByteArray("PUT")
                                      << QByteArray(R"({"persona":"strict"})") << bearer;
        QTest::newRow("name only") << save(none, "小星") << tok << QByteArray("PUT")
                                   << QByteArray(R"({"name":"小星"})") << bearer;
        QTest::newRow("both, without token")
            << save("calm", "Star") << none << QByteArray("PUT")
            << QByteArray(R"({"name":"Star","persona":"calm"})") << std::optional<QByteArray>();
        QTest::newRow("empty name sent as it is") << save("calm", "") << tok << QByteArray("PUT")
                                                  << QByteArray(R"({"name":"","persona":"calm"})") << bearer;
        QTest::newRow("nothing given")
            << save(none, none) << tok << QByteArray("PUT") << QByteArray("{}") << bearer;
    }
    void requestShape() {
        QFETCH(Call, call);
        QFETCH(std::optional<QString>, token);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        QFETCH(std::optional<QByteArray>, authorization);

        TestPlatform platform(bundleWithBasePath());
        // Every request gets the same reply, so each call yields settings("calm", none) whatever
        // was sent. This keeps the checks below on the request alone.
        platform.transport->fallback = [](const HttpRequest &) {
            return FakeTransport::Reply::json(200, R"({"persona":"calm"})");
        };
        AppSession session;
        session.setAccessToken(token);
        QVERIFY(Await::result(call(session)) == settings("calm", none));

        // Exactly one request: a 200 answer leads to no retry and no refresh.
        QCOMPARE(platform.transport->requests.size(), 1);
        const HttpRequest &sent = platform.transport->requests.first();
        QCOMPARE(sent.method, method);
        // The path comes after "/base", not after the host root.
        QCOMPARE(sent.url.toString(QUrl::FullyEncoded), base + "/api/v1/me/companion");
        // Load and save both carry a 60 000 ms timeout.
        QCOMPARE(sent.timeoutMs, 60000);
        QCOMPARE(sent.header("Authorization"), authorization);
        // Content-Type is set only when a body is sent. The GET has none, while save(none, none)
        // still sends "{}" with it.
        QCOMPARE(sent.header("Content-Type"),
                 body.isEmpty() ? std::nullopt : std::optional<QByteArray>("application/json"));
        // Key order is not fixed: compare the objects.
        QCOMPARE(QJsonDocument::fromJson(sent.body).object(), QJsonDocument::fromJson(body).object());
        // An empty body and "{}" both parse to an empty object at the line above. Only this check
        // tells them apart.
        QCOMPARE(sent.body.isEmpty(), body.isEmpty());
    }

    // The answer check, the same for the load and the save.
    void answerCheck_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Status -1 is the row for a request that got no HTTP answer.
        QTest::addColumn<QString>("outcome"); // "ok", "settings" (CompanionSettingsError), "decoding"
        QTest::addColumn<QString>("message");

        const QByteArray stored = R"({"persona":"cheerful","name":"小星"})";
        // Statuses 200 to 299 count as success, both ends included. 199 and 300 fail.
        QTest::newRow("200") << 200 << stored << "ok"
                             << "";
        QTest::newRow("299 is a success") << 299 << stored << "ok"
                                          << "";
        // With no usable message, the error text is a fixed failure text with the status in
        // brackets.
        QTest::newRow("199 fails") << 199 << stored << "settings"
                                   << "保存失败（199）";
        QTest::newRow("300 fails") << 300 << stored << "settings"
                                   << "保存失败（300）";
        // A message that is present and a string is used as it is, even when empty. A code alone,
        // a message that is not a string, a body that is not JSON, or an empty body all fall back
        // to the fixed text.
        QTest::newRow("403 with an empty message") << 403 << QByteArray(R"({"message":""})") << "settings"
                                                   << "";
        QTest::newRow("409 with a message")
            << 409 << QByteArray(R"({"code":"bad_name","message":"名字太长"})") << "settings"
            << "名字太长";
        QTest::newRow("404 without body") << 404 << QByteArray() << "settings"
                                          << "保存失败（404）";
        QTest::newRow("500 with a code only") << 500 << QByteArray(R"({"code":"E500"})") << "settings"
                                              << "保存失败（500）";
        QTest::newRow("500 not JSON") << 500 << QByteArray("<html/>") << "settings"
                                      << "保存失败（500）";
        QTest::newRow("message of wrong type") << 400 << QByteArray(R"({"message":1})") << "settings"
                                               << "保存失败（400）";
        // A 2xx answer whose body does not decode throws ApiError of kind Decoding, not a settings
        // error.
        QTest::newRow("200 with empty body") << 200 << QByteArray() << "decoding"
                                             << "响应格式不正确";
        QTest::newRow("200 with a number as name") << 200 << QByteArray(R"({"name":1})") << "decoding"
                                                   << "响应格式不正确";
        QTest::newRow("no HTTP answer") << -1 << QByteArray() << "settings"
                                        << "无响应";
    }
    void answerCheck() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        QFETCH(QString, message);

        TestPlatform platform;
        // Captures status and body by value for the lambda.
        platform.transport->fallback = [=](const HttpRequest &) {
            return FakeTransport::Reply::json(status, body);
        };
        AppSession session;
        // Both calls get the same reply, so each row checks load and save alike. The stored body
        // matches settings("cheerful", "小星").
        for (const Call &call : {load(), save("cheerful", "小星")}) {
            try {
                const CompanionSettings answer = Await::result(call(session));
                QCOMPARE(outcome, QStringLiteral("ok"));
                QVERIFY(answer == settings("cheerful", "小星"));
            } catch (const CompanionSettingsError &error) {
                QCOMPARE(outcome, QStringLiteral("settings"));
                QCOMPARE(error.message(), message);
            } catch (const ApiError &error) {
                QCOMPARE(outcome, QStringLiteral("decoding"));
                QCOMPARE(error.kind(), ApiError::Kind::Decoding);
                QCOMPARE(error.message(), message);
            }
        }
        // Two requests in all, one per call: no row leads to a repeat.
        QCOMPARE(platform.transport->requests.size(), 2);
    }

    // A TimedOut transport failure becomes an ApiError of the same kind, carrying the transport's
    // own message.
    void transportFailurePassesThrough() {
        TestPlatform platform;
        platform.transport->fallback = [](const HttpRequest &) {
            return FakeTransport::Reply::error(TransportError::Kind::TimedOut);
        };
        AppSession session;
        try {
            Await::result(CompanionSettingsClient().load(session));
            QFAIL("a transport failure must be thrown");
        } catch (const ApiError &error) {
            QCOMPARE(error.kind(), ApiError::Kind::TimedOut);
            QCOMPARE(error.message(), TransportError::fromKind(TransportError::Kind::TimedOut).message());
        }
    }

    // A refused token is renewed by the session, which sends the repeat with the renewed token.
    void refusedTokenIsRenewedByTheSession() {
        TestPlatform platform;
        AppSession session;
        session.setAccessToken(QStringLiteral("old"));
        session.setRefreshToken(QStringLiteral("rt"));
        // The refresh route answers with the grant fixture, its access_token replaced by "new".
        platform.transport->on(
            "POST", QStringLiteral("/api/v1/auth/refresh"),
            FakeTransport::Reply::json(200, Fixtures::patched("auth/grant.json", {{"access_token", "new"}})));
        // Any settings request not carrying "Bearer new" gets a 401, so the save succeeds only
        // after the refresh.
        platform.transport->fallback = [](const HttpRequest &request) {
            return request.header("Authorization") == "Bearer new"
                       ? FakeTransport::Reply::json(200, R"({"persona":"strict"})")
                       : FakeTransport::Reply::json(401, R"({"message":"登录已失效"})");
        };
        QVERIFY(Await::result(CompanionSettingsClient().save("strict", none, session)) ==
                settings("strict", none));
        // requestsTo keeps only the settings path, which leaves out the refresh POST.
        const QList<HttpRequest> sent = platform.transport->requestsTo(CompanionSettingsClient::settingsPath);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].header("Authorization"), std::optional<QByteArray>("Bearer old"));
        QCOMPARE(sent[1].header("Authorization"), std::optional<QByteArray>("Bearer new"));
        // The repeat sends the same body as the refused first try.
        QCOMPARE(sent[1].body, sent[0].body);
    }
};

QTEST_GUILESS_MAIN(TestCompanionSettings)
#include "tst_companionsettings.moc"
