#include "AppSession.h"

#include "AuthAPIClient.h"
#include "BundleInfo.h"
#include "Clock.h"
#include "Completion.h"
#include "CoreLogging.h"
#include "ErrorText.h"
#include "Platform.h"
#include "Settled.h"
#include "UserDefaults.h"

#include <QPointer>
#include <QSignalBlocker>
#include <QUuid>

namespace {

namespace Keys {
const QString accessToken = QStringLiteral("qvl.access_token");
const QString refreshToken = QStringLiteral("qvl.refresh_token");
const QString deviceId = QStringLiteral("qvl.device_id");
const QString accessExpiresAt = QStringLiteral("qvl.access_expires_at");
const QString userId = QStringLiteral("qvl.user_id");
const QString status = QStringLiteral("qvl.status");
const QString lastPathId = QStringLiteral("qvl.last_path_id");
const QString darkMode = QStringLiteral("qvl.pref.dark_mode");
const QString onboardingDone = QStringLiteral("qvl.onboarding_done");
const QString profileAsked = QStringLiteral("qvl.profile_asked");
} // namespace Keys

// The service's own host: the legal pages live there too.
const QString defaultApiHost = QStringLiteral("https://") + AppSession::webHost;

// Spaces and tabs only: a configured URL keeps any other white space (and then fails to parse).
QString trimSpacesAndTabs(const QString &text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QUrl configuredURL(const QString &key, const QString &fallback) {
    const QJsonValue value = Platform::bundleInfo().value(key);
    QString text = value.isString() ? trimSpacesAndTabs(value.toString()) : QString();
    if (text.isEmpty())
        text = fallback;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        url = QUrl(fallback, QUrl::StrictMode);
    return url;
}

QString newDeviceId() {
    const QString hex = QUuid::createUuid().toString(QUuid::WithoutBraces).remove(u'-').toLower();
    return QStringLiteral("ios-") + hex.left(24);
}

// A stored number as an integer: an integer as is, anything else as the user defaults convert it.
std::optional<qint64> storedInteger(const QString &key) {
    const UserDefaults &defaults = Platform::userDefaults();
    return defaults.contains(key) ? std::optional(defaults.integerValue(key)) : std::nullopt;
}

template <typename T>
bool assign(T &field, const T &value) {
    if (field == value)
        return false;
    field = value;
    return true;
}

// Asks the server to forget a refresh token; a failure is only logged.
QCoro::Task<void> forgetRefreshToken(QString refreshToken, QUrl baseURL) {
    const Settled<void> sent = co_await settle(AuthAPIClient().logout(refreshToken, baseURL));
    if (!sent)
        qCInfo(lcSession) << "logout not delivered:" << failureSummary(sent.failure());
}

// Why a refresh brought no grant other than a refusal. Either way the tokens stay as they are: the caller
// sees the first 401, and the next request tries again.
void logRefreshFailure(std::exception_ptr failure) {
    const std::optional<ApiError> error = apiFailure(failure);
    if (!error) {
        qCWarning(lcSession) << "token refresh failed; the tokens stay as they are";
    } else if (error->kind() == ApiError::Kind::Http) {
        // The service's failure, or no service at all, not ours.
        qCInfo(lcSession, "token refresh failed with status %d; the tokens stay as they are",
               error->status());
    } else if (error->kind() == ApiError::Kind::Decoding) {
        qCInfo(lcSession, "token refresh answered an undecodable grant; the tokens stay as they are");
    } else {
        qCInfo(lcSession).noquote()
            << QStringLiteral("token refresh got no usable answer (%1); the tokens stay as they are")
                   .arg(failureSummary(failure));
    }
}

} // namespace

AppSession::AppSession(QObject *parent) : QObject(parent), m_loadDone(std::make_shared<Completion>()) {
    m_baseURL = configuredURL(QStringLiteral("QVLApiBaseURL"), defaultApiHost);
    m_aiBaseURL = configuredURL(QStringLiteral("QVLAiBaseURL"), defaultApiHost + QStringLiteral("/ai"));
    m_tradeBaseURL =
        configuredURL(QStringLiteral("QVLTradeBaseURL"), defaultApiHost + QStringLiteral("/trade"));

    const UserDefaults &defaults = Platform::userDefaults();
    m_darkMode = defaults.boolValue(Keys::darkMode);
    m_onboardingDone = defaults.boolValue(Keys::onboardingDone);
    m_profileAsked = defaults.boolValue(Keys::profileAsked);
    loadDefaults();

    // Finishes before it returns when the store answers at once; a keyring answers later.
    loadSecrets();
}

AppSession::~AppSession() {
    // Whoever still waits on this session resumes with nothing and leaves it alone.
    m_loadDone->abandon();
    if (m_renewal)
        m_renewal->abandon();
    if (m_refresh)
        m_refresh->abandon();
    // m_keychain's queue outlives the session until what it holds is written.
}

QCoro::Task<bool> AppSession::waitUntilLoaded() {
    std::shared_ptr<Completion> loaded = m_loadDone;
    co_return co_await Completion::wait(loaded);
}

void AppSession::finishPendingWrites() {
    m_keychain.finishWrites();
}

QCoro::Task<void> AppSession::loadSecrets() {
    QPointer<AppSession> self(this);
    const std::shared_ptr<Completion> loaded = m_loadDone;

    const SecretStore::ReadResult deviceId = co_await m_keychain.lookup(Keys::deviceId);
    if (loaded->isSettled() || !self)
        co_return;
    applyDeviceId(deviceId);
    // Only the read that finds the damage hears of it; the ones after it find a fresh store.
    bool setAside = deviceId.setAside;

    // Older versions kept the access token in the user defaults; it moves to the secret store, and leaves
    // the user defaults only once the store has confirmed it.
    std::optional<QString> accessToken;
    if (const UserDefaults &defaults = Platform::userDefaults();
        defaults.object(Keys::accessToken).typeId() == QMetaType::QString) {
        accessToken = defaults.stringValue(Keys::accessToken);
        // (A token set meanwhile is newer and is already on its way to the store.)
        if (!m_tokensSetWhileLoading) {
            m_keychain.save(accessToken, Keys::accessToken, [](bool stored) {
                if (stored)
                    Platform::userDefaults().remove(Keys::accessToken);
            });
        }
    } else {
        // Values are taken as read and not written back: a read that failed must not delete the stored item.
        const SecretStore::ReadResult stored = co_await m_keychain.lookup(Keys::accessToken);
        if (loaded->isSettled() || !self)
            co_return;
        if (stored.status == SecretStore::Status::Found)
            accessToken = stored.value;
        setAside = setAside || stored.setAside;
    }
    const SecretStore::ReadResult refresh = co_await m_keychain.lookup(Keys::refreshToken);
    if (loaded->isSettled() || !self)
        co_return;
    setAside = setAside || refresh.setAside;

    const bool hadTokens = m_tokensSetWhileLoading;
    m_loaded = true;
    if (!hadTokens) {
        if (refresh.status == SecretStore::Status::Found &&
            assign(m_refreshToken, std::optional(refresh.value)))
            Q_EMIT refreshTokenChanged();
        if (assign(m_accessToken, accessToken))
            Q_EMIT accessTokenChanged();
    }
    // The store has said in the log what it set aside; the learner hears of it from the root view.
    if (setAside && !m_accessToken) {
        m_secretsLost = true;
        Q_EMIT secretsLostChanged();
    }
    Q_EMIT loadedChanged();
    loaded->finish();
}

QCoro::Task<bool> AppSession::adoptStoredTokens(QString refusedToken) {
    QPointer<AppSession> self(this);
    const SecretStore::ReadResult refresh = co_await m_keychain.lookup(Keys::refreshToken);
    if (!self || refresh.status != SecretStore::Status::Found || refresh.value.isEmpty() ||
        refresh.value == refusedToken)
        co_return false;
    const SecretStore::ReadResult access = co_await m_keychain.lookup(Keys::accessToken);
    // Nothing is written back: the store already holds these, and the other copy may renew again meanwhile.
    if (!self || m_refreshToken != refusedToken || access.status != SecretStore::Status::Found ||
        access.value.isEmpty())
        co_return false;
    qCInfo(lcSession)
        << "the refresh token was refused, but another copy of the app renewed the stored tokens: "
           "taking those";
    const bool refreshChanged = assign(m_refreshToken, std::optional(refresh.value));
    const bool accessChanged = assign(m_accessToken, std::optional(access.value));
    // When that copy's access token expires is not known here: the next check renews it.
    setAccessExpiresAt(std::nullopt);
    if (refreshChanged)
        Q_EMIT refreshTokenChanged();
    if (accessChanged)
        Q_EMIT accessTokenChanged();
    co_return true;
}

void AppSession::applyDeviceId(const SecretStore::ReadResult &stored) {
    switch (stored.status) {
    case SecretStore::Status::Found:
        m_deviceId = stored.value;
        break;
    case SecretStore::Status::NotFound:
        m_deviceId = newDeviceId();
        m_keychain.save(m_deviceId, Keys::deviceId);
        break;
    case SecretStore::Status::Failed:
        // The keyring did not answer: this run signs in with a temporary id, and the stored one stays for the
        // next run rather than being replaced.
        qCWarning(lcSession) << "the device id could not be read; using a temporary one for this run";
        m_deviceId = newDeviceId();
        break;
    }
}

void AppSession::loadDefaults() {
    const UserDefaults &defaults = Platform::userDefaults();
    const QVariant expiry = defaults.object(Keys::accessExpiresAt);
    if (expiry.typeId() == QMetaType::Double || expiry.typeId() == QMetaType::LongLong) {
        const auto msecs = qint64(expiry.toDouble() * 1000.0);
        m_accessExpiresAt = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    }
    m_userId = storedInteger(Keys::userId);
    m_status = defaults.stringValue(Keys::status);
    m_lastPathId = storedInteger(Keys::lastPathId);
}

void AppSession::setBaseURL(const QUrl &url) {
    if (assign(m_baseURL, url))
        Q_EMIT baseURLChanged();
}

void AppSession::setAiBaseURL(const QUrl &url) {
    if (assign(m_aiBaseURL, url))
        Q_EMIT aiBaseURLChanged();
}

void AppSession::setTradeBaseURL(const QUrl &url) {
    if (assign(m_tradeBaseURL, url))
        Q_EMIT tradeBaseURLChanged();
}

void AppSession::setAccessToken(const std::optional<QString> &token) {
    const bool changed = assign(m_accessToken, token);
    if (!m_loaded)
        m_tokensSetWhileLoading = true;
    m_keychain.save(token, Keys::accessToken, token ? tellWhenNotKept() : nullptr);
    if (changed)
        Q_EMIT accessTokenChanged();
}

void AppSession::setRefreshToken(const std::optional<QString> &token) {
    const bool changed = assign(m_refreshToken, token);
    if (!m_loaded)
        m_tokensSetWhileLoading = true;
    m_keychain.save(token, Keys::refreshToken, token ? tellWhenNotKept() : nullptr);
    if (changed)
        Q_EMIT refreshTokenChanged();
}

std::function<void(bool)> AppSession::tellWhenNotKept() {
    // The write may end after the session is gone (the queue outlives it).
    return [self = QPointer<AppSession>(this)](bool stored) {
        if (stored || !self || self->m_toldNotKept)
            return;
        self->m_toldNotKept = true;
        qCWarning(lcSession) << "a token could not be stored: this sign-in is not kept after the app closes";
        Q_EMIT self->tokensNotKept();
    };
}

void AppSession::setAccessExpiresAt(const std::optional<QDateTime> &when) {
    const bool changed = assign(m_accessExpiresAt, when);
    UserDefaults &defaults = Platform::userDefaults();
    if (when)
        defaults.setDouble(Keys::accessExpiresAt, double(when->toMSecsSinceEpoch()) / 1000.0);
    else
        defaults.remove(Keys::accessExpiresAt);
    if (changed)
        Q_EMIT accessExpiresAtChanged();
}

namespace {
void writeInteger(const QString &key, std::optional<qint64> value) {
    if (value)
        Platform::userDefaults().setInteger(key, *value);
    else
        Platform::userDefaults().remove(key);
}
} // namespace

void AppSession::setUserId(std::optional<qint64> id) {
    const bool changed = assign(m_userId, id);
    writeInteger(Keys::userId, id);
    if (changed)
        Q_EMIT userIdChanged();
}

void AppSession::setStatus(const std::optional<QString> &status) {
    const bool changed = assign(m_status, status);
    if (status)
        Platform::userDefaults().setString(Keys::status, *status);
    else
        Platform::userDefaults().remove(Keys::status);
    if (changed)
        Q_EMIT statusChanged();
}

void AppSession::setLastPathId(std::optional<qint64> id) {
    const bool changed = assign(m_lastPathId, id);
    writeInteger(Keys::lastPathId, id);
    if (changed)
        Q_EMIT lastPathIdChanged();
}

void AppSession::setDarkMode(bool on) {
    const bool changed = assign(m_darkMode, on);
    Platform::userDefaults().setBool(Keys::darkMode, on);
    if (changed)
        Q_EMIT darkModeChanged();
}

void AppSession::setOnboardingDone(bool done) {
    const bool changed = assign(m_onboardingDone, done);
    Platform::userDefaults().setBool(Keys::onboardingDone, done);
    if (changed)
        Q_EMIT onboardingDoneChanged();
}

void AppSession::setProfileAsked(bool asked) {
    const bool changed = assign(m_profileAsked, asked);
    Platform::userDefaults().setBool(Keys::profileAsked, asked);
    if (changed)
        Q_EMIT profileAskedChanged();
}

void AppSession::storeGrant(const LoginResponse &grant) {
    // Stored in the grant's order, told in the same order, but only once every value is in place: whatever
    // follows the sign-in sees the whole account at its first signal, and a new account goes straight to its
    // birth month instead of building the signed-in shell for a moment on a token without a status.
    const std::optional<QString> accessToken = m_accessToken;
    const std::optional<qint64> userId = m_userId;
    const std::optional<QString> status = m_status;
    const std::optional<QString> refreshToken = m_refreshToken;
    const std::optional<QDateTime> accessExpiresAt = m_accessExpiresAt;
    {
        const QSignalBlocker quiet(this);
        setAccessToken(grant.accessToken);
        setUserId(grant.userId);
        setStatus(grant.status);
        if (grant.refreshToken)
            setRefreshToken(grant.refreshToken);
        setAccessExpiresAt(Platform::clock().now().addSecs(grant.expiresIn));
    }
    if (m_accessToken != accessToken)
        Q_EMIT accessTokenChanged();
    if (m_userId != userId)
        Q_EMIT userIdChanged();
    if (m_status != status)
        Q_EMIT statusChanged();
    if (m_refreshToken != refreshToken)
        Q_EMIT refreshTokenChanged();
    if (m_accessExpiresAt != accessExpiresAt)
        Q_EMIT accessExpiresAtChanged();
}

void AppSession::signOut() {
    if (m_refreshToken) {
        // Fire and forget: the learner is signed out here whatever the server answers.
        forgetRefreshToken(*m_refreshToken, m_baseURL);
    }
    setRefreshToken(std::nullopt);
    setAccessExpiresAt(std::nullopt);
    setAccessToken(std::nullopt);
    setUserId(std::nullopt);
    setStatus(std::nullopt);
    setLastPathId(std::nullopt);
    setOnboardingDone(false);
    setProfileAsked(false);
}

QCoro::Task<HttpResponse> AppSession::data(HttpRequest request) {
    QPointer<AppSession> self(this);
    HttpResponse first = co_await Platform::transport().send(request);
    if (!self)
        co_return first;
    const std::optional<HttpRequest> again = co_await retryRequest(request, first);
    if (!again)
        co_return first;
    co_return co_await Platform::transport().send(*again);
}

QCoro::Task<std::unique_ptr<ByteStream>> AppSession::bytes(HttpRequest request) {
    QPointer<AppSession> self(this);
    std::unique_ptr<ByteStream> first = co_await Platform::transport().open(request);
    if (!self)
        co_return first;
    const std::optional<HttpRequest> again = co_await retryRequest(request, first->response());
    if (!again)
        co_return first;
    first.reset(); // dropped unread
    co_return co_await Platform::transport().open(*again);
}

QCoro::Task<std::optional<HttpRequest>> AppSession::retryRequest(HttpRequest request, HttpResponse response) {
    const std::optional<QByteArray> authorization = request.header("Authorization");
    if (!response.isHttp() || response.status != 401 || !authorization)
        co_return std::nullopt;
    const QString value = QString::fromUtf8(*authorization);
    const QString stale = value.startsWith(QStringLiteral("Bearer ")) ? value.mid(7) : value;
    const std::optional<QString> token = co_await renewAccessToken(stale);
    if (!token)
        co_return std::nullopt;
    request.setHeader("Authorization", "Bearer " + token->toUtf8());
    co_return request;
}

QCoro::Task<std::optional<QString>> AppSession::renewAccessToken(std::optional<QString> staleToken) {
    // Another renewal has already replaced the stale token. (A copy: a coroutine's `co_return` of a member
    // moves it out, which would leave the session with an empty token.)
    if (m_accessToken && (!staleToken || *staleToken != *m_accessToken))
        co_return std::optional<QString>(m_accessToken);
    if (m_renewal) {
        // Only a renewal that produced a new token is worth a resend; a failed one leaves the refused token
        // in place. Nothing either when the session went away meanwhile (then `this` must not be touched).
        const std::shared_ptr<Completion> renewal = m_renewal;
        if (!co_await Completion::wait(renewal))
            co_return std::nullopt;
        const std::optional<QString> result = m_renewResult;
        if (!result || result == staleToken)
            co_return std::nullopt;
        co_return result;
    }
    if (!m_refreshToken)
        co_return std::nullopt;

    QPointer<AppSession> self(this);
    const std::shared_ptr<Completion> renewal = m_renewal = std::make_shared<Completion>();
    m_renewing = true;
    co_await refreshIfNeeded(true);
    if (!self || renewal->isSettled())
        co_return std::nullopt;
    const std::optional<QString> result = m_accessToken;
    m_renewResult = result;
    m_renewing = false;
    m_renewal.reset();
    renewal->finish();
    if (!result || result == staleToken)
        co_return std::nullopt;
    co_return result;
}

QCoro::Task<void> AppSession::refreshIfNeeded(bool force) {
    if (!m_loaded) {
        // The start-up refresh may come before the keyring has answered: the tokens are not known yet.
        const std::shared_ptr<Completion> loaded = m_loadDone;
        if (!co_await Completion::wait(loaded))
            co_return;
    }
    if (!m_refreshToken)
        co_return;
    if (!force && m_accessExpiresAt && Platform::clock().now().msecsTo(*m_accessExpiresAt) > 600 * 1000)
        co_return;
    if (m_refresh) {
        // One refresh at a time: the start-up refresh and a renewal never send the same token twice.
        const std::shared_ptr<Completion> refresh = m_refresh;
        co_await Completion::wait(refresh);
        co_return;
    }

    QPointer<AppSession> self(this);
    const QString sentToken = *m_refreshToken;
    const std::shared_ptr<Completion> refresh = m_refresh = std::make_shared<Completion>();
    const Settled<LoginResponse> grant = co_await settle(AuthAPIClient().refresh(sentToken, *this));
    const std::optional<ApiError> failure = apiFailure(grant.failure());
    const bool refused = failure && failure->kind() == ApiError::Kind::Http && failure->status() == 401;
    // A sign-out (or a new sign-in) while the refresh was under way wins: its grant is not stored.
    if (grant && self && m_refreshToken == sentToken)
        storeGrant(*grant);
    else if (!grant && !refused)
        logRefreshFailure(grant.failure());
    if (refused && self && m_refreshToken == sentToken) {
        // Another copy of the app on this profile may have renewed with the same refresh token a moment ago:
        // the service then refuses the old one, and signing out here would delete the tokens that copy just
        // stored. Its tokens are taken instead; only tokens that did not change since are given up.
        const bool adopted = co_await adoptStoredTokens(sentToken);
        if (self && !adopted && m_refreshToken == sentToken)
            signOut();
    }
    if (!self || refresh->isSettled())
        co_return;
    m_refresh.reset();
    refresh->finish();
}
