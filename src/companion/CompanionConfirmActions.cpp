/*
 * Carries out and describes the confirm cards a learner accepted in chat. `perform` routes each
 * card by its skill. A purchase or an unknown skill gets a hint at once, and each of the three
 * service skills goes to its own helper, which reads the card's arguments, calls the learning
 * service and turns the answer into the learner's message. Session and store are held as QPointer,
 * so either may be gone when an await resumes, and the session is checked again before any use
 * after an await.
 */
#include "CompanionConfirmActions.h"

#include "Analytics.h"
#include "AppSession.h"
#include "ChatStrings.h"
#include "Graphemes.h"
#include "LearningAPIClient.h"
#include "RobotStore.h"

namespace {

// With no store the strings come from `ChatStrings::forLanguage` of an empty language, so a text
// is still returned.
const ChatStrings &textsOf(const QPointer<RobotStore> &store) {
    return ChatStrings::forLanguage(store ? store->languageInEffect() : QString());
}

// A long topic is shortened to its leading graphemes rather than refused; a missing "text"
// argument gives an empty text.
QString topicText(const ConfirmCard &card) {
    return Graphemes::leading(card.args.value(QStringLiteral("text")),
                              CompanionConfirmActions::kMaxTopicCharacters);
}

// Only the topic and practice actions call this, after the service answered; a path made from a
// chapter records nothing here.
void recordTaskCreated(const ConfirmCard &card) {
    Analytics::shared().track(QStringLiteral("task_create"),
                              {{QStringLiteral("source"), QStringLiteral("chat")},
                               {QStringLiteral("skill"), card.skill},
                               {QStringLiteral("result"), QStringLiteral("ok")}});
}

QString pathCreated(const QPointer<RobotStore> &store, const LearningPathView &path) {
    return ChatStrings::format(textsOf(store).pathCreatedFormat, {path.goal});
}

QCoro::Task<std::optional<QString>> createFromChapter(ConfirmCard card, QPointer<AppSession> session,
                                                      QPointer<RobotStore> store) {
    const auto chapter = card.args.constFind(QStringLiteral("chapter_id"));
    // A card without "chapter_id" sends nothing and yields no message.
    if (chapter == card.args.cend())
        co_return std::nullopt;
    const LearningPathView path = co_await LearningAPIClient().createPathFromChapter(
        *chapter, LearningAPIClient::defaultPrefetch, *session);
    // The session may have gone while the service answered; the path is still announced then, just
    // not remembered.
    if (session)
        session->setLastPathId(path.pathId);
    co_return pathCreated(store, path);
}

QCoro::Task<std::optional<QString>> createFromTopic(ConfirmCard card, QPointer<AppSession> session,
                                                    QPointer<RobotStore> store) {
    const QString text = topicText(card);
    // An empty or missing topic asks nothing of the service and gets the generic hint.
    if (text.isEmpty())
        co_return textsOf(store).otherHint;
    const TopicResolution resolution = co_await LearningAPIClient().topicPreview(text, *session);
    // With no candidate the service's own message goes to the learner and no path is made.
    if (resolution.candidates.isEmpty())
        co_return resolution.message;
    // Checked after the preview's await because the next request needs the session, which may have
    // been destroyed meanwhile.
    if (!session)
        co_return std::nullopt;
    const LearningPathView path = co_await LearningAPIClient().createPathFromTopic(
        resolution.candidates.first(), LearningAPIClient::defaultPrefetch, *session);
    if (session)
        session->setLastPathId(path.pathId);
    recordTaskCreated(card);
    co_return pathCreated(store, path);
}

QCoro::Task<std::optional<QString>> requestPractice(ConfirmCard card, QPointer<AppSession> session,
                                                    QPointer<RobotStore> store) {
    const QString text = topicText(card);
    if (text.isEmpty())
        co_return textsOf(store).otherHint;
    const TopicResolution resolution = co_await LearningAPIClient().topicPreview(text, *session);
    // Practice needs a knowledge-point code, so a first candidate without codes ends like no
    // candidate at all.
    if (resolution.candidates.isEmpty() || resolution.candidates.first().kpCodes.isEmpty())
        co_return resolution.message;
    if (!session)
        co_return std::nullopt;
    // Only the first candidate's first code is asked about, at the fixed kPracticeDifficulty.
    const QString kp = resolution.candidates.first().kpCodes.first();
    QJsonObject body;
    body.insert(QStringLiteral("kp"), kp);
    body.insert(QStringLiteral("difficulty"), CompanionConfirmActions::kPracticeDifficulty);
    const QuestionRequestResult result = co_await LearningAPIClient().requestQuestions(body, *session);
    recordTaskCreated(card);
    Analytics::shared().track(
        QStringLiteral("gen_request"),
        {{QStringLiteral("source"), QStringLiteral("chat")},
         {QStringLiteral("kp_code"), kp},
         {QStringLiteral("merged"), result.merged ? QStringLiteral("1") : QStringLiteral("0")}});
    co_return result.message;
}

} // namespace

// Each known skill fills its format with one argument; a missing argument fills in as an empty
// text.
QString CompanionConfirmActions::summary(const ConfirmCard &card, const ChatStrings &strings) {
    const auto argument = [&](const char *key) { return card.args.value(QString::fromLatin1(key)); };
    if (card.skill == u"path.create")
        return ChatStrings::format(strings.pathSummaryFormat, {argument("chapter_id")});
    if (card.skill == u"order.preview")
        return ChatStrings::format(strings.orderSummaryFormat, {argument("sku_id")});
    if (card.skill == u"path.topic")
        return ChatStrings::format(strings.topicSummaryFormat, {argument("text")});
    if (card.skill == u"practice.request")
        return ChatStrings::format(strings.practiceSummaryFormat, {argument("text")});
    QStringList lines;
    for (auto it = card.args.cbegin(); it != card.args.cend(); ++it)
        lines.append(it.key() + QStringLiteral(": ") + it.value());
    return lines.join(u'\n');
}

QCoro::Task<std::optional<QString>>
CompanionConfirmActions::perform(ConfirmCard card, QPointer<AppSession> session, QPointer<RobotStore> store) {
    // Checked before the session, so a purchase gets its hint even without one.
    if (card.skill == u"order.preview")
        co_return textsOf(store).orderHint;
    const bool callsService =
        card.skill == u"path.create" || card.skill == u"path.topic" || card.skill == u"practice.request";
    if (!callsService)
        co_return textsOf(store).otherHint;
    // Only the three service skills get here; without a session they yield no message.
    if (!session)
        co_return std::nullopt;
    if (card.skill == u"path.create")
        co_return co_await createFromChapter(std::move(card), session, store);
    if (card.skill == u"path.topic")
        co_return co_await createFromTopic(std::move(card), session, store);
    co_return co_await requestPractice(std::move(card), session, store);
}
