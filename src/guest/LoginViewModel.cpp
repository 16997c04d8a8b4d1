/*
 * Implements the sign-in screen model on top of ScreenViewModel. The text setters filter input to
 * ASCII digits and then call updateDerived, which recomputes canSubmit, canSendCode and
 * sendCodeLabel and emits only for values that moved; it also runs whenever the base's busy flag
 * changes. Two coroutines do the network work. requestCode drives the `sending` flag and the
 * resend countdown, which a one-second timer lowers through tick. signIn holds the base's busy
 * state while the grant is awaited and stored in the session.
 */
#include "LoginViewModel.h"

#include "Brand.h"
#include "ErrorText.h"
#include "GuestLogging.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>

LoginViewModel::LoginViewModel(QObject *parent) : ScreenViewModel(parent) {
    m_countdown.setInterval(1000);
    m_countdown.setTimerType(Qt::PreciseTimer);
    connect(&m_countdown, &QTimer::timeout, this, &LoginViewModel::tick);
    connect(this, &ScreenViewModel::busyChanged, this, &LoginViewModel::updateDerived);
    // The caches are seeded from the real initial state, so the first updateDerived emits only for
    // genuine changes.
    m_canSubmit = canSubmit();
    m_canSendCode = canSendCode();
    m_sendCodeLabel = sendCodeLabel();
}

LoginViewModel::~LoginViewModel() = default;

// Example: "１３８ 0013-8000" with limit 11 becomes "13800138000". The full-width digits map to
// ASCII, and the space and dash are dropped. A limit of 0 or less returns an empty string.
QString LoginViewModel::digitsOnly(const QString &text, int limit) {
    QString digits;
    for (const QChar c : text) {
        if (digits.size() >= limit)
            break;
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            digits.append(c);
        else if (u >= u'\uFF10' && u <= u'\uFF19') // full-width ０ to ９
            digits.append(QChar(u'0' + (u - u'\uFF10')));
    }
    return digits;
}

bool LoginViewModel::isValidPhone(const QString &phone) {
    // The whole string must be 11 digits: a 1, then 3–9, then nine more. "13800138000" passes;
    // "12800138000" and a 10-digit number fail.
    static const QRegularExpression pattern(QStringLiteral("^1[3-9][0-9]{9}$"));
    return pattern.match(phone).hasMatch();
}

void LoginViewModel::setClosable(bool closable) {
    if (m_closable == closable)
        return;
    m_closable = closable;
    Q_EMIT closableChanged();
}

void LoginViewModel::setPhone(const QString &text) {
    const QString filtered = digitsOnly(text, phoneLimit);
    // Example: with "138" stored, typing "138a" filters back to "138". That equals the stored
    // value but not the text, so the signal still fires to reset the field.
    if (filtered == m_phone && filtered == text)
        return;
    m_phone = filtered;
    Q_EMIT phoneChanged();
    updateDerived();
}

void LoginViewModel::setCode(const QString &text) {
    const QString filtered = digitsOnly(text, codeLimit);
    if (filtered == m_code && filtered == text)
        return;
    m_code = filtered;
    Q_EMIT codeChanged();
    updateDerived();
}

void LoginViewModel::setAgreed(bool agreed) {
    if (m_agreed == agreed)
        return;
    m_agreed = agreed;
    Q_EMIT agreedChanged();
    updateDerived();
}

void LoginViewModel::setResendAfter(qint64 seconds) {
    // A negative wait from the server would otherwise block the send button for good.
    const int value = int(std::clamp<qint64>(seconds, 0, INT_MAX));
    // The timer is adjusted before the equality check, so a zero always stops it. A new value
    // while it is running keeps the current tick phase.
    if (value > 0 && !m_countdown.isActive())
        m_countdown.start();
    else if (value == 0)
        m_countdown.stop();
    if (m_resendAfter == value)
        return;
    m_resendAfter = value;
    Q_EMIT resendAfterChanged();
    updateDerived();
}

void LoginViewModel::setSending(bool sending) {
    if (m_sending == sending)
        return;
    m_sending = sending;
    Q_EMIT sendingChanged();
    updateDerived();
}

void LoginViewModel::setTip(const QString &tip) {
    if (m_tip == tip)
        return;
    m_tip = tip;
    Q_EMIT tipChanged();
}

void LoginViewModel::setFocus(Field field) {
    if (m_focus == field)
        return;
    const bool wasCompact = headerCompact();
    m_focus = field;
    Q_EMIT focusChanged();
    // The header signal fires only when focus crosses between NoField and a field. Moving from
    // Phone to Code keeps the header compact and emits nothing.
    if (headerCompact() != wasCompact)
        Q_EMIT headerCompactChanged();
}

void LoginViewModel::setFieldFocused(Field field, bool focused) {
    if (focused)
        setFocus(field);
    else if (m_focus == field)
        setFocus(NoField);
}

bool LoginViewModel::submitAllowed(bool busy, bool agreed, const QString &phone, const QString &code) {
    // The code must have exactly codeLimit digits. Neither `sending` nor the countdown blocks
    // sign-in.
    return !busy && agreed && isValidPhone(phone) && code.size() == codeLimit;
}

bool LoginViewModel::sendCodeAllowed(bool sending, bool busy, int resendAfter, const QString &phone) {
    // Consent is not required here; requestCode checks it and shows consentTip instead.
    return !sending && !busy && resendAfter == 0 && isValidPhone(phone);
}

bool LoginViewModel::canSubmit() const {
    return submitAllowed(busy(), m_agreed, m_phone, m_code);
}

bool LoginViewModel::canSendCode() const {
    return sendCodeAllowed(m_sending, busy(), m_resendAfter, m_phone);
}

QString LoginViewModel::sendCodeLabel() const {
    // `sending` takes precedence over the countdown. Example: 42 seconds left gives "42s".
    if (m_sending)
        return QStringLiteral("发送中");
    if (m_resendAfter > 0)
        return QString::number(m_resendAfter) + QLatin1Char('s');
    return QStringLiteral("获取验证码");
}

QVariantList LoginViewModel::consentPieces() {
    // Plain words carry an empty QUrl, which is how QML tells them apart from links.
    const auto words = [](const QString &text) { return QVariantMap{{"text", text}, {"url", QUrl()}}; };
    const auto link = [](const QString &title, const QUrl &url) {
        return QVariantMap{{"text", title}, {"url", url}};
    };
    return {words(QStringLiteral("我已阅读并同意 ")),
            link(QStringLiteral("《用户协议》"), Brand::userTermsURL()),
            words(QStringLiteral("、")),
            link(QStringLiteral("《隐私政策》"), Brand::privacyPolicyURL()),
            words(QStringLiteral(" 和 ")),
            link(QStringLiteral("《儿童个人信息保护规则》"), Brand::childrenPrivacyURL())};
}

void LoginViewModel::openLink(const QUrl &url) {
    const std::optional<LinkFallback> fallback = LinkFallback::open(url);
    if (fallback == m_linkFallback)
        return;
    m_linkFallback = fallback;
    Q_EMIT linkFallbackChanged();
}

void LoginViewModel::updateDerived() {
    // Each cache is compared with a fresh value, so calling this extra times emits nothing.
    if (const bool value = canSubmit(); value != m_canSubmit) {
        m_canSubmit = value;
        Q_EMIT canSubmitChanged();
    }
    if (const bool value = canSendCode(); value != m_canSendCode) {
        m_canSendCode = value;
        Q_EMIT canSendCodeChanged();
    }
    if (const QString value = sendCodeLabel(); value != m_sendCodeLabel) {
        m_sendCodeLabel = value;
        Q_EMIT sendCodeLabelChanged();
    }
}

void LoginViewModel::tick() {
    // Each timeout lowers the count by one. At zero, setResendAfter stops the timer and
    // updateDerived re-enables the send button.
    if (m_resendAfter > 0)
        setResendAfter(m_resendAfter - 1);
}

void LoginViewModel::sendCode() {
    // Runs to its end on its own; the button's disabled state is the only guard against a second start.
    requestCode();
}

void LoginViewModel::login() {
    // The returned task is discarded; the coroutine runs on without a waiter.
    signIn();
}

bool LoginViewModel::submitFromKeyboard() {
    if (!canSubmit())
        return false;
    login();
    return true;
}

void LoginViewModel::close() {
    // Without closable, the button and a successful sign-in both do nothing here.
    if (m_closable)
        Q_EMIT closeRequested();
}

QCoro::Task<> LoginViewModel::requestCode() {
    // Consent is checked before the session, so the tip appears even with no session.
    if (!m_agreed) {
        setTip(consentTip);
        co_return;
    }
    if (!session()) {
        qCWarning(lcGuest, "LoginViewModel: no session to request a code with");
        co_return;
    }
    const Appearance screen = appearance();
    // The request uses a local client and the session read before the await. After it, nothing of
    // this object is touched until screen.alive() confirms it still exists.
    const AuthAPIClient client = m_client;
    // Not a write of the base: its flag is `sending`, which leaves the sign-in usable (see the class).
    setSending(true);
    const Settled<SendCodeResponse> answer = co_await settle(client.sendCode(m_phone, *session()));
    if (!screen.alive())
        co_return;
    if (answer) {
        setResendAfter(answer->resendAfter);
        // The minutes use integer division: 300 seconds gives "5", and 90 gives "1".
        setTip(QStringLiteral("验证码已发送，") + QString::number(answer->expiresIn / 60) +
               QStringLiteral(" 分钟内有效"));
        // Moving focus to the code field also compacts the header.
        setFocus(Code);
    } else {
        qCInfo(lcGuest) << "code not sent:" << failureSummary(answer.failure());
        showFailure(answer.failure()); // never a platform's English text; a cancellation shows nothing
    }
    // Cleared after both success and failure. When the screen has gone, the coroutine returns
    // before reaching this.
    setSending(false);
}

QCoro::Task<> LoginViewModel::signIn() {
    // Consent and the code length are not checked here; only canSubmit, on the button and keyboard
    // paths, guards them.
    if (!session()) {
        qCWarning(lcGuest, "LoginViewModel: no session to sign in to");
        co_return;
    }
    const Appearance screen = appearance();
    // The session outlives the screen: a grant that arrives after the screen closed is still stored.
    QPointer<AppSession> session(this->session());
    const AuthAPIClient client = m_client;
    // Held until the grant is stored: a second sign-in meanwhile would spend the code again.
    const BusyHold held = holdBusy();
    const Settled<LoginResponse> grant = co_await awaitWrite(
        client.login(m_phone, m_code, *session), [](const LoginResponse &) {}, lcGuest, "sign-in failed:");
    // On failure nothing is stored and the screen stays open.
    if (!grant)
        co_return;
    // The QPointer is null if the session was destroyed during the await, and then the grant is
    // dropped.
    if (session)
        session->storeGrant(*grant);
    if (screen.alive())
        close();
}
