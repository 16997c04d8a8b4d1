/*
 * Holds the birth year and month the learner picks, the age and band that follow from them, and
 * the confirm-and-send flow. Wheels and QML go through setYear and setMonth, which clamp the pick
 * to the offered rows and emit pickChanged, so every age and band property is read again.
 * requestConfirm opens the dialog, which freezes the pick; confirm closes it and starts submit,
 * which keeps the model busy until the session has the status the server returned.
 */
#include "ProfileBirthViewModel.h"

#include "Clock.h"
#include "OnboardingAPIClient.h"
#include "OnboardingLogging.h"
#include "Platform.h"
#include "Theme.h"

#include <algorithm>

// Cut-offs by full years: up to 7, 8 to 13, 14 to 15, 16 to 17, then adult; ageAt gives 0 for a
// month still ahead, so that falls in the first band.
AgeBand AgeBand::of(int age) {
    const QString night = QStringLiteral("，22:00–06:00 夜间休息");
    const QString shield = QStringLiteral("shield.lefthalf.filled");
    if (age <= 7)
        return {QStringLiteral("8 岁以下"), QStringLiteral("每天默认 40 分钟") + night,
                QStringLiteral("moon.stars.fill"), Theme::brandAmber()};
    if (age <= 13)
        return {QStringLiteral("8–13 岁"), QStringLiteral("每天默认 60 分钟") + night, shield,
                Theme::brandTeal()};
    if (age <= 15)
        return {QStringLiteral("14–15 岁"), QStringLiteral("每天默认 90 分钟") + night, shield,
                Theme::brandTeal()};
    if (age <= 17)
        return {QStringLiteral("16–17 岁"), QStringLiteral("每天默认 120 分钟") + night, shield,
                Theme::brandTeal()};
    return {QStringLiteral("成年"), QStringLiteral("不限学习时长，可随时自己安排"),
            QStringLiteral("checkmark.seal.fill"), Theme::brandMint()};
}

ProfileBirthViewModel::ProfileBirthViewModel(QObject *parent) : ScreenViewModel(parent) {
    // When the date is invalid, the header's defaults for this year and month stay.
    const QDate today = Platform::clock().now().toTimeZone(timeZone()).date();
    if (today.isValid()) {
        m_nowYear = today.year();
        m_nowMonth = today.month();
    }
    // The month starts at 1, which is always within monthMaximum, since that is at least 1.
    m_year = std::min(m_nowYear, 2000);
    m_month = 1;
}

ProfileBirthViewModel::~ProfileBirthViewModel() = default;

QTimeZone ProfileBirthViewModel::timeZone() {
    const QTimeZone shanghai(QByteArrayLiteral("Asia/Shanghai"));
    return shanghai.isValid() ? shanghai : QTimeZone::systemTimeZone();
}

int ProfileBirthViewModel::ageAt(int year, int month, const QDateTime &now, const QTimeZone &zone) {
    const QDate first(year, month, 1);
    if (!first.isValid())
        return 0;
    // Counting from the month's last day gives the youngest age the month allows: born in March
    // 2010 and now 15 March 2024, the birthday is taken as 31 March, so the age is 13.
    const QDate last(year, month, first.daysInMonth());
    const QDateTime from(last, QTime(0, 0), zone);
    // The current month's last day is usually still ahead, so picking it gives 0.
    if (!from.isValid() || from > now)
        return 0;
    // Whole years: a birthday counts from its 00:00 in the same zone.
    const QDate today = now.toTimeZone(zone).date();
    int years = today.year() - last.year();
    if (today.month() < last.month() || (today.month() == last.month() && today.day() < last.day()))
        --years;
    return std::max(years, 0);
}

QString ProfileBirthViewModel::yearMonthText(int year, int month) {
    // Zero-padded: year 2010, month 3 gives "2010-03".
    return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

QList<int> ProfileBirthViewModel::yearOptions() const {
    QList<int> years;
    years.reserve(yearCount());
    for (int row = 0; row < yearCount(); ++row)
        years.append(yearAt(row));
    return years;
}

void ProfileBirthViewModel::setYear(int year) {
    if (m_confirming)
        return; // the dialog names the pick; it is the one sent
    // With yearCount 101 and this year 2026, the range is 1926 to 2026.
    year = std::clamp(year, m_nowYear - (yearCount() - 1), m_nowYear);
    if (m_year == year)
        return;
    // Taken before the year changes, so a change of the maximum can be detected and announced.
    const int maximum = monthMaximum();
    m_year = year;
    Q_EMIT yearChanged();
    if (monthMaximum() != maximum)
        Q_EMIT monthMaximumChanged();
    if (m_month > monthMaximum())
        clampMonth(); // announces the pick itself
    else
        Q_EMIT pickChanged();
}

void ProfileBirthViewModel::setMonth(int month) {
    if (m_confirming)
        return;
    // The month wheel offers only the months up to the maximum; a month still ahead is never picked.
    month = std::clamp(month, 1, monthMaximum());
    if (m_month == month)
        return;
    m_month = month;
    Q_EMIT monthChanged();
    Q_EMIT pickChanged();
}

void ProfileBirthViewModel::clampMonth() {
    // Sets the month to the maximum from either side; setYear calls it only when the month is past
    // it.
    if (m_month == monthMaximum())
        return;
    m_month = monthMaximum();
    Q_EMIT monthChanged();
    Q_EMIT pickChanged();
}

int ProfileBirthViewModel::rowsTurned(int &rest, int angleDelta) {
    // Leftover from the other direction is dropped, so reversing never has to undo it first.
    if ((rest > 0 && angleDelta < 0) || (rest < 0 && angleDelta > 0))
        rest = 0;
    rest += angleDelta;
    // Rest 0 and a delta of 200 give one row and keep 80; a further 50 makes 130, which gives one
    // row and keeps 10; -130 gives -1 and keeps -10.
    const int rows = rest / notch; // towards zero: a part notch waits for the rest of it
    rest -= rows * notch;
    return rows;
}

void ProfileBirthViewModel::turnYearWheel(int angleDelta) {
    const int rows = rowsTurned(m_yearTurn, angleDelta);
    if (rows == 0)
        return;
    const int wanted = m_year + rows;
    setYear(wanted);
    // A clamped or frozen pick drops the leftover, so turning past the end is not saved for later.
    if (m_year != wanted)
        m_yearTurn = 0;
}

void ProfileBirthViewModel::turnMonthWheel(int angleDelta) {
    const int rows = rowsTurned(m_monthTurn, angleDelta);
    if (rows == 0)
        return;
    // Minus: a positive turn moves toward the top row, month 1.
    const int wanted = m_month - rows;
    setMonth(wanted);
    if (m_month != wanted)
        m_monthTurn = 0;
}

QString ProfileBirthViewModel::pickedText() const {
    // Plain digits: a zh_CN locale would group the year ("2,010").
    return QString::number(m_year) + QStringLiteral(" 年 ") + QString::number(m_month) +
           QStringLiteral(" 月");
}

int ProfileBirthViewModel::age() const {
    // Read with the clock's current time on each call, not the date taken in the constructor.
    return ageAt(m_year, m_month, Platform::clock().now(), timeZone());
}

void ProfileBirthViewModel::requestConfirm() {
    if (busy())
        return;
    setConfirming(true);
}

void ProfileBirthViewModel::cancelConfirm() {
    setConfirming(false);
}

void ProfileBirthViewModel::confirm() {
    // The dialog closes first, so it also closes while a submission is still running.
    setConfirming(false);
    if (busy())
        return;
    auto task = submit(); // runs on by itself; its outcome lands in the properties and the session
}

void ProfileBirthViewModel::signOut() {
    if (session())
        session()->signOut();
}

QCoro::Task<> ProfileBirthViewModel::submit() {
    // Guarded pointer: the session may be destroyed while the request is awaited, and it is
    // checked again afterwards.
    QPointer<AppSession> session = this->session();
    if (!session)
        co_return;
    // Kept so the answer can be checked against the token the session holds when it arrives.
    const std::optional<QString> token = session->accessToken();
    // Held until the session has the new status: the month is sent once.
    const BusyHold held = holdBusy();
    const Settled<ProfileResponse> answer = co_await awaitWrite(
        OnboardingAPIClient().saveBirthMonth(birthYearMonth(), token, *session),
        [](const ProfileResponse &) {}, lcOnboarding, "birth month not saved:");
    // Applied even when the page is gone: the server has stored the month for good.
    if (answer && session && session->accessToken() == token)
        session->setStatus(answer->status);
}

void ProfileBirthViewModel::setConfirming(bool confirming) {
    // No signal when nothing changes, so repeated cancels stay silent.
    if (m_confirming == confirming)
        return;
    m_confirming = confirming;
    Q_EMIT confirmingChanged();
}
