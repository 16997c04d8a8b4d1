/*
 * Shows the account's birth year-month and account status, fetched from the account service on
 * each load. Known status codes become display labels, and anything missing shows the placeholder.
 * The load runs under the appearance that `disappear` drops.
 */
#include "ProfileBirthInfoViewModel.h"

#include "AccountAPIClient.h"
#include "ErrorText.h"
#include "SettingsLogging.h"

ProfileBirthInfoViewModel::ProfileBirthInfoViewModel(QObject *parent) : ScreenViewModel(parent) {}

ProfileBirthInfoViewModel::~ProfileBirthInfoViewModel() = default;

// An absent status gives the placeholder. The three known codes map to their labels, and any other
// code is shown as the server sent it.
QString ProfileBirthInfoViewModel::statusText(const std::optional<QString> &status) {
    if (!status)
        return placeholder;
    if (*status == QLatin1String("Active"))
        return QStringLiteral("正常");
    if (*status == QLatin1String("PendingProfile"))
        return QStringLiteral("待完善资料");
    if (*status == QLatin1String("Closing"))
        return QStringLiteral("注销冷静期");
    return *status;
}

QString ProfileBirthInfoViewModel::birthText() const {
    return m_me && m_me->birthYearMonth ? *m_me->birthYearMonth : placeholder;
}

QString ProfileBirthInfoViewModel::statusText() const {
    return statusText(m_me ? std::optional(m_me->status) : std::nullopt);
}

void ProfileBirthInfoViewModel::load() {
    auto task = runLoad(); // runs on by itself; its outcome lands in the properties
}

void ProfileBirthInfoViewModel::disappear() {
    dropAppearance();
}

QCoro::Task<> ProfileBirthInfoViewModel::runLoad() {
    if (!session())
        co_return;
    // A failure always goes to the alert, even on the first load, so the two lines keep their
    // placeholders.
    co_await awaitLoad(
        appearance(), AccountAPIClient().fetchMe(*session()),
        [this](MeResponse me) {
            // The shown texts are taken before `m_me` is replaced, so `meChanged` fires only when
            // a visible text moved. A reload with the same birth month and status emits nothing.
            const QString birth = birthText();
            const QString status = statusText();
            m_me = std::move(me);
            if (birthText() != birth || statusText() != status)
                Q_EMIT meChanged();
        },
        lcSettings, "account not loaded:", FailurePlace::Alert);
}
