/*
 * Drives the learning-plan card from numbered loads. Each `load` takes the next ticket and hands
 * its answer to `apply`, which keeps it only if no later-started load is already on show. `state`
 * and the text properties are derived on each read from the plan and the shown ticket, all
 * notified by `changed`. `runRefresh` wraps a load in a counter for `refreshing`, and `disappear`
 * drops the appearance so pending loads write nothing.
 */
#include "LearningPlanCardViewModel.h"

#include "CompanionLogging.h"
#include "ErrorText.h"
#include "QAChatRoute.h"

#include <algorithm>
#include <exception>

LearningPlanCardViewModel::LearningPlanCardViewModel(QObject *parent) : ScreenViewModel(parent) {
    // `state` reads `hasError`, so an error change is also a change of the card.
    connect(this, &ScreenViewModel::errorChanged, this, &LearningPlanCardViewModel::changed);
}

LearningPlanCardViewModel::~LearningPlanCardViewModel() = default;

LearningPlanCardViewModel::State LearningPlanCardViewModel::state() const {
    if (m_plan)
        return Plan;
    if (m_shownTicket > 0)
        return Empty; // the server said there is none
    // Before any answer an error shows as Failed, otherwise the card is Loading.
    return hasError() ? Failed : Loading;
}

QString LearningPlanCardViewModel::title() const {
    if (!m_plan)
        return {};
    return m_plan->goal.value_or(QStringLiteral("学习路径"));
}

bool LearningPlanCardViewModel::showsCount() const {
    return m_plan && m_plan->total > 0;
}

QString LearningPlanCardViewModel::countText() const {
    if (!showsCount())
        return {};
    return QString::number(m_plan->completed) + u'/' + QString::number(m_plan->total) + QStringLiteral(" 课");
}

double LearningPlanCardViewModel::progress() const {
    if (!m_plan)
        return 0;
    const qint64 total = std::max<qint64>(m_plan->total, 1);
    // Example: 3 of 12 gives 0.25; a total of 0 divides by 1, and completed beyond total clamps to
    // 1.
    return std::clamp(double(m_plan->completed) / double(total), 0.0, 1.0);
}

bool LearningPlanCardViewModel::showsCurrent() const {
    return m_plan && m_plan->current;
}

QString LearningPlanCardViewModel::currentLine() const {
    if (!showsCurrent())
        return {};
    const LearningPlanSummary::Current &current = *m_plan->current;
    return QStringLiteral("当前：第 ") + QString::number(current.order) + QStringLiteral(" 课 ") +
           current.kpName.value_or(QString());
}

QStringList LearningPlanCardViewModel::questions() {
    return {QStringLiteral("我的学习计划是什么"), QStringLiteral("今天学什么"),
            QStringLiteral("这一课讲了什么"), QStringLiteral("我学到哪了")};
}

void LearningPlanCardViewModel::appear() {
    auto task = load(); // runs on by itself; its outcome lands in the properties
}

void LearningPlanCardViewModel::disappear() {
    dropAppearance();
    // A refresh whose appearance was dropped returns without counting down, so the count is reset
    // here; otherwise `refreshing` would stay true.
    if (m_refreshes > 0) {
        m_refreshes = 0;
        Q_EMIT refreshingChanged();
    }
}

void LearningPlanCardViewModel::refresh() {
    auto task = runRefresh();
}

void LearningPlanCardViewModel::ask(int index) {
    const QStringList all = questions();
    if (index < 0 || index >= all.size())
        return;
    const QAChatRoute route = QAChatRoute::forPlanQuestion(all[index]);
    Q_EMIT chatRequested(route.scene, route.initialMessage, route.subject, route.title);
}

QCoro::Task<> LearningPlanCardViewModel::runRefresh() {
    const Appearance appearance = this->appearance();
    // Counts overlapping refreshes, emitting only on the first start and the last end: two pulls
    // count 1, 2, then 1, 0, with two signals.
    if (m_refreshes++ == 0)
        Q_EMIT refreshingChanged();
    co_await load();
    if (!appearance.current())
        co_return;
    if (--m_refreshes == 0)
        Q_EMIT refreshingChanged();
}

QCoro::Task<> LearningPlanCardViewModel::load() {
    QPointer<AppSession> session = this->session();
    const Appearance appearance = this->appearance();
    const quint64 ticket = ++m_nextTicket;
    // Without a session nothing loads and the card keeps what it shows.
    if (!session)
        co_return;
    // Once an answer is on show it stays through a failed refresh, which says nothing; before, the failure
    // takes the card's place.
    const bool loaded = co_await awaitLoad(
        appearance, LearningPlanClient().load(*session),
        [this, ticket](std::optional<LearningPlanSummary> plan) { apply(ticket, std::move(plan)); },
        lcCompanion,
        "learning plan not loaded:", m_shownTicket > 0 ? FailurePlace::Silent : FailurePlace::InPlace);
    // A failure before any answer still marks the plan loaded, so `planLoaded` tells that a load
    // ended, not that a plan came.
    if (!loaded && appearance.current() && !m_planLoaded) {
        m_planLoaded = true;
        Q_EMIT changed();
    }
}

void LearningPlanCardViewModel::apply(quint64 ticket, std::optional<LearningPlanSummary> plan) {
    // A load begun after this one has already answered: its news is newer.
    if (ticket <= m_shownTicket)
        return;
    m_shownTicket = ticket;
    m_plan = std::move(plan);
    m_planLoaded = true;
    Q_EMIT changed();
}
