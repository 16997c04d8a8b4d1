/*
 * Drives CompanionChatViewModel through scripted HTTP replies and checks what the conversation
 * shows and sends. Each test builds a Rig: a TestPlatform whose transport answers registered
 * method-and-path pairs and 404 otherwise, a signed-in AppSession, a RobotStore and a
 * SpeechPlayer, with the view model holding pointers to the store, the player and the session.
 * Event-stream bodies are built by sse and delta, rows come back as one-line strings from
 * describe, and analytics events queued since a count come from newEventNames. A test sends a
 * turn, waits until streaming ends, then compares rows, request bodies, transport counts and
 * analytics, while Completion holds let it act in the middle of a reply.
 */
#include "../robots/RobotTestData.h"
#include "Analytics.h"
#include "AppSession.h"
#include "Await.h"
#include "CompanionChatViewModel.h"
#include "CompanionConfirmActions.h"
#include "FakeSpeech.h"
#include "Fixtures.h"
#include "LinkOpener.h"
#include "RobotStore.h"
#include "SpeechPlayer.h"
#include "TestPlatform.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// The chat endpoint's path: Rig::reply scripts the answers to it and Rig::sent reads back what was
// posted to it.
const QString chatPath = QStringLiteral("/ai/v1/companion/chat:stream");

using Lines = QList<QPair<QString, QByteArray>>;

// An event-stream body: one "event:" and "data:" block per pair.
QByteArray sse(const Lines &events) {
    // The body opens with a comment line, which the event-stream format skips, and each block ends
    // in a blank line, which dispatches the event; {"delta", delta("a")} adds event: delta, then
    // data: {"text":"a"}, then an empty line.
    QByteArray body = ": reply\n";
    for (const auto &[name, data] : events)
        body += "event: " + name.toUtf8() + "\ndata: " + data + "\n\n";
    return body;
}

QByteArray delta(const QString &text) {
    // Compact JSON keeps the whole object on one line, as a single data: field needs; delta("好")
    // gives {"text":"好"}.
    return QJsonDocument(QJsonObject{{"text", text}}).toJson(QJsonDocument::Compact);
}

// One entry as a short line: who, what, and the details its kind carries.
QString describe(const ChatMessage &m) {
    // U marks a learner's row and A every other role, so error and greeting rows read as A.
    const QString who = m.role() == ChatMessage::Role::User ? "U" : "A";
    switch (m.kind()) {
    case ChatMessage::Kind::Text: {
        // The greeting's stored text is empty, which is why every expected list starts with "A:";
        // its shown text comes from the catalog, as rowPresentation checks.
        QString line = who + ":" + m.text();
        // Only a hinted reply gets the tag: level 2 for the question 2x+3=7 adds " [h2 2x+3=7]",
        // and "-" stands in for a row that has no question.
        if (m.hintLevel() > 0)
            line += QStringLiteral(" [h%1 %2]").arg(m.hintLevel()).arg(m.question().value_or("-"));
        if (!m.citations().isEmpty())
            line += QStringLiteral(" [%1 refs]").arg(m.citations().size());
        return line;
    }
    case ChatMessage::Kind::Confirm:
        // A confirm row shows only its card's skill, so the expected lists name the skill and
        // nothing else about the card.
        return "confirm:" + m.card()->skill;
    case ChatMessage::Kind::Crisis:
        // The text, then each line as shown, then the numbers that would be dialled, each part
        // comma-joined; a line that cannot be dialled leaves an empty slot, as in
        // ",,,+861012356,".
        return "crisis:" + m.text() + "|" + m.crisisLines().join(",") + "|" + m.crisisNumbers().join(",");
    case ChatMessage::Kind::Error:
        return who + "!" + m.text();
    }
    // Reached only by a kind outside the four cases above.
    return {};
}

// Lists the events queued from index before on, each as name(key=value,...), for example
// hint_unlock(level=2). The props are sorted first, so the string does not depend on the order the
// container hands them out.
QStringList newEventNames(qsizetype before) {
    QStringList names;
    const QList<Analytics::Event> events = Analytics::shared().queuedEvents();
    for (qsizetype i = before; i < events.size(); ++i) {
        QStringList props;
        for (auto it = events[i].props.begin(); it != events[i].props.end(); ++it)
            props << it.key() + "=" + it.value();
        props.sort();
        names << events[i].name + "(" + props.join(",") + ")";
    }
    return names;
}

// A conversation wired to fakes: scripted service, silent speech, a store of its own.
struct Rig {
    // Members are built in declaration order, so the platform, the session and the store exist
    // before the chat that uses them, and the chat, declared last, is destroyed first.
    TestPlatform platform;
    AppSession session;
    RobotStore store;
    // Kept as its own member so tests can read what it was given to speak and can set
    // startsByItself after the player already holds it.
    std::shared_ptr<FakeSpeechSynthesizer> synth = std::make_shared<FakeSpeechSynthesizer>();
    std::unique_ptr<SpeechPlayer> speech;
    std::unique_ptr<CompanionChatViewModel> chat;

    // noticeMs is how long a language notice stays before the view model hides it; noticeTimers
    // passes 300 so it can time it.
    explicit Rig(int noticeMs = 200) {
        // The session holds a token, so the chat's requests go out as a signed-in learner.
        session.setAccessToken("t");
        store.setAutoSpeak(false);
        SpeechPlayer::Dependencies speechDependencies;
        speechDependencies.store = &store;
        speechDependencies.synthesizer = synth;
        speechDependencies.makeAudioPlayer = [] { return std::shared_ptr<AudioPlayer>(); };
        speechDependencies.track = [](const QString &, const QHash<QString, QString> &) {};
        speech = std::make_unique<SpeechPlayer>(std::move(speechDependencies));
        chat = std::make_unique<CompanionChatViewModel>(
            CompanionChatViewModel::Dependencies{&store, speech.get(), noticeMs});
        chat->setSession(&session);
        // A request no test registered gets 404 with an empty JSON object; header, for one, sends
        // to the chat path without registering an answer.
        platform.transport->fallback = [](const HttpRequest &) {
            return FakeTransport::Reply::json(404, "{}");
        };
    }

    // Registers the answer for a POST to the chat path; sendRules registers two and relies on the
    // later one answering every turn after the first.
    void reply(const FakeTransport::Reply &answer) { platform.transport->on("POST", chatPath, answer); }
    // The event list becomes the sse body of a 200 reply built by Reply::json.
    void reply(const Lines &events) { reply(FakeTransport::Reply::json(200, sse(events))); }

    QStringList entries() const {
        QStringList lines;
        for (const ChatMessage &m : chat->messages().rows())
            lines << describe(m);
        return lines;
    }
    // A negative index counts from the end, so -1 is the newest request and -2 the one before it;
    // zero or more counts from the first.
    QJsonObject sent(int index = -1) const {
        const QList<HttpRequest> requests = platform.transport->requestsTo(chatPath);
        return QJsonDocument::fromJson(requests.at(index < 0 ? requests.size() + index : index).body)
            .object();
    }
    // Polls with QTRY's default timeout until the turn has ended, failing the test if it never
    // does.
    void waitUntilIdle() const { QTRY_VERIFY(!chat->isStreaming()); }
    QString lastId() const { return chat->messages().rows().last().messageId(); }
    QString idOf(int row) const { return chat->messages().at(row).messageId(); }
};

} // namespace

// Analytics is shared across tests, so each test that checks events takes a count first and reads
// only what was queued after it.
class TestCompanionChat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What one turn's reply leaves in the conversation.
    void replies_data() {
        // Each row gives the reply to the chat request and the rows expected after it; the message
        // is sent as " 问\n", so the learner row reads "U:问" once trimmed.
        QTest::addColumn<FakeTransport::Reply>("answer");
        QTest::addColumn<QStringList>("entries");

        using Reply = FakeTransport::Reply;
        const auto ok = [](const Lines &lines) { return Reply::json(200, sse(lines)); };
        QTest::newRow("deltas grow the reply")
            << ok({{"delta", delta("先想")}, {"delta", delta("一想")}, {"done", "{}"}})
            << QStringList{"A:", "U:问", "A:先想一想"};
        // The card gets its own row below the reply, and the delta after it still lands in the
        // reply row above, which grows to 好的.
        QTest::newRow("a card under the reply that goes on growing")
            << ok({{"delta", delta("好")},
                   {"confirm", R"({"skill":"path.create","args":{"chapter_id":"c1"}})"},
                   {"delta", delta("的")}})
            << QStringList{"A:", "U:问", "A:好的", "confirm:path.create"};
        // A reply row left without text is removed when the turn ends, so the card takes its place
        // as row 2.
        QTest::newRow("only a card: the empty reply goes")
            << ok({{"confirm", R"({"skill":"order.preview"})"}, {"done", "{}"}})
            << QStringList{"A:", "U:问", "confirm:order.preview"};
        // Each line keeps its number as written, while the dial list joins the digits: 400 161
        // 9995 becomes 4001619995.
        QTest::newRow("crisis lines and what they dial")
            << ok({{"crisis", R"({"text":"我在","hotlines":[{"name":"希望热线","number":"400 161 9995"},)"
                              R"({"name":"援助","number":"12356"}]})"}})
            << QStringList{"A:", "U:问", "crisis:我在|希望热线 400 161 9995,援助 12356|4001619995,12356"};
        // Lines whose numbers cannot be dialled still show, and each leaves an empty slot in the
        // dial list; of the five, only +86-10-12356 dials, as +861012356.
        QTest::newRow("every line shows; only numbers are dialled, never other links a hotline brings")
            << ok({{"crisis",
                    R"x({"text":"我在","hotlines":[{"name":"脚本","number":"javascript:alert(1)"},)x"
                    R"({"name":"文件","number":"file:///etc/passwd"},{"name":"空","number":""},)"
                    R"({"name":"国际","number":"+86-10-12356"},{"name":"链接","number":"tel:12356"}]})"}})
            << QStringList{
                   "A:", "U:问",
                   "crisis:我在|脚本 javascript:alert(1),文件 file:///etc/passwd,空 ,国际 +86-10-12356,"
                   "链接 tel:12356|,,,+861012356,"};
        // Full-width digits become ASCII, a note in brackets is dropped, and a hotline without a
        // number shows its name followed by an empty number.
        QTest::newRow("lines as the service writes them")
            << ok({{"crisis",
                    R"({"text":"我在","hotlines":[{"name":"青少年热线","number":"１２３５５"},)"
                    R"({"name":"希望热线","number":"400-161-9995（24小时）"},{"name":"无号码"}]})"}})
            << QStringList{"A:", "U:问",
                           "crisis:我在|青少年热线 １２３５５,希望热线 400-161-9995（24小时）,无号码 |"
                           "12355,4001619995,"};
        // The error is a row of its own after the reply, and the delta after it still grows the
        // reply, to ab.
        QTest::newRow("an error event is an entry of its own; the reply goes on")
            << ok({{"delta", delta("a")}, {"error", R"({"message":"模型繁忙"})"}, {"delta", delta("b")}})
            << QStringList{"A:", "U:问", "A:ab", "A!模型繁忙"};
        // Two citation events of 2 and 1 items leave 1 reference, not 3: the later event's items
        // take the place of the earlier ones. The hinted reply also carries the learner's
        // question, 问.
        QTest::newRow("hint and citations mark the reply")
            << ok({{"hint", R"({"level":2})"},
                   {"delta", delta("步骤")},
                   {"citation", R"({"items":[{"index":1},{"index":2}]})"},
                   {"citation", R"({"items":[{"index":3}]})"}})
            << QStringList{"A:", "U:问", "A:步骤 [h2 问] [1 refs]"};
        // A tool call adds no row and does not stop the delta after it from counting.
        QTest::newRow("tool calls show nothing")
            << ok({{"tool_call", R"({"skill":"search"})"}, {"delta", delta("x")}})
            << QStringList{"A:", "U:问", "A:x"};
        // With no text and nothing else, only the greeting and the question remain.
        QTest::newRow("only done: an empty reply, quietly dropped")
            << ok({{"done", "{}"}}) << QStringList{"A:", "U:问"};
        // An HTML body, an empty body and unknown event names all hold no event the chat reads,
        // and each ends in the same format error row.
        QTest::newRow("a web page instead of events")
            << Reply::json(200, "<html>bad gateway</html>") << QStringList{"A:", "U:问", "A!响应格式不正确"};
        QTest::newRow("an empty body")
            << Reply::json(200, "") << QStringList{"A:", "U:问", "A!响应格式不正确"};
        QTest::newRow("renamed events")
            << ok({{"message", delta("x")}}) << QStringList{"A:", "U:问", "A!响应格式不正确"};
        // Each event names a known type but carries a field of the wrong type or name, so none is
        // used and the turn ends as a format error.
        QTest::newRow("every event of another shape")
            << ok({{"delta", R"({"text":5})"},
                   {"delta", R"({"content":"x"})"},
                   {"hint", R"({"level":"2"})"},
                   {"citation", R"({"items":[{"index":1},{"index":"2"}]})"},
                   {"done", R"({"language":1})"}})
            << QStringList{"A:", "U:问", "A!响应格式不正确"};
        // One usable delta is enough for the turn to count as a reply; the malformed one before it
        // is skipped without an error row.
        QTest::newRow("one well-formed event among them keeps the reply")
            << ok({{"delta", R"({"text":5})"}, {"delta", delta("好")}}) << QStringList{"A:", "U:问", "A:好"};
        // A failed status shows the message from a JSON body; without one, as with the 502 and
        // HTML below, the text names the status code.
        QTest::newRow("a failed status with the server's message")
            << Reply::json(503, R"({"message":"伙伴在休息"})") << QStringList{"A:", "U:问", "A!伙伴在休息"};
        QTest::newRow("a failed status without one")
            << Reply::json(502, "<html/>") << QStringList{"A:", "U:问", "A!伙伴暂时不可用（502）"};
        QTest::newRow("no connection") << Reply::error(TransportError::Kind::NoConnection)
                                       << QStringList{"A:", "U:问", "A!网络连接失败，请检查网络后重试"};
        // A body broken at its end turns the reply row into the network error instead of keeping
        // 半句; replyLimit and eventFlood, by contrast, keep the text and add the error row below
        // it.
        QTest::newRow("a cut body replaces the text received so far")
            << ok({{"delta", delta("半句")}}).brokenAtEnd()
            << QStringList{"A:", "U:问", "A!网络连接失败，请检查网络后重试"};
    }
    void replies() {
        QFETCH(FakeTransport::Reply, answer);
        QFETCH(QStringList, entries);
        Rig rig;
        rig.reply(answer);
        // send trims the text, so both the row and the request carry 问.
        rig.chat->send(" 问\n");
        // Streaming starts inside send itself, before any of the reply has been read.
        QVERIFY(rig.chat->isStreaming());
        rig.waitUntilIdle();
        QCOMPARE(rig.entries(), entries);
    }

    // What a help line dials, read from its number as written; empty: nothing, the line shows without a
    // call button.
    void numberToDial_data() {
        // written is the number as a hotline gives it, and dialled is what numberToDial makes of
        // it, empty where no telephone number can be read.
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("dialled");
        QTest::newRow("plain") << "12356"
                               << "12356";
        QTest::newRow("grouped by spaces") << "400 161 9995"
                                           << "4001619995";
        QTest::newRow("grouped by hyphens") << "400-161-9995"
                                            << "4001619995";
        QTest::newRow("international") << "+86-10-12356"
                                       << "+861012356";
        QTest::newRow("full-width digits") << "１２３５６"
                                           << "12356";
        QTest::newRow("full-width plus, dash and ideographic space") << "＋８６　１０－１２３５６"
                                                                     << "+861012356";
        QTest::newRow("an en dash between groups") << "400–161–9995"
                                                   << "4001619995";
        // The brackets around an area code go along with the spaces: （010）8295 1332 gives
        // 01082951332.
        QTest::newRow("area code in brackets") << "（010）8295 1332"
                                               << "01082951332";
        QTest::newRow("spaces around") << "  12356 "
                                       << "12356";
        QTest::newRow("a trailing hyphen") << "12356-"
                                           << "12356";
        QTest::newRow("a note in brackets") << "400-161-9995（24小时）"
                                            << "4001619995";
        // A note set off by a space or a comma is dropped; joined straight to the number, as in
        // 12355转1 below, nothing dials.
        QTest::newRow("a note after a space") << "12355 转 1"
                                              << "12355";
        QTest::newRow("a note after a comma") << "12356，全天"
                                              << "12356";
        QTest::newRow("letters in the number") << "400-ABC-1234"
                                               << "";
        QTest::newRow("a word joined to the number") << "12355转1"
                                                     << "";
        // Digits after the space run into the note, so the number's end is unclear and nothing
        // dials.
        QTest::newRow("digits joined to a note: which are the number's?") << "12356 24小时"
                                                                          << "";
        QTest::newRow("grouped number joined to a note") << "400 161 9995转1"
                                                         << "";
        QTest::newRow("a note first") << "转1 12355"
                                      << "";
        QTest::newRow("nothing") << ""
                                 << "";
        QTest::newRow("only spaces") << "   "
                                     << "";
        QTest::newRow("only a plus") << "+"
                                     << "";
        // A scheme in front of the digits makes the whole text undiallable, whatever follows it.
        QTest::newRow("a tel link") << "tel:12356"
                                    << "";
        QTest::newRow("a script link") << "javascript:alert(1)"
                                       << "";
        QTest::newRow("an unclosed bracket") << "(010 12356"
                                             << "";
        // A plus counts only as the first character.
        QTest::newRow("a plus inside") << "12356+1"
                                       << "";
        // 20 digits is the longest number that dials; 21 gives nothing.
        QTest::newRow("20 digits") << QString(20, u'1') << QString(20, u'1');
        QTest::newRow("21 digits: no telephone number") << QString(21, u'1') << "";
    }
    void numberToDial() {
        QFETCH(QString, written);
        QFETCH(QString, dialled);
        QCOMPARE(ChatMessage::numberToDial(written), dialled);
        // For every row, a non-empty result must pass LinkOpener::isDialable and an empty one must
        // fail it, so the two functions agree on what can be called.
        QCOMPARE(LinkOpener::isDialable(dialled), !dialled.isEmpty());
    }

    void sendRules() {
        Rig rig;
        rig.reply({{"delta", delta("答")}});
        // The first turn is answered with 答, and later turns with a card and an error that has no
        // message.
        rig.reply({{"confirm", R"({"skill":"x"})"}, {"error", "{}"}}); // every later turn
        const qsizetype analyticsBefore = Analytics::shared().queuedCount();
        // Blank input sends nothing: no row is added, no analytics event is queued and the input
        // keeps its whitespace.
        rig.chat->setInput(" \n\t");
        rig.chat->sendInput();
        QCOMPARE(rig.entries(), QStringList{"A:"});
        QCOMPARE(rig.chat->input(), QStringLiteral(" \n\t"));

        rig.chat->setInput("  第一问\n");
        // Accepted input is trimmed into the question and the composer is cleared; the reply row
        // stays "A:" until its delta arrives.
        rig.chat->sendInput();
        QCOMPARE(rig.chat->input(), QString());
        QCOMPARE(rig.entries(), (QStringList{"A:", "U:第一问", "A:"}));
        rig.chat->setInput("等一下");
        rig.chat->sendInput(); // one turn at a time: the text stays where it was
        QCOMPARE(rig.chat->input(), QStringLiteral("等一下"));
        // The first request has no history, hint level 1, the default scene companion, and no
        // subject field because none was set.
        rig.waitUntilIdle();
        QCOMPARE(rig.sent().value("history").toArray().size(), 0);
        QCOMPARE(rig.sent().value("message").toString(), QStringLiteral("第一问"));
        QCOMPARE(rig.sent().value("hint_level").toInt(), 1);
        QCOMPARE(rig.sent().value("scene").toString(), QStringLiteral("companion"));
        QVERIFY(!rig.sent().contains("subject"));

        // The history leaves out the greeting's place, cards and error entries.
        rig.chat->sendPrompt("第二问");
        // The second turn's reply is a card and an error, and neither enters any later history.
        rig.waitUntilIdle();
        // A subject set before the third turn is added to that request.
        rig.chat->setSubject(QStringLiteral("math"));
        rig.chat->sendPrompt(RobotStore::builtInCatalog().scene("companion")->prompts.first());
        rig.waitUntilIdle();
        // The third request's history holds the three earlier learner and reply texts, 第一问, 答 and
        // 第二问; the greeting, the card, the error and the dropped empty reply are all left out.
        const QJsonArray history = rig.sent().value("history").toArray();
        QCOMPARE(history.size(), 3);
        QCOMPARE(history[1].toObject().value("text").toString(), QStringLiteral("答"));
        QCOMPARE(history[2].toObject().value("role").toString(), QStringLiteral("user"));
        QCOMPARE(rig.sent().value("subject").toString(), QStringLiteral("math"));
        // One companion_send for each accepted turn, and none for the rejected 等一下. quick_prompt
        // is true only for the catalog prompt: sendPrompt with 第二问 still logs false, so the flag
        // follows whether the text is a catalog prompt, not which method sent it.
        QCOMPARE(newEventNames(analyticsBefore),
                 (QStringList{"companion_send(quick_prompt=false)", "companion_send(quick_prompt=false)",
                              "companion_send(quick_prompt=true)"}));
    }

    // One reply takes 256 KB of text (in UTF-8) at most: a reply that runs past it is cut as an answer too
    // large, its request ended and the events after it not read; the text that arrived before stays, with the
    // failure under it.
    void replyLimit_data() {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<bool>("kept");
        // 1024 bytes a piece × 256 = 262 144 bytes, exactly 256 KB, so the whole reply is kept.
        QTest::newRow("ASCII to the limit") << QString(1024, u'a') << 256 << true;
        // The same 256 pieces plus a one-byte b make 262 145 bytes, one past the limit, so the
        // reply is cut.
        QTest::newRow("ASCII a byte past it") << QString(1024, u'a') << 256 << false;
        // 题 takes 3 bytes in UTF-8: (512 × 3 + 2) × 170 = 1538 × 170 = 261 460 bytes, under the
        // limit.
        QTest::newRow("Chinese to the limit") << QString(512, u'题') + QStringLiteral("ab") << 170 << true;
        // 1024 × 3 = 3072 bytes a piece, and 86 pieces make 264 192 bytes, past the limit.
        QTest::newRow("Chinese past it") << QString(1024, u'题') << 86 << false;
    }
    void replyLimit() {
        QFETCH(QString, piece);
        QFETCH(int, pieces);
        QFETCH(bool, kept);
        // The same delta repeated pieces times; for ASCII past the limit, the extra b is what
        // crosses it.
        Lines events(pieces, qMakePair(QStringLiteral("delta"), delta(piece)));
        if (!kept && piece.front() == u'a')
            events.append(qMakePair(QStringLiteral("delta"), delta("b")));
        // An empty delta and a card follow: when the reply is kept, the empty delta adds nothing
        // and the card becomes row 3; when it is cut, neither is read.
        events.append(qMakePair(QStringLiteral("delta"), delta("")));
        events.append(qMakePair(QStringLiteral("confirm"), QByteArray(R"({"skill":"path.create"})")));
        Rig rig;
        rig.reply(events);
        rig.chat->send("写长一点");
        rig.waitUntilIdle();
        const ChatMessage &reply = rig.chat->messages().at(2);
        if (kept) {
            QCOMPARE(reply.text(), piece.repeated(pieces));
            QCOMPARE(rig.chat->messages().rows().size(), 4);
        } else {
            // The whole pieces that fit under the 256 KB: 262 144 / 1024 = 256 for ASCII, and 262
            // 144 / 3072 = 85 for Chinese, where the 86th piece crossed the limit.
            const qsizetype arrived = CompanionChatViewModel::kReplyTextLimit / piece.toUtf8().size();
            QCOMPARE(rig.entries(), (QStringList{"A:", "U:写长一点", "A:" + piece.repeated(arrived),
                                                 "A!服务器返回的数据过大，请稍后重试"}));
            // The request was ended from the client side instead of being read to its end.
            QCOMPARE(rig.platform.transport->abortedStreams(), 1);
        }
    }

    // A reply's own entries count as its text does: a flood of them is cut after a few dozen entries or
    // 256 KB of their text, whichever comes first, with the reply's text kept and nothing after it read. So
    // is a flood of events that show nothing, past the 4 MB a reply may send.
    void eventFlood_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("entry");
        // Rows that show count against the entry limit, so errors, cards and crisis notices each
        // stop at kReplyEntryLimit rows, far short of the 20 000 sent.
        QTest::newRow("20 000 errors") << "error" << QByteArray(R"({"code":"x","message":"出错了"})")
                                       << CompanionChatViewModel::kReplyEntryLimit << "A!出错了";
        QTest::newRow("20 000 cards") << "confirm" << QByteArray(R"({"skill":"path.create"})")
                                      << CompanionChatViewModel::kReplyEntryLimit << "confirm:path.create";
        QTest::newRow("20 000 crisis notices") << "crisis" << QByteArray(R"({"text":"我在"})")
                                               << CompanionChatViewModel::kReplyEntryLimit << "crisis:我在||";
        // After the reply's 12 bytes, 26 messages of 10 000 bytes fit in 256 KB; the 27th does not.
        QTest::newRow("long errors")
            << "error"
            << QJsonDocument(QJsonObject{{"message", QString(10000, u'e')}}).toJson(QJsonDocument::Compact)
            << 26 << "A!" + QString(10000, u'e');
        const QByteArray pad = "\"pad\":\"" + QByteArray(1000, 'p') + "\"}";
        // Each event's data is {"pad":"…"} with 1000 p's, 1010 bytes in all. It adds no row, so
        // only the 4 MB bound ends the stream, some four thousand events in.
        QTest::newRow("20 000 unknown events") << "ping"
                                               << "{" + pad << 0 << QString();
        // An empty text adds nothing to the reply, so these events count only against the byte
        // bound, like the unknown ones.
        QTest::newRow("20 000 empty texts") << "delta"
                                            << "{\"text\":\"\"," + pad << 0 << QString();
    }
    void eventFlood() {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QFETCH(int, entries);
        QFETCH(QString, entry);
        // The reply 先说一句 comes first, then the 20 000 flood events, then a delta that must never
        // be read because the flood ends the stream before it.
        Lines events{{"delta", delta("先说一句")}};
        events.append(Lines(20000, qMakePair(name, data)));
        events.append({"delta", delta("不该读到")});
        Rig rig;
        rig.reply(events);
        rig.chat->send("问");
        rig.waitUntilIdle();
        // Expected rows: the greeting, the question, the reply text, entries copies of the flooded
        // row, and the too-large error last.
        QStringList expected{"A:", "U:问", "A:先说一句"};
        expected.append(QStringList(entries, entry));
        expected.append("A!服务器返回的数据过大，请稍后重试");
        QCOMPARE(rig.entries(), expected);
        QCOMPARE(rig.platform.transport->abortedStreams(), 1);
    }

    // Stop keeps the partial reply (no "stopped" mark), aborts the request, and a new send is accepted at
    // once; the stopped turn's late ending leaves the newer turn streaming.
    void stopAndLateEnding() {
        Rig rig;
        auto first = std::make_shared<Completion>();
        auto second = std::make_shared<Completion>();
        // Each turn's body is held partway until its own Completion finishes, so the test decides
        // when each stream ends.
        rig.reply(FakeTransport::Reply::json(200, sse({{"delta", delta("一半")}, {"delta", delta("不要")}}))
                      .heldAfter(4, first));
        rig.reply(FakeTransport::Reply::json(200, sse({{"delta", delta("新")}, {"delta", delta("的")}}))
                      .heldAfter(4, second));
        rig.chat->send("一");
        QTRY_COMPARE(rig.entries().last(), QStringLiteral("A:一半"));
        // Stop leaves the first reply at 一半 with no mark, and the held 不要 never reaches the row.
        rig.chat->stop();
        QVERIFY(!rig.chat->isStreaming());
        // send is accepted right after stop, even though the first request's body is still held.
        rig.chat->send("二");
        QVERIFY(rig.chat->isStreaming());
        first->finish(); // the stopped turn ends now, late
        // After the first turn's late end, the newer reply still grows to 新 and the conversation
        // stays streaming.
        QTRY_COMPARE(rig.entries().last(), QStringLiteral("A:新"));
        // The first turn read to its end: only the second waits, at its hold.
        QTRY_COMPARE(rig.platform.transport->waiting(), rig.platform.transport->holding());
        QVERIFY(rig.chat->isStreaming());
        second->finish();
        rig.waitUntilIdle();
        // 不要 never appears: the stopped turn's late events were dropped and not added to any row.
        QCOMPARE(rig.entries(), (QStringList{"A:", "U:一", "A:一半", "U:二", "A:新的"}));
        // Only the stopped request was aborted; the second one was read to its end.
        QCOMPARE(rig.platform.transport->abortedStreams(), 1);
    }

    // After a clear, the turn's ending follows no language and shows no notice.
    void clearMidStream() {
        Rig rig;
        auto hold = std::make_shared<Completion>();
        rig.reply(
            FakeTransport::Reply::json(
                200, sse({{"delta", delta("a")}, {"done", R"({"language":"en-US"})"}, {"delta", delta("b")}}))
                .heldAfter(6, hold));
        // An active language is set first, so the test can see clear drop it back to nullopt.
        rig.store.setActiveLanguage(QStringLiteral("ja-JP"));
        rig.chat->send("问");
        QTRY_COMPARE(rig.entries().last(), QStringLiteral("A:a"));
        // The hold sits after the done event, so the turn has already read en-US but has not ended
        // yet.
        QTRY_COMPARE(rig.platform.transport->holding(), 1); // the done event is read
        // clear leaves only the greeting, ends streaming and drops the active language all at
        // once.
        rig.chat->clear();
        QCOMPARE(rig.entries(), QStringList{"A:"});
        QVERIFY(!rig.chat->isStreaming());
        QCOMPARE(rig.store.activeLanguage(), std::nullopt);
        // The late end must not apply en-US, show a notice or add the b delta.
        hold->finish();
        QTRY_COMPARE(rig.platform.transport->waiting(), 0);
        QCOMPARE(rig.store.activeLanguage(), std::nullopt);
        QCOMPARE(rig.chat->languageNotice(), std::nullopt);
        QCOMPARE(rig.entries(), QStringList{"A:"});
    }

    // A conversation destroyed mid-reply cancels its request; its ending switches no language and speaks
    // nothing.
    void destroyedMidStream() {
        Rig rig;
        // Auto speaking is on, so an ending that still ran would hand the reply to the
        // synthesizer.
        rig.store.setAutoSpeak(true);
        auto hold = std::make_shared<Completion>();
        rig.reply(
            FakeTransport::Reply::json(200, sse({{"delta", delta("a")}, {"done", R"({"language":"en-US"})"}}))
                .heldAfter(6, hold));
        rig.chat->send("问");
        QTRY_COMPARE(rig.entries().last(), QStringLiteral("A:a"));
        QTRY_COMPARE(rig.platform.transport->holding(), 1);
        // Destroying the view model mid-reply aborts its request, as the aborted count below
        // shows.
        rig.chat.reset();
        hold->finish();
        QTRY_COMPARE(rig.platform.transport->waiting(), 0);
        QCOMPARE(rig.store.activeLanguage(), std::nullopt);
        // Nothing was spoken even after the held body finished.
        QVERIFY(rig.synth->spoken.isEmpty());
        QCOMPARE(rig.platform.transport->abortedStreams(), 1);
    }

    void languageFollow_data() {
        // Each row lists the done events that follow one delta; inEffect is the store's language
        // after the turn, starting from zh-CN.
        QTest::addColumn<QList<QByteArray>>("dones");
        QTest::addColumn<QString>("inEffect");
        QTest::addColumn<bool>("notice");
        QTest::newRow("a new language") << QList<QByteArray>{R"({"language":"en-US"})"} << "en-US" << true;
        // Only the last done counts: a done without a language after en-US leaves zh-CN, with no
        // notice.
        QTest::newRow("the last done counts")
            << QList<QByteArray>{R"({"language":"en-US"})", "{}"} << "zh-CN" << false;
        // A language already in effect, or an empty one, is not a switch and shows no notice.
        QTest::newRow("the language in effect")
            << QList<QByteArray>{R"({"language":"zh-CN"})"} << "zh-CN" << false;
        QTest::newRow("empty") << QList<QByteArray>{R"({"language":""})"} << "zh-CN" << false;
    }
    void languageFollow() {
        QFETCH(QList<QByteArray>, dones);
        QFETCH(QString, inEffect);
        QFETCH(bool, notice);
        Rig rig;
        rig.store.setLanguage("zh-CN");
        Lines lines{{"delta", delta("hi")}};
        for (const QByteArray &done : dones)
            lines.append({"done", done});
        rig.reply(lines);
        rig.chat->send("hello");
        rig.waitUntilIdle();
        QCOMPARE(rig.store.languageInEffect(), inEffect);
        QCOMPARE(rig.chat->languageNotice().has_value(), notice);
        if (notice) {
            // The notice is the new language's switchedFormat filled with the store's
            // languageLabel.
            QCOMPARE(*rig.chat->languageNotice(),
                     ChatStrings::format(ChatStrings::forLanguage("en-US").switchedFormat,
                                         {rig.store.languageLabel()}));
            // The chat's own strings switch along with the notice.
            QCOMPARE(rig.chat->strings().send, QStringLiteral("Send"));
            QTRY_COMPARE(rig.chat->languageNotice(), std::nullopt);
        }
    }

    // Two switches close together: the second notice replaces the first and keeps its full time.
    void noticeTimers() {
        // Notices last 300 here.
        Rig rig(300);
        rig.reply({{"done", R"({"language":"en-US"})"}});
        rig.reply({{"done", R"({"language":"ja-JP"})"}});
        rig.chat->send("a");
        rig.waitUntilIdle();
        const QString firstNotice = rig.chat->languageNoticeText();
        QTest::qWait(150); // time is the point: part of the first notice's time passes
        rig.chat->send("b");
        rig.waitUntilIdle();
        QVERIFY(rig.chat->languageNoticeText() != firstNotice);
        QTest::qWait(200); // time is the point: the first timer has run out by now
        // Timeline: the first notice comes at about 0, the second at about 150, and this check at
        // about 350. The first timer would have run out at 300, so a notice still showing proves
        // the second switch restarted the timer, now ending at about 450.
        QVERIFY(rig.chat->languageNotice().has_value());
        QTRY_COMPARE(rig.chat->languageNotice(), std::nullopt);
    }

    // spoken is how many texts the synthesizer was given, and speakingAtEnd is whether the player
    // still names a speaking row once the turn is over.
    void autoSpeak_data() {
        QTest::addColumn<bool>("autoSpeak");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("learnerStarted");
        QTest::addColumn<int>("spoken");
        QTest::addColumn<bool>("speakingAtEnd");
        QTest::newRow("off") << false << sse({{"delta", delta("答")}}) << false << 0 << false;
        QTest::newRow("on") << true << sse({{"delta", delta("答")}}) << false << 1 << true;
        // An error reply or a card without text leaves nothing to speak.
        QTest::newRow("on, an error reply") << true << QByteArray("<html/>") << false << 0 << false;
        QTest::newRow("on, only a card") << true << sse({{"confirm", "{}"}}) << false << 0 << false;
        // The learner starts the same reply by hand before the turn ends; it is spoken once, and
        // auto speaking does not speak it again.
        QTest::newRow("on, the learner reads it already")
            << true << sse({{"delta", delta("答")}}) << true << 1 << true;
    }
    void autoSpeak() {
        QFETCH(bool, autoSpeak);
        QFETCH(QByteArray, body);
        QFETCH(bool, learnerStarted);
        QFETCH(int, spoken);
        QFETCH(bool, speakingAtEnd);
        Rig rig;
        rig.synth->startsByItself = false;
        rig.store.setAutoSpeak(autoSpeak);
        auto hold = std::make_shared<Completion>();
        // The body is held partway until hold finishes, so the learner's action can come before
        // the turn ends.
        rig.reply(FakeTransport::Reply::json(200, body).heldAfter(3, hold));
        rig.chat->send("问");
        if (learnerStarted) {
            QTRY_COMPARE(rig.entries().last(), QStringLiteral("A:答"));
            rig.speech->toggleSpeech("答", rig.chat->messages().rows().last().id(), &rig.session,
                                     "companion");
        }
        hold->finish();
        rig.waitUntilIdle();
        QTRY_COMPARE(rig.synth->spoken.size(), spoken);
        QTRY_COMPARE(rig.platform.transport->waiting(), 0);
        QCOMPARE(rig.speech->speakingId().has_value(), speakingAtEnd);
    }

    void hintLadder() {
        // Three replies, one per turn, at hint levels 1 to 3.
        Rig rig;
        rig.reply({{"hint", R"({"level":1})"}, {"delta", delta("思路")}});
        rig.reply({{"hint", R"({"level":2})"}, {"delta", delta("步骤")}});
        rig.reply({{"hint", R"({"level":3})"}, {"delta", delta("解析")}});
        rig.chat->send("2x+3=7");
        // No unlock is offered while the reply still streams.
        QVERIFY(!rig.chat->hintUnlockOffered(rig.idOf(2))); // still streaming
        rig.waitUntilIdle();
        const QString level1 = rig.idOf(2);
        QVERIFY(rig.chat->hintUnlockOffered(level1));
        // Row 1 is the learner's own entry, which never offers an unlock.
        QVERIFY(!rig.chat->hintUnlockOffered(rig.idOf(1))); // the learner's own entry

        const qsizetype analyticsBefore = Analytics::shared().queuedCount();
        // The draft in the composer survives the unlock, which sends on its own instead of going
        // through the input.
        rig.chat->setInput("草稿");
        rig.chat->unlockHint(level1);
        rig.waitUntilIdle();
        QCOMPARE(rig.chat->input(), QStringLiteral("草稿"));
        // The unlock sends the original question again, with the next hint level.
        QCOMPARE(rig.sent().value("message").toString(), QStringLiteral("2x+3=7"));
        QCOMPARE(rig.sent().value("hint_level").toInt(), 2);
        // Once a deeper answer exists, the older reply stops offering an unlock.
        QVERIFY(!rig.chat->hintUnlockOffered(level1)); // answered deeper already
        const QString level2 = rig.lastId();
        QVERIFY(rig.chat->hintUnlockOffered(level2));
        rig.chat->unlockHint(level2);
        rig.waitUntilIdle();
        QCOMPARE(rig.sent().value("hint_level").toInt(), 3);
        QVERIFY(!rig.chat->hintUnlockOffered(rig.lastId()));
        // From row 3 on, each unlock adds a learner row with its label, then the reply tagged with
        // its level and the original question.
        QCOMPARE(rig.entries().mid(3), (QStringList{"U:再给一点提示（关键步骤）", "A:步骤 [h2 2x+3=7]",
                                                    "U:看完整解析", "A:解析 [h3 2x+3=7]"}));
        // Each unlock logs hint_unlock with the new level just before its companion_send.
        QCOMPARE(newEventNames(analyticsBefore),
                 (QStringList{"hint_unlock(level=2)", "companion_send(quick_prompt=false)",
                              "hint_unlock(level=3)", "companion_send(quick_prompt=false)"}));
        // The learner's row carries no question, so unlocking it starts no turn.
        rig.chat->unlockHint(rig.idOf(1)); // no question: nothing
        QVERIFY(!rig.chat->isStreaming());
    }

    // sent is how many chat requests appear makes; blank or empty text sends none.
    void initialMessage_data() {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<int>("sent");
        QTest::newRow("sent once") << " 讲讲分数 " << 1;
        QTest::newRow("blank") << " \n" << 0;
        QTest::newRow("none") << "" << 0;
    }
    void initialMessage() {
        QFETCH(QString, initial);
        QFETCH(int, sent);
        Rig rig;
        rig.reply({{"delta", delta("好")}});
        // Only this test answers the settings load, and it supplies the name checked below.
        rig.platform.transport->on("GET", "/api/v1/me/companion",
                                   FakeTransport::Reply::json(200, R"({"persona":"calm","name":"小星"})"));
        rig.chat->setInitialMessageText(initial);
        // appear is called twice, with the turn finished between the calls; the opening question
        // goes at most once, and initialSent records whether it went.
        rig.chat->appear();
        QTRY_COMPARE(rig.platform.transport->count(chatPath), sent);
        rig.waitUntilIdle();
        rig.chat->appear();
        QTRY_COMPARE(rig.platform.transport->waiting(), 0);
        QCOMPARE(rig.platform.transport->count(chatPath), sent);
        QCOMPARE(rig.chat->initialSent(), sent == 1);
        QCOMPARE(rig.chat->settings().name, std::optional<QString>("小星"));
        // The text is sent trimmed.
        if (sent)
            QCOMPARE(rig.sent().value("message").toString(), QStringLiteral("讲讲分数"));
    }

    void robotMood() {
        Rig rig;
        // Waving is the mood before any turn.
        QCOMPARE(rig.chat->robotMood(), RobotMood::Waving);
        auto hold = std::make_shared<Completion>();
        rig.reply(FakeTransport::Reply::json(200, sse({{"delta", delta("a")}})).heldAfter(3, hold));
        // The spy starts after the first mood, so it counts exactly Thinking, Speaking and Idle: 3
        // changes.
        QSignalSpy moods(rig.chat.get(), &CompanionChatViewModel::robotMoodChanged);
        rig.chat->send("问");
        // The mood is Thinking as soon as send returns, and Speaking once the first delta arrives.
        QCOMPARE(rig.chat->robotMood(), RobotMood::Thinking);
        QTRY_COMPARE(rig.chat->robotMood(), RobotMood::Speaking);
        hold->finish();
        rig.waitUntilIdle();
        QCOMPARE(rig.chat->robotMood(), RobotMood::Idle);
        QCOMPARE(moods.size(), 3);
    }

    // What each row shows, as the conversation moves on.
    void rowPresentation() {
        Rig rig;
        // The greeting's shown text is the built-in companion greeting; the row can be spoken,
        // shows no typing dots and has no hint tag.
        const ChatMessage &greeting = rig.chat->messages().at(0);
        QCOMPARE(greeting.displayText(), RobotStore::builtInCatalog().scene("companion")->greeting);
        QVERIFY(greeting.speakable() && !greeting.showsTypingDots() && greeting.hintTag().isEmpty());

        auto hold = std::make_shared<Completion>();
        // The first reply is held almost at once, so just after send the reply row is still empty;
        // the next two replies answer the unlocks.
        rig.reply(
            FakeTransport::Reply::json(200, sse({{"hint", R"({"level":1})"},
                                                 {"delta", delta("思路")},
                                                 {"confirm", R"({"skill":"path.create"})"},
                                                 {"confirm", R"({"skill":"calendar.add","title":"加日程"})"},
                                                 {"error", R"({"message":"忙"})"}}))
                .heldAfter(1, hold));
        rig.reply({{"hint", R"({"level":2})"}, {"delta", delta("步骤")}});
        rig.reply({{"hint", R"({"level":3})"}, {"delta", delta("解析")}});
        rig.chat->send("题");
        const ChatMessage &waiting = rig.chat->messages().at(2);
        // An empty reply row shows typing dots and cannot be spoken yet.
        QVERIFY(waiting.showsTypingDots() && !waiting.speakable());
        const ChatMessage &learner = rig.chat->messages().at(1);
        // The learner's own row cannot be spoken and has no hint tag.
        QVERIFY(learner.fromLearner() && !learner.speakable() && learner.hintTag().isEmpty());
        hold->finish();
        // Six rows once the first turn ends: the greeting, the question, the level 1 reply, two
        // cards and the error.
        QTRY_VERIFY(rig.chat->messages().rows().size() == 6 && !rig.chat->isStreaming());

        const auto row = [&](int i) { return rig.chat->messages().at(i); };
        QCOMPARE(row(2).hintTag(), QStringLiteral("提示 1/3 · 思路提示"));
        QVERIFY(row(2).canUnlock() && row(2).speakable());
        QCOMPARE(row(2).unlockLabel(), QStringLiteral("再给一点提示（关键步骤）"));
        // A known skill takes its title from the strings, and an unknown one takes it from the
        // card's title field.
        QCOMPARE(row(3).cardDisplayTitle(), QStringLiteral("创建学习路径"));
        QCOMPARE(row(4).cardDisplayTitle(), QStringLiteral("加日程"));
        QCOMPARE(row(4).kindName(), QStringLiteral("confirm"));
        // The error row can neither be spoken nor unlocked.
        QVERIFY(!row(5).speakable() && !row(5).canUnlock());

        // This unlock adds rows 6 and 7, the label and the level 2 reply; the next one adds rows 8
        // and 9.
        rig.chat->unlockHint(row(2).messageId());
        QVERIFY(!row(2).canUnlock()); // nothing is offered while a reply streams
        rig.waitUntilIdle();
        QVERIFY(!row(2).canUnlock()); // the deeper answer offers the next step instead
        // Row 7 now offers the last step.
        QCOMPARE(row(7).unlockLabel(), QStringLiteral("看完整解析"));
        rig.chat->unlockHint(row(7).messageId());
        rig.waitUntilIdle();
        QCOMPARE(row(9).hintTag(), QStringLiteral("提示 3/3 · 完整解析"));
        QVERIFY(!row(9).canUnlock());

        // Texts, titles and the greeting follow the language in effect and its catalog.
        QSignalSpy changes(rig.chat->messageList(), &QAbstractItemModel::dataChanged);
        // A new catalog and active language re-render the rows already there through dataChanged:
        // the greeting comes from the new catalog, and titles and tags switch to English.
        rig.store.setCatalog("en-US", RobotTestData::catalog("T"));
        rig.store.setActiveLanguage(QStringLiteral("en-US"));
        QCOMPARE(row(0).displayText(), QStringLiteral("Hello from T"));
        QCOMPARE(row(3).cardDisplayTitle(), QStringLiteral("Create learning path"));
        QCOMPARE(row(9).hintTag(), QStringLiteral("Hint 3/3 · Full solution"));
        QVERIFY(!changes.isEmpty());
        // clear drops the active language, so the greeting returns to the built-in one.
        rig.chat->clear();
        QCOMPARE(row(0).displayText(), RobotStore::builtInCatalog().scene("companion")->greeting);
    }

    // A card shows its title and summary as soon as it arrives, while the reply around it still streams.
    void cardCompleteMidStream() {
        Rig rig;
        auto hold = std::make_shared<Completion>();
        rig.reply(FakeTransport::Reply::json(
                      200, sse({{"delta", delta("好的")},
                                {"confirm", R"({"skill":"path.create","args":{"chapter_id":"有理数"}})"},
                                {"delta", delta("，请确认。")}}))
                      .heldAfter(7, hold)); // after the card's event
        rig.chat->send("帮我建一条有理数的学习路径");
        // Four rows while the turn still streams: the card arrived before the hold.
        QTRY_COMPARE(rig.chat->messages().rows().size(), 4);
        QVERIFY(rig.chat->isStreaming());
        const ChatMessage &card = rig.chat->messages().at(3);
        QCOMPARE(card.cardDisplayTitle(), QStringLiteral("创建学习路径"));
        // The summary fills in the card's chapter_id argument.
        QCOMPARE(card.cardSummary(), QStringLiteral("为你创建章节 有理数 的学习路径"));
        // The reply still growing is read by a screen reader only once it is whole, in one change.
        QCOMPARE(rig.chat->messages().at(2).displayText(), QStringLiteral("好的"));
        QVERIFY(rig.chat->messages().at(2).readText().isEmpty());
        QCOMPARE(rig.chat->messages().at(1).readText(), QStringLiteral("帮我建一条有理数的学习路径"));
        hold->finish();
        rig.waitUntilIdle();
        QCOMPARE(rig.chat->messages().at(2).readText(), QStringLiteral("好的，请确认。"));
    }

    // name and persona are the settings given to the chat; displayName, status and tag are what
    // the header shows for them in that language.
    void header_data() {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("persona");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("tag");
        const QString robotName = RobotStore::builtInCatalog().robot("companion")->name;
        const std::optional<QString> none;
        QTest::newRow("nothing loaded")
            << none << none << "zh-CN" << robotName << "在线 · 先给思路，不直接给答案"
            << "中文";
        QTest::newRow("a name and a known persona")
            << std::optional<QString>("小星") << std::optional<QString>("calm") << "zh-CN"
            << "小星"
            << "在线 · 耐心伙伴"
            << "中文";
        // An empty name is shown as it is, not replaced by the robot's name, and an unknown
        // persona falls back to the default status.
        QTest::newRow("an empty name, an unknown persona")
            << std::optional<QString>("") << std::optional<QString>("grumpy") << "zh-CN"
            << ""
            << "在线 · 先给思路，不直接给答案"
            << "中文";
        QTest::newRow("English") << none << std::optional<QString>("strict") << "en-US" << robotName
                                 << "Online · Coach buddy"
                                 << "EN";
        QTest::newRow("Cantonese") << none << none << "yue-HK" << robotName
                                   << "在線 · 先畀思路，唔會直接畀答案"
                                   << "粵";
        QTest::newRow("Japanese") << none << none << "ja-JP" << robotName
                                  << "オンライン · まず考え方から、答えはすぐ出しません"
                                  << "日本語";
        // Language codes match case by case: en-us is not en-US, so the header falls back to
        // Chinese.
        QTest::newRow("lower-case code")
            << none << none << "en-us" << robotName << "在线 · 先给思路，不直接给答案"
            << "中文";
    }
    void header() {
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QString>, persona);
        QFETCH(QString, language);
        QFETCH(QString, displayName);
        QFETCH(QString, status);
        QFETCH(QString, tag);
        Rig rig;
        rig.store.setLanguage(language);
        // The settings are given as persona, name, and a third field left empty.
        rig.chat->setSettings({persona, name, std::nullopt});
        rig.chat->send("x"); // not idle: the status says so
        QCOMPARE(rig.chat->statusLine(), ChatStrings::forLanguage(language).statusThinking);
        // Stop brings the chat back to idle, where the status line shows the persona text.
        rig.chat->stop();
        QCOMPARE(rig.chat->displayName(), displayName);
        QCOMPARE(rig.chat->statusLine(), status);
        QCOMPARE(rig.chat->languageTag(), tag);
        // The placeholder is the language's placeholderFormat filled with the display name.
        QCOMPARE(rig.chat->placeholderText(),
                 ChatStrings::format(ChatStrings::forLanguage(language).placeholderFormat, {displayName}));
    }

    void composerAndPrompts() {
        Rig rig;
        // The send button is disabled for empty or blank input.
        QCOMPARE(rig.chat->sendButton(), CompanionChatViewModel::SendButton::SendDisabled);
        rig.chat->setInput(" \n");
        QCOMPARE(rig.chat->sendButton(), CompanionChatViewModel::SendButton::SendDisabled);
        rig.chat->setInput("问");
        QCOMPARE(rig.chat->sendButton(), CompanionChatViewModel::SendButton::Send);
        QCOMPARE(rig.chat->sendButtonLabel(), QStringLiteral("发送"));
        auto hold = std::make_shared<Completion>();
        // The body is held before anything is sent, so the turn keeps streaming until it is
        // stopped.
        rig.reply(FakeTransport::Reply::json(200, sse({{"delta", delta("a")}})).heldAfter(0, hold));
        QVERIFY(rig.chat->showsPrompts() && !rig.chat->compact());
        // sendOrStop sends when idle and stops while streaming; during a turn the prompts hide and
        // the layout goes compact.
        rig.chat->sendOrStop();
        QCOMPARE(rig.chat->sendButton(), CompanionChatViewModel::SendButton::Stop);
        QCOMPARE(rig.chat->sendButtonLabel(), QStringLiteral("停止回复"));
        QVERIFY(!rig.chat->showsPrompts() && rig.chat->compact());
        rig.chat->sendOrStop();
        QVERIFY(!rig.chat->isStreaming());
        hold->finish();
        rig.chat->clear();
        QVERIFY(rig.chat->showsPrompts());

        // One chip per prompt of the scene, the icons taking turns.
        QJsonObject catalog = RobotTestData::catalogJson("T", "zh-CN");
        // A copy of the test catalog with five prompts in its first scene.
        QJsonArray scenes = catalog["scenes"].toArray();
        QJsonObject scene = scenes[0].toObject();
        scene["prompts"] = QJsonArray{"a", "b", "c", "d", "e"};
        scenes[0] = scene;
        catalog["scenes"] = scenes;
        rig.store.setLanguage("zh-CN");
        rig.store.setCatalog("zh-CN", RobotCatalog::decode(QJsonDocument(catalog).toJson()));
        QStringList chips;
        for (const PromptChip &chip : rig.chat->prompts().rows())
            chips << chip.text + ":" + chip.symbol;
        // The symbols cycle through four, so the fifth prompt, e, starts again at sparkles.
        QCOMPARE(chips, (QStringList{"a:sparkles", "b:lightbulb", "c:book.closed", "d:questionmark.bubble",
                                     "e:sparkles"}));
    }

    void savedSettingsAreAnnounced() {
        Rig rig;
        rig.chat->setShowSettings(true);
        // Accepting saved settings closes the settings view, applies the new name at once and
        // shows the saved toast.
        rig.chat->acceptSavedSettings({QStringLiteral("cheerful"), QStringLiteral("阿星"), std::nullopt});
        QVERIFY(!rig.chat->showSettings());
        QCOMPARE(rig.chat->displayName(), QStringLiteral("阿星"));
        QCOMPARE(rig.chat->message(), ChatStrings::forLanguage("zh-CN").savedToast);
        QCOMPARE(rig.chat->confirmTitle(), QStringLiteral("确认"));
    }

    void confirmSummary_data() {
        QTest::addColumn<QString>("skill");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("summary");
        // The zh-CN summary for each skill fills in its argument, and a missing argument leaves an
        // empty gap between the spaces.
        QTest::newRow("path") << "path.create" << QStringList{"chapter_id", "c3"}
                              << "为你创建章节 c3 的学习路径";
        QTest::newRow("path without chapter") << "path.create" << QStringList{} << "为你创建章节  的学习路径";
        QTest::newRow("order") << "order.preview" << QStringList{"sku_id", "vip"}
                               << "查看商品 vip 的购买确认";
        QTest::newRow("topic") << "path.topic" << QStringList{"text", "分数"}
                               << "按「分数」找到对应章节，加入你的学习计划";
        QTest::newRow("practice") << "practice.request" << QStringList{"text", "方程"}
                                  << "按「方程」找到知识点，请伙伴在后台出一组练习题";
        // An unknown skill lists its arguments as key: value lines sorted by key, so day comes
        // before title even though title was inserted first.
        QTest::newRow("unknown, keys in order")
            << "calendar.add" << QStringList{"title", "复习", "day", "3"} << "day: 3\ntitle: 复习";
        QTest::newRow("unknown without args") << "video.generate" << QStringList{} << "";
    }
    void confirmSummary() {
        QFETCH(QString, skill);
        QFETCH(QStringList, args);
        QFETCH(QString, summary);
        // The card's args are filled from the list as key, value pairs; an odd last entry would be
        // skipped.
        ConfirmCard card{QUuid::createUuid(), skill, "T", {}};
        for (qsizetype i = 0; i + 1 < args.size(); i += 2)
            card.args.insert(args[i], args[i + 1]);
        QCOMPARE(CompanionConfirmActions::summary(card, ChatStrings::forLanguage("zh-CN")), summary);
    }

    void confirmActions_data() {
        QTest::addColumn<QString>("skill");
        QTest::addColumn<QString>("args"); // JSON object
        // preview answers the topic-preview call; toast is the expected alert text; lastPathId is
        // what the session holds afterwards; events are the analytics performConfirm queues; calls
        // are the request paths it makes, in order.
        QTest::addColumn<QByteArray>("preview");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<std::optional<qint64>>("lastPathId");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("calls");

        const QByteArray onePreview = Fixtures::json("learning/topic-one-candidate.json");
        const QByteArray emptyPreview = R"({"status":"none","message":"没找到对应章节","candidates":[]})";
        const QString created = ChatStrings::format(
            ChatStrings::forLanguage("zh-CN").pathCreatedFormat,
            {Fixtures::object("learning/path-rational-numbers.json").value("goal").toString()});
        const qint64 pathId =
            Fixtures::object("learning/path-rational-numbers.json").value("path_id").toInteger();
        // A chapter goes straight to path creation: one call, the new path's id kept in the
        // session, and no analytics event.
        QTest::newRow("path from a chapter")
            << "path.create"
            << R"({"chapter_id":"c3"})" << onePreview << created << std::optional(pathId) << QStringList{}
            << QStringList{"/api/v1/learning-paths"};
        // Without a chapter there is no call and no alert.
        QTest::newRow("path without a chapter")
            << "path.create"
            << "{}" << onePreview << "" << std::optional<qint64>() << QStringList{} << QStringList{};
        // A topic is previewed first, then its one candidate becomes a path.
        QTest::newRow("path from a topic")
            << "path.topic"
            << R"({"text":"有理数"})" << onePreview << created << std::optional(pathId)
            << QStringList{"task_create(result=ok,skill=path.topic,source=chat)"}
            << QStringList{"/api/v1/learning-paths/topic-preview", "/api/v1/learning-paths"};
        // A preview with no candidates shows its message and creates no path.
        QTest::newRow("a topic that resolves to nothing")
            << "path.topic"
            << R"({"text":"量子"})" << emptyPreview << "没找到对应章节" << std::optional<qint64>()
            << QStringList{} << QStringList{"/api/v1/learning-paths/topic-preview"};
        QTest::newRow("a topic without text") << "path.topic"
                                              << "{}" << onePreview << "这个操作暂时需要在对应页面完成。"
                                              << std::optional<qint64>() << QStringList{} << QStringList{};
        // Practice previews the topic and then requests questions; gen_request carries the first
        // candidate's first kp code, and merged as 1 or 0.
        QTest::newRow("practice")
            << "practice.request"
            << R"({"text":"有理数"})" << onePreview
            << Fixtures::object("learning/question-request.json").value("message").toString()
            << std::optional<qint64>()
            << QStringList{"task_create(result=ok,skill=practice.request,source=chat)",
                           QStringLiteral("gen_request(kp_code=%1,merged=%2,source=chat)")
                               .arg(
                                   Fixtures::object(
                                       "learning/topic-one-candidate.json")["candidates"][0]["kp_codes"][0]
                                       .toString(),
                                   Fixtures::object("learning/question-request.json").value("merged").toBool()
                                       ? "1"
                                       : "0")}
            << QStringList{"/api/v1/learning-paths/topic-preview", "/api/v1/practice/question-requests"};
        QTest::newRow("practice, nothing resolved")
            << "practice.request"
            << R"({"text":"量子"})" << emptyPreview << "没找到对应章节" << std::optional<qint64>()
            << QStringList{} << QStringList{"/api/v1/learning-paths/topic-preview"};
        // A purchase and a skill the client does not run only show a text and make no call.
        QTest::newRow("a purchase") << "order.preview"
                                    << R"({"sku_id":"vip"})" << onePreview
                                    << "请到「我的 → 会员」完成购买，伙伴不会替你付款。"
                                    << std::optional<qint64>() << QStringList{} << QStringList{};
        QTest::newRow("a skill the client does not run")
            << "video.generate"
            << "{}" << onePreview << "这个操作暂时需要在对应页面完成。" << std::optional<qint64>()
            << QStringList{} << QStringList{};
    }
    void confirmActions() {
        QFETCH(QString, skill);
        QFETCH(QString, args);
        QFETCH(QByteArray, preview);
        QFETCH(QString, toast);
        QFETCH(std::optional<qint64>, lastPathId);
        QFETCH(QStringList, events);
        QFETCH(QStringList, calls);
        Rig rig;
        // The session starts with no last path, so only this confirm can set one.
        rig.session.setLastPathId(std::nullopt);
        // The reply is a single card built from the row's skill and args.
        rig.reply({{"confirm", QStringLiteral(R"({"skill":"%1","args":%2})").arg(skill, args).toUtf8()}});
        rig.platform.transport->on("POST", "/api/v1/learning-paths/topic-preview",
                                   FakeTransport::Reply::json(200, preview));
        rig.platform.transport->on(
            "POST", "/api/v1/learning-paths",
            FakeTransport::Reply::json(200, Fixtures::json("learning/path-rational-numbers.json")));
        rig.platform.transport->on(
            "POST", "/api/v1/practice/question-requests",
            FakeTransport::Reply::json(200, Fixtures::json("learning/question-request.json")));
        rig.chat->send("问");
        rig.waitUntilIdle();
        // Every request made from here on comes from the confirm.
        const qsizetype requestsBefore = rig.platform.transport->requests.size();
        rig.chat->askConfirm(rig.lastId());
        QVERIFY(rig.chat->confirmPending());
        const qsizetype analyticsBefore = Analytics::shared().queuedCount();
        rig.chat->performConfirm();
        // performConfirm closes the confirmation at once, before its calls finish.
        QVERIFY(!rig.chat->confirmPending());
        // With no toast expected there is no alert to wait for, so the test waits for the
        // transport to go idle instead.
        if (toast.isEmpty())
            QTRY_COMPARE(rig.platform.transport->waiting(), 0);
        else
            QTRY_VERIFY(rig.chat->alertVisible());
        QCOMPARE(rig.chat->message(), toast);
        QCOMPARE(rig.session.lastPathId(), lastPathId);
        QCOMPARE(newEventNames(analyticsBefore), events);
        QStringList made;
        for (qsizetype i = requestsBefore; i < rig.platform.transport->requests.size(); ++i)
            made << rig.platform.transport->requests[i].url.path();
        QCOMPARE(made, calls);
        if (skill == u"practice.request" && !calls.isEmpty() && calls.last().contains("question-requests")) {
            const QJsonObject body =
                QJsonDocument::fromJson(rig.platform.transport->requests.last().body).object();
            // The question request's body holds exactly two keys, difficulty 3 and kp.
            QCOMPARE(body.value("difficulty").toInt(), 3);
            QCOMPARE(body.keys(), (QStringList{"difficulty", "kp"}));
        }
        rig.chat->dismissMessage();
        QVERIFY(!rig.chat->alertVisible());
    }

    // A topic text is cut to 100 characters; a failed call shows its own text and stores nothing.
    void confirmFailureAndTopicLimit() {
        Rig rig;
        // A topic of 150 characters.
        rig.reply({{"confirm", QStringLiteral(R"({"skill":"path.topic","args":{"text":"%1"}})")
                                   .arg(QString(150, u'数'))
                                   .toUtf8()}});
        rig.platform.transport->on("POST", "/api/v1/learning-paths/topic-preview",
                                   FakeTransport::Reply::json(500, R"({"message":"服务繁忙"})"));
        rig.chat->send("问");
        rig.waitUntilIdle();
        rig.chat->askConfirm(rig.lastId());
        // Cancelling makes no call.
        rig.chat->cancelConfirm();
        QVERIFY(!rig.chat->confirmPending());
        QCOMPARE(rig.platform.transport->count("/api/v1/learning-paths/topic-preview"), 0);
        rig.chat->askConfirm(rig.lastId());
        rig.chat->performConfirm();
        // A 500 that carries a message shows that message.
        QTRY_COMPARE(rig.chat->message(), QStringLiteral("服务繁忙"));
        const QJsonObject body =
            QJsonDocument::fromJson(
                rig.platform.transport->requestsTo("/api/v1/learning-paths/topic-preview").first().body)
                .object();
        // Only the first 100 characters reach the preview.
        QCOMPARE(body.value("text").toString(), QString(100, u'数'));
        QCOMPARE(rig.session.lastPathId(), std::nullopt);
    }

    // A confirmed path outlives the screen: it becomes the current path and is recorded, without a toast.
    void confirmOutlivesTheScreen() {
        Rig rig;
        rig.reply({{"confirm", R"({"skill":"path.create","args":{"chapter_id":"c1"}})"}});
        // Path creation answers late, through after(30), so the view model can be destroyed while
        // the call is still out.
        rig.platform.transport->on(
            "POST", "/api/v1/learning-paths",
            FakeTransport::Reply::json(200, Fixtures::json("learning/path-rational-numbers.json")).after(30));
        rig.chat->send("问");
        rig.waitUntilIdle();
        rig.chat->askConfirm(rig.lastId());
        rig.chat->performConfirm();
        // The chat is gone before the path arrives, yet the session still records its id.
        rig.chat.reset();
        QTRY_VERIFY(rig.session.lastPathId().has_value());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which gives the QTRY waits and held
// replies an event loop without a GUI.
QTEST_GUILESS_MAIN(TestCompanionChat)
#include "tst_companionchat.moc"
