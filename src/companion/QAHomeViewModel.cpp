/*
 * Builds the question-and-answer home's subject and hot-question lists once from the fixed tables.
 * A tapped row becomes a `chatRequested` signal, and the plan card's own requests are forwarded
 * into the same signal.
 */
#include "QAHomeViewModel.h"

#include "Theme.h"

QAHotQuestionRow QAHotQuestionRow::of(const QAHotQuestion &question) {
    const std::optional<QASubject> subject = QASubject::find(question.subject);
    // A subject code outside the table gives an empty name and the brand teal colour.
    return {question.text, question.subject, subject ? subject->name : QString(),
            subject ? subject->color : Theme::brandTeal()};
}

QAHomeViewModel::QAHomeViewModel(QObject *parent)
    : ScreenViewModel(parent), m_planCard(new LearningPlanCardViewModel(this)),
      m_subjects(new ListModel<QASubjectRow>(this)), m_hotQuestions(new ListModel<QAHotQuestionRow>(this)) {
    QList<QASubjectRow> subjects;
    for (const QASubject &subject : QASubject::all())
        subjects.append({subject.id, subject.name, subject.icon, subject.color, subject.tagline});
    m_subjects->replaceAll(std::move(subjects));
    QList<QAHotQuestionRow> questions;
    for (const QAHotQuestion &question : QAHotQuestion::all())
        questions.append(QAHotQuestionRow::of(question));
    m_hotQuestions->replaceAll(std::move(questions));
    // Signal-to-signal connection: the card's request reaches this model's listeners with its
    // arguments unchanged.
    connect(m_planCard, &LearningPlanCardViewModel::chatRequested, this, &QAHomeViewModel::chatRequested);
}

QAHomeViewModel::~QAHomeViewModel() = default;

void QAHomeViewModel::sessionReplaced() {
    // The plan card loads with its own session, so a replaced session is handed on to it.
    m_planCard->setSession(this->session());
}

void QAHomeViewModel::openSubject(int row) {
    const QList<QASubject> &subjects = QASubject::all();
    // Rows index the same tables the models were built from; an index out of range is ignored.
    if (row < 0 || row >= subjects.size())
        return;
    request(QAChatRoute::forSubject(subjects[row]));
}

void QAHomeViewModel::openHotQuestion(int row) {
    const QList<QAHotQuestion> &questions = QAHotQuestion::all();
    if (row < 0 || row >= questions.size())
        return;
    request(QAChatRoute::forHotQuestion(questions[row]));
}

void QAHomeViewModel::request(const QAChatRoute &route) {
    Q_EMIT chatRequested(route.scene, route.initialMessage, route.subject, route.title);
}
