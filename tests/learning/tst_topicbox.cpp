/*
 * Tests a topic box in which a learner types a topic: resolveTopic posts the trimmed text to the
 * topic-preview path, and the answer becomes a message, a tone and candidate cards that confirm
 * hands on unchanged. Most tests build a Fixture whose fake transport answers scripted replies,
 * registered for a path, in the order they were registered, and then await the task that
 * resolveTopic returns. resolve() returns nothing to await, so its effect is polled or followed by
 * a later await. Table-driven slots cover the character cap, the two kinds of trimming, the tone
 * of the message and the failure messages. The last slot sends each topic from the box's own
 * example to a LocalService.
 */
#include "AppSession.h"
#include "Await.h"
#include "LocalService.h"
#include "TestPlatform.h"
#include "TopicBoxViewModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// Every preview goes to this path; previews() and sentText() count and read only requests sent to
// it.
const QString previewPath = QStringLiteral("/api/v1/learning-paths/topic-preview");

// An ok answer with two candidates, one with three points and one with a single point. The card,
// confirm and failure tests check against these exact values.
const QByteArray twoCandidates = R"({"status":"ok","message":"为你找到 2 条学习路径","candidates":[
    {"chapter_code":"math-g7a-c1","chapter_name":"有理数","kp_codes":["k1","k2","k3"],
     "kp_names":["通分","约分","异分母加减"],"lessons":3,"estimated_minutes":45},
    {"chapter_code":"math-g7a-c2","chapter_name":"整式的加减","kp_codes":["k9"],
     "kp_names":["合并同类项"],"lessons":1,"estimated_minutes":15}]})";

// Members are built in declaration order, so the platform exists before the box and is destroyed
// after it.
struct Fixture {
    TestPlatform platform;
    AppSession session;
    TopicBoxViewModel box;

    Fixture() {
        // The session holds an access token and is attached before any test text is set.
        session.setAccessToken(QStringLiteral("at"));
        box.setSession(&session);
    }
    FakeTransport &transport() { return *platform.transport; }
    int previews() const { return platform.transport->count(previewPath); }
    // Reads the "text" field from the JSON body of the last preview request, so a caller must have
    // sent at least one.
    QString sentText() const {
        const HttpRequest request = platform.transport->requestsTo(previewPath).last();
        return QJsonDocument::fromJson(request.body).object().value("text").toString();
    }
};

// Returns unit concatenated count times: repeated("学", 3) is "学学学", and a count of zero or less
// gives an empty string.
QString repeated(const QString &unit, int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

} // namespace

// Lets a FakeTransport::Reply go into a QTest data column.
Q_DECLARE_METATYPE(FakeTransport::Reply)

class TestTopicBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The state before any text or session: a fixed title, example, placeholder and button label,
    // a button neither filled nor enabled, and no result or cards.
    void idleLooks() {
        TopicBoxViewModel box;
        QCOMPARE(box.title(), QStringLiteral("想学什么？一句话告诉我"));
        QCOMPARE(box.example(), QStringLiteral("例如：我想学相遇和追及问题、去分母总出错"));
        QCOMPARE(box.placeholder(), QStringLiteral("说说你想学的主题…"));
        QCOMPARE(box.buttonLabel(), QStringLiteral("解析"));
        QVERIFY(!box.buttonFilled());
        QVERIFY(!box.buttonEnabled());
        QVERIFY(!box.hasResult());
        QVERIFY(box.candidateCards().isEmpty());
    }

    // The cap counts what the learner sees as characters, not UTF-16 units.
    void cap_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        const QString hundred = repeated(QStringLiteral("学"), 100);
        // 150 characters pasted at once are cut to the first 100.
        QTest::newRow("150 pasted") << repeated(QStringLiteral("学"), 150) << hundred;
        QTest::newRow("exactly 100") << hundred << hundred;
        QTest::newRow("101") << hundred + QStringLiteral("x") << hundred;
        // 120 emoji are 240 UTF-16 units, and the cut keeps 100 whole emoji, which is 200 units.
        QTest::newRow("emoji count once")
            << repeated(QStringLiteral("😀"), 120) << repeated(QStringLiteral("😀"), 100);
        QTest::newRow("combining marks stay with their letter")
            << repeated(QStringLiteral("e\u0301"), 101) << repeated(QStringLiteral("e\u0301"), 100);
        // Each flag is two regional-indicator code points, or four UTF-16 units; 101 flags keep
        // 100 whole ones.
        QTest::newRow("flags stay whole")
            << repeated(QStringLiteral("🇨🇳"), 101) << repeated(QStringLiteral("🇨🇳"), 100);
        // 99 emoji take 198 UTF-16 units, which is over 100 units but under the cap, so nothing is
        // cut.
        QTest::newRow("99 emoji stay")
            << repeated(QStringLiteral("😀"), 99) << repeated(QStringLiteral("😀"), 99);
    }
    // Each row sets text that differs from the empty start, so topicTextChanged fires exactly
    // once, whether or not the text was cut.
    void cap() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        TopicBoxViewModel box;
        QSignalSpy changed(&box, &TopicBoxViewModel::topicTextChanged);
        box.setTopicText(typed);
        QCOMPARE(box.topicText(), kept);
        QCOMPARE(changed.count(), 1);
    }

    // A paste beyond the cap onto text already at the cap still tells the field to show the kept text.
    void aCutEqualToTheTextOnShowStillResetsTheField() {
        TopicBoxViewModel box;
        const QString hundred = repeated(QStringLiteral("学"), 100);
        box.setTopicText(hundred);
        QSignalSpy changed(&box, &TopicBoxViewModel::topicTextChanged);
        // The requested text differs from the kept one, and the kept text equals what was already
        // there; the change signal still fires once so a bound field drops the extra characters.
        box.setTopicText(hundred + QStringLiteral("多出来的字"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(box.topicText(), hundred);
        // Setting the text it already holds is not an edit and emits nothing.
        box.setTopicText(hundred);
        QCOMPARE(changed.count(), 1); // no edit
    }

    // The button trims white space only; the request trims line breaks too.
    void buttonAndRequestTrimDifferently_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QString>("sent"); // empty: nothing is sent
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("spaces") << "   " << false << "";
        // U+3000 ideographic spaces count as white space for the button, so it stays unfilled.
        QTest::newRow("ideographic spaces") << QStringLiteral("\u3000\u3000") << false << "";
        QTest::newRow("tab and no-break space") << QStringLiteral("\t\u00A0") << false << "";
        // Line breaks alone fill and enable the button, but the request trim leaves nothing, so no
        // preview is sent.
        QTest::newRow("line breaks only") << QStringLiteral("\n\r\n") << true << "";
        // The U+2028 line separator behaves like the line breaks above: a filled button and no
        // request.
        QTest::newRow("line separator") << QStringLiteral(" \u2028 ") << true << "";
        // Padding is removed from both ends, including the trailing ideographic space, so "分数加减"
        // is sent.
        QTest::newRow("padded topic")
            << QStringLiteral("  分数加减\u3000") << true << QStringLiteral("分数加减");
        // Only the ends are trimmed; the spaces inside the topic are sent as typed.
        QTest::newRow("inner spaces stay")
            << QStringLiteral("\n相遇 和 追及\t") << true << QStringLiteral("相遇 和 追及");
    }
    void buttonAndRequestTrimDifferently() {
        QFETCH(QString, text);
        QFETCH(bool, filled);
        QFETCH(QString, sent);

        Fixture f;
        // The reply is registered for every row, but it is used only by the rows that send
        // something.
        f.transport().on("POST", previewPath, FakeTransport::Reply::json(200, twoCandidates));
        f.box.setTopicText(text);
        QCOMPARE(f.box.buttonFilled(), filled);
        QCOMPARE(f.box.buttonEnabled(), filled);
        // resolveTopic returns a task even when nothing is sent; awaiting that task then ends
        // without any request.
        Await::result(f.box.resolveTopic());
        if (sent.isEmpty()) {
            QCOMPARE(f.previews(), 0);
            QVERIFY(!f.box.busy());
            QVERIFY(!f.box.hasResult());
        } else {
            QCOMPARE(f.previews(), 1);
            QCOMPARE(f.sentText(), sent);
            const HttpRequest request = f.transport().requestsTo(previewPath).last();
            QCOMPARE(request.method, QByteArray("POST"));
            // header() returns an optional, so comparing against an engaged optional checks both
            // that the header is present and its value.
            QCOMPARE(request.header("Content-Type"), std::optional<QByteArray>("application/json"));
        }
    }

    void aPreviewShowsItsProposals() {
        Fixture f;
        // The reply is delayed 20 ms so the busy state can be seen before the task is awaited.
        f.transport().on("POST", previewPath, FakeTransport::Reply::json(200, twoCandidates).after(20));
        f.box.setTopicText(QStringLiteral("我想学分数"));
        QSignalSpy busy(&f.box, &TopicBoxViewModel::busyChanged);
        auto task = f.box.resolveTopic();
        // Busy turns on inside resolveTopic itself, before the reply arrives.
        QVERIFY(f.box.busy());
        QCOMPARE(f.box.buttonLabel(), QStringLiteral("解析中"));
        QVERIFY(!f.box.buttonEnabled());
        QVERIFY(f.box.buttonFilled());
        Await::result(task);
        // busyChanged fires twice: once when the preview starts and once when it ends.
        QCOMPARE(busy.count(), 2);
        QCOMPARE(f.box.buttonLabel(), QStringLiteral("解析"));
        QVERIFY(f.box.buttonEnabled());

        QVERIFY(f.box.hasResult());
        QCOMPARE(f.box.resultMessage(), QStringLiteral("为你找到 2 条学习路径"));
        // An ok status gives the BrandTeal tone.
        QCOMPARE(f.box.messageTone(), int(Theme::BrandTeal));
        const QList<TopicCandidateCard> &cards = f.box.candidateCards();
        QCOMPARE(cards.size(), 2);
        // The card id is the chapter code, a colon, and the point codes joined by commas:
        // "math-g7a-c1" + ":" + "k1,k2,k3".
        QCOMPARE(cards[0].id(), QStringLiteral("math-g7a-c1:k1,k2,k3"));
        QCOMPARE(cards[0].chapterLine, QStringLiteral("《有理数》"));
        // Point names are joined with "、", in the order the answer lists them.
        QCOMPARE(cards[0].pointsLine, QStringLiteral("通分、约分、异分母加减"));
        // The summary is built from lessons (3) and estimated_minutes (45) of the first candidate.
        QCOMPARE(cards[0].summaryLine, QStringLiteral("共 3 节课 · 预计约 45 分钟"));
        QCOMPARE(cards[1].summaryLine, QStringLiteral("共 1 节课 · 预计约 15 分钟"));
        // candidateModel exposes the same two cards as rows of an item model.
        QCOMPARE(f.box.candidateModel()->rowCount(), 2);
    }

    // Only "out_of_scope", exactly, turns the message orange; its candidates are shown as they come.
    void messageTone_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("candidates");
        QTest::addColumn<int>("tone");
        QTest::addColumn<int>("cards");
        QTest::newRow("out of scope, none") << "out_of_scope"
                                            << "[]" << int(Theme::Orange) << 0;
        // A candidate with no points, no lessons and no minutes still yields a card.
        QTest::newRow("out of scope with one")
            << "out_of_scope"
            << R"([{"chapter_code":"c","chapter_name":"n","kp_codes":[],"kp_names":[],"lessons":0,"estimated_minutes":0}])"
            << int(Theme::Orange) << 1;
        QTest::newRow("ok, none") << "ok"
                                  << "[]" << int(Theme::BrandTeal) << 0;
        // The status comparison is case sensitive: "OUT_OF_SCOPE" stays teal.
        QTest::newRow("other case") << "OUT_OF_SCOPE"
                                    << "[]" << int(Theme::BrandTeal) << 0;
        // Any status other than out_of_scope, known or not, falls back to teal.
        QTest::newRow("unknown status") << "partial"
                                        << "[]" << int(Theme::BrandTeal) << 0;
    }
    void messageTone() {
        QFETCH(QString, status);
        QFETCH(QString, candidates);
        QFETCH(int, tone);
        QFETCH(int, cards);
        Fixture f;
        // The row's status and candidates are spliced into the answer through %1 and %2; the
        // message is the same in every row.
        f.transport().on(
            "POST", previewPath,
            FakeTransport::Reply::json(200, QStringLiteral(R"({"status":"%1","message":"换个说法试试",
                                                                        "candidates":%2})")
                                                .arg(status, candidates)
                                                .toUtf8()));
        f.box.setTopicText(QStringLiteral("天文"));
        Await::result(f.box.resolveTopic());
        QCOMPARE(f.box.messageTone(), tone);
        QCOMPARE(f.box.resultMessage(), QStringLiteral("换个说法试试"));
        QCOMPARE(f.box.candidateCards().size(), cards);
    }

    void anEditClearsTheResult() {
        Fixture f;
        f.transport().on("POST", previewPath, FakeTransport::Reply::json(200, twoCandidates));
        f.box.setTopicText(QStringLiteral("分数"));
        Await::result(f.box.resolveTopic());
        QVERIFY(f.box.hasResult());
        // The spy starts after the first result, so it counts only the change made by the edit.
        QSignalSpy result(&f.box, &TopicBoxViewModel::resultChanged);
        // Any different text clears the message, the cards and hasResult, and emits resultChanged
        // exactly once.
        f.box.setTopicText(QStringLiteral("分数加"));
        QVERIFY(!f.box.hasResult());
        QVERIFY(f.box.candidateCards().isEmpty());
        QCOMPARE(f.box.resultMessage(), QString());
        QCOMPARE(result.count(), 1);
        // Setting identical text is no edit, so resultChanged is not emitted again.
        f.box.setTopicText(QStringLiteral("分数加"));
        QCOMPARE(result.count(), 1);
    }

    // While a preview runs, the return key sends nothing more and the proposals on show cannot be confirmed.
    void onePreviewAtATime() {
        Fixture f;
        // Replies are used in registration order: the first preview gets the immediate one, and
        // the second gets the one delayed 40 ms, so it is still out during the checks.
        f.transport().on("POST", previewPath, FakeTransport::Reply::json(200, twoCandidates));
        f.transport().on("POST", previewPath, FakeTransport::Reply::json(200, twoCandidates).after(40));
        f.box.setTopicText(QStringLiteral("分数"));
        Await::result(f.box.resolveTopic());
        // A new preview of the same text keeps the earlier proposals on show meanwhile.
        auto first = f.box.resolveTopic();
        QVERIFY(f.box.busy());
        QVERIFY(f.box.hasResult());
        // Confirming is disabled while busy, even though the earlier cards are still shown.
        QVERIFY(!f.box.confirmEnabled());
        QSignalSpy confirmed(&f.box, &TopicBoxViewModel::confirmed);
        f.box.confirm(0);
        QCOMPARE(confirmed.count(), 0);
        // Both resolve() and resolveTopic() are ignored while a preview is running; the count of
        // two previews below shows they sent nothing.
        f.box.resolve();
        Await::result(f.box.resolveTopic());
        Await::result(first);
        QCOMPARE(f.previews(), 2);
        // Once the second preview ends, confirming is possible again.
        QVERIFY(f.box.confirmEnabled());
    }

    // A failure goes to the picker's message; the earlier result stays; a cancelled request is no failure.
    void failures_data() {
        QTest::addColumn<FakeTransport::Reply>("reply");
        QTest::addColumn<QString>("message"); // empty: nothing reported
        // A 400 with a message body reports the server's own message.
        QTest::newRow("server message")
            << FakeTransport::Reply::json(400, R"({"message":"主题太短"})") << "主题太短";
        // An empty body falls back to a text built from the status code, here 503.
        QTest::newRow("status only") << FakeTransport::Reply::json(503, "") << "请求失败（503）";
        // An ok status with no candidates is reported as an answer of the wrong shape.
        QTest::newRow("wrong shape") << FakeTransport::Reply::json(200, R"({"status":"ok"})")
                                     << "响应格式不正确";
        // A timeout reports the transport error's own message for that kind.
        QTest::newRow("timed out") << FakeTransport::Reply::error(TransportError::Kind::TimedOut)
                                   << TransportError::fromKind(TransportError::Kind::TimedOut).message();
        // A cancelled request emits no failed signal at all.
        QTest::newRow("cancelled") << FakeTransport::Reply::error(TransportError::Kind::Cancelled) << "";
    }
    void failures() {
        QFETCH(FakeTransport::Reply, reply);
        QFETCH(QString, message);
        Fixture f;
        // The first reply builds the earlier result, and the second reply is the one the row
        // tests.
        f.transport().on("POST", previewPath, FakeTransport::Reply::json(200, twoCandidates));
        f.transport().on("POST", previewPath, reply);
        f.box.setTopicText(QStringLiteral("分数"));
        Await::result(f.box.resolveTopic());
        // The spy starts after the first result, so only the row's own failure is counted.
        QSignalSpy failed(&f.box, &TopicBoxViewModel::failed);
        Await::result(f.box.resolveTopic());
        QCOMPARE(failed.count(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(failed.first().first().toString(), message);
        QVERIFY(!f.box.busy());
        // After any of these outcomes, the two cards from the earlier preview remain.
        QCOMPARE(f.box.candidateCards().size(), 2);
    }

    void confirmingHandsOnThatCandidateOnce() {
        Fixture f;
        f.transport().on("POST", previewPath, FakeTransport::Reply::json(200, twoCandidates));
        f.box.setTopicText(QStringLiteral("分数"));
        Await::result(f.box.resolveTopic());
        // Confirming must send nothing; the request count taken here is compared again after
        // confirm.
        const int requests = f.transport().requests.size();
        QSignalSpy confirmed(&f.box, &TopicBoxViewModel::confirmed);
        f.box.confirm(1);
        QCOMPARE(confirmed.count(), 1);
        // The confirmed signal carries the TopicCandidate at index 1, the second candidate in
        // twoCandidates.
        const TopicCandidate candidate = confirmed.first().first().value<TopicCandidate>();
        QCOMPARE(candidate.chapterCode, QStringLiteral("math-g7a-c2"));
        QCOMPARE(candidate.kpCodes, QStringList{"k9"});
        QCOMPARE(candidate.lessons, 1);
        QCOMPARE(f.transport().requests.size(), requests);
        // Confirming leaves the typed text and the shown result as they were.
        QCOMPARE(f.box.topicText(), QStringLiteral("分数"));
        QVERIFY(f.box.hasResult());
        // Index 2 is past the end of the two cards, and -1 is negative; both are ignored without a
        // signal.
        f.box.confirm(2);
        f.box.confirm(-1);
        QCOMPARE(confirmed.count(), 1);
    }

    // A box that is gone when the answer arrives takes nothing from it.
    void aBoxGoneMeanwhileIsLeftAlone() {
        TestPlatform platform;
        AppSession session;
        // The 20 ms delay keeps the request out while the box is deleted.
        platform.transport->on("POST", previewPath, FakeTransport::Reply::json(200, twoCandidates).after(20));
        // Made on the heap so that it can be deleted while its task is still running.
        auto *box = new TopicBoxViewModel;
        box->setSession(&session);
        box->setTopicText(QStringLiteral("分数"));
        auto task = box->resolveTopic();
        delete box;
        // The task can still be awaited after the box that started it is gone, and the request was
        // sent exactly once.
        Await::result(task);
        QCOMPARE(platform.transport->count(previewPath), 1);
    }

    // Every topic the box's own example names is one the local stand-in of the service proposes paths for.
    void exampleWorksAgainstTheStandIn_data() {
        QTest::addColumn<QString>("topic");
        // Takes the example text after the full-width colon; the whole text is one row, and each
        // part split on "、" is another row named after that topic.
        const QString example = TopicBoxViewModel().example().section(QStringLiteral("："), 1);
        QTest::newRow("whole example") << example;
        for (const QString &topic : example.split(QStringLiteral("、")))
            QTest::newRow(qPrintable(topic)) << topic;
    }
    void exampleWorksAgainstTheStandIn() {
        QFETCH(QString, topic);
        // The LocalService gives a signed-in session that talks to the local service.
        LocalService service(QStringLiteral("13800138731"));
        TopicBoxViewModel box;
        box.setSession(service.session.get());
        box.setTopicText(topic);
        box.resolve();
        // A generous 10 s for the local service to answer.
        QTRY_VERIFY_WITH_TIMEOUT(box.hasResult(), 10000);
        // outOfScope means the service found no path for a topic the box itself suggests; the
        // message is printed if this fails.
        QVERIFY2(!box.outOfScope(), qPrintable(box.resultMessage()));
        QVERIFY(!box.candidateCards().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTopicBox)
#include "tst_topicbox.moc"
