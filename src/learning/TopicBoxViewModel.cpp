/*
 * Implements the topic box: it keeps the typed sentence capped to `maxCharacters` graphemes, sends
 * it to the learning client's topic preview, and turns the answer into candidate cards. Every edit
 * through setTopicText clears the result, so cards never outlive the text they answered. resolve
 * starts resolveTopic, which stops early on blank text, a preview already under way or no session.
 * The answer reaches setResult through awaitWrite's show callback. confirm hands on a candidate
 * only while idle and for an index inside the result on show.
 */
#include "TopicBoxViewModel.h"

#include "Graphemes.h"

#include "AppSession.h"
#include "ErrorText.h"
#include "LearningAPIClient.h"
#include "LearningLogging.h"

#include <QStringList>
#include <QVariantMap>

namespace {

// Tab and the space separators only; line feed and the other controls are not trimmed here, so a
// text of line breaks alone still fills the button.
bool isWhitespace(char32_t c) {
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

bool isWhitespaceOrNewline(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        // Besides the line and paragraph separators, the controls `\n` to `\r` (LF, VT, FF, CR)
        // and NEL count as line breaks.
        return c == U'\t' || (c >= U'\n' && c <= U'\r') || c == U'\u0085';
    }
}

// Every white-space character that can be trimmed lies in the Basic Multilingual Plane, so one UTF-16 unit
// is one character here.
template <typename Predicate>
QString trimmed(const QString &text, Predicate trims) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && trims(text.at(begin).unicode()))
        ++begin;
    // `end > begin` keeps the two scans from crossing; for an all-white text both meet and mid
    // returns an empty string.
    while (end > begin && trims(text.at(end - 1).unicode()))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

TopicBoxViewModel::TopicBoxViewModel(QObject *parent)
    : ScreenViewModel(parent), m_candidates(new ListModel<TopicCandidateCard>(this)) {
    // While the text is filled, the button is usable exactly when no preview runs.
    connect(this, &ScreenViewModel::busyChanged, this, [this] {
        // Only a filled text needs the signal: with blank text buttonEnabled stays false whatever
        // busy is.
        if (buttonFilled())
            Q_EMIT buttonEnabledChanged();
    });
}

TopicBoxViewModel::~TopicBoxViewModel() = default;

QString TopicBoxViewModel::capped(const QString &text) {
    return Graphemes::leading(text, maxCharacters);
}

QString TopicBoxViewModel::trimWhitespace(const QString &text) {
    return trimmed(text, isWhitespace);
}

QString TopicBoxViewModel::trimWhitespaceAndNewlines(const QString &text) {
    return trimmed(text, isWhitespaceOrNewline);
}

void TopicBoxViewModel::setTopicText(const QString &text) {
    if (text == m_topicText)
        return;
    // Read before the edit, because capping may change whether anything but white space is left.
    const bool wasEnabled = buttonEnabled();
    m_topicText = capped(text);
    Q_EMIT topicTextChanged();
    if (wasEnabled != buttonEnabled())
        Q_EMIT buttonEnabledChanged();
    // Comes after the text is stored, so any result on show is dropped once the text has changed.
    setResult(std::nullopt);
}

int TopicBoxViewModel::messageTone() const {
    return outOfScope() ? Theme::Orange : Theme::BrandTeal;
}

QString TopicBoxViewModel::chapterLine(const TopicCandidate &candidate) {
    return u'《' + candidate.chapterName + u'》';
}

QString TopicBoxViewModel::pointsLine(const TopicCandidate &candidate) {
    return candidate.kpNames.join(u'、');
}

QString TopicBoxViewModel::summaryLine(const TopicCandidate &candidate) {
    return QStringLiteral("共 ") + QString::number(candidate.lessons) + QStringLiteral(" 节课 · 预计约 ") +
           QString::number(candidate.estimatedMinutes) + QStringLiteral(" 分钟");
}

void TopicBoxViewModel::setResult(std::optional<TopicResolution> result) {
    // Nothing on show and nothing new: the cards are not rebuilt and no signal fires.
    if (!m_result && !result)
        return;
    m_result = std::move(result);
    QList<TopicCandidateCard> cards;
    if (m_result) {
        for (const TopicCandidate &candidate : m_result->candidates)
            cards.append(
                {candidate.id(), chapterLine(candidate), pointsLine(candidate), summaryLine(candidate)});
    }
    m_candidates->replaceAll(cards);
    Q_EMIT resultChanged();
}

void TopicBoxViewModel::resolve() {
    auto task = resolveTopic(); // runs on by itself; nothing waits for it or cancels it
}

QCoro::Task<> TopicBoxViewModel::resolveTopic() {
    const QString text = trimWhitespaceAndNewlines(m_topicText);
    // The session check comes before `*session()` below is dereferenced.
    if (text.isEmpty() || busy() || !session())
        co_return;
    // Taken before the await; alive() afterwards tells whether the box still exists to report a
    // failure.
    const Appearance box = appearance();
    QCoro::Task<TopicResolution> request = LearningAPIClient().topicPreview(text, *session());
    const auto show = [this](const TopicResolution &answer) { setResult(answer); };
    // The picker shows the failure, not the box.
    const Settled<TopicResolution> answer = co_await awaitWrite(std::move(request), show, lcLearning,
                                                                "topic not previewed:", FailurePlace::Silent);
    if (!box.alive())
        co_return;
    if (const std::optional<QString> message = errorText(answer.failure()))
        Q_EMIT failed(*message);
}

void TopicBoxViewModel::confirm(int index) {
    // Guarding on busy keeps a card of the result being replaced from being confirmed.
    if (busy() || !m_result || index < 0 || index >= m_result->candidates.size())
        return;
    Q_EMIT confirmed(QVariant::fromValue(m_result->candidates.at(index)));
}
