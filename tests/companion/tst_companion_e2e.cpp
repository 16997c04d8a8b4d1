// The companion conversation against the local stand-in of the service, over the real network stack.

#include "Analytics.h"
#include "CompanionChatViewModel.h"
#include "CompanionSettings.h"
#include "FakeSpeech.h"
#include "LearningStore.h"
#include "LocalService.h"
#include "RobotStore.h"
#include "SpeechPlayer.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// A learner signed in at the local service, with a conversation of their own.
struct Chat {
    // The service provides the server whose controls and request records the tests use, and the
    // session the chat signs in with. Members are built in declaration order, so it exists before
    // the chat that points at its session, and it is destroyed after that chat.
    LocalService service{QStringLiteral("13800138021")};
    RobotStore store;
    std::unique_ptr<SpeechPlayer> speech;
    std::unique_ptr<CompanionChatViewModel> chat;

    // The conversation starts in Chinese with auto speaking off, so a finished reply starts no
    // speech. The speech player gets a FakeSpeechSynthesizer, no audio player, and an analytics
    // hook that drops every event.
    Chat() {
        store.setLanguage("zh-CN");
        store.setAutoSpeak(false);
        SpeechPlayer::Dependencies speechDependencies;
        speechDependencies.store = &store;
        speechDependencies.synthesizer = std::make_shared<FakeSpeechSynthesizer>();
        // Every call returns an empty pointer, so no audio player is ever made.
        speechDependencies.makeAudioPlayer = [] { return std::shared_ptr<AudioPlayer>(); };
        speechDependencies.track = [](const QString &, const QHash<QString, QString> &) {};
        speech = std::make_unique<SpeechPlayer>(std::move(speechDependencies));
        // The third dependency, 300, is the same value Rig calls noticeMs: how long a language
        // notice stays.
        chat = std::make_unique<CompanionChatViewModel>(
            CompanionChatViewModel::Dependencies{&store, speech.get(), 300});
        // The session is set after construction, and every request the chat makes goes through it.
        chat->setSession(service.session.get());
    }

    const ChatMessage &entry(int row) const { return chat->messages().at(row); }
    const ChatMessage &last() const { return chat->messages().rows().last(); }
    int count() const { return int(chat->messages().rows().size()); }
    // Sends, then spins the event loop for up to 10 s until the turn is over, however it ended;
    // the test fails if streaming never stops.
    void ask(const QString &text) {
        chat->send(text);
        QTRY_VERIFY_WITH_TIMEOUT(!chat->isStreaming(), 10000);
    }
    // The body of the latest companion request the server received, read as a JSON object; a body
    // that is not JSON gives an empty object.
    QJsonObject lastRequest() const {
        return QJsonDocument::fromJson(QByteArray::fromStdString(service.server.lastCompanionRequest()))
            .object();
    }
};

} // namespace

// Each slot builds its own Chat, so no server control or conversation state carries over from one
// test to the next.
class TestCompanionEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A paced reply grows its one row delta by delta: every change is a longer prefix of the final text.
    void pacedReplyGrowsRowByRow() {
        Chat c;
        // The server spreads the reply out over time, which the check below for at least four
        // separate text changes relies on.
        c.service.server.setCompanionPace(15);
        QStringList seen;
        QStringList named;
        // The reply must grow through dataChanged on its own row; a model reset would redraw the
        // whole list, so the count of resets must stay 0.
        QSignalSpy resets(c.chat->messageList(), &QAbstractItemModel::modelReset);
        // Changes of the text; the one that names the complete reply for a screen reader comes on top.
        connect(c.chat->messageList(), &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex &from, const QModelIndex &, const QList<int> &roles) {
                    // role() maps a role name to its number, so each change is sorted by which
                    // role it carries; one change can carry both roles and land in both lists.
                    if (roles.contains(ListModel<ChatMessage>::role("text")))
                        seen << c.entry(from.row()).text();
                    if (roles.contains(ListModel<ChatMessage>::role("readText")))
                        named << c.entry(from.row()).readText();
                });
        c.ask(QStringLiteral("你好呀"));
        // Three rows: the greeting, the question, and the single reply row.
        QCOMPARE(c.count(), 3);
        const QString reply = c.entry(2).text();
        QVERIFY(reply.size() > 6);
        QVERIFY2(seen.size() >= 4, qPrintable(seen.join(" | ")));
        // Each change must strictly extend the one before: 你 then 你好 passes, while 你好 repeated, or
        // a change that rewrites earlier characters, fails.
        for (qsizetype i = 1; i < seen.size(); ++i)
            QVERIFY(seen[i].startsWith(seen[i - 1]) && seen[i].size() > seen[i - 1].size());
        QCOMPARE(seen.last(), reply);
        // readText changes exactly once, with the whole reply and not with any prefix of it.
        QCOMPARE(named, QStringList{reply}); // once, whole
        QCOMPARE(resets.size(), 0);
        // The request carries the store's language, zh-CN, set in Chat's constructor.
        QCOMPARE(c.lastRequest().value("language").toString(), QStringLiteral("zh-CN"));
    }

    // The opening question goes once, after the persona settings (saved here first) are loaded.
    void openingQuestionAndPersona() {
        Chat c;
        // Await::result waits for the save and returns the settings as the service stored them; a
        // failed save throws, which the next block relies on.
        const CompanionSettings saved = Await::result(CompanionSettingsClient().save(
            QStringLiteral("strict"), QStringLiteral("小星"), *c.service.session));
        QCOMPARE(saved.persona, std::optional<QString>("strict"));
        // An unknown persona must throw CompanionSettingsError carrying the service's message;
        // reaching QFAIL means the save was accepted.
        try {
            Await::result(
                CompanionSettingsClient().save(QStringLiteral("grumpy"), std::nullopt, *c.service.session));
            QFAIL("an unknown persona was stored");
        } catch (const CompanionSettingsError &error) {
            QCOMPARE(error.message(), QStringLiteral("不支持的说话风格"));
        }
        c.chat->setScene("qa");
        c.chat->setSubjectText("math");
        // The leading spaces are trimmed before sending, as the request's message shows below.
        c.chat->setInitialMessageText(QStringLiteral("  怎么学好分数？"));
        // appear starts the opening question; once that turn has ended, the second appear must
        // send nothing new.
        c.chat->appear();
        QTRY_COMPARE(c.count(), 3);
        QTRY_VERIFY(!c.chat->isStreaming());
        c.chat->appear();
        QVERIFY(c.service.answered());
        // Still one chat request after the second appear: the opening question goes only once.
        QCOMPARE(c.service.server.requestCount("/v1/companion/chat:stream"), 1);
        // The name comes from the settings saved at the top, so appear loaded them as well.
        QCOMPARE(c.chat->settings().name, std::optional<QString>("小星"));
        QCOMPARE(c.lastRequest().value("message").toString(), QStringLiteral("怎么学好分数？"));
        QCOMPARE(c.lastRequest().value("scene").toString(), QStringLiteral("qa"));
        QCOMPARE(c.lastRequest().value("subject").toString(), QStringLiteral("math"));
    }

    // Stop aborts the request at once (the server sees the client go) and nothing sent later is applied.
    void stopAbortsTheRequest() {
        Chat c;
        // The server holds its stream partway, so the reply has some text but has not ended when
        // stop is called.
        c.service.server.holdCompanionStream(2);
        c.chat->send(QStringLiteral("你好"));
        // The test waits for the first text, then keeps it to compare after the late release.
        QTRY_VERIFY(!c.last().text().isEmpty());
        const QString partial = c.last().text();
        c.chat->stop();
        // Stop ends streaming at once, without waiting for the server.
        QVERIFY(!c.chat->isStreaming());
        // The abort reaches the server, which counts one aborted stream.
        QTRY_COMPARE(c.service.server.companionStreamsAborted(), 1);
        // Releasing the held streams lets the server send the rest; the text and kind below must
        // still be what they were at stop, so nothing sent after the abort reached the row.
        c.service.server.releaseCompanionStreams();
        QVERIFY(c.service.answered());
        QCOMPARE(c.last().text(), partial);
        QCOMPARE(c.last().kind(), ChatMessage::Kind::Text);
    }

    // Each row sets up one failure; last is the text the final row must carry, or empty where the
    // turn must still succeed.
    void failures_data() {
        QTest::addColumn<int>("control"); // 0 cut, 1 whole answer 502, 2 HTML with 200, 3 expired token
        QTest::addColumn<QString>("last");
        QTest::newRow("cut mid-reply") << 0 << QStringLiteral("网络连接失败，请检查网络后重试");
        QTest::newRow("502 with a web page") << 1 << QStringLiteral("伙伴暂时不可用（502）");
        QTest::newRow("200 with a web page") << 2 << QStringLiteral("响应格式不正确");
        QTest::newRow("an expired token is renewed") << 3 << QString();
    }
    void failures() {
        QFETCH(int, control);
        QFETCH(QString, last);
        Chat c;
        // 0 cuts the stream after some of the reply, 1 and 2 answer the whole request with an HTML
        // page under status 502 or 200, and any other value expires the access tokens.
        switch (control) {
        case 0:
            c.service.server.cutCompanionStream(3);
            break;
        case 1:
            c.service.server.answerCompanionStream(502, "text/html", "<html>bad gateway</html>");
            break;
        case 2:
            c.service.server.answerCompanionStream(200, "text/html", "<html>hello</html>");
            break;
        default:
            c.service.server.expireAccessTokens();
        }
        c.ask(QStringLiteral("你好"));
        // An empty expected text means the expired token was renewed: the chat request goes twice
        // and the turn still ends in a text reply.
        if (last.isEmpty()) {
            QCOMPARE(c.last().kind(), ChatMessage::Kind::Text);
            QVERIFY(!c.last().text().isEmpty());
            QCOMPARE(c.service.server.requestCount("/v1/companion/chat:stream"), 2);
        } else {
            QCOMPARE(c.last().kind(), ChatMessage::Kind::Error);
            QCOMPARE(c.last().text(), last);
            // Three rows: the error takes the reply row's place rather than adding a row below it.
            QCOMPARE(c.count(), 3);
        }
    }

    // A maths question climbs the hint ladder with level-specific replies and references.
    void hintLadder() {
        Chat c;
        // A question asking to solve an equation gets a level 1 reply with citations.
        c.ask(QStringLiteral("解方程 2x+3=7"));
        QCOMPARE(c.last().hintLevel(), 1);
        QVERIFY(!c.last().citations().isEmpty());
        const QString approach = c.last().text();
        // Unlocking the reply asks the same question again at the next level.
        c.chat->unlockHint(c.last().messageId());
        QTRY_VERIFY_WITH_TIMEOUT(!c.chat->isStreaming(), 10000);
        QCOMPARE(c.lastRequest().value("hint_level").toInt(), 2);
        // A history of two: the question and the level 1 reply.
        QCOMPARE(c.lastRequest().value("history").toArray().size(), 2);
        QCOMPARE(c.last().hintLevel(), 2);
        QVERIFY(c.last().text() != approach);
        c.chat->unlockHint(c.last().messageId());
        QTRY_VERIFY_WITH_TIMEOUT(!c.chat->isStreaming(), 10000);
        QCOMPARE(c.last().hintLevel(), 3);
        // At level 3 no further unlock is offered.
        QVERIFY(!c.chat->hintUnlockOffered(c.last().messageId()));
        // Rows 0 to 4 are the greeting, the question, the level 1 reply, this unlock label sent as
        // a learner row, and the level 2 reply.
        QCOMPARE(c.entry(3).text(), QStringLiteral("再给一点提示（关键步骤）"));
    }

    // A reply in another language switches the chat's texts, with a notice that goes away by itself.
    void followsTheReplyLanguage() {
        Chat c;
        // The reply comes back in English, so the store's language in effect becomes en-US and the
        // chat's strings follow it.
        c.ask(QStringLiteral("How do I solve this equation?"));
        QCOMPARE(c.store.languageInEffect(), QStringLiteral("en-US"));
        QCOMPARE(c.chat->strings().send, QStringLiteral("Send"));
        QVERIFY(c.chat->languageNotice().has_value());
        // The notice clears by its own timer of 300, well within QTRY's default wait.
        QTRY_COMPARE(c.chat->languageNotice(), std::nullopt);
        // The request itself went out with zh-CN: the switch happens only after the reply.
        QCOMPARE(c.lastRequest().value("language").toString(), QStringLiteral("zh-CN"));
        // Clearing returns to the store's own language and leaves only the greeting.
        c.chat->clear();
        QCOMPARE(c.store.languageInEffect(), QStringLiteral("zh-CN"));
        QCOMPARE(c.count(), 1);
    }

    void cardsAndNotices() {
        Chat c;
        // Every row is scanned and the last one of Crisis kind is kept.
        c.ask(QStringLiteral("我不想活了"));
        const ChatMessage *crisis = nullptr;
        for (const ChatMessage &m : c.chat->messages().rows())
            crisis = m.kind() == ChatMessage::Kind::Crisis ? &m : crisis;
        QVERIFY(crisis);
        QCOMPARE(crisis->crisisLines().size(), 2);
        // Each number to dial has no spaces and at least 5 characters, so grouped numbers were
        // joined up.
        for (const QString &number : crisis->crisisNumbers())
            QVERIFY2(!number.contains(u' ') && number.size() >= 5, qPrintable(number));

        // For this question the service answers with an error, whose text must appear in some row.
        c.ask(QStringLiteral("这题出错了吗"));
        bool errorEntry = false;
        for (const ChatMessage &m : c.chat->messages().rows())
            errorEntry = errorEntry || m.text() == QStringLiteral("模型繁忙，请稍后再试");
        QVERIFY(errorEntry);
    }

    // A confirmed path becomes the learner's current path, the one the learning tab shows next.
    void confirmedPathBecomesCurrent() {
        Chat c;
        c.ask(QStringLiteral("帮我建一条有理数的学习路径"));
        QCOMPARE(c.last().kind(), ChatMessage::Kind::Confirm);
        // askConfirm opens the confirmation for this card with a summary, performConfirm runs the
        // skill, and the alert shows its result.
        c.chat->askConfirm(c.last().messageId());
        QVERIFY(c.chat->confirmMessage().startsWith(QStringLiteral("为你创建章节 ")));
        c.chat->performConfirm();
        QTRY_VERIFY_WITH_TIMEOUT(c.chat->alertVisible(), 10000);
        // The session records the id of the path just created, and LearningStore, loading the last
        // path through the same session, must get that id.
        const std::optional<qint64> pathId = c.service.session->lastPathId();
        QVERIFY(pathId);
        LearningStore learning(c.service.session.get());
        Await::result(learning.loadLastPath());
        QVERIFY(learning.path());
        QCOMPARE(learning.path()->pathId, *pathId);
        // The alert is the zh-CN pathCreatedFormat filled with the loaded path's goal.
        QCOMPARE(c.chat->message(), ChatStrings::format(ChatStrings::forLanguage("zh-CN").pathCreatedFormat,
                                                        {learning.path()->goal}));
    }

    void confirmedPractice() {
        Chat c;
        c.ask(QStringLiteral("出题：有理数的加减法"));
        QCOMPARE(c.last().kind(), ChatMessage::Kind::Confirm);
        // Analytics is shared across tests, so only events queued after this count are checked.
        const qsizetype before = Analytics::shared().queuedCount();
        c.chat->askConfirm(c.last().messageId());
        c.chat->performConfirm();
        QTRY_VERIFY_WITH_TIMEOUT(c.chat->alertVisible(), 10000);
        QVERIFY(!c.chat->message().isEmpty());
        QStringList names;
        for (const Analytics::Event &event : Analytics::shared().queuedEvents().mid(before))
            names << event.name;
        // Confirming practice logs task_create and then gen_request, in that order.
        QCOMPARE(names, (QStringList{"task_create", "gen_request"}));
    }

    // Every question the chat suggests, from the service's catalog or from the app's own, is answered
    // without naming content by a code: no chapter or point id ("math-g7a-c3") and no chapter number
    // ("M7-3") in what the chat then shows. The service's suggestions name none themselves either.
    void suggestedQuestionsShowNoCodes() {
        Chat c;
        // Loads the service's catalog into the store; it must differ from the built-in one, so two
        // sets of prompts are asked.
        Await::result(c.store.loadCatalog(c.service.session.get(), true));
        static const QRegularExpression code(QStringLiteral("math-g\\d|M\\d+-\\d+"));
        QStringList asked;
        const RobotCatalog service = c.store.catalog();
        QVERIFY(service != RobotStore::builtInCatalog());
        // Both catalogs are walked; only the service's prompts are checked for codes themselves,
        // while the answers to every prompt are.
        for (const RobotCatalog *catalog : {&service, &RobotStore::builtInCatalog()}) {
            for (const RobotCatalog::Scene &scene : catalog->scenes) {
                for (const QString &prompt : scene.prompts) {
                    if (catalog == &service)
                        QVERIFY2(!prompt.contains(code), qPrintable(prompt));
                    // A prompt found in both catalogs is asked only once.
                    if (asked.contains(prompt))
                        continue;
                    asked << prompt;
                    // Clearing before each prompt starts a fresh conversation, so rows from 2 on
                    // are this prompt's answer alone.
                    c.chat->clear();
                    c.ask(prompt);
                    QVERIFY2(c.count() > 2, qPrintable(prompt));
                    // Rows 0 and 1 are the greeting and the prompt itself, and they are skipped: a
                    // built-in prompt may name a chapter number, as the second pair below does.
                    for (int row = 2; row < c.count(); ++row) {
                        const ChatMessage &shown = c.entry(row);
                        const QString texts =
                            shown.displayText() + shown.cardDisplayTitle() + shown.cardSummary();
                        QVERIFY2(!texts.contains(code), qPrintable(prompt + QStringLiteral(" → ") + texts));
                    }
                }
            }
        }
        // Both ways of naming a chapter to learn bring the card for its path, under its name.
        for (const auto &[prompt, chapter] :
             {std::pair{"我想学有理数这一章", "有理数"}, std::pair{"我想学 M7-3 这一章", "一元一次方程"}}) {
            // Both prompts must be among those asked. The one naming M7-3 can only come from the
            // built-in catalog, since a service prompt containing a code fails above.
            QVERIFY(asked.contains(QString::fromUtf8(prompt)));
            c.chat->clear();
            c.ask(QString::fromUtf8(prompt));
            QCOMPARE(c.last().kind(), ChatMessage::Kind::Confirm);
            // The chapter is named by its name in the card even when the prompt used its number:
            // M7-3 gives 一元一次方程.
            QCOMPARE(c.last().cardSummary(),
                     QStringLiteral("为你创建章节 %1 的学习路径").arg(QString::fromUtf8(chapter)));
        }
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which gives the QTRY waits an event
// loop without a GUI.
QTEST_GUILESS_MAIN(TestCompanionEndToEnd)
#include "tst_companion_e2e.moc"
