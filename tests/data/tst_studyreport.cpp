// The study report as it arrives (which keys it needs, which may be missing or null, which numbers must be
// whole) and its one request: the headers, the renewal on 401, and how every kind of answer comes back.
#include "AppSession.h"
#include "Await.h"
#include "ErrorText.h"
#include "Fixtures.h"
#include "StudyReportClient.h"
#include "TestPlatform.h"

#include <QJsonArray>
#include <QTest>

namespace {

using Reply = FakeTransport::Reply;
using Change = Fixtures::Change;

// The fixture file that report() reads before applying its changes.
const QString reportFile = QStringLiteral("home/study-report.json");
const QString refreshPath = QStringLiteral("/api/v1/auth/refresh");

// Returns the fixture bytes with each Change applied at a dotted path, where list indexes are
// numbers, as in chapters.0.kps.0.correct_rate. Rows named "missing" pass an undefined QJsonValue,
// and rows named "null" pass QJsonValue::Null.
QByteArray report(std::initializer_list<Change> changes = {}) {
    return Fixtures::patched(reportFile, changes);
}

// Status -1 marks a reply that carries no HTTP status; every other field keeps its default.
Reply noHttpAnswer() {
    Reply reply;
    reply.status = -1;
    return reply;
}

// -1 for an absent rate.
qint64 orAbsent(const std::optional<qint64> &value) {
    // Folds an absent rate into -1 so that optional rates fit a plain integer data column.
    return value.value_or(-1);
}

} // namespace

// Registering Reply lets QList<Reply> serve as a QTest column type in request_data.
Q_DECLARE_METATYPE(FakeTransport::Reply)

class TestStudyReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each wire key lands in its field, nested lists in order.
    void wholeReport() {
        // Parsing with FromSnakeCase lets wire keys such as correct_rate land in the camelCase
        // fields read below.
        const StudyReport r = StudyReport::fromJson(JsonReader::parse(report(), JsonKeys::FromSnakeCase));
        // The two top-level settings first, then the four week counts, in this fixed order.
        QCOMPARE(QList<qint64>({r.windowDays, r.minAttempts, r.week.attempts, r.week.correct,
                                r.week.lessonsCompleted, r.week.activeDays}),
                 QList<qint64>({7, 3, 12, 9, 2, 3}));
        QCOMPARE(r.days.size(), 7);
        // Index 1 is the second of the seven days; its date and attempts/correct are formatted as
        // "date a/c".
        QCOMPARE(r.days[1].date + QStringLiteral(" %1/%2").arg(r.days[1].attempts).arg(r.days[1].correct),
                 QStringLiteral("2026-02-24 4/3"));
        QCOMPARE(r.chapters.size(), 1);
        QCOMPARE(r.chapters[0].chapterCode + u' ' + r.chapters[0].chapterName,
                 QStringLiteral("math-g7a-c1 有理数"));
        // value(0) yields a default Kp when the list is empty, so a missing weak point fails the
        // comparisons instead of crashing.
        const StudyReport::Kp &kp = r.weakPoints.value(0);
        QCOMPARE(QStringList({kp.kpCode, kp.kpName, kp.level}),
                 QStringList({"math-g7a-c1-02", "有理数与数轴", "weak"}));
        // The first weak point's rate is 40; orAbsent would give -1 if it were absent.
        QCOMPARE(QList<qint64>({kp.attempts, kp.correct, orAbsent(kp.correctRate), kp.openWrong}),
                 QList<qint64>({5, 2, 40, 2}));
        QCOMPARE(r.chapters[0].kps.size(), 3);
        // The chapter's third point arrives with no rate in the fixture.
        QCOMPARE(r.chapters[0].kps[2].correctRate, std::nullopt);
    }

    // Which bodies decode, and what the optional rates become.
    void decoding_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<qint64>("weekRate"); // -1: absent
        QTest::addColumn<qint64>("kpRate");   // of the first chapter's first point; -1: absent

        // The unpatched fixture has a week rate of 75 and a first-point rate of 100.
        QTest::newRow("whole") << report() << true << qint64(75) << qint64(100);
        QTest::newRow("week rate missing")
            << report({{"week.correct_rate", QJsonValue()}}) << true << qint64(-1) << qint64(100);
        QTest::newRow("week rate null")
            << report({{"week.correct_rate", QJsonValue::Null}}) << true << qint64(-1) << qint64(100);
        QTest::newRow("point rate missing")
            << report({{"chapters.0.kps.0.correct_rate", QJsonValue()}}) << true << qint64(75) << qint64(-1);
        QTest::newRow("point rate null") << report({{"chapters.0.kps.0.correct_rate", QJsonValue::Null}})
                                         << true << qint64(75) << qint64(-1);
        // A whole value written as 80.0 is accepted as 80.
        QTest::newRow("whole number written with a point")
            << report({{"week.correct_rate", 80.0}}) << true << qint64(80) << qint64(100);
        // Unknown keys are ignored at every level: top, week, day, chapter, point and weak point.
        QTest::newRow("extra keys everywhere") << report({{"extra", "x"},
                                                          {"week.trend", QJsonArray{1, 2}},
                                                          {"days.0.weekday", "周一"},
                                                          {"chapters.0.subject", "math"},
                                                          {"chapters.0.kps.0.hint", QJsonObject{{"a", 1}}},
                                                          {"weak_points.0.extra", true}})
                                               << true << qint64(75) << qint64(100);
        // With no chapters the kp column reads -1 because decoding() looks at no point. Empty
        // lists are accepted, unlike a missing or null weak_points.
        QTest::newRow("empty lists") << report({{"days", QJsonArray()},
                                                {"chapters", QJsonArray()},
                                                {"weak_points", QJsonArray()}})
                                     << true << qint64(75) << qint64(-1);
        // An empty kps list is accepted, and again yields -1.
        QTest::newRow("chapter without points")
            << report({{"chapters.0.kps", QJsonArray()}}) << true << qint64(75) << qint64(-1);

        // The rate columns are unused in these rows, since decoding must throw before they are
        // compared.
        const auto fails = [](const char *name, const QByteArray &body) {
            QTest::newRow(name) << body << false << qint64(-1) << qint64(-1);
        };
        // A fraction is refused wherever a rate appears, in the week as in a weak point.
        fails("fractional week rate", report({{"week.correct_rate", 75.5}}));
        fails("fractional point rate", report({{"weak_points.0.correct_rate", 40.5}}));
        // A rate sent as text is refused even when its digits are whole.
        fails("rate as text", report({{"week.correct_rate", "75"}}));
        // Unlike the rates, weak_points may be neither missing nor null.
        fails("weak points missing", report({{"weak_points", QJsonValue()}}));
        fails("weak points null", report({{"weak_points", QJsonValue::Null}}));
        fails("week missing", report({{"week", QJsonValue()}}));
        fails("active days missing", report({{"week.active_days", QJsonValue()}}));
        // days.6 is the last of the seven days; each day needs a date, and it must be a string.
        fails("day without date", report({{"days.6.date", QJsonValue()}}));
        fails("date as number", report({{"days.6.date", 20260301}}));
        fails("point level missing", report({{"chapters.0.kps.2.level", QJsonValue()}}));
        // A weak point requires open_wrong, a count the chapter points are not tested for here.
        fails("open wrong missing in a weak point", report({{"weak_points.0.open_wrong", QJsonValue()}}));
        // Each weak point must be an object, not a code string.
        fails("point of the wrong type", report({{"weak_points.0", "math-g7a-c1-02"}}));
        // An empty body fails to parse at all.
        fails("empty", "");
    }
    void decoding() {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        QFETCH(qint64, weekRate);
        QFETCH(qint64, kpRate);
        // A JsonDecodeError from either the parse or fromJson lands in the catch, so both count as
        // a refusal.
        try {
            const StudyReport r = StudyReport::fromJson(JsonReader::parse(body, JsonKeys::FromSnakeCase));
            // Reached only when decoding succeeded, which is wrong for rows marked as failing.
            QVERIFY2(decodes, "decoded a report that must fail");
            QCOMPARE(orAbsent(r.week.correctRate), weekRate);
            // Guards against empty chapters or points so that the first point's rate is read only
            // when it exists.
            QCOMPARE(orAbsent(r.chapters.isEmpty() || r.chapters[0].kps.isEmpty()
                                  ? std::nullopt
                                  : r.chapters[0].kps[0].correctRate),
                     kpRate);
        } catch (const JsonDecodeError &error) {
            // Passes the decoder's message along so an unexpected failure shows its reason.
            QVERIFY2(!decodes, error.what());
        }
    }

    // The request as sent, and every kind of answer: one row per sequence of answers to the report's GET.
    void request_data() {
        QTest::addColumn<QList<Reply>>("replies");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<bool>("refreshGrants"); // whether a renewal gets a new token
        // The outcome text uses the week's active days on success and a short name for each
        // failing kind.
        QTest::addColumn<QString>("outcome");    // "ok <active days>", "decoding", "bad response", "offline"
        QTest::addColumn<QList<QByteArray>>("authorizations"); // of each GET sent; "-" for none
        QTest::addColumn<int>("refreshes");

        using Q = QList<QByteArray>;
        using T = std::optional<QString>;
        // The fixture's week has 3 active days, hence "ok 3" for every successful row.
        const Reply ok = Reply::json(200, report());
        const Reply unauthorized = Reply::json(401, R"({"message":"登录已过期"})");
        QTest::newRow("200") << QList<Reply>{ok} << T("tok") << true << "ok 3" << Q{"Bearer tok"} << 0;
        // Any 2xx is a success; 201 decodes the same report.
        QTest::newRow("201") << QList<Reply>{Reply::json(201, report())} << T("tok") << true << "ok 3"
                             << Q{"Bearer tok"} << 0;
        // A 204 without a body fails at decoding, not as a bad response.
        QTest::newRow("204 without a body")
            << QList<Reply>{Reply::json(204, {})} << T("tok") << true << "decoding" << Q{"Bearer tok"} << 0;
        // A 200 whose body lacks most report keys fails at decoding.
        QTest::newRow("200 not a report") << QList<Reply>{Reply::json(200, R"({"week":{}})")} << T("tok")
                                          << true << "decoding" << Q{"Bearer tok"} << 0;
        // The message must not reach the error text; request() checks this.
        QTest::newRow("500 with a message")
            << QList<Reply>{Reply::json(500, R"({"message":"服务暂时不可用"})")} << T("tok") << true
            << "bad response" << Q{"Bearer tok"} << 0;
        QTest::newRow("404") << QList<Reply>{Reply::json(404, "{}")} << T("tok") << true << "bad response"
                             << Q{"Bearer tok"} << 0;
        // A 304 is a failure, not a cached success.
        QTest::newRow("304") << QList<Reply>{Reply::json(304, {})} << T("tok") << true << "bad response"
                             << Q{"Bearer tok"} << 0;
        QTest::newRow("not HTTP") << QList<Reply>{noHttpAnswer()} << T("tok") << true << "bad response"
                                  << Q{"Bearer tok"} << 0;
        QTest::newRow("no connection") << QList<Reply>{Reply::error(TransportError::Kind::NoConnection)}
                                       << T("tok") << true << "offline" << Q{"Bearer tok"} << 0;
        // One renewal, after which the repeated GET carries the new token.
        QTest::newRow("401 renewed once, then 200") << QList<Reply>{unauthorized, ok} << T("tok") << true
                                                    << "ok 3" << Q{"Bearer tok", "Bearer new"} << 1;
        // The second 401 is not renewed again, so there is exactly one refresh and two GETs.
        QTest::newRow("401 twice") << QList<Reply>{unauthorized, unauthorized} << T("tok") << true
                                   << "bad response" << Q{"Bearer tok", "Bearer new"} << 1;
        // When the renewal is refused no second GET is sent, even though a 200 is queued for it.
        QTest::newRow("401, renewal refused")
            << QList<Reply>{unauthorized, ok} << T("tok") << false << "bad response" << Q{"Bearer tok"} << 1;
        // Without a token no Authorization header is sent, recorded as "-".
        QTest::newRow("no token: no header") << QList<Reply>{ok} << T() << true << "ok 3" << Q{"-"} << 0;
        // Without an access token a 401 triggers no refresh, although a refresh token is set.
        QTest::newRow("no token, 401 not renewed")
            << QList<Reply>{unauthorized, ok} << T() << true << "bad response" << Q{"-"} << 0;
        // An empty token still produces the header, with nothing after "Bearer ".
        QTest::newRow("empty token still sent")
            << QList<Reply>{ok} << T("") << true << "ok 3" << Q{"Bearer "} << 0;
    }
    void request() {
        QFETCH(QList<Reply>, replies);
        QFETCH(std::optional<QString>, token);
        QFETCH(bool, refreshGrants);
        QFETCH(QString, outcome);
        QFETCH(QList<QByteArray>, authorizations);
        QFETCH(int, refreshes);

        QJsonObject bundle = TestPlatform::defaultBundle();
        // A base URL with a path segment, so the checks show that the client keeps /base in front
        // of its own path.
        bundle.insert(QStringLiteral("QVLApiBaseURL"), QStringLiteral("https://api.test.example/base/"));
        TestPlatform platform(bundle);
        // Replies are registered in row order for the same GET, one for each request the row
        // expects.
        for (const Reply &reply : replies)
            platform.transport->on("GET", QStringLiteral("/base") + StudyReportClient::path, reply);
        // The renewal endpoint either grants the access token "new" or refuses with 401.
        platform.transport->on(
            "POST", QStringLiteral("/base") + refreshPath,
            refreshGrants ? Reply::json(200, Fixtures::patched("auth/grant.json", {{"access_token", "new"}}))
                          : Reply::json(401, R"({"message":"请重新登录"})"));
        AppSession session;
        session.setAccessToken(token);
        // Every row sets a refresh token, so only the access token and the refresh answer decide
        // whether a renewal happens.
        session.setRefreshToken(QStringLiteral("rt"));

        QString got;
        try {
            const StudyReport r = Await::result(StudyReportClient().fetch(session));
            got = QStringLiteral("ok %1").arg(r.week.activeDays);
        } catch (const ApiError &error) {
            // Any kind outside the three named ones becomes "other", which no row expects.
            got = error.kind() == ApiError::Kind::Decoding            ? QStringLiteral("decoding")
                  : error.kind() == ApiError::Kind::BadServerResponse ? QStringLiteral("bad response")
                  : error.kind() == ApiError::Kind::NoConnection      ? QStringLiteral("offline")
                                                                      : QStringLiteral("other");
            // Never the server's own words: the failed body is not read.
            QVERIFY(!errorText(std::current_exception())->contains(QStringLiteral("服务暂时不可用")));
        }
        QCOMPARE(got, outcome);

        // Only the report's GETs, leaving out the refresh POST.
        const QList<HttpRequest> sent =
            platform.transport->requestsTo(QStringLiteral("/base") + StudyReportClient::path);
        QList<QByteArray> sentAuthorizations;
        for (const HttpRequest &request : sent) {
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.url.toString(),
                     QStringLiteral("https://api.test.example/base/api/v1/me/study-report"));
            // Each GET must use a 60-second timeout.
            QCOMPARE(request.timeoutMs, 60000);
            QVERIFY(request.body.isEmpty());
            // A GET carries no body and no Content-Type, and its only possible header is
            // Authorization.
            QVERIFY(!request.hasHeader("Content-Type"));
            QCOMPARE(request.headers.size(), request.hasHeader("Authorization") ? 1 : 0);
            sentAuthorizations.append(request.header("Authorization").value_or("-"));
        }
        QCOMPARE(sentAuthorizations, authorizations);
        // The number of refresh POSTs must match the row, including zero where no renewal may be
        // tried.
        QCOMPARE(platform.transport->count(QStringLiteral("/base") + refreshPath), refreshes);
    }
};

QTEST_GUILESS_MAIN(TestStudyReport)
#include "tst_studyreport.moc"
