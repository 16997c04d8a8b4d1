// The stand-in's youth protection, spoken to over plain HTTP: adults and learners without a birth month never
// limited at any hour, minors' defaults by age band, the rest periods at their edges, the heartbeat's counter
// and its refusals, the checks of a limits save, one allowance behind usage and limits, the control that
// forces usage answers, and what a restart keeps. "Now" is fixed in Shanghai so no test waits for the night.
#include "DevServer.h"
#include "HttpProbe.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>
#include <stdexcept>

namespace {

using namespace HttpProbe;

// The learner that signIn creates in every test. The dev control routes address this learner by
// phone, not by token.
const QString kPhone = QStringLiteral("13800138000");
// A fixed UTC+8 offset, not a named zone. Every date and clock time the tests hand to the server
// is built in it.
const QTimeZone kShanghai(8 * 60 * 60);

// The date at UTC+8, which can differ from the test machine's local date near midnight. The
// learner's day is reckoned from it.
QDate shanghaiToday() {
    return QDateTime::currentDateTimeUtc().toTimeZone(kShanghai).date();
}

// Today in Shanghai at the given "HH:MM" or "HH:MM:SS", `days` later.
qint64 shanghaiAt(const QString &clock, int days = 0) {
    // Gives milliseconds since the epoch, the value fixUsageClock takes. For example, "22:00" with
    // days 1 is tomorrow at 22:00 UTC+8, which is 14:00 UTC.
    return QDateTime(shanghaiToday().addDays(days), QTime::fromString(clock, Qt::ISODate), kShanghai)
        .toMSecsSinceEpoch();
}

// A birth month that makes the learner exactly `age` today.
QString birthMonthForAge(int age) {
    // Going back one further month than `age` years makes the age certain at month precision. If
    // today falls in month M of year Y, the result is month M-1 of year Y-age, so any rule that
    // counts the current month as the birthday has already passed it. In January the result wraps
    // to December of the year before.
    return shanghaiToday().addYears(-age).addMonths(-1).toString(QStringLiteral("yyyy-MM"));
}

// Keeps the pairs in the given order, each as an object with "start" and "end". saveLimits expects
// the server to echo periods back in this same order.
QJsonArray periods(std::initializer_list<std::pair<const char *, const char *>> list) {
    QJsonArray array;
    for (const auto &[start, end] : list)
        array.append(QJsonObject{{"start", start}, {"end", end}});
    return array;
}

// The default rest that minorDefaults expects for every minor. saveLimits shows it may be widened
// or split but not shortened or dropped.
const QJsonArray kNight = periods({{"22:00", "06:00"}});

// Parses the expected JSON written in the tests. Text that is not a JSON object gives an empty
// object, so a comparison against it fails instead of crashing.
QJsonObject object(const QString &text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Takes QJsonValue so rows can send wrong types (a fraction, text, an object in place of a list).
// The checks in saveLimits need these.
QByteArray limitsBody(const QJsonValue &daily, const QJsonValue &blocked) {
    return json({{"daily_minutes", daily}, {"blocked_periods", blocked}});
}

} // namespace

// Each test function gets its own server and signed-in learner, with the usage clock pinned.
// Routes are called over HTTP, except where a test drives the server's in-process control
// directly.
class TestUsageRoutes : public QObject {
    Q_OBJECT

private:
    // Created by startServer and destroyed by cleanup. keptAcrossARestart replaces it in the
    // middle of the test to simulate a restart.
    std::unique_ptr<DevServer> m_server;
    int m_port = 0;
    QString m_token;

    // Every call carries the signed-in learner's token. signInRequired and the /__dev control
    // routes call request directly, to send another token or none.
    Reply call(const std::string &method, const std::string &path, const QByteArray &body = {}) const {
        return request(m_port, method, path, body, m_token);
    }
    QJsonObject usage() const { return call("GET", "/api/v1/me/usage").json; }
    QJsonObject limits() const { return call("GET", "/api/v1/me/limits").json; }
    // The server accepts delta_seconds only as an integer from 1 to 180, as heartbeatDelta shows.
    // Larger totals are sent as several beats.
    Reply beat(int seconds) const {
        return call("POST", "/api/v1/me/usage/heartbeat", json({{"delta_seconds", seconds}}));
    }
    // Setting a birth month is what turns the minor rules on; until then the learner is not
    // enforced, as notEnforced checks with no month given.
    void becomeAge(int age) {
        const Reply reply =
            call("PUT", "/api/v1/me/profile", json({{"birth_year_month", birthMonthForAge(age)}}));
        QCOMPARE(reply.status, 200);
    }
    // The clock is pinned to 12:00 today before the server serves anything. Tests that never move
    // it therefore run outside the default 22:00–06:00 rest. An empty stateFile keeps state in
    // memory only.
    void startServer(const std::string &stateFile = {}) {
        m_server = std::make_unique<DevServer>();
        if (!stateFile.empty())
            QVERIFY(m_server->setStateFile(stateFile));
        m_server->fixUsageClock(shanghaiAt("12:00"));
        m_port = m_server->start();
        QVERIFY(m_port > 0);
        // Signing in needs the port, so it can only follow start(). A zero or negative port means
        // the server did not start.
        m_token = signIn(m_port, kPhone);
        QVERIFY(!m_token.isEmpty());
    }

private slots:
    // Runs before every test function and every data row. Each row therefore starts with a fresh
    // server and a learner with no minutes counted and no birth month.
    void init() { startServer(); }
    void cleanup() { m_server.reset(); }

    void signInRequired_data() {
        QTest::addColumn<QString>("route"); // method and path
        QTest::addColumn<QString>("token");
        QTest::newRow("usage, none") << QStringLiteral("GET /api/v1/me/usage") << QString();
        QTest::newRow("usage, unknown")
            << QStringLiteral("GET /api/v1/me/usage") << QStringLiteral("at_unknown");
        QTest::newRow("heartbeat") << QStringLiteral("POST /api/v1/me/usage/heartbeat") << QString();
        QTest::newRow("limits") << QStringLiteral("GET /api/v1/me/limits") << QString();
        QTest::newRow("save limits") << QStringLiteral("PUT /api/v1/me/limits")
                                     << QStringLiteral("at_unknown");
    }
    void signInRequired() {
        QFETCH(QString, route);
        QFETCH(QString, token);
        // The first word of the row is the method; section(' ', 1) takes everything after it as
        // the path.
        const QString method = route.section(' ', 0, 0);
        // The same heartbeat body also goes to the limits save, where it is not a valid limits
        // body. Expecting 401 there shows the token is checked before the body.
        const QByteArray body = method == "GET" ? QByteArray() : json({{"delta_seconds", 60}});
        const Reply reply =
            request(m_port, method.toStdString(), route.section(' ', 1).toStdString(), body, token);
        QCOMPARE(reply.status, 401);
        QCOMPARE(reply.errorCode(), QStringLiteral("unauthorized"));
    }

    // No birth month, or 18 and over: nothing enforced at any hour, though the minutes are still counted.
    void notEnforced_data() {
        QTest::addColumn<int>("age"); // -1: no birth month given
        QTest::addColumn<QString>("clock");
        // Three ages times four clocks gives twelve rows. The clocks 03:00, 22:00 and 23:59 fall
        // in the night rest a minor would be held by.
        for (const int age : {-1, 18, 40})
            for (const char *clock : {"03:00", "12:00", "22:00", "23:59"})
                QTest::addRow("age %d at %s", age, clock) << age << QString::fromLatin1(clock);
    }
    void notEnforced() {
        QFETCH(int, age);
        QFETCH(QString, clock);
        if (age >= 0)
            becomeAge(age);
        m_server->fixUsageClock(shanghaiAt(clock));
        // Two beats of 90 s add up to 180 s, which is the 3 used minutes both answers expect.
        // daily_minutes and remaining_minutes stay 0.
        QCOMPARE(beat(90).status, 200);
        QCOMPARE(beat(90).status, 200);
        const char *usageJson = R"({"enforced": false, "blocked_now": false, "daily_exceeded": false,
                                    "daily_minutes": 0, "used_minutes": 3, "remaining_minutes": 0})";
        // The whole objects are compared, so an unenforced answer must carry exactly these keys
        // and no reason_code or message.
        QCOMPARE(usage(), object(usageJson));
        const char *limitsJson = R"({"daily_minutes": 0, "blocked_periods": [], "enforced": false,
                                     "editable": false, "used_minutes": 3, "remaining_minutes": 0,
                                     "min_daily_minutes": null, "max_daily_minutes": null})";
        QCOMPARE(limits(), object(limitsJson));
        // An unenforced learner cannot edit limits: a well-formed save is refused with 403 and a
        // Chinese message.
        const Reply save = call("PUT", "/api/v1/me/limits", limitsBody(30, kNight));
        QCOMPARE(save.status, 403);
        QVERIFY(isChinese(save.errorMessage()));
    }

    // Rows at both ends of each band show the defaults: ages 6 and 7 get 40 minutes, 8 to 13 get
    // 60, 14 and 15 get 90, and 16 and 17 get 120.
    void minorDefaults_data() {
        QTest::addColumn<int>("age");
        QTest::addColumn<int>("daily");
        QTest::newRow("6") << 6 << 40;
        QTest::newRow("7") << 7 << 40;
        QTest::newRow("8") << 8 << 60;
        QTest::newRow("13") << 13 << 60;
        QTest::newRow("14") << 14 << 90;
        QTest::newRow("15") << 15 << 90;
        QTest::newRow("16") << 16 << 120;
        QTest::newRow("17") << 17 << 120;
    }
    void minorDefaults() {
        QFETCH(int, age);
        QFETCH(int, daily);
        becomeAge(age);
        // arg fills every %1 with the same number. The default allowance is therefore also the
        // most a minor may save, and all of it remains. For age 14: daily, remaining and max are
        // all 90, and the minimum is 15 in every band.
        const QString limitsJson = QStringLiteral(R"({"daily_minutes": %1, "enforced": true, "editable": true,
                                   "blocked_periods": [{"start": "22:00", "end": "06:00"}],
                                   "used_minutes": 0, "remaining_minutes": %1,
                                   "min_daily_minutes": 15, "max_daily_minutes": %1})");
        QCOMPARE(limits(), object(limitsJson.arg(daily)));
        const QString usageJson = QStringLiteral(R"({"enforced": true, "blocked_now": false,
                                  "daily_exceeded": false, "daily_minutes": %1, "used_minutes": 0,
                                  "remaining_minutes": %1})");
        QCOMPARE(usage(), object(usageJson.arg(daily)));
    }

    // Start included, end left out, past midnight when the end comes first.
    void restPeriods_data() {
        QTest::addColumn<QJsonArray>("blocked");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<bool>("blockedNow");
        // The night rest plus a 12:00–13:00 rest, so a midday time can be tested inside and at the
        // end of a saved period.
        const QJsonArray noon = periods({{"22:00", "06:00"}, {"12:00", "13:00"}});
        // The rows on either side of 22:00 and 06:00 show that the start is included and the end
        // is left out. 00:00 and 05:59 show the period wrapping past midnight.
        QTest::newRow("21:59") << kNight << "21:59" << false;
        QTest::newRow("22:00") << kNight << "22:00" << true;
        QTest::newRow("23:59") << kNight << "23:59" << true;
        QTest::newRow("00:00") << kNight << "00:00" << true;
        QTest::newRow("05:59") << kNight << "05:59" << true;
        QTest::newRow("06:00") << kNight << "06:00" << false;
        QTest::newRow("noon, default") << kNight << "12:30" << false;
        QTest::newRow("noon, rest") << noon << "12:30" << true;
        QTest::newRow("noon rest ended") << noon << "13:00" << false;
    }
    void restPeriods() {
        QFETCH(QJsonArray, blocked);
        QFETCH(QString, clock);
        QFETCH(bool, blockedNow);
        // A 12-year-old is enforced and may save limits. The save replaces the default periods
        // with the row's own.
        becomeAge(12);
        QCOMPARE(call("PUT", "/api/v1/me/limits", limitsBody(60, blocked)).status, 200);
        // The clock is moved only after the save, and the usage answer is computed at the moment
        // of the query.
        m_server->fixUsageClock(shanghaiAt(clock));
        const QJsonObject answer = usage();
        QCOMPARE(answer.value("blocked_now").toBool(), blockedNow);
        // A missing reason_code reads as an empty QString. Rows that are not blocked are therefore
        // satisfied by its absence, while the message check below requires absence outright.
        QCOMPARE(answer.value("reason_code").toString(), blockedNow ? "blocked_period" : QString());
        QCOMPARE(isChinese(answer.value("message").toString()), blockedNow);
        QCOMPARE(answer.contains("message"), blockedNow);
    }

    // Seconds add up to whole minutes of the day in Shanghai; the allowance runs out; a new day starts over.
    void heartbeatCounts() {
        // The lowest allowance, 15 minutes, so it can be used up with a few beats.
        becomeAge(12);
        QCOMPARE(call("PUT", "/api/v1/me/limits", limitsBody(15, kNight)).status, 200);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(beat(60).status, 200);
        // 3 × 60 + 59 = 239 s. That floors to 3 whole minutes, leaving 15 − 3 = 12. The extra 59 s
        // stay in the counter and count toward later minutes.
        const Reply partial = beat(59); // 239 s
        QCOMPARE(partial.json.value("used_minutes").toInt(), 3);
        QCOMPARE(partial.json.value("remaining_minutes").toInt(), 12);
        QVERIFY(!partial.json.contains("reason_code"));
        // The counter climbs 419, 599, 779 and then 959 s. The fourth beat starts below the 900 s
        // allowance, so it still counts. 959 s floors to 15 minutes, not 16.
        for (int i = 0; i < 4; ++i)
            beat(180); // 959 s
        const QJsonObject over = usage();
        QCOMPARE(over.value("used_minutes").toInt(), 15);
        QCOMPARE(over.value("remaining_minutes").toInt(), 0);
        QVERIFY(over.value("daily_exceeded").toBool());
        QCOMPARE(over.value("reason_code").toString(), QStringLiteral("daily_limit"));
        QVERIFY(isChinese(over.value("message").toString()));
        // The limits answer reads the same counter as the usage answer.
        QCOMPARE(limits().value("used_minutes").toInt(), 15);

        // 08:00 the next day lies outside the night rest. The counter has started over at zero, so
        // a 120 s beat gives 2 minutes.
        m_server->fixUsageClock(shanghaiAt("08:00", 1));
        QCOMPARE(usage().value("used_minutes").toInt(), 0);
        QCOMPARE(beat(120).json.value("used_minutes").toInt(), 2);
        QVERIFY(!usage().value("daily_exceeded").toBool());
    }

    // Beats that come while the learner is held, in a rest period or over the allowance, count nothing: the
    // app beats on under its rest notice, and the first beat after a rest counts only what followed its end.
    // Each row beats twice at a moment of a 12-year-old's day (allowance 20 minutes, rests 22:00-06:00 and
    // 12:00-13:00) after `before` seconds were counted at 08:00, and once at `rested` before that moment.
    void heartbeatUnderTheRestNotice_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("rested"); // empty: no beat
        QTest::addColumn<QString>("clock");
        QTest::addColumn<int>("used"); // minutes afterwards
        // The 60 s counted at 08:00 plus two 180 s beats at 09:00 make 420 s, which is 7 minutes.
        QTest::newRow("free morning") << 60 << ""
                                      << "09:00" << 7;
        // Both beats fall inside 12:00–13:00 and count nothing, so only the 60 s from 08:00
        // remain, floored to 1 minute.
        QTest::newRow("noon rest") << 60 << ""
                                   << "12:30" << 1;
        QTest::newRow("noon rest's last minute") << 60 << ""
                                                 << "12:59" << 1;
        // 13:00 is the end of the noon rest and is left out, so both beats count again and the
        // total is 7 minutes.
        QTest::newRow("after the noon rest") << 60 << ""
                                             << "13:00" << 7;
        // 60 + 40 (not 180) + 180 seconds
        QTest::newRow("40 s after the noon rest") << 60 << "12:59:30"
                                                  << "13:00:40" << 4;
        // 22:30 is in the night rest, so as at noon only the morning's minute remains.
        QTest::newRow("night rest") << 60 << ""
                                    << "22:30" << 1;
        // The row's 02:00 is taken on the next day. The counter has started over and the learner
        // is held from midnight, so nothing counts.
        QTest::newRow("small hours") << 60 << ""
                                     << "02:00" << 0; // a new day, held from its start
        // 1200 s is the whole 20-minute allowance, so both beats at 09:00 are held.
        QTest::newRow("allowance used up") << 1200 << ""
                                           << "09:00" << 20;
        // 1140 s is 19 minutes. The first 180 s beat takes the counter to 1320 s, which is 22
        // minutes; the second is held.
        QTest::newRow("one beat left") << 1140 << ""
                                       << "09:00" << 22; // the beat that uses it up still counts
    }
    void heartbeatUnderTheRestNotice() {
        QFETCH(int, before);
        QFETCH(QString, rested);
        QFETCH(QString, clock);
        QFETCH(int, used);
        becomeAge(12);
        QCOMPARE(call("PUT", "/api/v1/me/limits",
                      limitsBody(20, periods({{"22:00", "06:00"}, {"12:00", "13:00"}})))
                     .status,
                 200);
        m_server->fixUsageClock(shanghaiAt("08:00"));
        // Chunks of at most 180 s, the largest delta the server accepts. For example, 1140 s goes
        // as six beats of 180 and one of 60.
        for (int left = before; left > 0; left -= 180)
            QCOMPARE(beat(std::min(left, 180)).status, 200);
        if (!rested.isEmpty()) {
            m_server->fixUsageClock(shanghaiAt(rested));
            // The beat at the rested moment must be held. It marks the learner as under the
            // notice, so a later beat counts only the seconds since the rest's end: 40 s at
            // 13:00:40.
            QVERIFY(beat(30).json.value("blocked_now").toBool());
        }
        // Only 02:00 moves to the next day, so that it falls in a new day's night rest and not
        // before the 08:00 beats.
        m_server->fixUsageClock(clock == "02:00" ? shanghaiAt(clock, 1) : shanghaiAt(clock));
        // Beats while held are still answered with 200. They are not refused; they just count
        // nothing.
        QCOMPARE(beat(180).status, 200);
        QCOMPARE(beat(180).json.value("used_minutes").toInt(), used);
        QCOMPARE(limits().value("used_minutes").toInt(), used);
    }

    // The rest notice's text for each case: a rest period that ends later today says when it ends (where
    // periods meet, the end of the last one); the night rest and a used-up allowance send the learner to
    // tomorrow.
    void restMessage_data() {
        QTest::addColumn<QJsonArray>("blocked");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<int>("usedSeconds");
        QTest::addColumn<QString>("message"); // empty: none
        const QString night = QStringLiteral("现在是休息时段，早点休息，明天再来学习吧。");
        const QString allowance = QStringLiteral("今天的学习时长已经用完了，明天再来吧。");
        // The night rest plus 12:00–13:30 and 17:00–17:45, which end later today and so get a
        // message naming their end.
        const QJsonArray day = periods({{"22:00", "06:00"}, {"12:00", "13:30"}, {"17:00", "17:45"}});
        // 12:00–13:00 and 13:00–14:15 meet at 13:00, so a learner at 12:30 is told the later end,
        // 14:15.
        const QJsonArray joined = periods({{"22:00", "06:00"}, {"12:00", "13:00"}, {"13:00", "14:15"}});
        // 20:00–22:00 runs straight into the night rest, so at 20:30 the night message is
        // expected, not an end time.
        const QJsonArray intoNight = periods({{"20:00", "22:00"}, {"22:00", "06:00"}});
        QTest::newRow("noon") << day << "12:10" << 0
                              << QStringLiteral("现在是休息时段，13:30 以后再来学习吧。");
        QTest::newRow("evening") << day << "17:44" << 0
                                 << QStringLiteral("现在是休息时段，17:45 以后再来学习吧。");
        QTest::newRow("periods that meet")
            << joined << "12:30" << 0 << QStringLiteral("现在是休息时段，14:15 以后再来学习吧。");
        QTest::newRow("night") << day << "23:00" << 0 << night;
        QTest::newRow("small hours") << day << "03:00" << 0 << night;
        QTest::newRow("evening rest into the night") << intoNight << "20:30" << 0 << night;
        // 3600 s is the whole 60-minute allowance saved below. In the next row the allowance
        // message wins over the noon rest's own message.
        QTest::newRow("allowance") << day << "15:00" << 3600 << allowance;
        QTest::newRow("noon rest, allowance used") << day << "12:10" << 3600 << allowance;
        // With no rest and allowance left, the answer carries no message key at all.
        QTest::newRow("free") << day << "15:00" << 0 << QString();
    }
    void restMessage() {
        QFETCH(QJsonArray, blocked);
        QFETCH(QString, clock);
        QFETCH(int, usedSeconds);
        QFETCH(QString, message);
        becomeAge(12);
        QCOMPARE(call("PUT", "/api/v1/me/limits", limitsBody(60, blocked)).status, 200);
        // Minutes are counted at 08:00, outside every period in these rows, so all of usedSeconds
        // count.
        m_server->fixUsageClock(shanghaiAt("08:00"));
        for (int left = usedSeconds; left > 0; left -= 180)
            beat(std::min(left, 180));
        m_server->fixUsageClock(shanghaiAt(clock));
        const QJsonObject answer = usage();
        // A missing message reads as empty, which matches the rows that expect none. The contains
        // check makes its absence strict.
        QCOMPARE(answer.value("message").toString(), message);
        QCOMPARE(answer.contains("message"), !message.isEmpty());
    }

    void heartbeatDelta_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("used");
        // 1 s is accepted but stays under a minute, so used stays 0. 180 s is the largest delta
        // allowed and gives 3.
        QTest::newRow("1") << QByteArray(R"({"delta_seconds":1})") << 200 << 0;
        QTest::newRow("180") << QByteArray(R"({"delta_seconds":180})") << 200 << 3;
        // Each refused form (out of range, not an integer, text, null, missing, or a body that is
        // not JSON) gets 400 and counts nothing.
        QTest::newRow("0") << QByteArray(R"({"delta_seconds":0})") << 400 << 0;
        QTest::newRow("181") << QByteArray(R"({"delta_seconds":181})") << 400 << 0;
        QTest::newRow("negative") << QByteArray(R"({"delta_seconds":-60})") << 400 << 0;
        QTest::newRow("fraction") << QByteArray(R"({"delta_seconds":1.5})") << 400 << 0;
        QTest::newRow("text") << QByteArray(R"({"delta_seconds":"60"})") << 400 << 0;
        QTest::newRow("null") << QByteArray(R"({"delta_seconds":null})") << 400 << 0;
        QTest::newRow("missing") << QByteArray("{}") << 400 << 0;
        QTest::newRow("not JSON") << QByteArray("delta_seconds=60") << 400 << 0;
    }
    void heartbeatDelta() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, used);
        const Reply reply = call("POST", "/api/v1/me/usage/heartbeat", body);
        QCOMPARE(reply.status, status);
        // A counted heartbeat answers with exactly the object a usage query returns straight
        // afterwards.
        if (status == 200)
            QCOMPARE(reply.json, usage()); // answered like the usage query
        else
            QVERIFY(isChinese(reply.errorMessage()));
        // A refused beat leaves the counter untouched, so used is 0 for every 400 row.
        QCOMPARE(usage().value("used_minutes").toInt(), used);
    }

    // A 14-year-old (at most 90 minutes) saving their limits.
    void saveLimits_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message"); // empty: saved
        const QString minutes = QStringLiteral("每日时长应在 15 到 90 分钟之间");
        const QString format = QStringLiteral("时间格式应为 HH:MM，例如 21:30");
        const QString night = QStringLiteral("22:00–06:00 的夜间休息不能取消");
        const QString shape = QStringLiteral("休息时段格式不正确");
        // Accepted saves: 15 and 90 are the 14-year-old's bounds. Widening or splitting the night
        // at midnight still covers 22:00–06:00. Four periods is the most allowed.
        QTest::newRow("lowest") << limitsBody(15, kNight) << QString();
        QTest::newRow("highest") << limitsBody(90, kNight) << QString();
        QTest::newRow("night widened") << limitsBody(45, periods({{"21:00", "07:30"}})) << QString();
        QTest::newRow("night split at midnight")
            << limitsBody(45, periods({{"00:00", "06:00"}, {"22:00", "00:00"}})) << QString();
        QTest::newRow("four") << limitsBody(45, periods({{"22:00", "06:00"},
                                                         {"07:00", "07:30"},
                                                         {"12:00", "13:00"},
                                                         {"18:00", "19:00"}}))
                              << QString();
        // Minutes outside 15–90, a fraction, text or a missing field all get the same minutes
        // message.
        QTest::newRow("14 minutes") << limitsBody(14, kNight) << minutes;
        QTest::newRow("91 minutes") << limitsBody(91, kNight) << minutes;
        QTest::newRow("fraction") << limitsBody(45.5, kNight) << minutes;
        QTest::newRow("text minutes") << limitsBody("45", kNight) << minutes;
        QTest::newRow("no minutes") << json({{"blocked_periods", kNight}}) << minutes;
        QTest::newRow("five") << limitsBody(45, periods({{"22:00", "06:00"},
                                                         {"07:00", "07:30"},
                                                         {"12:00", "13:00"},
                                                         {"18:00", "19:00"},
                                                         {"20:00", "21:00"}}))
                              << QStringLiteral("休息时段最多 4 段");
        // HH:MM is strict. A one-digit hour, 24:00, minute 60, seconds, full-width digits and a
        // trailing space are all refused with the format message.
        QTest::newRow("one digit hour")
            << limitsBody(45, periods({{"22:00", "06:00"}, {"7:30", "08:00"}})) << format;
        QTest::newRow("24:00") << limitsBody(45, periods({{"22:00", "24:00"}, {"00:00", "06:00"}})) << format;
        QTest::newRow("minute 60") << limitsBody(45, periods({{"22:00", "06:00"}, {"12:60", "13:00"}}))
                                   << format;
        QTest::newRow("seconds") << limitsBody(45, periods({{"22:00:00", "06:00"}})) << format;
        QTest::newRow("full-width digits") << limitsBody(45, periods({{"２２:００", "06:00"}})) << format;
        QTest::newRow("space") << limitsBody(45, periods({{"22:00 ", "06:00"}})) << format;
        QTest::newRow("start is end") << limitsBody(45, periods({{"22:00", "06:00"}, {"12:00", "12:00"}}))
                                      << QStringLiteral("休息时段的开始和结束不能相同");
        // Refused unless 22:00–06:00 is fully covered. Because ends are left out, 22:00–23:59
        // followed by 00:00–06:00 leaves the minute 23:59–00:00 open.
        QTest::newRow("no periods") << limitsBody(45, QJsonArray()) << night;
        QTest::newRow("night shortened") << limitsBody(45, periods({{"23:00", "06:00"}})) << night;
        QTest::newRow("night ends early") << limitsBody(45, periods({{"22:00", "05:59"}})) << night;
        QTest::newRow("gap at midnight")
            << limitsBody(45, periods({{"22:00", "23:59"}, {"00:00", "06:00"}})) << night;
        // Shape errors: periods given as an object, a period given as a string, or a period with
        // no end.
        QTest::newRow("periods not a list") << limitsBody(45, QJsonObject{{"start", "22:00"}}) << shape;
        QTest::newRow("period not an object") << limitsBody(45, QJsonArray{"22:00-06:00"}) << shape;
        QTest::newRow("no end") << limitsBody(45, QJsonArray{QJsonObject{{"start", "22:00"}}}) << shape;
    }
    void saveLimits() {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // Age 14 puts the allowed range at 15 to 90, which the row messages name.
        becomeAge(14);
        // Kept to show that a refused save changes nothing.
        const QJsonObject before = limits();
        const Reply reply = call("PUT", "/api/v1/me/limits", body);
        if (!message.isEmpty()) {
            QCOMPARE(reply.status, 400);
            QCOMPARE(reply.errorMessage(), message);
            QCOMPARE(limits(), before); // nothing of a refused save is kept
            return;
        }
        QCOMPARE(reply.status, 200);
        // A saved body is echoed back as sent: the same minutes, and the periods in the order
        // given.
        const QJsonObject sent = QJsonDocument::fromJson(body).object();
        QCOMPARE(reply.json.value("daily_minutes"), sent.value("daily_minutes"));
        QCOMPARE(reply.json.value("blocked_periods"), sent.value("blocked_periods")); // as sent, in order
        QCOMPARE(reply.json.value("max_daily_minutes").toInt(), 90);
        // Reading the limits afterwards gives the same object the save answered with.
        QCOMPARE(limits(), reply.json);
    }

    // The limits' allowance and periods are what the usage answers from, over the same counter.
    void limitsDriveUsage() {
        // A 10-year-old with a saved allowance of 20 minutes and a rest from 11:30 to 12:30.
        becomeAge(10);
        QCOMPARE(call("PUT", "/api/v1/me/limits",
                      limitsBody(20, periods({{"22:00", "06:00"}, {"11:30", "12:30"}})))
                     .status,
                 200);
        // 11:00 lies outside the saved rest, so the 180 s beat counts as 3 minutes.
        m_server->fixUsageClock(shanghaiAt("11:00"));
        beat(180);
        m_server->fixUsageClock(shanghaiAt("12:00"));
        const QJsonObject answer = usage();
        QCOMPARE(answer.value("daily_minutes").toInt(), 20);
        // Remaining is 20 − 3 = 17 even while blocked: it follows from the allowance and the
        // counter, not from the rest.
        QCOMPARE(answer.value("remaining_minutes").toInt(), 17);
        QVERIFY(answer.value("blocked_now").toBool()); // 12:00 lies in 11:30-12:30
        QCOMPARE(limits().value("remaining_minutes").toInt(), 17);
    }

    void forcedUsage_data() {
        QTest::addColumn<int>("age"); // -1: no birth month
        QTest::addColumn<QString>("forced");
        QTest::addColumn<QString>("expected"); // the fields that must hold
        QTest::addColumn<bool>("counted");     // whether the forced answer's heartbeat counted its minute
        // With no birth month the learner is not enforced, yet a forced block still brings
        // reason_code blocked_period and the forced message. Its heartbeat is still counted.
        QTest::newRow("blocked, own message")
            << -1 << R"({"blocked_now": true, "message": "测试休息"})"
            << R"({"enforced": false, "blocked_now": true, "reason_code": "blocked_period", "message": "测试休息"})"
            << true;
        // Forcing enforcement and 120 used minutes on a 30-year-old gives an exceeded answer with
        // daily_limit, and the heartbeat under it is held.
        QTest::newRow("enforced on an adult, used up")
            << 30 << R"({"enforced": true, "used_minutes": 120})"
            << R"({"enforced": true, "daily_minutes": 120, "used_minutes": 120, "remaining_minutes": 0,
                   "daily_exceeded": true, "reason_code": "daily_limit"})"
            << false;
        // Only the minutes are forced. A 12-year-old's default of 60 minutes stays, so remaining
        // is 60 − 25 = 35.
        QTest::newRow("minor's minutes")
            << 12 << R"({"used_minutes": 25})"
            << R"({"daily_minutes": 60, "used_minutes": 25, "remaining_minutes": 35})" << true;
        // Forcing enforced off for a minor makes the answer report daily_minutes 0, as for an
        // adult.
        QTest::newRow("minor let off") << 12 << R"({"enforced": false})"
                                       << R"({"enforced": false, "daily_minutes": 0})" << true;
        // Forcing only one flag still brings the matching reason code and standard message, and
        // the beat under it is held.
        QTest::newRow("exceeded") << 12 << R"({"daily_exceeded": true})"
                                  << R"({"daily_exceeded": true, "reason_code": "daily_limit",
                                         "message": "今天的学习时长已经用完了，明天再来吧。"})"
                                  << false;
        QTest::newRow("minor blocked") << 12 << R"({"blocked_now": true})"
                                       << R"({"blocked_now": true, "reason_code": "blocked_period",
                                              "message": "现在是休息时段，早点休息，明天再来学习吧。"})"
                                       << false;
    }
    void forcedUsage() {
        QFETCH(int, age);
        QFETCH(QString, forced);
        QFETCH(QString, expected);
        QFETCH(bool, counted);
        if (age >= 0)
            becomeAge(age);
        // The computed answer before forcing, used as the expected answer once the override is
        // cleared.
        const QJsonObject plain = usage();
        QJsonObject control = object(forced);
        // The control route names the learner by phone and is called without a token.
        control.insert("phone", kPhone);
        QCOMPARE(request(m_port, "POST", "/__dev/usage", json(control)).status, 204);
        const QJsonObject fields = object(expected);
        // Both the usage query and the heartbeat answer must carry the forced fields. Only the
        // listed keys are checked; the rest stay computed.
        for (const QJsonObject &answer : {usage(), beat(60).json}) // the heartbeat's answer too
            for (auto it = fields.begin(); it != fields.end(); ++it)
                QVERIFY2(answer.value(it.key()) == it.value(), qPrintable(it.key()));
        QCOMPARE(request(m_port, "DELETE", "/__dev/usage?phone=" + kPhone.toStdString()).status, 204);
        // Back to what is computed, with the forced heartbeat counted unless the forced answer held the
        // learner under the rest notice.
        QJsonObject after = plain;
        // The 60 s beat made while forced counts as one minute. Remaining drops by one only if the
        // computed answer was enforced; for the 12-year-old, 60 becomes 59.
        if (counted) {
            after.insert("used_minutes", 1);
            if (plain.value("enforced").toBool())
                after.insert("remaining_minutes", plain.value("remaining_minutes").toInt() - 1);
        }
        QCOMPARE(usage(), after);
        // Where the forced answer held the learner, their rest ended with it just now: a beat now counts none
        // of its seconds, which passed under the notice.
        QCOMPARE(beat(60).json.value("used_minutes").toInt(), after.value("used_minutes").toInt() + counted);
    }

    // The control refuses an unknown phone (404), a missing phone or a wrongly typed or negative
    // field (400), and the in-process calls throw for the same cases.
    void controlRefusals() {
        const auto post = [this](const char *body) {
            return request(m_port, "POST", "/__dev/usage", QByteArray(body)).status;
        };
        QCOMPARE(post(R"({"phone": "13900000000", "blocked_now": true})"), 404);
        QCOMPARE(post(R"({"blocked_now": true})"), 400);
        QCOMPARE(post(R"({"phone": "13800138000", "enforced": "yes"})"), 400);
        QCOMPARE(post(R"({"phone": "13800138000", "used_minutes": -1})"), 400);
        QCOMPARE(request(m_port, "DELETE", "/__dev/usage?phone=13900000000").status, 404);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_server->forceUsage("13900000000", {}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_server->clearUsageOverride("13900000000"));
        // The fourth member is the used minutes, as controlInProcess's call giving 7 shows. A
        // negative value throws, like the negative HTTP field.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 m_server->forceUsage(kPhone.toStdString(), {{}, {}, {}, -1, {}}));
    }

    // In process: a later call replaces the earlier one whole; clearing one learner, or everyone over HTTP.
    void controlInProcess() {
        // The second member forces blocked_now and the fifth the message.
        m_server->forceUsage(kPhone.toStdString(), {{}, true, {}, {}, "先休息一下"});
        QCOMPARE(usage().value("message").toString(), QStringLiteral("先休息一下"));
        // The new override carries only the minutes. The earlier block is gone without being
        // cleared, so each call replaces the previous one outright.
        m_server->forceUsage(kPhone.toStdString(), {{}, {}, {}, 7, {}});
        QVERIFY(!usage().value("blocked_now").toBool());
        QCOMPARE(usage().value("used_minutes").toInt(), 7);
        // DELETE with no phone clears every learner's override, and usage returns to the computed
        // 0.
        QCOMPARE(request(m_port, "DELETE", "/__dev/usage").status, 204);
        QCOMPARE(usage().value("used_minutes").toInt(), 0);
        m_server->forceUsage(kPhone.toStdString(), {{}, true, {}, {}, {}});
        // Clears one learner's override in process, removing the forced block.
        m_server->clearUsageOverride(kPhone.toStdString());
        QVERIFY(!usage().value("blocked_now").toBool());
    }

    // Limits and today's minutes survive a restart on a state file; forced answers do not.
    void keptAcrossARestart() {
        // The folder and the state file are removed when the test ends.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::string file = folder.filePath(QStringLiteral("state.json")).toStdString();
        // Replaces the server that init started with one writing to the file.
        startServer(file);
        becomeAge(12);
        const QJsonArray saved = periods({{"21:30", "06:30"}, {"12:00", "12:30"}});
        QCOMPARE(call("PUT", "/api/v1/me/limits", limitsBody(30, saved)).status, 200);
        m_server->fixUsageClock(shanghaiAt("11:00")); // before the noon rest, whose minutes count nothing
        beat(180);
        // A forced 0 minutes. Reading 3 after the restart shows that the override is not kept but
        // the real counter is.
        m_server->forceUsage(kPhone.toStdString(), DevServer::UsageOverride{{}, {}, {}, 0, {}});

        // Assigning destroys the old server, so the state is read back from the file alone.
        m_server = std::make_unique<DevServer>();
        QVERIFY(m_server->setStateFile(file));
        // 12:45 the same day, after the noon rest. The calls below reuse the token issued before
        // the restart, without signing in again.
        m_server->fixUsageClock(shanghaiAt("12:45"));
        m_port = m_server->start();
        const QJsonObject kept = limits();
        QCOMPARE(kept.value("blocked_periods").toArray(), saved);
        QCOMPARE(kept.value("daily_minutes").toInt(), 30);
        QCOMPARE(usage().value("used_minutes").toInt(), 3);
    }
};

// A QCoreApplication-based main, enough for these HTTP-only tests.
QTEST_GUILESS_MAIN(TestUsageRoutes)
#include "tst_usageroutes.moc"
