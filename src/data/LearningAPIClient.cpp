/*
 * Builds and sends the learning requests: topic preview, path creation from a chapter or a topic,
 * fetching a path, an item or the chapters, completing an item, and requesting or fetching
 * practice questions. Paths are composed from the class's base paths, with ids as decimal segments
 * and free text percent-encoded. All but the practice fetch go through sendLearningRequest; the
 * practice fetch builds its own query and uses its own fixed-text check.
 */
#include "LearningAPIClient.h"

#include <QJsonArray>
#include <QUrl>

namespace {

// Percent-encodes everything but unreserved characters, so a "/" or "&" in the text cannot split a
// path or a query; e.g. "a b/c" becomes "a%20b%2Fc".
QString segment(const QString &data) {
    return QString::fromLatin1(QUrl::toPercentEncoding(data));
}

// E.g. path 42 gives learningPathsPath followed by "/42".
QString pathOf(qint64 pathId) {
    return LearningAPIClient::learningPathsPath + u'/' + QString::number(pathId);
}

QString itemPathOf(qint64 pathId, qint64 itemId) {
    return pathOf(pathId) + QStringLiteral("/items/") + QString::number(itemId);
}

// The same options object is used for both kinds of path creation.
QJsonObject prefetchOptions(int prefetch) {
    return {{QStringLiteral("prefetch"), prefetch}};
}

} // namespace

// Empty, "." and ".." are refused because, as a path segment, they would name the chapters list or
// a parent path instead of a chapter; percent-encoding leaves dots as they are.
std::optional<QString> LearningAPIClient::chapterPointsPath(const QString &chapterCode) {
    if (chapterCode.isEmpty() || chapterCode == QLatin1String(".") || chapterCode == QLatin1String(".."))
        return std::nullopt;
    return chaptersPath + u'/' + segment(chapterCode) + QStringLiteral("/points");
}

QString LearningAPIClient::practiceQuery(const QString &kp, const std::optional<QString> &qtype,
                                         int difficulty, int count, const QList<qint64> &exclude) {
    // kp, difficulty and count always come first, then qtype when given, then the excluded ids.
    // E.g. kp "a+b", difficulty 2 and count 5 give "kp=a%2Bb&difficulty=2&count=5".
    QStringList items{QStringLiteral("kp=") + segment(kp),
                      QStringLiteral("difficulty=") + QString::number(difficulty),
                      QStringLiteral("count=") + QString::number(count)};
    if (qtype)
        items.append(QStringLiteral("qtype=") + segment(*qtype));
    // Only the first maxExcludedQuestions ids are sent, as one exclude item each; later ones are
    // dropped without notice.
    for (qsizetype i = 0; i < exclude.size() && i < maxExcludedQuestions; ++i)
        items.append(QStringLiteral("exclude=") + QString::number(exclude[i]));
    return items.join(u'&');
}

QCoro::Task<TopicResolution> LearningAPIClient::topicPreview(QString text, AppSession &session) const {
    return sendLearningRequest<TopicResolution>("POST", learningPathsPath + QStringLiteral("/topic-preview"),
                                                QJsonObject{{QStringLiteral("text"), text}}, session);
}

QCoro::Task<LearningPathView> LearningAPIClient::createPathFromChapter(QString chapterCode, int prefetch,
                                                                       AppSession &session) const {
    // The snake-case body keys are written by hand; a chapter goal sends no kp_codes.
    const QJsonObject body{{QStringLiteral("goal_type"), QStringLiteral("chapter")},
                           {QStringLiteral("chapter_id"), chapterCode},
                           {QStringLiteral("options"), prefetchOptions(prefetch)}};
    return sendLearningRequest<LearningPathView>("POST", learningPathsPath, body, session);
}

QCoro::Task<LearningPathView> LearningAPIClient::createPathFromTopic(TopicCandidate candidate, int prefetch,
                                                                     AppSession &session) const {
    // A topic goal sends the candidate's chapterCode, and its kpCodes as a string array.
    const QJsonObject body{{QStringLiteral("goal_type"), QStringLiteral("topic")},
                           {QStringLiteral("chapter_id"), candidate.chapterCode},
                           {QStringLiteral("kp_codes"), QJsonArray::fromStringList(candidate.kpCodes)},
                           {QStringLiteral("options"), prefetchOptions(prefetch)}};
    return sendLearningRequest<LearningPathView>("POST", learningPathsPath, body, session);
}

QCoro::Task<LearningPathView> LearningAPIClient::fetchPath(qint64 pathId, AppSession &session) const {
    return sendLearningRequest<LearningPathView>("GET", pathOf(pathId), std::nullopt, session);
}

QCoro::Task<LearningItemDetail> LearningAPIClient::fetchItem(qint64 pathId, qint64 itemId,
                                                             AppSession &session) const {
    return sendLearningRequest<LearningItemDetail>("GET", itemPathOf(pathId, itemId), std::nullopt, session);
}

QCoro::Task<CompleteResult> LearningAPIClient::completeItem(qint64 pathId, qint64 itemId,
                                                            AppSession &session) const {
    // An empty object is sent rather than no body, so this POST carries a JSON body.
    return sendLearningRequest<CompleteResult>(
        "POST", itemPathOf(pathId, itemId) + QStringLiteral("/complete"), QJsonObject{}, session);
}

QCoro::Task<ChapterList> LearningAPIClient::fetchChapters(AppSession &session) const {
    return sendLearningRequest<ChapterList>("GET", chaptersPath, std::nullopt, session);
}

QCoro::Task<QuestionRequestResult> LearningAPIClient::requestQuestions(QJsonObject body,
                                                                       AppSession &session) const {
    return sendLearningRequest<QuestionRequestResult>("POST", questionRequestsPath, body, session);
}

QCoro::Task<QList<VariantQuestion>>
LearningAPIClient::fetchPracticeQuestions(QString kp, std::optional<QString> qtype, int difficulty, int count,
                                          QList<qint64> exclude, AppSession &session) const {
    const ApiClient client = api(session);
    // The path carries no query yet; the whole query is set below from practiceQuery's text.
    HttpRequest request = client.request("GET", practiceQuestionsPath);
    // Built as text: a query item set through QUrlQuery would leave "+" literal, which servers read as a
    // space.
    request.url.setQuery(practiceQuery(kp, qtype, difficulty, count, exclude), QUrl::StrictMode);
    // Its own answer check: the status alone makes the message, the body of a failed answer is not read.
    return client.send(std::move(request), ApiClient::Check::withFixedText(QStringLiteral("取题失败（%1）")),
                       &PracticeQuestionList::items);
}
