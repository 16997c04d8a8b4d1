// The onboarding client: the shape of its requests, the step name as one escaped path segment, the answer
// check with its own fallback text, and the decoding rules of the overview and the learning profile.
#include "AppSession.h"
#include "Await.h"
#include "ErrorText.h"
#include "OnboardingAPIClient.h"
#include "TestPlatform.h"

#include <QTest>

#include <functional>

namespace {

// Every expected URL in requestShape is this base joined with an API path, so the client must
// build request URLs from the bundle's base-URL value.
const QString base = QStringLiteral("https://api.test.example/base");
// A valid overview body that send and sendStep calls get as their 200 answer, so their decoding
// succeeds and only the request itself is under test.
const QByteArray overviewJson = R"({"steps":[{"step":"goal","status":"done"}],"finished":false,)"
                                R"("next_step":"diagnosis"})";
// The smallest learning-profile body that decodes: profileDecoding shows that filled is its only
// required key.
const QByteArray profileJson = R"({"filled":true,"grade":7})";

// Copies the platform's default bundle and overrides the base-URL key, so requestShape can compare
// whole URLs. The other tests use the default bundle because they never look at the URL.
QJsonObject bundleWithBasePath() {
    QJsonObject bundle = TestPlatform::defaultBundle();
    bundle.insert(QStringLiteral("QVLApiBaseURL"), base);
    return bundle;
}

// A call and the body its answer needs.
struct Call {
    // Runs one client call on the given session and blocks in Await::result, so an ApiError or
    // JsonDecodeError from the call reaches the test as an exception.
    std::function<void(AppSession &)> run;
    // The body a 200 must carry for this call's decoding to succeed. answerCheck falls back to it
    // when a row's body is empty.
    QByteArray answer;
};

// Captures everything by value, so the Call can sit in a test-data row and run later. It reaches
// the generic send with any method and path and expects an overview answer.
Call overview(const QByteArray &method, const QString &path, std::optional<QJsonObject> body = {}) {
    return {[=](AppSession &s) { Await::result(OnboardingAPIClient().send(method, path, body, s)); },
            overviewJson};
}
// sendStep picks PUT and the path from the step name on its own, as the step rows in
// requestShape_data show.
Call step(const QString &name, bool skip, const QJsonObject &answers) {
    return {[=](AppSession &s) { Await::result(OnboardingAPIClient().sendStep(name, skip, answers, s)); },
            overviewJson};
}
// The client fixes the learning-profile path; the caller chooses only the method and the optional
// JSON body.
Call profile(const QByteArray &method, std::optional<QJsonObject> body = {}) {
    return {[=](AppSession &s) { Await::result(OnboardingAPIClient().sendLearningProfile(method, body, s)); },
            profileJson};
}

// Flattens an overview into one comparable line. For example, overviewJson gives "[goal:done]
// finished=0 next=diagnosis", and an absent next step prints as none.
QString describe(const OnboardingOverview &o) {
    QStringList steps;
    for (const OnboardingStepState &s : o.steps)
        steps.append(s.step + u':' + s.status);
    return QStringLiteral("[%1] finished=%2 next=%3")
        .arg(steps.join(u','), o.finished ? QStringLiteral("1") : QStringLiteral("0"),
             o.nextStep.value_or(QStringLiteral("none")));
}

// Absent fields print as "-", so a missing key and a null read alike. The field order matches the
// expected column in profileDecoding_data.
QString describe(const LearningProfile &p) {
    const auto text = [](const std::optional<QString> &v) { return v.value_or(QStringLiteral("-")); };
    const auto number = [](const std::optional<qint64> &v) {
        return v ? QString::number(*v) : QStringLiteral("-");
    };
    return QStringList{text(p.role),           text(p.nickname),
                       text(p.stage),          number(p.grade),
                       text(p.province),       text(p.city),
                       text(p.edition),        text(p.school),
                       number(p.dailyMinutes), p.filled ? QStringLiteral("filled") : QStringLiteral("open")}
        .join(u'|');
}

// The outcome of the client's reading of a 200 whose body is `body`, as `Model`: its description, or "fails".
template <typename Model>
QString decoded(const QByteArray &body) {
    // Uses the client's own key rules and decoder errors, so these rows follow what the client
    // does with a 200 body without going through any transport.
    try {
        return describe(ApiClient::decode<Model>(body, OnboardingAPIClient::rules().keys,
                                                 OnboardingAPIClient::check().decoderErrors));
    } catch (const JsonDecodeError &) {
        // Every decode failure becomes the one word "fails"; the text a screen shows for it is
        // checked in answerCheck.
        return QStringLiteral("fails");
    }
}

} // namespace

// Lets QTest hold a Call as a column type.
Q_DECLARE_METATYPE(Call)

class TestOnboardingAPIClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requestShape_data() {
        QTest::addColumn<Call>("call");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("url");
        // The body is compared as exact bytes, so key order and compact formatting are part of the
        // expected request.
        QTest::addColumn<QByteArray>("body"); // empty: no body and no Content-Type
        using T = std::optional<QString>;
        const QString onboarding = base + "/api/v1/me/onboarding";
        const QString learningProfile = base + "/api/v1/me/learning-profile";
        const QJsonObject goal{{"target", "keep_up"}, {"weekly_minutes", 180}};
        // The overview is fetched with a plain GET on the onboarding path and carries no body.
        QTest::newRow("overview") << overview("GET", "/api/v1/me/onboarding") << T("tok") << QByteArray("GET")
                                  << onboarding << QByteArray();
        // Signing out changes only the Authorization header; the request is still sent.
        QTest::newRow("overview, signed out") << overview("GET", "/api/v1/me/onboarding") << T()
                                              << QByteArray("GET") << onboarding << QByteArray();
        // The step body wraps the answers object and the skip flag, with "answers" before "skip".
        QTest::newRow("step answers")
            << step("goal", false, goal) << T("tok") << QByteArray("PUT") << onboarding + "/goal"
            << QByteArray(R"({"answers":{"target":"keep_up","weekly_minutes":180},"skip":false})");
        // A skipped step still sends an empty answers object instead of leaving the key out.
        QTest::newRow("step skipped")
            << step("contract", true, {}) << T() << QByteArray("PUT") << onboarding + "/contract"
            << QByteArray(R"({"answers":{},"skip":true})");
        // The name is percent-encoded as one segment, so "/", "?", "#" and "=" cannot change the
        // path, query or fragment. The dots are unreserved and stay as written.
        QTest::newRow("step name climbing out")
            << step("../../admin?x=1#y", true, {}) << T("tok") << QByteArray("PUT")
            << onboarding + "/..%2F..%2Fadmin%3Fx%3D1%23y" << QByteArray(R"({"answers":{},"skip":true})");
        QTest::newRow("profile") << profile("GET") << T("tok") << QByteArray("GET") << learningProfile
                                 << QByteArray();
        QTest::newRow("profile saved, signed out")
            << profile("PUT", QJsonObject{{"grade", 7}}) << T() << QByteArray("PUT") << learningProfile
            << QByteArray(R"({"grade":7})");
    }
    void requestShape() {
        QFETCH(Call, call);
        QFETCH(std::optional<QString>, token);
        QFETCH(QByteArray, method);
        QFETCH(QString, url);
        QFETCH(QByteArray, body);

        TestPlatform platform(bundleWithBasePath());
        // Every request gets a 200 with the call's valid body, so the call finishes and exactly
        // one request is recorded.
        platform.transport->fallback = [&](const HttpRequest &) {
            return FakeTransport::Reply::json(200, call.answer);
        };
        AppSession session;
        session.setAccessToken(token);
        call.run(session);

        QCOMPARE(platform.transport->requests.size(), 1);
        const HttpRequest &sent = platform.transport->requests.first();
        QCOMPARE(sent.method, method);
        // FullyEncoded keeps escapes such as %2F as written, so an escaped segment cannot pass by
        // being decoded back into a slash.
        QCOMPARE(sent.url.toString(QUrl::FullyEncoded), url);
        // A token turns into a Bearer header. Without a token the header is missing altogether,
        // not sent empty.
        QCOMPARE(sent.header("Authorization"),
                 token ? std::optional<QByteArray>("Bearer " + token->toUtf8()) : std::nullopt);
        // Every request is expected to carry a 60000 ms timeout.
        QCOMPARE(sent.timeoutMs, 60000);
        QCOMPARE(sent.body, body);
        // Content-Type is set exactly when there is a body, so GET requests carry neither.
        QCOMPARE(sent.header("Content-Type"),
                 body.isEmpty() ? std::nullopt : std::optional<QByteArray>("application/json"));
    }

    void stepPath_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<std::optional<QString>>("path");
        using P = std::optional<QString>;
        const QString prefix = QStringLiteral("/api/v1/me/onboarding/");
        QTest::newRow("goal") << "goal" << P(prefix + "goal");
        QTest::newRow("diagnosis") << "diagnosis" << P(prefix + "diagnosis");
        QTest::newRow("contract") << "contract" << P(prefix + "contract");
        // Unreserved characters (letters, digits, "_", ".", "-", "~") are left as they are.
        QTest::newRow("unreserved kept") << "step_2.b-c~" << P(prefix + "step_2.b-c~");
        QTest::newRow("slash") << "a/b" << P(prefix + "a%2Fb");
        QTest::newRow("query") << "a?skip=1" << P(prefix + "a%3Fskip%3D1");
        QTest::newRow("fragment") << "a#b" << P(prefix + "a%23b");
        // An existing "%" is escaped again as %25, so a name that looks encoded already cannot
        // turn into a slash on the server.
        QTest::newRow("escape sign") << "a%2Fb" << P(prefix + "a%252Fb");
        QTest::newRow("space and plus") << "a b+c" << P(prefix + "a%20b%2Bc");
        // Non-ASCII text is escaped byte by byte from its UTF-8 form.
        QTest::newRow("chinese") << "目标" << P(prefix + "%E7%9B%AE%E6%A0%87");
        // Only "." and ".." on their own are refused; three dots make an ordinary segment.
        QTest::newRow("dots inside") << "..." << P(prefix + "...");
        // A name that cannot be a single segment gives nullopt instead of a path.
        QTest::newRow("empty") << "" << P();
        QTest::newRow("dot") << "." << P();
        QTest::newRow("dot dot") << ".." << P();
    }
    void stepPath() {
        QFETCH(QString, step);
        QFETCH(std::optional<QString>, path);
        QCOMPARE(OnboardingAPIClient::stepPath(step), path);
    }

    // A step that cannot be a segment is refused before anything is sent.
    void unusableStepSendsNothing() {
        TestPlatform platform;
        AppSession session;
        try {
            // The default platform is enough here, because the call must fail before it uses the
            // URL or the transport.
            Await::result(OnboardingAPIClient().sendStep(QStringLiteral(".."), true, {}, session));
            QFAIL("an unusable step name must fail");
        } catch (const ApiError &error) {
            // The refusal is reported with the Decoding kind, not as an Http error, because no
            // HTTP exchange takes place.
            QCOMPARE(error.kind(), ApiError::Kind::Decoding);
        }
        QVERIFY(platform.transport->requests.isEmpty());
    }

    // How each answer comes back: decoded, the server's message, "请求失败" (never with the status), or the
    // decoder's own error.
    void answerCheck_data() {
        QTest::addColumn<Call>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body"); // empty: the call's own good answer
        QTest::addColumn<QString>("outcome"); // "ok", "http <status>", "decoder"
        QTest::addColumn<QString>("text");    // what a screen shows
        const struct {
            const char *name;
            Call call;
        } calls[] = {{"overview", overview("GET", "/api/v1/me/onboarding")},
                     {"step", step("goal", true, {})},
                     {"profile", profile("PUT", QJsonObject{{"grade", 7}})}};
        // Each of the three calls is run against the same table of answers, giving rows named like
        // "step, 500 empty".
        for (const auto &c : calls) {
            const auto row = [&](const char *what, int status, const QByteArray &body, const QString &outcome,
                                 const QString &text) {
                QTest::addRow("%s, %s", c.name, what) << c.call << status << body << outcome << text;
            };
            row("200", 200, {}, "ok", {});
            // A 200 whose body is not JSON, or is only a blank, fails in the decoder rather than
            // as an HTTP error, and shows the decoder's own text.
            row("200 not json", 200, "<html>", "decoder", "响应格式不正确");
            row("200 empty", 200, " ", "decoder", "响应格式不正确");
            row("404 with message", 404, R"({"code":"not_found","message":"没有这个步骤"})", "http 404",
                "没有这个步骤");
            // When the body has no message, the screen text is the fixed fallback and never
            // includes the status number.
            row("500 empty", 500, "", "http 500", "请求失败");
            row("500 object without message", 500, R"({"code":"x"})", "http 500", "请求失败");
            row("502 html", 502, "<html>bad gateway</html>", "http 502", "请求失败");
            // Status -1 still counts as an Http error carrying -1, and a message in its body is
            // still shown.
            row("no HTTP answer", -1, "", "http -1", "请求失败");
            row("no HTTP answer with message", -1, R"({"message":"网关出错"})", "http -1", "网关出错");
        }
    }
    void answerCheck() {
        QFETCH(Call, call);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        QFETCH(QString, text);

        TestPlatform platform;
        platform.transport->fallback = [&](const HttpRequest &) {
            // An empty row body means the call's own valid answer, which lets the "200" row
            // succeed.
            return FakeTransport::Reply::json(status, body.isEmpty() ? call.answer : body);
        };
        AppSession session;
        QString got;
        try {
            call.run(session);
            got = QStringLiteral("ok");
        } catch (const ApiError &error) {
            // Any ApiError that is not of the Http kind records "other". No row expects that, so
            // the final compare fails.
            got = error.kind() == ApiError::Kind::Http ? QStringLiteral("http %1").arg(error.status())
                                                       : QStringLiteral("other");
            // errorText must produce the row's screen text for both ApiError and JsonDecodeError.
            QCOMPARE(errorText(std::current_exception()), std::optional<QString>(text));
        } catch (const JsonDecodeError &) {
            got = QStringLiteral("decoder");
            QCOMPARE(errorText(std::current_exception()), std::optional<QString>(text));
        }
        QCOMPARE(got, outcome);
    }

    void overviewDecoding_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // A missing next_step decodes as absent.
        QTest::newRow("finished, nothing next")
            << QByteArray(R"({"steps":[],"finished":true})") << "[] finished=1 next=none";
        // A step's status is not checked against a set of values; any string is accepted.
        QTest::newRow("next step null")
            << QByteArray(
                   R"({"steps":[{"step":"goal","status":"whatever"}],"finished":false,"next_step":null})")
            << "[goal:whatever] finished=0 next=none";
        QTest::newRow("extra key ignored")
            << QByteArray(R"({"steps":[],"finished":false,"extra":1})") << "[] finished=0 next=none";
        // The key rules accept both next_step and nextStep.
        QTest::newRow("camel case next step")
            << QByteArray(R"({"steps":[],"finished":false,"nextStep":"goal"})") << "[] finished=0 next=goal";
        // steps and finished are required and must have their JSON types; any missing or mistyped
        // part fails the whole overview.
        QTest::newRow("no finished") << QByteArray(R"({"steps":[]})") << "fails";
        QTest::newRow("finished as number") << QByteArray(R"({"steps":[],"finished":1})") << "fails";
        QTest::newRow("no steps") << QByteArray(R"({"finished":true})") << "fails";
        QTest::newRow("step without status")
            << QByteArray(R"({"steps":[{"step":"goal"}],"finished":false})") << "fails";
        QTest::newRow("step not an object")
            << QByteArray(R"({"steps":["goal"],"finished":false})") << "fails";
        // An optional field may be missing or null, but when it is present its type must still be
        // right.
        QTest::newRow("next step a number")
            << QByteArray(R"({"steps":[],"finished":false,"next_step":2})") << "fails";
    }
    void overviewDecoding() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(decoded<OnboardingOverview>(body), expected);
    }

    void profileDecoding_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>(
            "expected"); // role|nickname|stage|grade|province|city|edition|school|minutes
        QTest::newRow("only filled") << QByteArray(R"({"filled":false})") << "-|-|-|-|-|-|-|-|-|open";
        QTest::newRow("everything")
            << QByteArray(
                   R"({"role":"student","nickname":"小岚","stage":"初中","grade":7,"province":"河北",)"
                   R"("city":"石家庄","edition":"rj","school":"一中","daily_minutes":45,"filled":true})")
            << "student|小岚|初中|7|河北|石家庄|rj|一中|45|filled";
        // For optional fields, null is treated like a missing key.
        QTest::newRow("nulls are absent")
            << QByteArray(R"({"role":null,"grade":null,"daily_minutes":null,"filled":true})")
            << "-|-|-|-|-|-|-|-|-|filled";
        // As with the overview, the camelCase key is accepted alongside the snake_case one.
        QTest::newRow("camel case minutes")
            << QByteArray(R"({"dailyMinutes":30,"filled":true})") << "-|-|-|-|-|-|-|-|30|filled";
        QTest::newRow("extra keys ignored")
            << QByteArray(R"({"filled":true,"avatar":"x","grade":12})") << "-|-|-|12|-|-|-|-|-|filled";
        // Numeric fields need a JSON number; a quoted number fails.
        QTest::newRow("grade as text") << QByteArray(R"({"grade":"7","filled":true})") << "fails";
        // Integer fields reject a fractional value, but a whole value written with ".0" decodes,
        // as the next row shows.
        QTest::newRow("fractional minutes")
            << QByteArray(R"({"daily_minutes":37.5,"filled":true})") << "fails";
        QTest::newRow("whole number written with a fraction")
            << QByteArray(R"({"daily_minutes":30.0,"filled":true})") << "-|-|-|-|-|-|-|-|30|filled";
        // filled is required; with it missing, the other valid fields do not save the profile.
        QTest::newRow("no filled") << QByteArray(R"({"grade":7,"daily_minutes":30})") << "fails";
    }
    void profileDecoding() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(decoded<LearningProfile>(body), expected);
    }
};

QTEST_GUILESS_MAIN(TestOnboardingAPIClient)
#include "tst_onboardingapiclient.moc"
