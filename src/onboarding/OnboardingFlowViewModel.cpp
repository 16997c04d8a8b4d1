/*
 * Drives the questionnaire from one current step name. Static tables map that name to its header,
 * page kind and button labels, and the answer fields feed `answers` for the step being sent.
 * `primary` and `secondary` branch on the step. On the intro, the flow either moves locally
 * through `startFromIntro` or skips every server step through `skipEach`. On any other step it
 * goes through `runSubmit`, whose reply sets the next step or emits `finished`. Every request goes
 * through `awaitWrite`, and each action returns early while `busy()` holds.
 */
#include "OnboardingFlowViewModel.h"

#include "OnbKit.h"
#include "OnboardingAPIClient.h"
#include "OnboardingLogging.h"

#include <QJsonObject>

#include <algorithm>

namespace {

// Writes the field and emits the given signal only when the value differs, so QML sees no
// notification for an unchanged value. Every setter here uses it except `setScore`.
template <typename Value, typename Signal>
void assign(OnboardingFlowViewModel *flow, Value &field, const Value &value, Signal changed) {
    if (field == value)
        return;
    field = value;
    // `changed` is a pointer to a member signal, so `flow->*changed` emits that signal on this
    // flow.
    Q_EMIT(flow->*changed)();
}

// Builds the {value, icon, title, subtitle} map that the target and persona pages read; reminders
// use their own shape.
QVariantMap optionRow(const OnboardingFlowViewModel::Option &option) {
    return {{QStringLiteral("value"), option.value},
            {QStringLiteral("icon"), option.icon},
            {QStringLiteral("title"), option.title},
            {QStringLiteral("subtitle"), option.subtitle}};
}

} // namespace

OnboardingFlowViewModel::OnboardingFlowViewModel(QObject *parent) : ScreenViewModel(parent) {
    // Seeds each listed module with 3 stars, so `scores` holds all of them from the start.
    // `setScore` depends on this, since it refuses any key not already present.
    for (const Module &module : moduleTable())
        m_scores.insert(module.key, defaultScore);
}

// --- tables

OnboardingFlowViewModel::Header OnboardingFlowViewModel::header(const QString &step) {
    // Positions run from 0 for the intro to 4 for the last page, and only the intro carries a
    // badge.
    if (step == intro)
        return {0, QStringLiteral("约 2 分钟 · 每步都可跳过"), QStringLiteral("sparkles"),
                QStringLiteral("欢迎来到岚帆伴"), QStringLiteral("回答几个小问题，伙伴会为你定制学习节奏。")};
    if (step == profileStep)
        return {1,
                {},
                QStringLiteral("person.text.rectangle"),
                QStringLiteral("基本信息"),
                QStringLiteral("让伙伴知道你在学什么、学到哪了。")};
    if (step == goal)
        return {2,
                {},
                QStringLiteral("scope"),
                QStringLiteral("学习目标"),
                QStringLiteral("定一个方向，伙伴按这个帮你排计划。")};
    if (step == diagnosis)
        return {3,
                {},
                QStringLiteral("chart.bar.xaxis"),
                QStringLiteral("能力自评"),
                QStringLiteral("凭感觉打分，没有对错。")};
    // Any other name, an unknown server step included, gets the contract header at position 4.
    return {4,
            {},
            QStringLiteral("hand.wave.fill"),
            QStringLiteral("伙伴约定"),
            QStringLiteral("选一个你喜欢的陪伴方式。")};
}

QString OnboardingFlowViewModel::pageKind(const QString &step) {
    // A step the flow has no page for is drawn with the contract page.
    if (step == intro || step == profileStep || step == goal || step == diagnosis)
        return step;
    return contract;
}

QString OnboardingFlowViewModel::primaryLabel(const QString &step) {
    if (step == intro)
        return QStringLiteral("开始");
    // Only the step the flow knows to be the last one finishes; an unknown one may be followed by more.
    if (step == contract)
        return QStringLiteral("完成，开始学习");
    return QStringLiteral("下一步");
}

QString OnboardingFlowViewModel::secondaryLabel(const QString &step) {
    // Every step other than the intro offers skipping, the profile and unknown steps included.
    return step == intro ? QStringLiteral("全部跳过，直接使用") : QStringLiteral("跳过这一步");
}

QString OnboardingFlowViewModel::shownStep(const std::optional<QString> &name) {
    // No name, or one `stepPath` gives no path for, becomes "contract". For example, nullopt
    // becomes "contract", while "goal" stays "goal".
    if (!name || !OnboardingAPIClient::stepPath(*name))
        return contract;
    return *name;
}

const QList<OnboardingFlowViewModel::Option> &OnboardingFlowViewModel::targets() {
    // Built once on the first call and returned by reference. The `value` strings are what the
    // answers send, and `m_target` starts as "keep_up".
    static const QList<Option> rows{
        {QStringLiteral("keep_up"), QStringLiteral("figure.walk"), QStringLiteral("跟上课堂进度"),
         QStringLiteral("课上学什么，课后跟着巩固")},
        {QStringLiteral("catch_up"), QStringLiteral("arrow.uturn.backward.circle.fill"),
         QStringLiteral("补上落下的内容"), QStringLiteral("先找漏洞，再一个个补齐")},
        {QStringLiteral("get_ahead"), QStringLiteral("bolt.fill"), QStringLiteral("提前学、学得更深"),
         QStringLiteral("预习新课，拓展更难的题")},
        {QStringLiteral("exam_prep"), QStringLiteral("flag.checkered"), QStringLiteral("准备考试"),
         QStringLiteral("按考点梳理，集中刷题")},
    };
    return rows;
}

const QList<OnboardingFlowViewModel::Module> &OnboardingFlowViewModel::moduleTable() {
    // These keys are the only ones `m_scores` holds, and therefore the only ones the diagnosis
    // answers send.
    static const QList<Module> rows{
        {QStringLiteral("rational_numbers"), QStringLiteral("有理数"), QStringLiteral("plusminus")},
        {QStringLiteral("algebra_basics"), QStringLiteral("整式与代数式"), QStringLiteral("x.squareroot")},
        {QStringLiteral("equations"), QStringLiteral("方程"), QStringLiteral("equal.square")},
        {QStringLiteral("geometry"), QStringLiteral("几何初步"), QStringLiteral("triangle")},
    };
    return rows;
}

const QList<OnboardingFlowViewModel::Option> &OnboardingFlowViewModel::personas() {
    static const QList<Option> rows{
        {QStringLiteral("cheerful"), QStringLiteral("face.smiling.inverse"), QStringLiteral("活泼鼓励型"),
         QStringLiteral("多夸夸你，学习气氛轻松")},
        {QStringLiteral("calm"), QStringLiteral("leaf.fill"), QStringLiteral("耐心沉稳型"),
         QStringLiteral("一步步讲清楚，不催不急")},
        {QStringLiteral("strict"), QStringLiteral("checkmark.seal.fill"), QStringLiteral("严格督促型"),
         QStringLiteral("盯紧进度，说到做到")},
    };
    return rows;
}

const QList<OnboardingFlowViewModel::Option> &OnboardingFlowViewModel::reminders() {
    // Reminders have no subtitle, and `reminderOptions` exposes the title as `label`.
    static const QList<Option> rows{
        {QStringLiteral("low"), QStringLiteral("bell"), QStringLiteral("少一点"), {}},
        {QStringLiteral("standard"), QStringLiteral("bell.badge"), QStringLiteral("适中"), {}},
        {QStringLiteral("high"),
         QStringLiteral("bell.and.waves.left.and.right"),
         QStringLiteral("多一点"),
         {}},
    };
    return rows;
}

QVariantList OnboardingFlowViewModel::targetOptions() {
    QVariantList rows;
    for (const Option &option : targets())
        rows.append(optionRow(option));
    return rows;
}

QVariantList OnboardingFlowViewModel::weeklyMinutesRange() {
    // The minimum and maximum weekly minutes. With a step of 30 this gives 20 values: (600 − 30) /
    // 30 + 1.
    return {30, 600};
}

int OnboardingFlowViewModel::weeklyMinutesStep() {
    return 30;
}

QVariantList OnboardingFlowViewModel::weeklyMinutesPresets() {
    return {120, 180, 300, 420};
}

QString OnboardingFlowViewModel::weeklyMinutesUnit() {
    return OnbKit::weekUnit;
}

QVariantList OnboardingFlowViewModel::modules() {
    QVariantList rows;
    for (const Module &module : moduleTable())
        rows.append(QVariantMap{{QStringLiteral("key"), module.key},
                                {QStringLiteral("name"), module.name},
                                {QStringLiteral("icon"), module.icon}});
    return rows;
}

QVariantList OnboardingFlowViewModel::personaOptions() {
    QVariantList rows;
    for (const Option &option : personas())
        rows.append(optionRow(option));
    return rows;
}

QVariantList OnboardingFlowViewModel::reminderOptions() {
    QVariantList rows;
    for (const Option &option : reminders())
        rows.append(QVariantMap{{QStringLiteral("value"), option.value},
                                {QStringLiteral("label"), option.title},
                                {QStringLiteral("icon"), option.icon}});
    return rows;
}

QVariantList OnboardingFlowViewModel::introRows() {
    // The four question pages, as their headers name them.
    QVariantList rows;
    const QString subtitles[] = {QStringLiteral("身份、年级、教材版本"), QStringLiteral("这学期想达成什么"),
                                 QStringLiteral("几个知识模块的掌握程度"),
                                 QStringLiteral("喜欢的陪伴风格与提醒频率")};
    const QString steps[] = {profileStep, goal, diagnosis, contract};
    // Each of the two arrays must hold `stepCount` (4) entries, since both are indexed by `i`. The
    // header positions of these steps also run 1 to 4, so `i + 1` matches them.
    for (int i = 0; i < stepCount; ++i) {
        const Header page = header(steps[i]);
        rows.append(QVariantMap{{QStringLiteral("number"), i + 1},
                                {QStringLiteral("icon"), page.icon},
                                {QStringLiteral("title"), page.title},
                                {QStringLiteral("subtitle"), subtitles[i]}});
    }
    return rows;
}

// --- state

void OnboardingFlowViewModel::setStartStep(const QString &step) {
    assign(this, m_startStep, step, &OnboardingFlowViewModel::startStepChanged);
}

void OnboardingFlowViewModel::setTarget(const QString &target) {
    assign(this, m_target, target, &OnboardingFlowViewModel::targetChanged);
}

// Stored as QML writes it, fractions included; `answers` passes it through `OnbKit::wholeMinutes`
// before sending.
void OnboardingFlowViewModel::setWeeklyMinutes(double minutes) {
    assign(this, m_weeklyMinutes, minutes, &OnboardingFlowViewModel::weeklyMinutesChanged);
}

int OnboardingFlowViewModel::score(const QString &key) const {
    // A missing key reads as 3, the same value the constructor seeds.
    return m_scores.value(key, defaultScore).toInt();
}

void OnboardingFlowViewModel::setScore(const QString &key, int score) {
    // An unknown key is ignored, so no module outside the table is ever sent.
    if (!m_scores.contains(key))
        return;
    // For example, 0 becomes 1 and 9 becomes 5. A clamped value equal to the stored one emits
    // nothing.
    const int stars = std::clamp(score, 1, 5);
    if (m_scores.value(key).toInt() == stars)
        return;
    m_scores.insert(key, stars);
    Q_EMIT scoresChanged();
}

void OnboardingFlowViewModel::setPersona(const QString &persona) {
    assign(this, m_persona, persona, &OnboardingFlowViewModel::personaChanged);
}

void OnboardingFlowViewModel::setReminder(const QString &reminder) {
    assign(this, m_reminder, reminder, &OnboardingFlowViewModel::reminderChanged);
}

QJsonObject OnboardingFlowViewModel::answers(const QString &step) const {
    // Goal and diagnosis send their own fields; every other step, contract or unknown, sends
    // persona and reminder.
    if (step == goal)
        return {{QStringLiteral("target"), m_target},
                {QStringLiteral("weekly_minutes"), OnbKit::wholeMinutes(m_weeklyMinutes)}};
    if (step == diagnosis) {
        QJsonObject scores;
        // Each seeded module is sent as a JSON number keyed by its module key.
        for (auto it = m_scores.cbegin(); it != m_scores.cend(); ++it)
            scores.insert(it.key(), it.value().toInt());
        return scores;
    }
    return {{QStringLiteral("persona"), m_persona}, {QStringLiteral("reminder"), m_reminder}};
}

// --- actions

void OnboardingFlowViewModel::primary() {
    if (busy())
        return;
    // The intro sends nothing: it only moves to the next page locally.
    if (m_step == intro) {
        startFromIntro();
        return;
    }
    auto task = runSubmit(false); // runs on by itself; its outcome lands in the properties or in `finished`
}

void OnboardingFlowViewModel::secondary() {
    if (busy())
        return;
    if (m_step == intro) {
        // Skipping on the intro skips every server step and finishes without showing any of their
        // pages.
        auto task = runSkipAll();
        return;
    }
    auto task = runSubmit(true);
}

void OnboardingFlowViewModel::startFromIntro() {
    if (busy() || !session())
        return;
    // The profile page appears only if the session has not marked it asked. For example, with
    // profileAsked true and startStep "diagnosis", the flow goes straight to "diagnosis".
    setStep(session()->profileAsked() ? stepAfterProfile() : profileStep);
}

QString OnboardingFlowViewModel::stepAfterProfile() const {
    // For example, "" or "profile" gives "goal", and "contract" stays "contract". An unusable name
    // goes through `shownStep` and becomes "contract".
    if (m_startStep == intro || m_startStep == profileStep || m_startStep.isEmpty())
        return goal;
    return shownStep(m_startStep);
}

QCoro::Task<> OnboardingFlowViewModel::runSubmit(bool skip) {
    QPointer<AppSession> session = this->session();
    // `busy` is checked again because `runSubmit` is public and can be awaited without going
    // through `primary` or `secondary`.
    if (!session || busy())
        co_return;
    const QString step = m_step;

    if (step == profileStep) {
        // The profile is the learning-profile endpoint's alone: skipping it tells the server nothing.
        if (skip)
            profileDone();
        else
            co_await awaitWrite(
                OnboardingAPIClient().sendLearningProfile("PUT", m_profile.requestBody(), *session),
                [this](const LearningProfile &) { profileDone(); }, lcOnboarding,
                "learning profile not saved:");
        // The profile never reaches `sendStep`, so the step endpoint never receives "profile".
        co_return;
    }

    // A skipped step sends an empty object, not the answers currently filled in.
    const QJsonObject answers = skip ? QJsonObject() : this->answers(step);
    co_await awaitWrite(
        OnboardingAPIClient().sendStep(step, skip, answers, *session),
        [this](const OnboardingOverview &reply) {
            // When the reply is not finished, its next step goes through `shownStep`, so a missing
            // or unusable name shows the contract page.
            if (reply.finished)
                Q_EMIT finished(); // the presenter may let the flow go here
            else
                setStep(shownStep(reply.nextStep));
        },
        lcOnboarding, "onboarding step not sent:");
}

QCoro::Task<> OnboardingFlowViewModel::runSkipAll() {
    // Held as a QPointer so that `skipEach` can tell between requests whether the session has
    // gone.
    QPointer<AppSession> session = this->session();
    if (!session || busy())
        co_return;
    co_await awaitWrite(
        skipEach(session),
        [this](bool skippedEach) {
            // `false` means the flow or the session went partway through, and then nothing is
            // marked or emitted.
            if (!skippedEach)
                return;
            // The session is read again here because it may have gone while the requests ran.
            if (this->session())
                this->session()->setProfileAsked(true);
            Q_EMIT finished();
        },
        lcOnboarding, "onboarding not skipped:");
}

QCoro::Task<bool> OnboardingFlowViewModel::skipEach(QPointer<AppSession> session) {
    // Taken before the first request, so `alive()` later tells whether the flow's appearance has
    // ended since.
    const Appearance flow = appearance();
    // One after the other: the server sees the steps skipped in the order it asks them.
    static const QStringList steps{goal, diagnosis, contract};
    for (const QString &step : steps) {
        // Nothing more is sent for a flow that went: the learner is no longer behind it.
        if (!session || !flow.alive())
            co_return false;
        // The reply is not read, so the steps are skipped in this fixed order whatever next step
        // the server names.
        co_await OnboardingAPIClient().sendStep(step, true, QJsonObject(), *session);
    }
    // Reached only after all three skips were sent.
    co_return true;
}

// Reached both after a saved profile and after a skipped one. In either case the profile is marked
// asked, so a later run of the intro does not show it again.
void OnboardingFlowViewModel::profileDone() {
    if (session())
        session()->setProfileAsked(true);
    setStep(stepAfterProfile());
}

void OnboardingFlowViewModel::setStep(const QString &step) {
    // Every header, page and label property notifies on `stepChanged`, so this single emit
    // refreshes the whole header and bottom bar.
    assign(this, m_step, step, &OnboardingFlowViewModel::stepChanged);
}
