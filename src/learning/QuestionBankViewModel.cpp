/*
 * Drives the question bank page. The learner picks a chapter, then a knowledge point, a type and a
 * difficulty, and either fetches a batch of practice questions or asks for a set to be made.
 * Choosing a chapter or a point drops the current appearance and clears what depends on it, so
 * loads begun under the earlier choice are not applied. Every server call goes through the Calls
 * table, which a caller may supply in place of the default one. The batch is mirrored in a list
 * model, and stateChanged is the broad signal for what the page offers.
 */
#include "QuestionBankViewModel.h"

#include "Analytics.h"
#include "ErrorText.h"
#include "LearningAPIClient.h"
#include "LearningLogging.h"

namespace {

// The first entry of both pickers, standing for no chosen item.
const QString noChoice = QStringLiteral("请选择");

// A picker of chapters or of points: "请选择" first, then the items by name; position 0 is no choice.
template <typename Item>
QStringList pickerOptions(const QList<Item> &items) {
    QStringList options{noChoice};
    for (const Item &item : items)
        options.append(item.name);
    return options;
}

template <typename Item>
int pickerIndex(const QList<Item> &items, const std::optional<Item> &chosen) {
    // Example: an item at list index 2 sits at picker position 3. An item no longer in the list
    // gets indexOf -1, hence 0, the no-choice position.
    return chosen ? int(items.indexOf(*chosen)) + 1 : 0;
}

// The labels of a table of (value, label) choices, and the position of a value in it (-1 when absent).
template <typename Value>
QStringList labelsOf(const QList<std::pair<Value, QString>> &options) {
    QStringList labels;
    for (const auto &[value, label] : options)
        labels.append(label);
    return labels;
}

template <typename Value>
int positionOf(const QList<std::pair<Value, QString>> &options, const Value &value) {
    // The tables shown hold four and five entries, so a linear scan is used.
    for (qsizetype i = 0; i < options.size(); ++i) {
        if (options[i].first == value)
            return int(i);
    }
    return -1;
}

template <typename Item>
std::optional<Item> pickedAt(const QList<Item> &items, int index) {
    // Position 1 is items[0]; position 0 and anything past the end mean no choice.
    if (index >= 1 && index <= items.size())
        return items.at(index - 1);
    return std::nullopt;
}

} // namespace

QString QuestionBankRow::stem() const {
    return question.stemText();
}

QString QuestionBankRow::typeLabel() const {
    return QuestionBankViewModel::typeLabelOf(question.qtype);
}

QuestionBankViewModel::Calls QuestionBankViewModel::Calls::learningClient() {
    // Each call has a client of its own; its requests hold what they need once started.
    return {
        [](AppSession &session) { return LearningAPIClient().fetchChapters(session); },
        [](QString code, AppSession &session) {
            return LearningAPIClient().fetchChapterPoints(std::move(code), session);
        },
        [](QString kp, std::optional<QString> qtype, int difficulty, int count, QList<qint64> exclude,
           AppSession &session) {
            return LearningAPIClient().fetchPracticeQuestions(std::move(kp), std::move(qtype), difficulty,
                                                              count, std::move(exclude), session);
        },
        [](QJsonObject body, AppSession &session) {
            return LearningAPIClient().requestQuestions(std::move(body), session);
        },
    };
}

// The nullopt entry is the absence of a type filter and comes first, so index 0 is 全部.
const QList<std::pair<std::optional<QString>, QString>> &QuestionBankViewModel::qtypeOptions() {
    static const QList<std::pair<std::optional<QString>, QString>> options{
        {std::nullopt, QStringLiteral("全部")},
        {QStringLiteral("single_choice"), QStringLiteral("选择题")},
        {QStringLiteral("fill_blank"), QStringLiteral("填空题")},
        {QStringLiteral("solution"), QStringLiteral("解答题")},
    };
    return options;
}

const QList<std::pair<int, QString>> &QuestionBankViewModel::difficultyOptions() {
    // Difficulties 1 to 5 in order, so picker index i holds difficulty i + 1.
    static const QList<std::pair<int, QString>> options{
        {1, QStringLiteral("基础")}, {2, QStringLiteral("简单")}, {3, QStringLiteral("中等")},
        {4, QStringLiteral("提高")}, {5, QStringLiteral("挑战")},
    };
    return options;
}

QuestionBankViewModel::QuestionBankViewModel(QObject *parent)
    : QuestionBankViewModel(Calls::learningClient(), parent) {}

// Takes the call table by value; the rows model is parented to this object, which owns it.
QuestionBankViewModel::QuestionBankViewModel(Calls calls, QObject *parent)
    : ScreenViewModel(parent), calls(std::move(calls)), m_rows(new ListModel<QuestionBankRow>(this)) {
    // What the page offers follows the loading flag.
    connect(this, &ScreenViewModel::loadingChanged, this, &QuestionBankViewModel::stateChanged);
    connect(this, &ScreenViewModel::errorChanged, this, &QuestionBankViewModel::stateChanged);
    connect(this, &ScreenViewModel::busyChanged, this, &QuestionBankViewModel::stateChanged); // canRequest
}

QuestionBankViewModel::~QuestionBankViewModel() = default;

// Chapters.

void QuestionBankViewModel::setChapters(QList<ChapterItem> chapters) {
    if (m_chapters == chapters)
        return;
    m_chapters = std::move(chapters);
    Q_EMIT chaptersChanged();
    Q_EMIT chapterChanged(); // the chosen chapter's position may have moved
}

QStringList QuestionBankViewModel::chapterOptions() const {
    return pickerOptions(m_chapters);
}

int QuestionBankViewModel::chapterIndex() const {
    return pickerIndex(m_chapters, m_chapter);
}

void QuestionBankViewModel::setChapterIndex(int index) {
    // An out-of-range index clears the chapter, just as position 0 does.
    setChapter(pickedAt(m_chapters, index));
}

void QuestionBankViewModel::setChapter(std::optional<ChapterItem> chapter) {
    if (m_chapter == chapter)
        return;
    m_chapter = std::move(chapter);
    // The old chapter's loads no longer count, nor does a failure of its points.
    dropAppearance();
    setError(std::nullopt);
    Q_EMIT chapterChanged();
    // Clearing the point first also clears the batch, the error and the request note before the
    // points list is emptied.
    setPoint(std::nullopt);
    setPoints({});
    setQuestions({});
    // Only a chosen chapter starts a points load; clearing the chapter leaves the point picker
    // with no choices.
    if (m_chapter)
        auto task = loadPoints(); // runs on by itself; its outcome lands in `points`
}

// Knowledge points.

void QuestionBankViewModel::setPoints(QList<KnowledgePointItem> points) {
    if (m_points == points)
        return;
    m_points = std::move(points);
    Q_EMIT pointsChanged();
    // The chosen point's position depends on the list, so it is announced again too.
    Q_EMIT pointChanged();
}

QStringList QuestionBankViewModel::pointOptions() const {
    return pickerOptions(m_points);
}

int QuestionBankViewModel::pointIndex() const {
    return pickerIndex(m_points, m_point);
}

void QuestionBankViewModel::setPointIndex(int index) {
    setPoint(pickedAt(m_points, index));
}

void QuestionBankViewModel::setPoint(std::optional<KnowledgePointItem> point) {
    if (m_point == point)
        return;
    m_point = std::move(point);
    dropAppearance(); // a batch (or its failure) for the point left belongs to no filter on screen
    Q_EMIT pointChanged();
    setQuestions({});
    setError(std::nullopt);
    setRequestNote(std::nullopt);
    // showsEmptyState reads the point, and setQuestions emits nothing when the batch was already
    // empty, so the state is announced here as well.
    Q_EMIT stateChanged();
}

QCoro::Task<> QuestionBankViewModel::loadPoints() {
    QPointer<AppSession> session = this->session();
    // Without a session or a chapter there is nothing to ask, and the call ends at once.
    if (!session || !m_chapter)
        co_return;
    // Taken before the request, so a chapter change while it runs, which drops the appearance,
    // keeps these points from landing.
    const Appearance self = appearance();
    QCoro::Task<KnowledgePointList> request = calls.points(m_chapter->code, *session);
    const auto show = [this](KnowledgePointList list) { setPoints(std::move(list.items)); };
    co_await awaitLoad(self, std::move(request), show, lcLearning,
                       "knowledge points not loaded:", FailurePlace::InPlace);
}

// Type and difficulty.

void QuestionBankViewModel::setQtype(std::optional<QString> qtype) {
    if (m_qtype == qtype)
        return;
    m_qtype = std::move(qtype);
    Q_EMIT filterChanged();
    setRequestNote(std::nullopt); // the batch on screen stays; the next fetch uses the new filter
}

void QuestionBankViewModel::setDifficulty(int difficulty) {
    if (m_difficulty == difficulty)
        return;
    m_difficulty = difficulty;
    Q_EMIT filterChanged();
    setRequestNote(std::nullopt);
}

QStringList QuestionBankViewModel::qtypeLabels() const {
    return labelsOf(qtypeOptions());
}

int QuestionBankViewModel::qtypeIndex() const {
    return positionOf(qtypeOptions(), m_qtype);
}

void QuestionBankViewModel::setQtypeIndex(int index) {
    // An out-of-range index is ignored and the filter stays. Example: index 2 selects fill_blank.
    if (index >= 0 && index < qtypeOptions().size())
        setQtype(qtypeOptions().at(index).first);
}

QStringList QuestionBankViewModel::difficultyLabels() const {
    return labelsOf(difficultyOptions());
}

int QuestionBankViewModel::difficultyIndex() const {
    return positionOf(difficultyOptions(), m_difficulty);
}

void QuestionBankViewModel::setDifficultyIndex(int index) {
    // Example: index 0 selects difficulty 1 (基础); an out-of-range index changes nothing.
    if (index >= 0 && index < difficultyOptions().size())
        setDifficulty(difficultyOptions().at(index).first);
}

QString QuestionBankViewModel::typeLabelOf(const std::optional<QString> &qtype) {
    for (const auto &[value, label] : qtypeOptions()) {
        // Optionals are compared, so a question with no type matches the 全部 entry, and a type not
        // in the table falls through to 题目.
        if (value == qtype)
            return label;
    }
    return QStringLiteral("题目");
}

// The batch.

void QuestionBankViewModel::setQuestions(QList<VariantQuestion> questions) {
    // An identical batch rebuilds no rows and emits nothing.
    if (m_questions == questions)
        return;
    m_questions = std::move(questions);
    QList<QuestionBankRow> rows;
    rows.reserve(m_questions.size());
    for (const VariantQuestion &question : m_questions)
        rows.append({question});
    m_rows->replaceAll(std::move(rows));
    Q_EMIT stateChanged();
}

void QuestionBankViewModel::setRequestNote(std::optional<QString> note) {
    if (m_requestNote == note)
        return;
    m_requestNote = std::move(note);
    Q_EMIT stateChanged();
}

QString QuestionBankViewModel::pickLabel() const {
    // Example: 开始挑题 while there is no batch, 换一批 once one is on screen.
    return m_questions.isEmpty() ? QStringLiteral("开始挑题") : QStringLiteral("换一批");
}

QString QuestionBankViewModel::questionsHeader() const {
    return QStringLiteral("题目（") + QString::number(m_questions.size()) + QStringLiteral("）");
}

bool QuestionBankViewModel::showsEmptyState() const {
    // An empty batch counts as "no questions" only with a point chosen, nothing loading and no
    // error; an empty list while a fetch runs does not.
    return m_questions.isEmpty() && m_point && !loading() && !hasError();
}

QString QuestionBankViewModel::emptyHint() const {
    return QStringLiteral("题库里这个知识点暂时没有符合条件的题，可以换个难度，或请伙伴出题。");
}

QString QuestionBankViewModel::chatMessage() const {
    if (!m_point)
        return {};
    return QStringLiteral("给我出几道「") + m_point->name + QStringLiteral("」的练习题");
}

QVariantMap QuestionBankViewModel::practiceProperties(int row) const {
    // A row outside the batch gives an empty map; the source passed on is "practice".
    if (row < 0 || row >= m_questions.size())
        return {};
    return m_questions.at(row).practiceProperties(QStringLiteral("practice"));
}

// Operations.

void QuestionBankViewModel::appear() {
    // Each appearance records an open with source "home" before loading the chapters, which is a
    // no-op once they are loaded.
    Analytics::shared().track(QStringLiteral("question_bank_open"),
                              {{QStringLiteral("source"), QStringLiteral("home")}});
    auto task = loadChapters();
}

void QuestionBankViewModel::reload() {
    // Retries whichever step failed: the chapters while none are loaded, otherwise the points when
    // pointsFailed() says so; it never refetches a batch.
    if (m_chapters.isEmpty())
        auto task = loadChapters();
    else if (pointsFailed())
        auto task = loadPoints();
}

void QuestionBankViewModel::pick() {
    auto task = loadQuestions();
}

void QuestionBankViewModel::requestSet() {
    auto task = requestQuestionSet();
}

QCoro::Task<> QuestionBankViewModel::loadChapters() {
    if (!m_chapters.isEmpty())
        co_return; // the catalogue is loaded once per screen
    QPointer<AppSession> session = this->session();
    if (!session)
        co_return;
    co_await awaitLoad(
        appearance(), calls.chapters(*session),
        [this](ChapterList list) { setChapters(std::move(list.items)); }, lcLearning,
        "question bank chapters not loaded:", FailurePlace::InPlace);
}

QCoro::Task<> QuestionBankViewModel::loadQuestions() {
    // A pick without a point, or while the screen is loading, is ignored, so batch fetches do not
    // overlap.
    if (!m_point || loading())
        co_return;
    QPointer<AppSession> session = this->session();
    if (!session)
        co_return;
    // The questions now on screen are excluded, so 换一批 asks for different ones; the first pick
    // excludes none.
    QList<qint64> exclude;
    for (const VariantQuestion &question : std::as_const(m_questions))
        exclude.append(question.questionId);
    // Taken before the request; choosing another point meanwhile drops it, and the batch that then
    // arrives is not shown.
    const Appearance self = appearance();
    QCoro::Task<QList<VariantQuestion>> request =
        calls.questions(m_point->code, m_qtype, m_difficulty, batchSize, std::move(exclude), *session);
    const auto show = [this](QList<VariantQuestion> batch) {
        // The page asked for a batch: that many are shown, however many came back.
        if (batch.size() > batchSize) {
            qCInfo(lcLearning) << "practice questions:" << batch.size() << "came, the first" << batchSize
                               << "are kept";
            batch.resize(batchSize);
        }
        setQuestions(std::move(batch));
    };
    co_await awaitLoad(self, std::move(request), show, lcLearning,
                       "practice questions not loaded:", FailurePlace::InPlace);
}

QCoro::Task<> QuestionBankViewModel::requestQuestionSet() {
    // A request is refused while the screen is busy, so one request from this screen waits for its
    // answer before the next.
    if (!m_point || busy())
        co_return;
    QPointer<AppSession> session = this->session();
    if (!session)
        co_return;
    // Copies of the point and the filters, so the body, the note check and the event all use what
    // was asked, not what is chosen when the answer comes.
    const KnowledgePointItem point = *m_point;
    const std::optional<QString> qtype = m_qtype;
    const int difficulty = m_difficulty;
    QJsonObject body{{QStringLiteral("kp"), point.code}, {QStringLiteral("difficulty"), difficulty}};
    // Without a type filter the body carries no qtype.
    if (qtype)
        body.insert(QStringLiteral("qtype"), *qtype);

    // The note speaks of the filters it was asked with; under other filters it would mislead and keep
    // "让伙伴出题" disabled for them. Answer and failure belong under the pick button only while the point
    // they were asked for is chosen: choosing another drops the appearance.
    QCoro::Task<QuestionRequestResult> request = calls.request(body, *session);
    // Example: asked at difficulty 3 and answered after the learner moved to 4, the note is not
    // set.
    auto note = [this, qtype, difficulty](const QuestionRequestResult &answer) {
        if (m_qtype == qtype && m_difficulty == difficulty)
            setRequestNote(answer.message);
    };
    const Settled<QuestionRequestResult> answer =
        co_await awaitWrite(std::move(request), note, lcLearning,
                            "question set not requested:", FailurePlace::InPlace, appearance());
    // The set is made whether or not the learner waited for the answer: it is recorded also when the screen
    // closed meanwhile.
    if (answer) {
        Analytics::shared().track(
            QStringLiteral("gen_request"),
            {{QStringLiteral("source"), QStringLiteral("bank")},
             {QStringLiteral("kp_code"), point.code},
             {QStringLiteral("merged"), answer->merged ? QStringLiteral("1") : QStringLiteral("0")}});
    }
}
