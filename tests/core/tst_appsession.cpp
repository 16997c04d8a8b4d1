/*
 * Exercises AppSession against a TestPlatform that supplies fake user defaults, a secret store, a
 * clock and an HTTP transport; each test builds its platform before its session. Tests cover what
 * the session reads at construction, setters that write through to defaults or the secret store,
 * sign-out, and the path a signed request takes after a 401. On that path the session may resend
 * with a newer token, share one refresh among waiters, adopt tokens another copy stored, or sign
 * out. Secret writes are only queued, so tests call finishPendingWrites before looking at the
 * store. The helpers record and recordVoid let a test watch a coroutine end without awaiting it.
 */
#include "ApiClient.h"
#include "AppSession.h"
#include "AuthAPIClient.h"
#include "Await.h"
#include "Fixtures.h"
#include "SessionKeychain.h"
#include "SlowSecretStore.h"
#include "TestPlatform.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Paths the tests register replies for, and count requests on, through FakeTransport.
const QString refreshPath = QStringLiteral("/api/v1/auth/refresh");
const QString logoutPath = QStringLiteral("/api/v1/auth/logout");
const QString mePath = QStringLiteral("/api/v1/me");

// The shared grant with the tokens a test follows; without `refresh` it carries no refresh token at all.
QByteArray grant(const QString &access, const std::optional<QString> &refresh = std::nullopt) {
    // When refresh is absent, both refresh fields take this same Undefined value, so the expiry
    // never appears without a token.
    const QJsonValue none(QJsonValue::Undefined);
    return Fixtures::patched("auth/grant.json",
                             {{"access_token", access},
                              {"refresh_token", refresh ? QJsonValue(*refresh) : none},
                              {"refresh_expires_in", refresh ? QJsonValue(2592000) : none}});
}

// GET /api/v1/me as a client that signs its own requests builds it.
HttpRequest meRequest(std::optional<QString> token) {
    // A standalone ApiClient built from the base URL rather than from a session, so the request
    // carries exactly the token given here, whatever the session holds.
    return ApiClient(QUrl(TestPlatform::apiBase), ApiClient::Rules::bearerJson())
        .withToken(std::move(token))
        .request("GET", mePath);
}

// The token passed need not be the session's current one; the renewal tests rely on sending a
// token the session has already replaced.
HttpRequest signedInRequest(const QString &token) {
    return meRequest(token);
}

// The defaults at0/rt0 are the tokens the renewal tests expect to see replaced by at1/rt1.
void signIn(AppSession &session, const QString &access = QStringLiteral("at0"),
            const QString &refresh = QStringLiteral("rt0")) {
    session.setAccessToken(access);
    session.setRefreshToken(refresh);
}

// Answers GET /api/v1/me with 200 for the given token and 401 for any other.
void acceptOnly(FakeTransport &transport, const QString &token) {
    // Replaces the catch-all reply only; routes registered with on, such as refresh and logout,
    // still get their own answers, so this check mostly sees GET /me.
    transport.fallback = [token](const HttpRequest &request) {
        // The header is compared byte for byte: only the exact "Bearer " prefix followed by the
        // token passes, and a bare token gets 401.
        if (request.header("Authorization") == "Bearer " + token.toUtf8())
            return FakeTransport::Reply::json(200, R"({"ok":true})");
        return FakeTransport::Reply::json(401, R"({"message":"登录已失效"})");
    };
}

// Awaits `task` and records when it ended and with what; the caller keeps both alive.
template <typename T>
QCoro::Task<void> record(QCoro::Task<T> task, std::optional<T> *result, bool *ended) {
    *result = co_await task;
    *ended = true;
}

// The same as record for a task with no value; only the moment it ends is observed.
QCoro::Task<void> recordVoid(QCoro::Task<void> task, bool *ended) {
    co_await task;
    *ended = true;
}

// Builds a grant in memory for storeGrant, without JSON; the fixed expiry, user id and status are
// not inspected by the test that uses it.
LoginResponse loginResponse(const QString &access, const QString &refresh) {
    LoginResponse response;
    response.accessToken = access;
    response.tokenType = QStringLiteral("Bearer");
    response.expiresIn = 3600;
    response.userId = 42;
    response.status = QStringLiteral("Active");
    response.refreshToken = refresh;
    return response;
}

} // namespace

// Each slot declares its TestPlatform first, so the platform outlives the session built after it
// in the same scope.
class TestAppSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- construction from configuration and persisted state

    void configuredBaseURL_data() {
        // Each row gives the raw QVLApiBaseURL value and the base URL expected. A blank value, a
        // missing value, a non-string value, or one that fails to parse after spaces and tabs are
        // trimmed all fall back to the default host.
        QTest::addColumn<QJsonValue>("configured");
        QTest::addColumn<QString>("expected");
        const QString fallback = QStringLiteral("https://api.quorvel.cn");
        QTest::newRow("plain") << QJsonValue("https://x.example") << "https://x.example";
        QTest::newRow("spaces and tabs trimmed")
            << QJsonValue(" \thttps://x.example/v \t") << "https://x.example/v";
        QTest::newRow("only spaces") << QJsonValue("   ") << fallback;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << fallback;
        QTest::newRow("a number") << QJsonValue(5) << fallback;
        QTest::newRow("does not parse") << QJsonValue("http://exa mple.com/") << fallback;
        QTest::newRow("line breaks are not trimmed") << QJsonValue("\nhttps://x.example") << fallback;
    }
    void configuredBaseURL() {
        QFETCH(QJsonValue, configured);
        QFETCH(QString, expected);
        QJsonObject bundle;
        // An Undefined value leaves the key out of the bundle altogether, which is what separates
        // the "missing" row from the others.
        if (!configured.isUndefined())
            bundle.insert(QStringLiteral("QVLApiBaseURL"), configured);
        TestPlatform platform(bundle);
        AppSession session;
        QCOMPARE(session.baseURL().toString(), expected);
        // The other two fall back to the default host's /ai and /trade.
        QCOMPARE(session.aiBaseURL().toString(), QStringLiteral("https://api.quorvel.cn/ai"));
        QCOMPARE(session.tradeBaseURL().toString(), QStringLiteral("https://api.quorvel.cn/trade"));
    }

    void deviceIdIsMadeOnceAndKept() {
        TestPlatform platform;
        QString first;
        {
            // Scoped so the first session is destroyed before the checks, showing the id was
            // persisted and not only held in memory.
            AppSession session;
            first = session.deviceId();
        }
        // The expected shape is "ios-" followed by 24 lowercase hex digits; the id is printed on
        // failure.
        QVERIFY2(QRegularExpression(QStringLiteral("^ios-[0-9a-f]{24}$")).match(first).hasMatch(),
                 qPrintable(first));
        QCOMPARE(platform.secret(QStringLiteral("qvl.device_id")), first);
        // A second session reads the stored id back instead of making a new one.
        AppSession again;
        QCOMPARE(again.deviceId(), first);
    }

    // A keyring that fails to answer is not an empty keyring: nothing stored may be replaced or deleted.
    void unreadableKeyringKeepsStoredSecrets() {
        TestPlatform platform;
        platform.setSecret(QStringLiteral("qvl.device_id"), QStringLiteral("ios-keepme"));
        platform.setSecret(QStringLiteral("qvl.access_token"), QStringLiteral("at-stored"));
        platform.setSecret(QStringLiteral("qvl.refresh_token"), QStringLiteral("rt-stored"));
        // From here on every read from the secret store fails, so the session cannot see any
        // stored item.
        platform.secrets->failReads = true;
        {
            // Unable to read, the session comes up signed out and uses a device id of its own for
            // this run, different from the stored one.
            AppSession session;
            QVERIFY(!session.isLoggedIn());
            QVERIFY(!session.deviceId().isEmpty());
            QVERIFY(session.deviceId() != QStringLiteral("ios-keepme"));
        }
        // After that session ends, every stored item is unchanged: the temporary id did not
        // overwrite the stored one, and the tokens were not cleared.
        QCOMPARE(platform.secret(QStringLiteral("qvl.device_id")), QStringLiteral("ios-keepme"));
        QCOMPARE(platform.secret(QStringLiteral("qvl.access_token")), QStringLiteral("at-stored"));
        QCOMPARE(platform.secret(QStringLiteral("qvl.refresh_token")), QStringLiteral("rt-stored"));

        // With reads working again, a new session picks up the original id and token.
        platform.secrets->failReads = false;
        AppSession recovered;
        QCOMPARE(recovered.deviceId(), QStringLiteral("ios-keepme"));
        QCOMPARE(recovered.accessToken(), QStringLiteral("at-stored"));
    }

    void legacyAccessTokenMovesToTheKeychain() {
        TestPlatform platform;
        // A token left in user defaults wins over the one already in the secret store and is moved
        // into it.
        platform.defaults->setString(QStringLiteral("qvl.access_token"), QStringLiteral("legacy"));
        platform.setSecret(QStringLiteral("qvl.access_token"), QStringLiteral("newer"));
        AppSession session;
        QCOMPARE(session.accessToken(), QStringLiteral("legacy"));
        // Until the store has confirmed it, the user defaults keep their copy.
        QVERIFY(platform.defaults->contains(QStringLiteral("qvl.access_token")));
        // Runs the queued store write to completion, so the move can be observed.
        session.finishPendingWrites();
        QCOMPARE(platform.secret(QStringLiteral("qvl.access_token")), QStringLiteral("legacy"));
        QVERIFY(!platform.defaults->contains(QStringLiteral("qvl.access_token")));
    }

    void legacyTokenStaysWhenTheKeychainRefusesIt() {
        TestPlatform platform;
        platform.defaults->setString(QStringLiteral("qvl.access_token"), QStringLiteral("legacy"));
        // Every store write is refused, so the move never completes.
        platform.secrets->failWrites = true;
        AppSession session;
        session.finishPendingWrites();
        // The session still uses the legacy token, and the defaults copy stays because the store
        // never confirmed it.
        QCOMPARE(session.accessToken(), QStringLiteral("legacy"));
        QVERIFY(platform.defaults->contains(QStringLiteral("qvl.access_token")));
    }

    void storedDefaultsAreReadBack() {
        TestPlatform platform;
        UserDefaults &defaults = *platform.defaults;
        // Stored as seconds with a fraction: 1772352309.5 s reads back as 1772352309500 ms, so the
        // fraction is kept.
        defaults.setDouble(QStringLiteral("qvl.access_expires_at"), 1772352309.5);
        defaults.setString(QStringLiteral("qvl.user_id"), QStringLiteral("abc"));
        // This value is above 2^53, which a double cannot hold exactly, so matching it shows
        // lastPathId is read back as an integer and not through a double.
        defaults.setInteger(QStringLiteral("qvl.last_path_id"), 9007199254740993LL);
        defaults.setString(QStringLiteral("qvl.status"), QStringLiteral("PendingProfile"));
        defaults.setBool(QStringLiteral("qvl.pref.dark_mode"), true);
        defaults.setBool(QStringLiteral("qvl.onboarding_done"), true);

        AppSession session;
        QCOMPARE(session.accessExpiresAt()->toMSecsSinceEpoch(), 1772352309500LL);
        QCOMPARE(session.userId(), 0); // present but not a number
        QCOMPARE(session.lastPathId(), 9007199254740993LL);
        QCOMPARE(session.status(), QStringLiteral("PendingProfile"));
        QVERIFY(session.darkMode());
        QVERIFY(session.onboardingDone());
        // profileAsked was never stored, so it reads as false.
        QVERIFY(!session.profileAsked());
    }

    void absentOrUnreadableDefaultsStayAbsent() {
        TestPlatform platform;
        // An expiry stored as a string rather than a number reads as absent, neither parsed nor
        // taken as zero; keys never stored are absent too.
        platform.defaults->setString(QStringLiteral("qvl.access_expires_at"), QStringLiteral("1772352309"));
        AppSession session;
        QCOMPARE(session.accessExpiresAt(), std::nullopt);
        QCOMPARE(session.userId(), std::nullopt);
        QCOMPARE(session.lastPathId(), std::nullopt);
        QCOMPARE(session.status(), std::nullopt);
    }

    // --- persisting setters

    void settersWriteThroughButNotifyOnlyOnChange() {
        TestPlatform platform;
        AppSession session;
        QSignalSpy statusSpy(&session, &AppSession::statusChanged);
        session.setStatus(QStringLiteral("Active"));
        QCOMPARE(statusSpy.count(), 1);
        // The key is removed behind the session's back. Setting the same value again then writes
        // it once more, but emits no second signal.
        platform.defaults->remove(QStringLiteral("qvl.status"));
        session.setStatus(QStringLiteral("Active"));
        QCOMPARE(statusSpy.count(), 1);
        QCOMPARE(platform.defaults->stringValue(QStringLiteral("qvl.status")), QStringLiteral("Active"));

        session.setAccessExpiresAt(QDateTime::fromSecsSinceEpoch(1772352309, Qt::UTC));
        // The expiry is stored as a Double, the same form storedDefaultsAreReadBack seeds.
        QCOMPARE(platform.defaults->object(QStringLiteral("qvl.access_expires_at")).typeId(),
                 QMetaType::Double);
        session.setUserId(7);
        // The user id is stored as a LongLong, and setting nullopt removes the key instead of
        // storing a null.
        QCOMPARE(platform.defaults->object(QStringLiteral("qvl.user_id")).typeId(), QMetaType::LongLong);
        session.setUserId(std::nullopt);
        QVERIFY(!platform.defaults->contains(QStringLiteral("qvl.user_id")));

        // A new session reads back what the setters wrote, including the expiry at whole-second
        // precision.
        AppSession later;
        QCOMPARE(later.status(), QStringLiteral("Active"));
        QCOMPARE(later.accessExpiresAt(), QDateTime::fromSecsSinceEpoch(1772352309, Qt::UTC));
    }

    void clearingTheAccessTokenDeletesItsItem() {
        TestPlatform platform;
        AppSession session;
        QSignalSpy spy(&session, &AppSession::accessTokenChanged);
        session.setAccessToken(QStringLiteral("at"));
        QVERIFY(session.isLoggedIn());
        session.finishPendingWrites();
        QCOMPARE(platform.secret(QStringLiteral("qvl.access_token")), QStringLiteral("at"));
        // nullopt deletes the item from the store rather than writing an empty value.
        session.setAccessToken(std::nullopt);
        QVERIFY(!session.isLoggedIn());
        session.finishPendingWrites();
        QCOMPARE(platform.secret(QStringLiteral("qvl.access_token")), std::nullopt);
        // Two signals, one for setting the token and one for clearing it.
        QCOMPARE(spy.count(), 2);
        // An empty string counts as signed out, the same as no token.
        session.setAccessToken(QString());
        QVERIFY2(!session.isLoggedIn(), "an empty token is signed out");
    }

    // --- sign-out

    void signOutClearsTheSignedInStateAndLogsOut() {
        TestPlatform platform;
        platform.transport->on("POST", logoutPath, FakeTransport::Reply::json(204, {}));
        AppSession session;
        signIn(session);
        session.setUserId(1);
        session.setStatus(QStringLiteral("Active"));
        session.setLastPathId(5);
        // Every per-account field is set, so the checks below can tell which ones sign-out clears.
        session.setAccessExpiresAt(platform.clock->now());
        session.setDarkMode(true);
        session.setOnboardingDone(true);
        session.setProfileAsked(true);
        const QString deviceId = session.deviceId();

        session.signOut();
        QVERIFY(!session.isLoggedIn());
        QCOMPARE(session.refreshToken(), std::nullopt);
        QCOMPARE(session.accessExpiresAt(), std::nullopt);
        QCOMPARE(session.userId(), std::nullopt);
        QCOMPARE(session.status(), std::nullopt);
        QCOMPARE(session.lastPathId(), std::nullopt);
        QVERIFY(!session.onboardingDone());
        QVERIFY(!session.profileAsked());
        // Dark mode and the device id survive sign-out; every other field set above is cleared.
        QVERIFY(session.darkMode());
        QCOMPARE(session.deviceId(), deviceId);
        // The fields changed at once, but the store deletions are only queued, so they are drained
        // before the store is checked.
        session.finishPendingWrites();
        QCOMPARE(platform.secret(QStringLiteral("qvl.refresh_token")), std::nullopt);
        QVERIFY(!platform.defaults->contains(QStringLiteral("qvl.last_path_id")));

        // The logout goes out in the background with the refresh token it held.
        QTRY_COMPARE(platform.transport->count(logoutPath), 1);
        // Sign-out sends nothing but the logout, so the first recorded request is that logout.
        QCOMPARE(QJsonDocument::fromJson(platform.transport->requests.first().body).object(),
                 (QJsonObject{{"refresh_token", "rt0"}}));
    }

    void signOutWithoutRefreshTokenSendsNothing() {
        TestPlatform platform;
        AppSession session;
        session.setAccessToken(QStringLiteral("at"));
        session.signOut();
        QVERIFY(!session.isLoggedIn());
        // Gives any background send a chance to run before checking that none went out.
        QCoreApplication::processEvents();
        QVERIFY(platform.transport->requests.isEmpty());
    }

    // --- signed-in sending and renewal

    void unauthorisedWithoutTokenIsReturnedAsIs() {
        TestPlatform platform;
        AppSession session;
        signIn(session);
        acceptOnly(*platform.transport, QStringLiteral("never"));
        // The request carries no token, so its 401 is returned as it is: no refresh, and exactly
        // one request goes out.
        HttpRequest request = meRequest(std::nullopt);
        const HttpResponse response = Await::result(session.data(request));
        QCOMPARE(response.status, 401);
        QCOMPARE(platform.transport->count(refreshPath), 0);
        QCOMPARE(platform.transport->requests.size(), 1);
    }

    void tokenAlreadyReplacedIsResentWithoutRefresh_data() {
        // In both rows the header differs from the session's current "Bearer at-new".
        QTest::addColumn<QByteArray>("authorization");
        QTest::newRow("older bearer token") << QByteArray("Bearer at-old");
        QTest::newRow("header without Bearer prefix") << QByteArray("at-old");
    }
    void tokenAlreadyReplacedIsResentWithoutRefresh() {
        QFETCH(QByteArray, authorization);
        TestPlatform platform;
        AppSession session;
        signIn(session, QStringLiteral("at-new"));
        acceptOnly(*platform.transport, QStringLiteral("at-new"));
        HttpRequest request = signedInRequest(QStringLiteral("x"));
        // Overwrites the signed header, so the row's value is the token the session sees as sent.
        request.setHeader("Authorization", authorization);
        // The 401 came with a token the session has already moved past. The request is resent with
        // the current token straight away, and no refresh is spent.
        const HttpResponse response = Await::result(session.data(request));
        QCOMPARE(response.status, 200);
        QCOMPARE(platform.transport->count(refreshPath), 0);
        // The resend carries the "Bearer " prefix even when the original header lacked it.
        QCOMPARE(platform.transport->requests.last().header("Authorization"), QByteArray("Bearer at-new"));
    }

    void concurrentUnauthorisedRequestsShareOneRefresh() {
        TestPlatform platform;
        AppSession session;
        signIn(session);
        acceptOnly(*platform.transport, QStringLiteral("at1"));
        // The refresh answer is delayed 30 ms, so all three requests get their 401 while the one
        // refresh is still under way.
        platform.transport->on("POST", refreshPath,
                               FakeTransport::Reply::json(200, grant("at1", "rt1")).after(30));

        // All three tasks are created before any is awaited; QCoro tasks start eagerly, so the
        // three sends are in flight together.
        auto first = session.data(signedInRequest(QStringLiteral("at0")));
        auto second = session.data(signedInRequest(QStringLiteral("at0")));
        auto third = session.data(signedInRequest(QStringLiteral("at0")));
        QCOMPARE(Await::result(first).status, 200);
        QCOMPARE(Await::result(second).status, 200);
        QCOMPARE(Await::result(third).status, 200);

        // A single refresh served all three waiters, and each resent with its result.
        QCOMPARE(platform.transport->count(refreshPath), 1);
        QCOMPARE(session.accessToken(), QStringLiteral("at1"));
        QCOMPARE(session.refreshToken(), QStringLiteral("rt1"));
        session.finishPendingWrites();
        QCOMPARE(platform.secret(QStringLiteral("qvl.refresh_token")), QStringLiteral("rt1"));
        // The new expiry is the fake clock's now plus the grant's 3600 s. The exact match relies
        // on the fake clock not advancing across the 30 ms delay.
        QCOMPARE(session.accessExpiresAt(), platform.clock->now().addSecs(3600));
        QVERIFY(!session.isRenewing());
    }

    void refusedRefreshSignsOutAndReturnsTheFirstAnswer() {
        TestPlatform platform;
        AppSession session;
        signIn(session);
        acceptOnly(*platform.transport, QStringLiteral("at1"));
        // The refresh is refused outright with 401.
        platform.transport->on("POST", refreshPath, FakeTransport::Reply::json(401, R"({"message":"过期"})"));
        platform.transport->on("POST", logoutPath, FakeTransport::Reply::json(204, {}));
        const HttpResponse response = Await::result(session.data(signedInRequest(QStringLiteral("at0"))));
        QCOMPARE(response.status, 401);
        // The caller gets the original 401 body from /me, not the refresh endpoint's answer.
        QCOMPARE(response.body, QByteArray(R"({"message":"登录已失效"})"));
        // A refused refresh signs the session out and clears both tokens.
        QVERIFY(!session.isLoggedIn());
        QCOMPARE(session.refreshToken(), std::nullopt);
    }

    // Two copies of the app on one profile: when the other copy renewed the stored tokens, a refused refresh
    // takes those and resends with them instead of signing out (and deleting them); otherwise it signs out.
    void refusedRefreshAfterAnotherCopyRenewed_data() {
        QTest::addColumn<QString>("stored"); // the refresh token the other copy left; empty: it signed out
        QTest::newRow("another copy renewed") << "rt1";
        QTest::newRow("nothing changed") << "rt0";
        QTest::newRow("another copy signed out") << QString();
    }
    void refusedRefreshAfterAnotherCopyRenewed() {
        QFETCH(QString, stored);
        TestPlatform platform;
        AppSession session;
        signIn(session);
        // The signed-in tokens are written first, then the store is wiped so each row can plant
        // what the other copy left.
        session.finishPendingWrites();
        platform.secrets->items.clear();
        if (!stored.isEmpty()) {
            // The planted access token matches the refresh token: at1 with rt1, at0 with rt0.
            platform.setSecret(QStringLiteral("qvl.access_token"), stored == u"rt1" ? "at1" : "at0");
            platform.setSecret(QStringLiteral("qvl.refresh_token"), stored);
        }
        acceptOnly(*platform.transport, QStringLiteral("at1"));
        platform.transport->on("POST", refreshPath, FakeTransport::Reply::json(401, R"({"message":"过期"})"));
        platform.transport->on("POST", logoutPath, FakeTransport::Reply::json(204, {}));
        // Only a stored refresh token other than rt0 counts as another copy's renewal. An
        // unchanged rt0 and an empty store both lead to sign-out.
        const bool adopted = stored == u"rt1";
        QCOMPARE(Await::result(session.data(signedInRequest(QStringLiteral("at0")))).status,
                 adopted ? 200 : 401);
        session.finishPendingWrites();
        QCOMPARE(session.refreshToken(), adopted ? std::optional(stored) : std::nullopt);
        // Store and session agree in every row: they hold the adopted rt1, or nothing after
        // sign-out.
        QCOMPARE(platform.secret(QStringLiteral("qvl.refresh_token")), session.refreshToken());
        // A logout goes out only when the session signed out; adopting the stored tokens sends
        // none.
        QTRY_COMPARE(platform.transport->count(logoutPath), adopted ? 0 : 1);
    }

    void failedRefreshKeepsTheTokens_data() {
        // Each row is a refresh failure that is not a refusal: an error status, no connection, or
        // a 200 whose body lacks the grant's required fields.
        QTest::addColumn<FakeTransport::Reply>("refreshReply");
        QTest::newRow("server error") << FakeTransport::Reply::json(500, "oops");
        QTest::newRow("transport failure") << FakeTransport::Reply::error(TransportError::Kind::NoConnection);
        QTest::newRow("undecodable grant") << FakeTransport::Reply::json(200, R"({"access_token":"x"})");
    }
    void failedRefreshKeepsTheTokens() {
        QFETCH(FakeTransport::Reply, refreshReply);
        TestPlatform platform;
        AppSession session;
        signIn(session);
        acceptOnly(*platform.transport, QStringLiteral("at1"));
        platform.transport->on("POST", refreshPath, refreshReply);
        // Without a usable grant the caller gets the original 401, and both tokens stay as they
        // were, unlike after a refused refresh.
        const HttpResponse response = Await::result(session.data(signedInRequest(QStringLiteral("at0"))));
        QCOMPARE(response.status, 401);
        QCOMPARE(session.accessToken(), QStringLiteral("at0"));
        QCOMPARE(session.refreshToken(), QStringLiteral("rt0"));
        // First send, refresh; no resend with the unchanged token.
        QCOMPARE(platform.transport->requests.size(), 2);
    }

    void secondUnauthorisedAnswerIsReturnedWithoutAnotherRenewal() {
        TestPlatform platform;
        AppSession session;
        signIn(session);
        acceptOnly(*platform.transport, QStringLiteral("never"));
        // The refresh succeeds, but /me still refuses the new token.
        platform.transport->on("POST", refreshPath, FakeTransport::Reply::json(200, grant("at1")));
        // That second 401 is returned instead of starting another renewal, so /me goes out twice
        // and refresh once.
        const HttpResponse response = Await::result(session.data(signedInRequest(QStringLiteral("at0"))));
        QCOMPARE(response.status, 401);
        QCOMPARE(platform.transport->count(refreshPath), 1);
        QCOMPARE(platform.transport->count(mePath), 2);
        // A grant without a refresh token keeps the stored one.
        QCOMPARE(session.refreshToken(), QStringLiteral("rt0"));
        QCOMPARE(session.accessToken(), QStringLiteral("at1"));
    }

    // A renewal that produced no new token gives its waiters nothing: none of them resends the refused token.
    void failedRenewalGivesEveryWaiterNothing_data() {
        QTest::addColumn<FakeTransport::Reply>("refreshReply");
        QTest::newRow("server error") << FakeTransport::Reply::json(500, "oops");
        QTest::newRow("transport failure") << FakeTransport::Reply::error(TransportError::Kind::NoConnection);
        QTest::newRow("refused") << FakeTransport::Reply::json(401, R"({"message":"过期"})");
    }
    void failedRenewalGivesEveryWaiterNothing() {
        QFETCH(FakeTransport::Reply, refreshReply);
        TestPlatform platform;
        AppSession session;
        signIn(session);
        acceptOnly(*platform.transport, QStringLiteral("at1"));
        // The delay makes both requests join the same renewal.
        platform.transport->on("POST", refreshPath, refreshReply.after(30));
        // The refused row signs out, which sends a logout, so a reply is registered for it.
        platform.transport->on("POST", logoutPath, FakeTransport::Reply::json(204, {}));
        auto first = session.data(signedInRequest(QStringLiteral("at0")));
        auto second = session.data(signedInRequest(QStringLiteral("at0")));
        QCOMPARE(Await::result(first).status, 401);
        QCOMPARE(Await::result(second).status, 401);
        QCOMPARE(platform.transport->count(refreshPath), 1);
        // /me went out once per caller, with no resend after the failed renewal.
        QCOMPARE(platform.transport->count(mePath), 2);
        // The renewing flag is reset even when the renewal failed.
        QVERIFY(!session.isRenewing());
    }

    // Callers waiting on a renewal, a refresh or the load are resumed with nothing when the session goes away
    // first, and the work still in flight ends without touching it.
    void waitersResumeWhenTheSessionIsDestroyed_data() {
        QTest::addColumn<QString>("waitsOn");
        QTest::newRow("renewal") << QStringLiteral("renewal");
        QTest::newRow("refresh") << QStringLiteral("refresh");
        QTest::newRow("load") << QStringLiteral("load");
    }
    void waitersResumeWhenTheSessionIsDestroyed() {
        QFETCH(QString, waitsOn);
        TestPlatform platform;
        // The slow store is installed through a Platform::Override only for the load row, so the
        // session's initial read is still under way when it is destroyed.
        auto slow = std::make_shared<SlowSecretStore>();
        std::optional<Platform::Override> slowStore;
        if (waitsOn == QStringLiteral("load"))
            slowStore.emplace(Platform::Services{{}, {}, slow, {}, {}, {}});
        auto session = std::make_unique<AppSession>();
        // The refresh answers after 200 ms, later than the 150 ms the waiter is given below, so a
        // waiter that ends in time was resumed by the destruction.
        platform.transport->on("POST", refreshPath,
                               FakeTransport::Reply::json(200, grant("at1", "rt1")).after(200));

        bool workEnded = false;
        bool waiterEnded = false;
        std::optional<std::optional<QString>> renewed;
        std::optional<std::optional<QString>> workResult;
        std::optional<bool> loaded;
        std::optional<QCoro::Task<void>> work;
        std::optional<QCoro::Task<void>> waiter;
        if (waitsOn == QStringLiteral("renewal")) {
            signIn(*session);
            // The first call starts the renewal and the second joins it as a waiter.
            work.emplace(record(session->renewAccessToken(QStringLiteral("at0")), &workResult, &workEnded));
            waiter.emplace(record(session->renewAccessToken(QStringLiteral("at0")), &renewed, &waiterEnded));
        } else if (waitsOn == QStringLiteral("refresh")) {
            signIn(*session);
            // As with the renewal row, the second refresh call waits on the first.
            work.emplace(recordVoid(session->refreshIfNeeded(true), &workEnded));
            waiter.emplace(recordVoid(session->refreshIfNeeded(true), &waiterEnded));
        } else {
            QVERIFY(!session->isLoaded());
            // The load row has no separate work task, so its work counts as already ended.
            workEnded = true;
            waiter.emplace(record(session->waitUntilLoaded(), &loaded, &waiterEnded));
        }
        // Lets the coroutines reach their suspension points; the waiter must still be pending.
        QCoreApplication::processEvents();
        QVERIFY(!waiterEnded);

        session.reset();
        QTRY_VERIFY_WITH_TIMEOUT(waiterEnded, 150); // well before the refresh answers
        if (waitsOn == QStringLiteral("renewal"))
            QVERIFY(renewed && !*renewed);
        if (waitsOn == QStringLiteral("load"))
            QCOMPARE(loaded, false);
        // The original work runs on until the delayed refresh answers, with up to 2 s allowed.
        QTRY_VERIFY_WITH_TIMEOUT(workEnded, 2000);
        QTRY_COMPARE(slow->underway, 0); // a read the gone session began still ends on the store
    }

    // Storing a grant and signing out only queue the secrets: nothing else runs in the middle of them, the
    // session's fields change at once, and the store receives the writes later, in order.
    void secretWritesNeverRunTheEventLoop() {
        TestPlatform platform;
        auto slow = std::make_shared<SlowSecretStore>();
        Platform::Override slowStore(Platform::Services{{}, {}, slow, {}, {}, {}});
        platform.transport->on("POST", logoutPath, FakeTransport::Reply::json(204, {}));
        AppSession session;
        // Waits for the load, drains its writes and clears the log, so only the writes made below
        // are compared.
        QVERIFY(Await::result(session.waitUntilLoaded()));
        session.finishPendingWrites();
        slow->landed.clear();

        bool ranMeanwhile = false;
        // A zero-delay timer fires only when the event loop runs, so its staying unfired shows
        // storeGrant did not spin one.
        QTimer::singleShot(0, [&ranMeanwhile] { ranMeanwhile = true; });
        session.storeGrant(loginResponse(QStringLiteral("at1"), QStringLiteral("rt1")));
        QVERIFY(!ranMeanwhile);
        QCOMPARE(session.accessToken(), QStringLiteral("at1"));
        // The field changed at once, but the slow store holds nothing until the queue is drained.
        QCOMPARE(slow->secret(QStringLiteral("qvl.access_token")), std::nullopt);
        session.finishPendingWrites();
        // The writes land in queue order: access token first, then refresh token.
        QCOMPARE(slow->landed, (QStringList{QStringLiteral("qvl.access_token=at1"),
                                            QStringLiteral("qvl.refresh_token=rt1")}));

        slow->landed.clear();
        QTimer::singleShot(0, [&ranMeanwhile] { ranMeanwhile = true; });
        // Reset after arming the timer; it cannot have fired in between because no event loop ran.
        ranMeanwhile = false;
        session.signOut();
        QVERIFY(!ranMeanwhile);
        QVERIFY(!session.isLoggedIn());
        session.finishPendingWrites();
        // Sign-out queues the refresh token's removal before the access token's.
        QCOMPARE(slow->landed, (QStringList{QStringLiteral("qvl.refresh_token removed"),
                                            QStringLiteral("qvl.access_token removed")}));
    }

    // Writes still queued when the session goes away are written all the same.
    void pendingWritesOutliveTheSession() {
        TestPlatform platform;
        auto slow = std::make_shared<SlowSecretStore>();
        Platform::Override slowStore(Platform::Services{{}, {}, slow, {}, {}, {}});
        {
            AppSession session;
            QVERIFY(Await::result(session.waitUntilLoaded()));
            signIn(session, QStringLiteral("at9"), QStringLiteral("rt9"));
        }
        // A static call with no session left drains the writes the destroyed session queued.
        SessionKeychain::finishOutstandingWrites();
        QCOMPARE(slow->secret(QStringLiteral("qvl.access_token")), QStringLiteral("at9"));
        QCOMPARE(slow->secret(QStringLiteral("qvl.refresh_token")), QStringLiteral("rt9"));
        // The device id made during the load was written as well.
        QVERIFY(slow->secret(QStringLiteral("qvl.device_id")));
    }

    void transportFailureOfTheFirstSendIsThrown() {
        TestPlatform platform;
        AppSession session;
        signIn(session);
        platform.transport->on("GET", mePath,
                               FakeTransport::Reply::error(TransportError::Kind::NoConnection));
        // A transport failure on the first send reaches the caller as a thrown TransportError. No
        // refresh is tried, since no 401 came back.
        QVERIFY_THROWS_EXCEPTION(TransportError,
                                 Await::result(session.data(signedInRequest(QStringLiteral("at0")))));
        QCOMPARE(platform.transport->count(refreshPath), 0);
    }

    void startUpRefreshDependsOnExpiry_data() {
        QTest::addColumn<bool>("hasRefreshToken");
        QTest::addColumn<std::optional<qint64>>("expiresInSeconds");
        QTest::addColumn<bool>("refreshes");
        // The cutoff is inclusive: 600 s or less left, an expired token or no recorded expiry each
        // refresh, while 601 s does not. Without a refresh token nothing is sent, even at 0 s.
        QTest::newRow("expires in exactly 600 s") << true << std::optional<qint64>(600) << true;
        QTest::newRow("expires in 601 s") << true << std::optional<qint64>(601) << false;
        QTest::newRow("already expired") << true << std::optional<qint64>(-5) << true;
        QTest::newRow("no expiry recorded") << true << std::optional<qint64>() << true;
        QTest::newRow("no refresh token") << false << std::optional<qint64>(0) << false;
    }
    void startUpRefreshDependsOnExpiry() {
        QFETCH(bool, hasRefreshToken);
        QFETCH(std::optional<qint64>, expiresInSeconds);
        QFETCH(bool, refreshes);
        TestPlatform platform;
        AppSession session;
        session.setAccessToken(QStringLiteral("at0"));
        if (hasRefreshToken)
            session.setRefreshToken(QStringLiteral("rt0"));
        if (expiresInSeconds)
            session.setAccessExpiresAt(platform.clock->now().addSecs(*expiresInSeconds));
        platform.transport->on("POST", refreshPath, FakeTransport::Reply::json(200, grant("at1")));
        // Runs the start-up check, with the argument false, against whatever expiry was set above.
        Await::result(session.refreshIfNeeded(false));
        QCOMPARE(platform.transport->count(refreshPath), refreshes ? 1 : 0);
        QCOMPARE(session.accessToken(), refreshes ? QStringLiteral("at1") : QStringLiteral("at0"));
    }

    // The learner who signed out while a refresh was under way stays signed out.
    void refreshFinishingAfterSignOutIsDropped() {
        TestPlatform platform;
        AppSession session;
        signIn(session);
        platform.transport->on("POST", refreshPath,
                               FakeTransport::Reply::json(200, grant("at1", "rt1")).after(30));
        platform.transport->on("POST", logoutPath, FakeTransport::Reply::json(204, {}));
        // The refresh task starts, and sign-out happens during its 30 ms delay.
        auto refresh = session.refreshIfNeeded(true);
        session.signOut();
        Await::result(refresh);
        // The late grant is dropped: the session stays signed out and the store holds no access
        // token.
        QVERIFY(!session.isLoggedIn());
        QCOMPARE(session.refreshToken(), std::nullopt);
        session.finishPendingWrites();
        QCOMPARE(platform.secret(QStringLiteral("qvl.access_token")), std::nullopt);
    }

    // The start-up refresh and a renewal never send the same refresh token at once.
    void startUpRefreshAndRenewalShareOneRequest() {
        TestPlatform platform;
        AppSession session;
        signIn(session);
        acceptOnly(*platform.transport, QStringLiteral("at1"));
        platform.transport->on("POST", refreshPath,
                               FakeTransport::Reply::json(200, grant("at1", "rt1")).after(30));
        // The start-up refresh is still in flight when this request's 401 arrives, so the renewal
        // reuses it instead of sending rt0 a second time.
        auto startUp = session.refreshIfNeeded(false);
        auto request = session.data(signedInRequest(QStringLiteral("at0")));
        Await::result(startUp);
        QCOMPARE(Await::result(request).status, 200);
        QCOMPARE(platform.transport->count(refreshPath), 1);
    }

    // A client whose session is gone renews nothing: its request goes straight out.
    void withoutItsSessionAClientSendsDirect() {
        TestPlatform platform;
        acceptOnly(*platform.transport, QStringLiteral("never"));
        auto session = std::make_unique<AppSession>();
        signIn(*session);
        // The client is bound to the session; after the reset it sends directly, and the 401 comes
        // back without any refresh.
        const ApiClient client(*session);
        const HttpRequest request = client.request("GET", mePath);
        session.reset();
        const HttpResponse response = Await::result(client.data(request));
        QCOMPARE(response.status, 401);
        QCOMPARE(platform.transport->requests.size(), 1);
    }

    void streamsAreRenewedLikeData() {
        TestPlatform platform;
        AppSession session;
        signIn(session);
        // Only "Bearer at1" gets the stream body and anything else gets 401, so the stream yields
        // nothing until it has been renewed.
        platform.transport->fallback = [](const HttpRequest &request) {
            if (request.header("Authorization") == "Bearer at1")
                return FakeTransport::Reply::json(200, "data: one\n\ndata: two\n");
            return FakeTransport::Reply::json(401, "{}");
        };
        platform.transport->on("POST", refreshPath, FakeTransport::Reply::json(200, grant("at1")));
        // bytes goes through the same path as data (401, refresh, resend) and returns a stream
        // over the resent response.
        std::unique_ptr<ByteStream> stream =
            Await::result(ApiClient(session).bytes(signedInRequest(QStringLiteral("at0"))));
        QCOMPARE(stream->response().status, 200);
        QCOMPARE(Await::result(stream->nextLine()), QByteArray("data: one"));
        // nextLine strips the newline, so the blank separator line comes back as an empty array,
        // and the end of the body as nullopt.
        QCOMPARE(Await::result(stream->nextLine()), QByteArray(""));
        QCOMPARE(Await::result(stream->nextLine()), QByteArray("data: two"));
        QCOMPARE(Await::result(stream->nextLine()), std::nullopt);
    }
};

// Runs the slots with a QCoreApplication and no GUI; the moc include supplies the Q_OBJECT code
// for a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAppSession)
#include "tst_appsession.moc"
