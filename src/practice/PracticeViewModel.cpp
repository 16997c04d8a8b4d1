/*
 * Implements the one-question practice screen. The setters fill the question, its options and its
 * source; those that touch the options rebuild the option rows and tell QML. The answer comes from
 * typing or from `choose`, and it is frozen once a result is held. `submit` checks `canSubmit` and
 * the session, then starts `runSubmit`. That coroutine sends the answer through the injected
 * `m_submit` and hands `show`, which stores the result, to the base's `awaitWrite`. Every result
 * getter reads the held `m_result` and gives an empty value before grading.
 */
#include "PracticeViewModel.h"

#include "Analytics.h"
#include "PracticeLogging.h"
#include "WrongBookAPIClient.h"

namespace {

// Spaces and tabs only: a line break counts as an answer.
QString trimmedOfSpacesAndTabs(const QString &text) {
    // Two indices close in from both ends. "\t \n" stops at the line break and leaves "\n", which
    // counts as an answer, while " \t " leaves "".
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && (text[first] == u' ' || text[first] == u'\t'))
        ++first;
    // `last > first` keeps this loop from passing the first one, so a string of only spaces gives
    // an empty result.
    while (last > first && (text[last - 1] == u' ' || text[last - 1] == u'\t'))
        --last;
    return text.mid(first, last - first);
}

} // namespace

// Each submit uses a fresh WrongBookAPIClient. The lambda takes the answer and source by value, so
// they are moved on.
PracticeViewModel::PracticeViewModel(QObject *parent)
    : PracticeViewModel(
          [](qint64 questionId, QString answer, QString source, AppSession &session) {
              return WrongBookAPIClient().submitAnswer(questionId, std::move(answer), std::move(source),
                                                       session);
          },
          parent) {}

PracticeViewModel::PracticeViewModel(Submit submit, QObject *parent)
    : ScreenViewModel(parent), m_submit(std::move(submit)), m_rows(new ListModel<PracticeOptionRow>(this)) {
    // `canSubmit` reads `busy()`, so a change of busy must re-notify the bindings on
    // `stateChanged`.
    connect(this, &ScreenViewModel::busyChanged, this, &PracticeViewModel::stateChanged); // canSubmit
}

// Defined here because `AnswerResultResponse` is only forward-declared in the header, and the
// `unique_ptr` needs the complete type to delete it.
PracticeViewModel::~PracticeViewModel() = default;

// Unlike the single setters, this has no equality check: it always rebuilds the rows and emits
// both signals. Absent options become an empty list, which makes the question free-text.
void PracticeViewModel::setQuestion(const VariantQuestion &question, const QString &source) {
    m_questionId = question.questionId;
    m_stemText = stemTextOf(question);
    m_options = question.options.value_or(QList<QuestionSnapshot::Option>());
    m_source = source;
    refreshRows();
    Q_EMIT questionChanged();
    Q_EMIT stateChanged();
}

QString PracticeViewModel::stemTextOf(const VariantQuestion &question) {
    return question.stemText();
}

void PracticeViewModel::setQuestionId(qint64 id) {
    if (m_questionId == id)
        return;
    m_questionId = id;
    Q_EMIT questionChanged();
}

// QML hands the id over as text so that 64-bit values survive. "12345678901234" is set, while ""
// or "12a" leaves the id as it was and logs a warning.
void PracticeViewModel::setQuestionIdText(const QString &id) {
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    if (ok)
        setQuestionId(value);
    else
        qCWarning(lcPractice) << "question id that is no integer ignored";
}

void PracticeViewModel::setStemText(const QString &text) {
    if (m_stemText == text)
        return;
    m_stemText = text;
    Q_EMIT questionChanged();
}

void PracticeViewModel::setOptions(QList<QuestionSnapshot::Option> options) {
    m_options = std::move(options);
    refreshRows();
    Q_EMIT questionChanged();
    Q_EMIT stateChanged();
}

QVariantList PracticeViewModel::optionList() const {
    return QuestionSnapshot::optionList(m_options);
}

// `hasLabel` decides whether the label is kept, and it defaults to whether a "label" key exists.
// {label:"A", hasLabel:false} gives no label, and {label:"A"} alone gives "A". A non-map entry
// becomes an option with neither.
void PracticeViewModel::setOptionList(const QVariantList &options) {
    QList<QuestionSnapshot::Option> list;
    for (const QVariant &entry : options) {
        const QVariantMap map = entry.toMap();
        QuestionSnapshot::Option option;
        if (map.value(QStringLiteral("hasLabel"), map.contains(QStringLiteral("label"))).toBool())
            option.label = map.value(QStringLiteral("label")).toString();
        if (map.value(QStringLiteral("hasText"), map.contains(QStringLiteral("text"))).toBool())
            option.text = map.value(QStringLiteral("text")).toString();
        list.append(option);
    }
    setOptions(std::move(list));
}

void PracticeViewModel::setSource(const QString &source) {
    if (m_source == source)
        return;
    m_source = source;
    Q_EMIT questionChanged();
}

// Any source other than "review" gives the practice title, an empty one included.
QString PracticeViewModel::title() const {
    return m_source == u"review" ? QStringLiteral("复习原题") : QStringLiteral("同源练习");
}

// The graded answer stays the one shown. The rows are rebuilt so that the chosen mark follows the
// new answer.
void PracticeViewModel::setAnswer(const QString &answer) {
    if (m_answer == answer || graded())
        return;
    m_answer = answer;
    refreshRows();
    Q_EMIT answerChanged();
    Q_EMIT stateChanged();
}

void PracticeViewModel::choose(int position) {
    // Positions such as -1 or the option count are ignored.
    if (position < 0 || position >= m_options.size())
        return;
    setAnswer(m_options[position].label.value_or(QString()));
}

void PracticeViewModel::refreshRows() {
    QList<PracticeOptionRow> rows;
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        const QString label = m_options[i].label.value_or(QString());
        // A row is marked chosen only when its label equals the answer exactly, so a typed "a"
        // does not mark option "A".
        rows.append({int(i), label, m_options[i].text.value_or(QString()), m_answer == label});
    }
    m_rows->replaceAll(std::move(rows));
}

bool PracticeViewModel::canSubmit() const {
    return !busy() && !graded() && !trimmedOfSpacesAndTabs(m_answer).isEmpty();
}

void PracticeViewModel::submit() {
    if (!canSubmit())
        return; // one request at a time, and a result is final
    // `runSubmit` dereferences the session, so a null one must stop here.
    if (!session()) {
        qCWarning(lcPractice) << "submit without a session ignored";
        return;
    }
    auto task = runSubmit(); // runs to its end, whether the screen stays or not
}

QCoro::Task<> PracticeViewModel::runSubmit() {
    // The id and source are copied before the first suspension, so the analytics event names the
    // question that was sent even if a setter changes them meanwhile.
    const qint64 questionId = m_questionId;
    const QString source = m_source;
    QCoro::Task<AnswerResultResponse> request = m_submit(questionId, m_answer, source, *session());
    const auto show = [this](const AnswerResultResponse &result) {
        m_result = std::make_unique<AnswerResultResponse>(result);
        Q_EMIT stateChanged();
    };
    const Settled<AnswerResultResponse> result =
        co_await awaitWrite(std::move(request), show, lcPractice, "answer not submitted:");
    // The answer is filed on the server whatever became of the screen: it is recorded either way.
    if (result) {
        // The id is sent as decimal text and the grade as "true" or "false".
        Analytics::shared().track(
            QStringLiteral("practice_submit"),
            {{QStringLiteral("question_id"), QString::number(questionId)},
             {QStringLiteral("correct"), result->correct ? QStringLiteral("true") : QStringLiteral("false")},
             {QStringLiteral("source"), source}});
    }
}

bool PracticeViewModel::correct() const {
    return m_result && m_result->correct;
}

QString PracticeViewModel::verdict() const {
    if (!m_result)
        return {};
    return m_result->correct ? QStringLiteral("答对了") : QStringLiteral("答错了");
}

QString PracticeViewModel::verdictSymbol() const {
    if (!m_result)
        return {};
    return m_result->correct ? QStringLiteral("checkmark.circle") : QStringLiteral("xmark.circle");
}

bool PracticeViewModel::hasStandardAnswer() const {
    // All three must be present: a result, its `correctAnswer`, and that answer's value.
    return m_result && m_result->correctAnswer && m_result->correctAnswer->value;
}

QString PracticeViewModel::standardAnswer() const {
    return hasStandardAnswer() ? *m_result->correctAnswer->value : QString();
}

bool PracticeViewModel::hasWrongItem() const {
    return m_result && m_result->wrongItem;
}

QString PracticeViewModel::wrongItemState() const {
    return hasWrongItem() ? m_result->wrongItem->state : QString();
}

QString PracticeViewModel::correctStreak() const {
    return hasWrongItem() ? QString::number(m_result->wrongItem->correctStreak) : QString();
}

QStringList PracticeViewModel::steps() const {
    QStringList numbered;
    // A missing result, solution or step list each gives an empty list.
    if (!m_result || !m_result->solution || !m_result->solution->steps)
        return numbered;
    const QStringList &steps = *m_result->solution->steps;
    // Numbering starts at 1: steps {"x","y"} give "1. x" and "2. y".
    for (qsizetype i = 0; i < steps.size(); ++i)
        numbered.append(QString::number(i + 1) + QStringLiteral(". ") + steps[i]);
    return numbered;
}
