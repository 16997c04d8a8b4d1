// The gate after sign-in and its youth guard: what one run of the gate asks and opens for each pair of flags
// and answers, and how the guard reports usage and which of its answers it believes.
#include "AppSession.h"
#include "Await.h"
#include "Fixtures.h"
#include "MainGateViewModel.h"
#include "OnboardingAPIClient.h"
#include "TestPlatform.h"
#include "YouthModeGuard.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

using Reply = FakeTransport::Reply;

// The paths are the ones the gate queries: the overview decides whether the questionnaire opens,
// and the profile decides whether the sheet shows.
const QString onboardingPath = QStringLiteral("/api/v1/me/onboarding");
const QString profilePath = QStringLiteral("/api/v1/me/learning-profile");
// Usage and heartbeat paths come from the client's own constants, so these tests register answers
// on whatever paths the guard really uses.
const QString usagePath = OnboardingAPIClient::usagePath;
const QString beatPath = OnboardingAPIClient::heartbeatPath;

// A day used up: 40 of 40 minutes, none remaining, daily_exceeded set. After start, the guard
// shows its overlay on this answer, and its usage line reads "今日已用 40/40 分钟".
const QByteArray resting = R"({"enforced":true,"blocked_now":false,"daily_exceeded":true,"daily_minutes":40,
                               "used_minutes":40,"remaining_minutes":0,"reason_code":"daily_limit"})";
// A day still open: 12 of 40 minutes used and 28 remaining. As a beat's answer it lifts a shown
// overlay, as the "200 lifts" row checks.
const QByteArray studying = R"({"enforced":true,"blocked_now":false,"daily_exceeded":false,"daily_minutes":40,
                            "used_minutes":12,"remaining_minutes":28})";

Reply ok(const QByteArray &body) {
    return Reply::json(200, body);
}

} // namespace

// Registers Reply with the meta-type system so that it can be a QTest column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(FakeTransport::Reply)

class TestMainGate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One run: the questionnaire's state unless onboarding is done, then the profile unless it was asked;
    // a failure or an open questionnaire ends the run. What happens to the session meanwhile decides whether
    // the answers still count: a renewed token is the same sign-in, signing out or another account is not.
    void gate_data() {
        QTest::addColumn<bool>("doneBefore");
        QTest::addColumn<bool>("askedBefore");
        QTest::addColumn<Reply>("overview");
        QTest::addColumn<Reply>("profile");
        // Each value names a session change made right after appear(), while the delayed replies
        // are still in flight.
        QTest::addColumn<QString>("meanwhile"); // "", "sign out", "renew", "401", "other account", "back in"
        QTest::addColumn<int>("overviewRequests");
        QTest::addColumn<int>("profileRequests");
        // The step the questionnaire opens at; empty means showOnboarding() must stay false.
        QTest::addColumn<QString>("questionnaireAt"); // empty: not opened
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<bool>("doneAfter");
        QTest::addColumn<bool>("askedAfter");
        const Reply notFilled = ok(R"({"filled":false})");
        const Reply filled = ok(R"({"filled":true,"grade":7})");
        const Reply open = ok(R"({"steps":[],"finished":false})");
        // With no next_step in the overview, the questionnaire starts at "goal". The profile is
        // not asked, because an open questionnaire ends the run.
        QTest::newRow("not finished, no next step: goal")
            << false << false << open << notFilled << "" << 1 << 0 << "goal" << false << false << false;
        QTest::newRow("not finished at diagnosis")
            << false << false << ok(R"({"steps":[{"step":"goal","status":"done"}],"finished":false,
                                        "next_step":"diagnosis"})")
            << notFilled << "" << 1 << 0 << "diagnosis" << false << false << false;
        // An empty next_step string is treated like a missing one, so the start falls back to
        // "goal".
        QTest::newRow("empty next step counts as none")
            << false << false << ok(R"({"steps":[],"finished":false,"next_step":""})") << notFilled << "" << 1
            << 0 << "goal" << false << false << false;
        // A finished overview stores onboarding as done and goes on to the profile in the same
        // run. profileAsked stays false, because only finishing the sheet sets it.
        QTest::newRow("finished, profile not filled: sheet in the same run")
            << false << false << ok(R"({"steps":[],"finished":true})") << notFilled << "" << 1 << 1 << ""
            << true << true << false;
        // A filled profile marks it asked at once, so no sheet opens and the next run asks
        // nothing.
        QTest::newRow("finished and filled: both remembered")
            << false << false << ok(R"({"steps":[],"finished":true})") << filled << "" << 1 << 1 << ""
            << false << true << true;
        // A failed overview ends the run: no profile request is sent and neither flag changes.
        QTest::newRow("overview fails: no profile query")
            << false << false << Reply::json(500, R"({"message":"x"})") << notFilled << "" << 1 << 0 << ""
            << false << false << false;
        // An overview answer without "finished" is dropped, just like a failure.
        QTest::newRow("overview without finished: dropped")
            << false << false << ok(R"({"steps":[]})") << notFilled << "" << 1 << 0 << "" << false << false
            << false;
        QTest::newRow("onboarding done: only the profile")
            << true << false << Reply() << notFilled << "" << 0 << 1 << "" << true << true << false;
        // A 200 profile answer without "filled" is dropped: no sheet opens and profileAsked stays
        // false.
        QTest::newRow("profile without filled: dropped") << true << false << Reply() << ok(R"({"grade":7})")
                                                         << "" << 0 << 1 << "" << false << true << false;
        QTest::newRow("both remembered: nothing asked")
            << true << true << Reply() << notFilled << "" << 0 << 0 << "" << false << true << true;
        // Signing out while the overview is in flight makes its answer not count, so the
        // questionnaire stays closed.
        QTest::newRow("signed out during the overview")
            << false << false << open << notFilled << "sign out" << 1 << 0 << "" << false << false << false;
        // A renewed token is still the same sign-in, so the late overview is still used and the
        // questionnaire opens at "goal".
        QTest::newRow("token renewed during the overview")
            << false << false << open << notFilled << "renew" << 1 << 0 << "goal" << false << false << false;
        QTest::newRow("token renewed during the profile")
            << true << false << Reply() << notFilled << "renew" << 0 << 1 << "" << true << true << false;
        // The overview meets a 401, the gate refreshes through /auth/refresh and asks again, which
        // gives 2 overview requests. The refreshed access token must then be "at1".
        QTest::newRow("overview renews the token on its 401")
            << false << false << open << notFilled << "401" << 2 << 0 << "goal" << false << false << false;
        // A new token plus a different user id (42 to 43) is another account, so the profile
        // answer is dropped and no sheet shows.
        QTest::newRow("another account during the profile")
            << true << false << Reply() << notFilled << "other account" << 0 << 1 << "" << false << true
            << false;
        // Even signing back in as the same user 42 counts as a new sign-in, because signOut()
        // happened in between. The overview answer is therefore dropped.
        QTest::newRow("signed out and back in during the overview")
            << false << false << open << notFilled << "back in" << 1 << 0 << "" << false << false << false;
    }
    void gate() {
        QFETCH(bool, doneBefore);
        QFETCH(bool, askedBefore);
        QFETCH(Reply, overview);
        QFETCH(Reply, profile);
        QFETCH(QString, meanwhile);
        QFETCH(QString, questionnaireAt);
        QFETCH(bool, sheet);
        TestPlatform platform;
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        session.setRefreshToken(QStringLiteral("rt0"));
        session.setUserId(42);
        session.setOnboardingDone(doneBefore);
        session.setProfileAsked(askedBefore);
        // Registered before the regular overview reply, so that the first GET meets the 401 and
        // the retry after the refresh meets the reply registered below.
        if (meanwhile == u"401") {
            platform.transport->on("GET", onboardingPath, Reply::json(401, R"({"message":"expired"})"));
            platform.transport->on("POST", QStringLiteral("/api/v1/auth/refresh"),
                                   ok(Fixtures::json(QStringLiteral("auth/grant.json"))));
        }
        // The 20 ms delay keeps both queries in flight while the meanwhile changes below are
        // applied in this same event-loop turn.
        platform.transport->on("GET", onboardingPath, overview.after(20));
        platform.transport->on("GET", profilePath, profile.after(20));
        // The gate's youth guard queries usage when the gate appears, so that path gets an answer
        // too; it is not counted here.
        platform.transport->on("GET", usagePath, ok(studying));
        MainGateViewModel gate;
        gate.setSession(&session);
        gate.appear();
        gate.appear(); // a second appearance while the first asks starts no second run
        if (meanwhile == u"sign out" || meanwhile == u"back in")
            session.signOut();
        if (meanwhile == u"renew" || meanwhile == u"back in")
            session.setAccessToken(QStringLiteral("tok2"));
        if (meanwhile == u"back in")
            session.setUserId(42);
        if (meanwhile == u"other account") {
            session.setAccessToken(QStringLiteral("tok3"));
            session.setUserId(43);
        }
        // Waits until no request is pending. Only then are the counts and flags final, including
        // the 401 retry and the refresh.
        QTRY_COMPARE(platform.transport->waiting(), 0);
        QTEST(platform.transport->count(onboardingPath), "overviewRequests");
        QTEST(platform.transport->count(profilePath), "profileRequests");
        QCOMPARE(gate.showOnboarding(), !questionnaireAt.isEmpty());
        if (gate.showOnboarding())
            QCOMPARE(gate.startStep(), questionnaireAt);
        QCOMPARE(gate.showProfile(), sheet);
        QTEST(session.onboardingDone(), "doneAfter");
        QTEST(session.profileAsked(), "askedAfter");
        // The onboarding flag is also persisted in the platform defaults under
        // "qvl.onboarding_done", and must agree with the session.
        QTEST(platform.defaults->boolValue(QStringLiteral("qvl.onboarding_done")), "doneAfter");
        if (meanwhile == u"401")
            QCOMPARE(session.accessToken(), std::optional<QString>(QStringLiteral("at1")));
    }

    // Finishing the questionnaire remembers onboarding before it closes and asks nothing more in that run;
    // the next appearance goes on to the profile. The guard runs throughout and stops with the gate.
    void finishThenNextAppearance() {
        TestPlatform platform;
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        platform.transport->on("GET", onboardingPath, ok(R"({"steps":[],"finished":false})"));
        platform.transport->on("GET", profilePath, ok(R"({"filled":false})"));
        platform.transport->on("GET", usagePath, ok(resting));
        MainGateViewModel gate;
        gate.setSession(&session);
        Await::result(gate.runGate());
        QVERIFY(gate.showOnboarding());
        // The slot records onboardingDone() at the moment the questionnaire closes. A true value
        // proves the flag is stored before showOnboarding turns false.
        bool doneWhenClosed = false;
        connect(&gate, &MainGateViewModel::showOnboardingChanged, this,
                [&] { doneWhenClosed = session.onboardingDone(); });
        gate.finishOnboarding();
        QVERIFY(!gate.showOnboarding());
        QVERIFY(doneWhenClosed);
        // Once everything has settled, the finished run still has made no profile request; the
        // profile waits for the next appearance.
        QTRY_COMPARE(platform.transport->waiting(), 0);
        QCOMPARE(platform.transport->count(profilePath), 0);

        // Onboarding is now remembered, so this appearance skips the overview (its count stays 1)
        // and asks only for the profile, which is unfilled and so shows the sheet.
        gate.appear();
        QTRY_VERIFY(gate.showProfile());
        QCOMPARE(platform.transport->count(onboardingPath), 1);
        // The guard, started by the gate, received the "resting" usage answer and shows its
        // overlay.
        QTRY_VERIFY(gate.youth()->overlayShown());
        QVERIFY(gate.youth()->isStarted());
        // disappear() stops the guard, and stopping also hides the overlay.
        gate.disappear();
        QVERIFY(!gate.youth()->isStarted());
        QVERIFY(!gate.youth()->overlayShown());
    }

    // deltaSeconds keeps whole seconds within 1 to 180. For example, 59.9 s truncates to 59 and
    // 600 s is capped at 180, while negative and NaN values fall back to 1.
    void delta_data() {
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<qint64>("delta");
        QTest::newRow("under a second") << 0.4 << qint64(1);
        QTest::newRow("cut, not rounded") << 59.9 << qint64(59);
        QTest::newRow("a minute and a bit") << 60.2 << qint64(60);
        QTest::newRow("just under the cap") << 179.99 << qint64(179);
        QTest::newRow("suspended ten minutes") << 600.0 << qint64(180);
        QTest::newRow("clock set back") << -30.0 << qint64(1);
        QTest::newRow("not a number") << std::nan("") << qint64(1);
        QTest::newRow("huge") << 1e300 << qint64(180);
    }
    void delta() {
        QFETCH(double, elapsed);
        QTEST(YouthModeGuard::deltaSeconds(elapsed), "delta");
    }

    // Start asks at once; a beat reports the whole seconds since the last one, as an integer, with the
    // token; without a token nothing is sent and the gap is kept for the next beat.
    void requests() {
        TestPlatform platform;
        AppSession session;
        platform.transport->on("GET", usagePath, ok(studying));
        platform.transport->on("POST", beatPath, ok(studying));
        // The session has no token yet, so start() and heartbeat() send nothing.
        YouthModeGuard guard;
        guard.start(&session);
        const QDateTime started = guard.lastBeat();
        // The 90 s advanced here are not consumed: lastBeat stays at its start value, so the gap
        // is carried into the next beat.
        platform.clock->advance(90);
        Await::result(guard.heartbeat());
        QCOMPARE(platform.transport->requests.size(), 0);
        QCOMPARE(guard.lastBeat(), started);

        session.setAccessToken(QStringLiteral("tok"));
        // Once a token is set, a new start() queries usage at once, with the bearer token and no
        // Content-Type on the GET.
        guard.start(&session);
        QTRY_COMPARE(platform.transport->count(usagePath), 1);
        const HttpRequest query = platform.transport->requestsTo(usagePath).first();
        QCOMPARE(query.header("Authorization"), QByteArray("Bearer tok"));
        QVERIFY(!query.hasHeader("Content-Type"));
        // 60.2 s after this start, the beat reports 60 whole seconds, matching the "a minute and a
        // bit" row of the delta table.
        platform.clock->set(platform.clock->now().addMSecs(60200));
        Await::result(guard.heartbeat());
        const HttpRequest beat = platform.transport->requestsTo(beatPath).first();
        QCOMPARE(beat.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(beat.header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(beat.body, QByteArray(R"({"delta_seconds":60})"));
        // A sent beat moves lastBeat to the current fake-clock time, which sets where the next gap
        // is measured from.
        QCOMPARE(guard.lastBeat(), platform.clock->now());
    }

    // What a beat's answer does to a shown overlay: only a 200 counts, and an unreadable 200 lifts it.
    void answers_data() {
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<bool>("hasSnapshot");
        QTest::addColumn<bool>("overlay");
        QTest::addColumn<QString>("message");
        QTest::newRow("200 lifts") << ok(studying) << true << false << YouthModeGuard::defaultRestMessage;
        QTest::newRow("200 with the server's message")
            << ok(R"({"enforced":true,"blocked_now":true,"daily_exceeded":false,"daily_minutes":40,
                     "used_minutes":3,"remaining_minutes":37,"message":"夜深了，明天再学"})")
            << true << true << QStringLiteral("夜深了，明天再学");
        // When enforced is false, no rest is shown, even with blocked_now and daily_exceeded both
        // true.
        QTest::newRow("not enforced never rests")
            << ok(R"({"enforced":false,"blocked_now":true,"daily_exceeded":true,"daily_minutes":0,
                     "used_minutes":12,"remaining_minutes":0})")
            << true << false << YouthModeGuard::defaultRestMessage;
        // A 200 without remaining_minutes cannot be read as a snapshot. It clears the snapshot,
        // lifts the overlay and empties the message.
        QTest::newRow("200 without remaining_minutes clears")
            << ok(R"({"enforced":true,"blocked_now":true,"daily_exceeded":true,"daily_minutes":40,
                     "used_minutes":40})")
            << false << false << QString();
        // Statuses other than 200, and transport errors, leave the "resting" state from start() as
        // it was.
        QTest::newRow("204 keeps") << Reply::json(204, "") << true << true
                                   << YouthModeGuard::defaultRestMessage;
        QTest::newRow("500 keeps") << Reply::json(500, resting) << true << true
                                   << YouthModeGuard::defaultRestMessage;
        QTest::newRow("no connection keeps") << Reply::error(TransportError::Kind::NoConnection) << true
                                             << true << YouthModeGuard::defaultRestMessage;
    }
    void answers() {
        QFETCH(Reply, answer);
        TestPlatform platform;
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        platform.transport->on("GET", usagePath, ok(resting));
        platform.transport->on("POST", beatPath, answer);
        YouthModeGuard guard;
        guard.start(&session);
        // The overlay comes from the usage query made by start(), before any beat is sent.
        QTRY_VERIFY(guard.overlayShown());
        QCOMPARE(guard.usageLine(), QStringLiteral("今日已用 40/40 分钟"));
        Await::result(guard.heartbeat());
        QTEST(guard.hasSnapshot(), "hasSnapshot");
        QTEST(guard.overlayShown(), "overlay");
        QTEST(guard.overlayMessage(), "message");
    }

    // Late answers: one for a stopped or restarted guard, or an older beat arriving after a newer one, must
    // not bring back a state the server has moved on from.
    void lateAnswers_data() {
        QTest::addColumn<QString>("between");
        QTest::addColumn<bool>("overlay");
        QTest::addColumn<bool>("hasSnapshot");
        QTest::newRow("stopped") << "stop" << false << false;
        QTest::newRow("restarted") << "restart" << false << true;
        QTest::newRow("overtaken by a newer beat") << "beat" << false << true;
    }
    void lateAnswers() {
        QFETCH(QString, between);
        TestPlatform platform;
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        platform.transport->on("GET", usagePath, ok(studying));
        // The two beat replies are used in registration order: the first beat gets "resting" after
        // 120 ms, and the second gets "studying" after 10 ms. The older beat therefore answers
        // last.
        platform.transport->on("POST", beatPath, ok(resting).after(120));
        platform.transport->on("POST", beatPath, ok(studying).after(10));
        YouthModeGuard guard;
        guard.start(&session);
        QTRY_VERIFY(guard.hasSnapshot());
        // The slow beat's result is kept and awaited only after the step in between. This makes
        // its "resting" answer land late.
        auto slow = guard.heartbeat();
        if (between == "stop")
            guard.stop();
        else if (between == "restart")
            guard.start(&session);
        else
            Await::result(guard.heartbeat());
        // Whatever came between, the late "resting" answer must not bring the overlay back. After
        // a stop, the snapshot stays cleared as well.
        Await::result(slow);
        QTEST(guard.overlayShown(), "overlay");
        QTEST(guard.hasSnapshot(), "hasSnapshot");
    }

    // The timer beats while started, also while the overlay shows, and not after a stop.
    void timer() {
        TestPlatform platform;
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        platform.transport->on("GET", usagePath, ok(resting));
        platform.transport->on("POST", beatPath, ok(resting));
        YouthModeGuard guard;
        // A 25 ms interval lets the timer beat several times within the test's wait limits.
        guard.setInterval(std::chrono::milliseconds(25));
        QSignalSpy started(&guard, &YouthModeGuard::startedChanged);
        guard.start(&session);
        // At least two beats prove the timer keeps running while the "resting" overlay is shown.
        QTRY_VERIFY(platform.transport->count(beatPath) >= 2);
        QVERIFY(guard.overlayShown());
        guard.stop();
        const int beats = platform.transport->count(beatPath);
        QTest::qWait(80); // time is the point: no beat follows the stop, at 25 ms a beat
        QCOMPARE(platform.transport->count(beatPath), beats);
        // startedChanged fires once for start and once for stop, and for nothing else.
        QCOMPARE(started.count(), 2);
    }
};

// A GUI-less main is enough, because these tests load no view.
QTEST_GUILESS_MAIN(TestMainGate)
#include "tst_maingate.moc"
