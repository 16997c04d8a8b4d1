/*
 * Turns one fetched study report into the page's state. A load is tied to the page's current
 * appearance. When it succeeds, it replaces the row list and the day-bar list, then the stored
 * report, and signals the summary and the state only when they actually change. The state is
 * derived: a report means Shown, otherwise an error means Failed, otherwise Loading. The static
 * helpers turn the report's figures into texts, bar heights and rows without needing an instance.
 */
#include "StudyReportViewModel.h"

#include "ErrorText.h"
#include "HomeLogging.h"
#include "StudyReportClient.h"
#include "Theme.h"

#include <algorithm>
#include <exception>

namespace {

QString number(qint64 value) {
    return QString::number(value); // plain digits: no grouping, whatever the locale
}

} // namespace

StudyReportViewModel::StudyReportViewModel(QObject *parent)
    : ScreenViewModel(parent), m_rows(new ListModel<StudyReportRow>(this)),
      m_dayBars(new ListModel<StudyReportDayBar>(this)) {
    // An error set or cleared by the base class can move the state between Loading and Failed.
    connect(this, &ScreenViewModel::errorChanged, this, &StudyReportViewModel::updateState);
}

StudyReportViewModel::~StudyReportViewModel() = default;

StudyReportViewModel::State StudyReportViewModel::state() const {
    // Once a report is there it wins over any error, so a failed refresh never shows Failed.
    if (m_report)
        return Shown;
    return hasError() ? Failed : Loading;
}

void StudyReportViewModel::updateState() {
    if (state() == m_state)
        return;
    m_state = state();
    Q_EMIT stateChanged();
}

void StudyReportViewModel::load() {
    auto task = runLoad(); // runs on by itself; its outcome lands in the properties
}

void StudyReportViewModel::disappear() {
    dropAppearance();
}

QCoro::Task<> StudyReportViewModel::runLoad() {
    // Without a session nothing is fetched and the state stays as it is. appearance() ties the
    // load to the current showing, so after disappear() it writes nothing.
    if (!session())
        co_return;
    // A report on show stays through a failed refresh, which then says nothing.
    co_await awaitLoad(
        appearance(), StudyReportClient().fetch(*session()),
        [this](StudyReport report) { apply(std::move(report)); }, lcHome,
        "study report not loaded:", m_report ? FailurePlace::Silent : FailurePlace::InPlace);
}

void StudyReportViewModel::apply(StudyReport report) {
    // The old texts must be read first, because headline() and activityLine() read m_report, which
    // changes below.
    const QString oldHeadline = headline();
    const QString oldActivity = activityLine();

    m_rows->replaceAll(rows(report));
    m_dayBars->replaceAll(dayBars(report.days));
    // The report is stored after the models are filled, so the summary comparison and
    // updateState() both see the new report.
    m_report = std::move(report);

    if (headline() != oldHeadline || activityLine() != oldActivity)
        Q_EMIT summaryChanged();
    updateState();
}

// --- texts and figures

QString StudyReportViewModel::headline(const StudyReport::Week &week) {
    // Counts print as plain digits. A rate, when present, is held to 0..100: 130 prints 100%, and
    // a present 0 still prints 0%.
    QString text = QStringLiteral("做题 ") + number(week.attempts) + QStringLiteral(" 道 · 答对 ") +
                   number(week.correct) + QStringLiteral(" 道");
    if (week.correctRate)
        text += QStringLiteral(" · 正确率 ") + number(qint64(barRate(week.correctRate))) + u'%';
    return text;
}

QString StudyReportViewModel::activityLine(const StudyReport::Week &week) {
    return QStringLiteral("学了 ") + number(week.activeDays) + QStringLiteral(" 天 · 完成 ") +
           number(week.lessonsCompleted) + QStringLiteral(" 节课");
}

qint64 StudyReportViewModel::peak(const QList<StudyReport::Day> &days) {
    // Starting at 1 means no days, or days with no attempts, give a peak of 1, so barHeight never
    // divides by zero.
    qint64 most = 1;
    for (const StudyReport::Day &day : days)
        most = std::max(most, day.attempts);
    return most;
}

int StudyReportViewModel::barHeight(qint64 attempts, qint64 peak) {
    peak = std::max<qint64>(peak, 1);
    // The division truncates. With 5 attempts and a peak of 12, the height is 4 + 200/12 = 4 + 16
    // = 20. A count equal to the peak gives 44, and a negative count gives 4.
    attempts = std::clamp<qint64>(attempts, 0, peak);
    // attempts × 40 needs more than 64 bits for the largest counts.
    return 4 + int(static_cast<__int128>(attempts) * 40 / peak);
}

QString StudyReportViewModel::dayLabel(const QString &date) {
    // A date of one or two characters is kept whole; a longer one keeps only its last two
    // characters.
    return date.size() <= 2 ? date : date.right(2);
}

QList<StudyReportDayBar> StudyReportViewModel::dayBars(const QList<StudyReport::Day> &days) {
    const qint64 scale = peak(days);
    QList<StudyReportDayBar> bars;
    bars.reserve(days.size());
    for (const StudyReport::Day &day : days)
        bars.append({day.date, dayLabel(day.date), barHeight(day.attempts, scale), day.attempts != 0});
    return bars;
}

QString StudyReportViewModel::levelLabel(const QString &level) {
    // Unknown or empty levels fall through to the last branch here and in levelTone, so the label
    // and the colour stay paired.
    if (level == QLatin1String("mastered"))
        return QStringLiteral("已掌握");
    if (level == QLatin1String("learning"))
        return QStringLiteral("巩固中");
    if (level == QLatin1String("weak"))
        return QStringLiteral("薄弱");
    return QStringLiteral("数据不足");
}

int StudyReportViewModel::levelTone(const QString &level) {
    if (level == QLatin1String("mastered"))
        return Theme::BrandTeal;
    if (level == QLatin1String("learning"))
        return Theme::Orange;
    if (level == QLatin1String("weak"))
        return Theme::Red;
    return Theme::SecondaryLabel;
}

double StudyReportViewModel::barRate(std::optional<qint64> rate) {
    // Without a rate the bar shows 0; -5 becomes 0, and 130 becomes 100.
    return rate ? double(std::clamp<qint64>(*rate, 0, 100)) : 0.0;
}

QString StudyReportViewModel::detailLine(const StudyReport::Kp &kp) {
    // A point never attempted gets this note alone, whatever rate or open wrong answers it
    // carries.
    if (kp.attempts == 0)
        return QStringLiteral("还没做过这部分的题");
    QString text = QStringLiteral("做了 ") + number(kp.attempts) + QStringLiteral(" 道，答对 ") +
                   number(kp.correct) + QStringLiteral(" 道");
    if (kp.correctRate)
        text += QStringLiteral("（") + number(qint64(barRate(kp.correctRate))) + QStringLiteral("%）");
    // The wrong-answer part is added only for a positive count.
    if (kp.openWrong > 0)
        text += QStringLiteral(" · 错题本里还有 ") + number(kp.openWrong) + QStringLiteral(" 道");
    return text;
}

QString StudyReportViewModel::noWeakPointsText(qint64 minAttempts) {
    return QStringLiteral("暂时没有明显的薄弱点。每个知识点做满 ") + number(minAttempts) +
           QStringLiteral(" 道题后才会给出判断。");
}

QString StudyReportViewModel::chapterTitle(const QString &chapterName) {
    return QStringLiteral("掌握图 · 《") + chapterName + QStringLiteral("》");
}

QString StudyReportViewModel::explanation(qint64 windowDays) {
    return QStringLiteral("统计近 ") + number(windowDays) +
           QStringLiteral(" 天的作答记录。正确率 ≥ 80% 为已掌握，60%–79% 为巩固中，低于 60% 为薄弱。");
}

QList<StudyReportRow> StudyReportViewModel::rows(const StudyReport &report) {
    const auto kpRow = [](const QString &key, const StudyReport::Kp &kp, bool highlight) {
        StudyReportRow row;
        row.key = key;
        row.kind = QStringLiteral("kp");
        row.kpName = kp.kpName;
        row.levelLabel = levelLabel(kp.level);
        row.levelTone = levelTone(kp.level);
        row.highlight = highlight;
        row.rate = barRate(kp.correctRate);
        row.detail = detailLine(kp);
        return row;
    };
    const auto textRow = [](const QString &key, const QString &kind, const QString &text) {
        StudyReportRow row;
        row.key = key;
        row.kind = kind;
        row.text = text;
        return row;
    };

    QList<StudyReportRow> list;
    // The summary row carries no text; headline and activityLine are separate properties.
    list.append(textRow(QStringLiteral("summary"), QStringLiteral("summary"), {}));
    list.append(textRow(QStringLiteral("weak"), QStringLiteral("heading"), QStringLiteral("需要加强")));
    for (const StudyReport::Kp &kp : report.weakPoints)
        list.append(kpRow(QStringLiteral("weak/") + kp.kpCode, kp, true));
    // The note appears only when the weak list is empty, and it states the minimum number of
    // attempts per point.
    if (report.weakPoints.isEmpty())
        list.append(
            textRow(QStringLiteral("no-weak"), QStringLiteral("note"), noWeakPointsText(report.minAttempts)));
    for (const StudyReport::Chapter &chapter : report.chapters) {
        // A kp key in a chapter is built as "chapter/" + chapter code + "/" + kp code, while the
        // same point among the weak ones is "weak/" + kp code. The two keys always differ.
        const QString chapterKey = QStringLiteral("chapter/") + chapter.chapterCode;
        list.append(textRow(chapterKey, QStringLiteral("chapter"), chapterTitle(chapter.chapterName)));
        for (const StudyReport::Kp &kp : chapter.kps)
            list.append(kpRow(chapterKey + u'/' + kp.kpCode, kp, false));
    }
    // The explanation always closes the list, even for a report with no chapters.
    list.append(textRow(QStringLiteral("explanation"), QStringLiteral("explanation"),
                        explanation(report.windowDays)));
    return list;
}
