// The chat screen offscreen against a scripted service: every bubble kind, the menu, both sheets and the
// confirmation dialog load without a QML warning and show what the conversation holds. With
// QVL_SCREENSHOT_DIR naming a folder it saves a picture of each.

#include "AppSession.h"
#include "CompanionChatViewModel.h"
#include "LinkFallback.h"
#include "LinkRecorder.h"
#include "PageSuite.h"
#include "RobotStore.h"
#include "TestPlatform.h"
#include "TextBlocks.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QQuickItem>
#include <QSGRendererInterface>
#include <QScreen>
#include <QTest>

namespace {

const QString chatPath = QStringLiteral("/ai/v1/companion/chat:stream");

QByteArray sse(const QList<QPair<QByteArray, QByteArray>> &events) {
    QByteArray body = ": reply\n";
    for (const auto &[name, data] : events)
        body += "event: " + name + "\ndata: " + data + "\n\n";
    return body;
}

QByteArray delta(const QString &text) {
    return QJsonDocument(QJsonObject{{"text", text}}).toJson(QJsonDocument::Compact);
}

// What a picture shows: what the learner asks, in which language, how the answer comes, and what is open
// over the chat afterwards.
struct Scene {
    QString language = QStringLiteral("zh-CN");
    QStringList asks;
    QList<FakeTransport::Reply> replies;
    bool heldMidway = false;
    QString opens;          // "", "confirm", "menu", "buddy", "robot"
    QString initialMessage; // an opening question, with "qa" as the scene and "数学问答" as the title
    QStringList expected;   // object names that must be on screen
};

// The list's row of that index, where the list has made it.
QQuickItem *rowAt(QQuickItem *list, int index) {
    QQuickItem *row = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
    return row;
}

// Notches of the mouse wheel over a list, upwards for positive counts, then the list at rest again. The list
// works out the wheel's speed from the events' times, read from `clock`.
bool wheelOver(QQuickItem *list, int notches, const QElapsedTimer &clock) {
    QQuickWindow *window = list->window();
    const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        event.setTimestamp(ulong(clock.elapsed()) + 1);
        QCoreApplication::sendEvent(window, &event);
        QTest::qWait(30); // time is the point: the list reads the wheel's speed from the events' times
    }
    return QTest::qWaitFor([&] { return !list->property("moving").toBool(); });
}

// A conversation of a few long turns already answered, shown in a phone-sized window, and a last question
// whose reply the test writes itself, event by event (the service holds its answer until `hold` ends).
struct LongChat {
    TestPlatform platform;
    AppSession session;
    QmlHarness::View view{QSize(430, 860)};
    CompanionChatViewModel *vm = nullptr;
    QQuickItem *list = nullptr;
    std::shared_ptr<Completion> hold = std::make_shared<Completion>();
    QUuid reply;
    QElapsedTimer clock;

    static QString paragraph() {
        return QStringLiteral(
            "先把题目里的条件一条一条列出来，再想想它们之间有什么等量关系，最后再列式计算。");
    }
    bool open(int earlierTurns) {
        clock.start();
        platform.transport->fallback = [](const HttpRequest &) {
            return FakeTransport::Reply::json(404, "{}");
        };
        for (int i = 0; i < earlierTurns; ++i)
            platform.transport->on(
                "POST", chatPath,
                FakeTransport::Reply::json(200, sse({{"delta", delta(paragraph().repeated(3))}})));
        platform.transport->on("POST", chatPath,
                               FakeTransport::Reply::json(200, sse({{"done", "{}"}})).heldAfter(0, hold));
        session.setAccessToken(QStringLiteral("tok"));
        if (!view.loadType(QStringLiteral("CompanionChatView"),
                           {{"session", QVariant::fromValue(&session)}, {"frameTime", 1000.0}}))
            return false;
        vm = view.root()->property("viewModel").value<CompanionChatViewModel *>();
        list = view.find(QStringLiteral("chatList"));
        for (int i = 0; i < earlierTurns; ++i) {
            vm->send(QStringLiteral("第 %1 题怎么想？").arg(i + 1));
            if (!QTest::qWaitFor([&] { return !vm->isStreaming(); }))
                return false;
        }
        vm->send(QStringLiteral("再讲一遍"));
        reply = vm->messages().rows().last().id();
        return list && QTest::qWaitFor([&] { return !list->property("moving").toBool(); });
    }
    // The reply grows by `pieces` pieces, each drawn before the next arrives.
    void grow(int pieces) {
        for (int i = 0; i < pieces; ++i) {
            vm->apply(CompanionEvent{CompanionEvents::Delta{paragraph()}}, reply, {});
            QVERIFY(QmlHarness::waitAtRest(view.window()));
        }
    }
    // Whether the bottom edge of the item of that name in the last row is inside the list's visible area.
    bool endInView(const QString &name) const {
        QQuickItem *row = rowAt(list, list->property("count").toInt() - 1);
        QQuickItem *item = row ? QmlHarness::findItem(row, name, true) : nullptr;
        if (!item)
            return false;
        const qreal bottom = item->mapToItem(list, QPointF(0, item->height())).y();
        return bottom > 0 && bottom <= list->height() + 0.5;
    }
    bool wheel(int notches) { return wheelOver(list, notches, clock); }
};

} // namespace

Q_DECLARE_METATYPE(Scene)

class TestChatScreen : public QmlHarness::PageSuite {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        PageSuite::initTestCase();
        RobotStore::shared().setAutoSpeak(false);
    }
    void cleanup() {
        RobotStore::shared().setLanguage(QStringLiteral("zh-CN"));
        PageSuite::cleanup();
    }

    void screens_data() {
        QTest::addColumn<Scene>("scene");
        using Reply = FakeTransport::Reply;
        const Reply hinted = Reply::json(
            200,
            sse({{"hint", R"({"level":1})"},
                 {"delta", delta("先想一想：x 加 3 等于 7，那么 x 比 7 小多少？试着把 3 移到等号另一边。")},
                 {"citation",
                  R"({"items":[{"index":1,"title":"一元一次方程的解法","source":"七年级上册 3.3",)"
                  R"("snippet":"移项要变号。"},{"index":2,"title":"","source":"课本 P83"}]})"},
                 {"done", "{}"}}));
        const Reply deeper = Reply::json(
            200, sse({{"hint", R"({"level":2})"},
                      {"delta", delta("关键步骤：① 移项得 2x = 7 − 3；② 合并得 2x = 4；③ 两边除以 2。")}}));

        Scene fresh;
        fresh.expected = {"promptChip", "chatStage"};
        QTest::newRow("fresh") << fresh;

        Scene ladder;
        ladder.asks = {"解方程 2x+3=7"};
        ladder.replies = {hinted, deeper};
        ladder.opens = "unlock";
        ladder.expected = {"unlockHint"};
        QTest::newRow("hint ladder") << ladder;

        Scene confirm;
        confirm.asks = {"帮我建一条有理数的学习路径"};
        confirm.replies = {Reply::json(
            200,
            sse({{"delta", delta("好的，我可以为你创建“有理数”这一章的学习路径。")},
                 {"confirm",
                  R"({"skill":"path.create","title":"创建学习路径","args":{"chapter_id":"math-g7a-c1"}})"}}))};
        confirm.opens = "confirm";
        confirm.expected = {"viewConfirm"};
        QTest::newRow("confirm card and dialog") << confirm;

        Scene crisis;
        crisis.asks = {"我真的不想活了"};
        crisis.replies = {Reply::json(
            200,
            sse({{"crisis",
                  R"({"text":"你现在的感受很重要。如果你有伤害自己的念头，请马上联系信任的大人，或拨打下面的热线。",)"
                  R"("hotlines":[{"name":"全国心理援助热线","number":"12356"},)"
                  R"({"name":"希望24热线","number":"400 161 9995"}]})"},
                 {"delta", delta("我一直在这里陪你。")},
                 {"error", R"({"message":"模型繁忙，请稍后再试"})"}}))};
        QTest::newRow("crisis card and an error") << crisis;

        Scene english;
        english.language = QStringLiteral("en-US");
        english.asks = {"How do I solve 2x + 3 = 7?"};
        english.replies = {
            Reply::json(200, sse({{"delta", delta("Let's start by moving 3 to the other side")},
                                  {"delta", delta(" of the equals sign…")}}))};
        english.heldMidway = true;
        QTest::newRow("English mid-stream") << english;

        Scene thinking;
        thinking.asks = {"等一下"};
        thinking.replies = {Reply::json(200, sse({{"delta", delta("好")}}))};
        thinking.heldMidway = true; // held before the first event: the bubble shows the typing dots
        QTest::newRow("typing") << thinking;

        Scene opening;
        opening.initialMessage = QStringLiteral("分数的加减法怎么学？");
        opening.replies = {Reply::json(200, sse({{"delta", delta("先从通分开始：把分母变成一样的。")}}))};
        opening.expected = {"chatList"};
        QTest::newRow("opening question") << opening;

        Scene menu;
        menu.opens = "menu";

        QTest::newRow("menu") << menu;

        Scene buddy;
        buddy.opens = "buddy";
        QTest::newRow("buddy settings") << buddy;

        Scene robot;
        robot.opens = "robot";
        QTest::newRow("robot settings") << robot;
    }
    void screens() {
        QFETCH(Scene, scene);
        TestPlatform platform;
        platform.transport->fallback = [](const HttpRequest &) {
            return FakeTransport::Reply::json(404, "{}");
        };
        RobotStore::shared().setLanguage(scene.language);
        auto hold = std::make_shared<Completion>();
        for (qsizetype i = 0; i < scene.replies.size(); ++i) {
            const bool held = scene.heldMidway && i == scene.replies.size() - 1;
            const int heldAfter = scene.replies[i].body.count('\n') > 4 ? 4 : 0;
            platform.transport->on(
                "POST", chatPath,
                held ? scene.replies[i].heldAfter(
                           QTest::currentDataTag() == QByteArray("typing") ? 0 : heldAfter, hold)
                     : scene.replies[i]);
        }
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        QmlHarness::View view(QSize(430, 860));
        QVariantMap properties{{"session", QVariant::fromValue(&session)}, {"frameTime", 1000.0}};
        if (!scene.initialMessage.isEmpty()) {
            properties.insert("scene", "qa");
            properties.insert("initialMessage", scene.initialMessage);
            properties.insert("subject", "math");
            properties.insert("navigationTitle", QStringLiteral("数学问答"));
        }
        QVERIFY2(view.loadType(QStringLiteral("CompanionChatView"), properties), qPrintable(view.error()));
        auto *vm = view.root()->property("viewModel").value<CompanionChatViewModel *>();
        QVERIFY(vm);
        for (const QString &ask : scene.asks) {
            vm->setInput(ask);
            QVERIFY(view.click(QStringLiteral("sendButton")));
            if (!scene.heldMidway)
                QTRY_VERIFY(!vm->isStreaming());
        }
        if (scene.heldMidway)
            QTRY_COMPARE(platform.transport->holding(), 1);
        if (!scene.initialMessage.isEmpty()) {
            // Sent once the screen is shown, and the window carries the title it was opened with.
            QTRY_COMPARE(platform.transport->count(chatPath), 1);
            QTRY_VERIFY(!vm->isStreaming());
            QCOMPARE(vm->messages().rows().size(), 3);
            QCOMPARE(view.window().title(), QStringLiteral("数学问答"));
            QCOMPARE(vm->displayName(), RobotStore::builtInCatalog().robot("companion")->name);
        }
        // The chat list makes the card of the last answer on its next layout, after the stream has ended.
        if (scene.opens == u"unlock") {
            QTRY_VERIFY(view.find(QStringLiteral("unlockHint"), true));
            QVERIFY(view.click(view.find(QStringLiteral("unlockHint"), true)));
            QTRY_VERIFY(!vm->isStreaming());
        } else if (scene.opens == u"confirm") {
            QTRY_VERIFY(view.find(QStringLiteral("viewConfirm"), true));
            QVERIFY(view.click(view.find(QStringLiteral("viewConfirm"), true)));
            QTRY_VERIFY(vm->confirmPending());
        } else if (scene.opens == u"menu") {
            QVERIFY(view.click(QStringLiteral("chatMenuButton")));
        } else if (scene.opens == u"buddy") {
            vm->setShowSettings(true);
        } else if (scene.opens == u"robot") {
            vm->setShowRobotSettings(true);
        }
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        for (const QString &name : scene.expected)
            QVERIFY2(view.find(name, true), qPrintable(name));
        shoot(view, QStringLiteral("chat-") + QTest::currentDataTag());
        hold->finish();
        QTRY_VERIFY(!vm->isStreaming());
    }

    // A buddy's name has no bound on the service: one of 10 000 characters stays on one line, cut short, and
    // the avatar, the status line and the language chip stay in view, on the full stage and the compact one.
    void longNameIsElided_data() {
        QTest::addColumn<bool>("compact");
        QTest::newRow("full stage") << false;
        QTest::newRow("compact stage") << true;
    }
    void longNameIsElided() {
        QFETCH(bool, compact);
        TestPlatform platform;
        platform.transport->fallback = [](const HttpRequest &) {
            return FakeTransport::Reply::json(404, "{}");
        };
        const QString name(10000, QChar(u'星'));
        platform.transport->on(
            "GET", "/api/v1/me/companion",
            FakeTransport::Reply::json(200, QJsonDocument(QJsonObject{{"name", name}}).toJson()));
        platform.transport->on("POST", chatPath,
                               FakeTransport::Reply::json(200, sse({{"delta", delta("好")}})));
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        QmlHarness::View view(QSize(430, 860));
        QVERIFY2(view.loadType(QStringLiteral("CompanionChatView"),
                               {{"session", QVariant::fromValue(&session)}, {"frameTime", 1000.0}}),
                 qPrintable(view.error()));
        auto *vm = view.root()->property("viewModel").value<CompanionChatViewModel *>();
        QTRY_COMPARE(vm->displayName(), name);
        if (compact) {
            vm->setInput(QStringLiteral("你好"));
            QVERIFY(view.click(QStringLiteral("sendButton")));
            QTRY_VERIFY(!vm->isStreaming());
        }
        QTRY_COMPARE(vm->compact(), compact);
        QQuickItem *stage = view.find(QStringLiteral("chatStage"), true);
        QVERIFY(stage);
        QQuickItem *shownName = nullptr;
        QTRY_VERIFY((shownName = QmlHarness::findItem(stage, QStringLiteral("robotName"), true)));
        QTRY_VERIFY(shownName->property("truncated").toBool());
        QCOMPARE(shownName->property("lineCount").toInt(), 1);
        const auto sceneRect = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        // Within the stage once its layout has settled.
        const auto outside = [&] {
            QStringList parts;
            for (const QString &part : {QStringLiteral("robotName"), QStringLiteral("robotStatus"),
                                        QStringLiteral("stageAvatar")}) {
                QQuickItem *item = QmlHarness::findItem(stage, part, true);
                if (!item || !sceneRect(stage).contains(sceneRect(item)))
                    parts << part;
            }
            return parts;
        };
        QTRY_COMPARE(outside(), QStringList());
        QVERIFY(!QmlHarness::findItem(stage, QStringLiteral("robotStatus"), true)
                     ->property("text")
                     .toString()
                     .isEmpty());
        QQuickItem *title = view.find(QStringLiteral("pageTitle"), true);
        if (title)
            QVERIFY(QRectF(0, 0, 430, 860).contains(sceneRect(title)));
        shoot(view, QStringLiteral("chat-long-name-") + QTest::currentDataTag());
    }

    // A fresh chat shows its greeting where the learner reads it: in the list's visible area below the robot
    // stage, not scrolled up under it to show the prompts beneath.
    void greetingShowsOnFirstDisplay_data() {
        QTest::addColumn<QSize>("size");
        // The chat in a 1000 x 720 window, above the tab bar.
        QTest::newRow("1000 x 664") << QSize(1000, 664);
        QTest::newRow("720 x 560") << QSize(720, 560);
    }
    void greetingShowsOnFirstDisplay() {
        QFETCH(QSize, size);
        TestPlatform platform;
        platform.transport->fallback = [](const HttpRequest &) {
            return FakeTransport::Reply::json(404, "{}");
        };
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        QmlHarness::View view(size);
        QVERIFY2(view.loadType(QStringLiteral("CompanionChatView"),
                               {{"session", QVariant::fromValue(&session)}, {"frameTime", 1000.0}}),
                 qPrintable(view.error()));
        QQuickItem *list = view.find(QStringLiteral("chatList"));
        QVERIFY(list);
        QTRY_VERIFY(view.find(QStringLiteral("promptChip"), true));
        QVERIFY(QmlHarness::waitAtRest(view.window())); // the list's layout and any scroll it asks for settle
        QQuickItem *row = rowAt(list, 0);
        QQuickItem *greeting = row ? QmlHarness::findItem(row, QStringLiteral("bubbleText"), true) : nullptr;
        QVERIFY(greeting);
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        const QRectF text = greeting->mapRectToScene(QRectF(0, 0, greeting->width(), greeting->height()));
        QVERIFY2(
            shown.contains(text),
            qPrintable(QStringLiteral("greeting from %1, list from %2").arg(text.top()).arg(shown.top())));
    }

    // The list keeps its end in view while the last entry grows: a reply streaming in, a card arriving under
    // it, the hint button once the reply is complete. A learner who scrolled up to read is left there.
    void keepsTheNewestInView_data() {
        QTest::addColumn<QString>("grows");
        QTest::newRow("streaming reply") << "stream";
        QTest::newRow("card under the reply") << "card";
        QTest::newRow("hint button after the reply") << "hint";
        QTest::newRow("learner scrolled up") << "scrolled up";
    }
    void keepsTheNewestInView() {
        QFETCH(QString, grows);
        LongChat chat;
        QVERIFY2(chat.open(3), qPrintable(chat.view.error()));
        if (grows == u"hint")
            chat.vm->apply(CompanionEvent{CompanionEvents::Hint{1, 3, {}}}, chat.reply,
                           QStringLiteral("再讲一遍"));
        chat.grow(12);
        qreal readingAt = 0;
        if (grows == u"scrolled up") {
            QVERIFY(chat.wheel(4));
            readingAt = chat.list->property("contentY").toReal();
            chat.grow(6);
            QCOMPARE(chat.list->property("contentY").toReal(), readingAt);
        } else if (grows == u"card") {
            chat.vm->apply(CompanionEvent{CompanionEvents::Confirm{
                               QStringLiteral("path.create"),
                               QStringLiteral("创建学习路径"),
                               {{QStringLiteral("chapter_id"), QStringLiteral("有理数")}}}},
                           chat.reply, {});
            chat.grow(2);
        }
        chat.hold->finish();
        QTRY_VERIFY(!chat.vm->isStreaming());
        QVERIFY(QmlHarness::waitAtRest(chat.view.window()));
        const QString last = grows == u"card"   ? "viewConfirm"
                             : grows == u"hint" ? "unlockHint"
                                                : "bubbleText";
        if (grows == u"scrolled up") {
            QCOMPARE(chat.list->property("contentY").toReal(), readingAt);
            QVERIFY(!chat.endInView(last));
        } else {
            QTRY_VERIFY2(chat.endInView(last), qPrintable(last));
        }
        shoot(chat.view, QStringLiteral("chat-follows-") + QTest::currentDataTag());
    }

    // Scrolling the list on the software renderer paints only inside the list: all the way down, the title
    // bar, the robot stage and the composer keep their pixels.
    void scrolledListPaintsOnlyInside() {
        LongChat chat;
        QVERIFY2(chat.open(4), qPrintable(chat.view.error()));
        if (chat.view.window().rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
            QSKIP("only the software renderer paints part of a window");
        chat.hold->finish();
        QTRY_VERIFY(!chat.vm->isStreaming());
        QQuickWindow &window = chat.view.window();
        const QRectF listArea =
            chat.list->mapRectToScene(QRectF(0, 0, chat.list->width(), chat.list->height()));
        const int top = int(std::floor(listArea.top()));
        const int bottom = int(std::ceil(listArea.bottom()));
        const auto above = [&](const QImage &image) { return image.copy(0, 0, image.width(), top); };
        const auto below = [&](const QImage &image) {
            return image.copy(0, bottom, image.width(), image.height() - bottom);
        };
        // What the window holds now, painted piece by piece as the list moved.
        const auto held = [&] { return window.screen()->grabWindow(window.winId()).toImage(); };

        for (int i = 0; i < 60 && !chat.list->property("atYBeginning").toBool(); ++i)
            QVERIFY(chat.wheel(3));
        QVERIFY(QmlHarness::waitAtRest(window));
        const QImage start = held();
        // Down the whole conversation a notch at a time: the first rows pass under the stage on the way.
        for (int notch = 0; notch < 80 && !chat.list->property("atYEnd").toBool(); ++notch) {
            QVERIFY(chat.wheel(-1));
            QVERIFY(QmlHarness::waitAtRest(window));
            const QImage now = held();
            QVERIFY2(above(now) == above(start),
                     qPrintable(QStringLiteral("title bar or stage, notch %1").arg(notch)));
            QVERIFY2(below(now) == below(start), qPrintable(QStringLiteral("composer, notch %1").arg(notch)));
        }
        QVERIFY(chat.list->property("atYEnd").toBool());
        QVERIFY(QmlHarness::saveScreenshot(window, QStringLiteral("chat-scrolled")));
    }

    // A long reply has editors only for its blocks near the view, wherever it is scrolled to: each as high
    // as its text, one under the other in the reply's order, over all of the reply in view.
    void longReplyShowsWhatIsInView_data() {
        QTest::addColumn<qreal>("at"); // how far down the reply the view's top is
        QTest::newRow("its start") << 0.0;
        QTest::newRow("its middle") << 0.5;
        QTest::newRow("its end") << 1.0;
    }
    void longReplyShowsWhatIsInView() {
        QFETCH(qreal, at);
        LongChat chat;
        QVERIFY2(chat.open(1), qPrintable(chat.view.error()));
        for (int i = 0; i < 20; ++i) {
            chat.vm->apply(CompanionEvent{CompanionEvents::Delta{LongChat::paragraph().repeated(50) + u'\n'}},
                           chat.reply, {});
            QVERIFY(QmlHarness::waitAtRest(chat.view.window()));
        }
        chat.hold->finish();
        QTRY_VERIFY(!chat.vm->isStreaming());
        QQuickItem *row = rowAt(chat.list, chat.list->property("count").toInt() - 1);
        QVERIFY(row);
        if (at < 1) // at the end, the list follows the reply as it streams in
            chat.list->setProperty("contentY", row->y() + at * (row->height() - chat.list->height()));
        QVERIFY(QmlHarness::waitAtRest(chat.view.window()));
        QList<QQuickItem *> editors = QmlHarness::visibleNamed(row, QStringLiteral("bubbleText"));
        const auto top = [&](QQuickItem *item) { return item->mapToItem(chat.list, QPointF()).y(); };
        std::sort(editors.begin(), editors.end(), [&](auto *a, auto *b) { return top(a) < top(b); });
        const QString reply = chat.vm->messages().rows().last().text();
        qsizetype shown = 0, from = 0;
        QVERIFY(!editors.isEmpty());
        qreal bottom = top(editors.first());
        QVERIFY(bottom <= 0.5 || reply.startsWith(editors.first()->property("text").toString()));
        for (QQuickItem *editor : std::as_const(editors)) {
            const QString text = editor->property("text").toString();
            QVERIFY((from = reply.indexOf(text, from)) >= 0);
            from += text.size();
            shown += text.size();
            QCOMPARE(top(editor), bottom);
            QCOMPARE(editor->height(), editor->property("contentHeight").toReal());
            bottom += editor->height();
        }
        QVERIFY(bottom >= chat.list->height() - 0.5 ||
                reply.endsWith(editors.last()->property("text").toString()));
        QVERIFY2(shown <= 5 * TextBlocks::kMaxBlock,
                 qPrintable(QStringLiteral("%1 of %2").arg(shown).arg(reply.size())));
        shoot(chat.view, QStringLiteral("chat-long-reply-%1").arg(at));
    }

    // A reply that runs on past its limit is cut: the text that came stays in its bubble, from its first
    // words, and the failure shows under it.
    void cutReplyKeepsItsText() {
        TestPlatform platform;
        platform.transport->fallback = [](const HttpRequest &) {
            return FakeTransport::Reply::json(404, "{}");
        };
        QList<QPair<QByteArray, QByteArray>> events{{"delta", delta(QStringLiteral("开头的话。"))}};
        const QByteArray piece = delta(LongChat::paragraph() + u'\n');
        for (int i = 0; i < 3000; ++i) // some 340 kB
            events.append({"delta", piece});
        platform.transport->on("POST", chatPath, FakeTransport::Reply::json(200, sse(events)));
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        QmlHarness::View view(QSize(430, 860));
        QVERIFY2(
            view.loadType(QStringLiteral("CompanionChatView"), {{"session", QVariant::fromValue(&session)}}),
            qPrintable(view.error()));
        auto *vm = view.root()->property("viewModel").value<CompanionChatViewModel *>();
        QQuickItem *list = view.find(QStringLiteral("chatList"));
        QVERIFY(list);
        vm->send(QStringLiteral("讲个很长的故事"));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isStreaming(), 20000);
        const int count = list->property("count").toInt();
        QCOMPARE(count, 4);
        QCOMPARE(vm->messages().at(2).kind(), ChatMessage::Kind::Text);
        QVERIFY(vm->messages().at(2).text().size() > 80000);

        // The failure at the end of the view, and the end of the reply that came just above it, once the
        // reply's row holds all of its text: the list settles there. A row that took its height only after
        // the list had placed it grew down over the failure, and the list, following, went round for ever.
        const QString replyText = vm->messages().at(2).text();
        const auto newestInView = [&] {
            QQuickItem *failure = rowAt(list, 3), *reply = rowAt(list, 2);
            QQuickItem *bubble = reply ? QmlHarness::findItem(reply, QStringLiteral("bubble")) : nullptr;
            if (!failure || !bubble || bubble->property("shownText").toString() != replyText ||
                !QmlHarness::textsBelow(failure).contains(QStringLiteral("服务器返回的数据过大，请稍后重试")))
                return false;
            const qreal bottom = failure->mapToItem(list, QPointF(0, failure->height())).y();
            const QList<QQuickItem *> texts = QmlHarness::visibleNamed(reply, QStringLiteral("bubbleText"));
            return bottom > 0 && bottom <= list->height() + 0.5 && !texts.isEmpty() &&
                   replyText.endsWith(texts.last()->property("text").toString());
        };
        QTRY_VERIFY_WITH_TIMEOUT(newestInView(), 20000); // laying out the reply is slow on a busy machine
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        QTRY_VERIFY(newestInView());
        shoot(view, QStringLiteral("chat-cut-reply-end"));
        // The reply, from its start, where the learner scrolls up to (the list's position set for the
        // hundreds of notches of the wheel it would take), and stays. The list makes and drops its rows as
        // it moves: the row is looked up anew.
        const auto showsItsStart = [&] {
            QQuickItem *reply = rowAt(list, 2);
            if (!reply)
                return false;
            const QList<QQuickItem *> texts = QmlHarness::visibleNamed(reply, QStringLiteral("bubbleText"));
            return std::any_of(texts.cbegin(), texts.cend(), [](QQuickItem *text) {
                return text->property("text").toString().startsWith(QStringLiteral("开头的话。"));
            });
        };
        QElapsedTimer clock;
        clock.start();
        QVERIFY(wheelOver(list, 2, clock));
        list->setProperty("contentY", rowAt(list, 2)->y() - list->property("topMargin").toReal());
        QTRY_VERIFY(showsItsStart());
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        QVERIFY(showsItsStart());
        shoot(view, QStringLiteral("chat-cut-reply"));
    }

    // Every help line of a crisis card shows as the service wrote it. A click on one hands the number read
    // from it to the dialler (spaces and hyphens left out, full-width digits read, a note not dialled); a
    // line with nothing dialable has no button, its text selectable.
    void crisisLinesDial() {
        TestPlatform platform;
        platform.transport->fallback = [](const HttpRequest &) {
            return FakeTransport::Reply::json(404, "{}");
        };
        platform.transport->on(
            "POST", chatPath,
            FakeTransport::Reply::json(
                200,
                sse({{"crisis", R"({"text":"请马上联系信任的大人。","hotlines":[)"
                                R"({"name":"全国心理援助热线","number":"12356"},)"
                                R"({"name":"希望24热线","number":"400 161 9995"},)"
                                R"({"name":"青少年热线","number":"１２３５５"},)"
                                R"({"name":"希望热线","number":"400-161-9995（24小时）"},)"
                                R"({"name":"字母热线","number":"400-ABC-1234"},{"name":"无号码热线"}]})"},
                     {"done", "{}"}})));
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        QmlHarness::View view(QSize(430, 860));
        QVERIFY2(
            view.loadType(QStringLiteral("CompanionChatView"), {{"session", QVariant::fromValue(&session)}}),
            qPrintable(view.error()));
        auto *vm = view.root()->property("viewModel").value<CompanionChatViewModel *>();
        vm->send(QStringLiteral("我真的不想活了"));
        QTRY_VERIFY(!vm->isStreaming());
        QList<QQuickItem *> lines;
        QTRY_COMPARE((lines = QmlHarness::visibleNamed(view.root(), QStringLiteral("crisisLine"))).size(), 4);
        QStringList shown;
        for (QQuickItem *line : std::as_const(lines))
            shown << line->property("text").toString();
        QCOMPARE(shown, (QStringList{"全国心理援助热线 12356", "希望24热线 400 161 9995",
                                     "青少年热线 １２３５５", "希望热线 400-161-9995（24小时）"}));
        const QList<QQuickItem *> plain =
            QmlHarness::visibleNamed(view.root(), QStringLiteral("crisisLineText"));
        QCOMPARE(plain.size(), 2);
        QCOMPARE(plain.at(0)->property("text").toString(), QStringLiteral("字母热线 400-ABC-1234"));
        QCOMPARE(plain.at(1)->property("text").toString(), QStringLiteral("无号码热线 "));
        for (QQuickItem *text : plain)
            QVERIFY(text->property("selectByMouse").toBool() && text->height() > 0);
        LinkRecorder links;
        for (QQuickItem *line : lines)
            QVERIFY(view.click(line));
        for (QQuickItem *text : plain)
            QVERIFY(view.click(text));
        QCOMPARE(links.opened,
                 (QList<QUrl>{QUrl(QStringLiteral("tel:12356")), QUrl(QStringLiteral("tel:4001619995")),
                              QUrl(QStringLiteral("tel:12355")), QUrl(QStringLiteral("tel:4001619995"))}));
        QVERIFY(QmlHarness::visibleNamed(view.root(), QStringLiteral("crisisFallback")).isEmpty());

        // Where nothing dials, the line shows the number to ring under it, selectable, and only that line.
        links.succeed = false;
        QVERIFY(view.click(lines.at(1)));
        QQuickItem *note = nullptr;
        QTRY_VERIFY((note = QmlHarness::findItem(view.root(), QStringLiteral("crisisFallback"), true)));
        QCOMPARE(QmlHarness::visibleNamed(view.root(), QStringLiteral("crisisFallback")).size(), 1);
        QCOMPARE(QmlHarness::textsBelow(note).value(0), LinkFallback::dialHint);
        QQuickItem *number = QmlHarness::findItem(note, QStringLiteral("fallbackValue"), true);
        QVERIFY(number && number->property("selectByMouse").toBool());
        QCOMPARE(number->property("text").toString(), QStringLiteral("4001619995"));
        const auto gap = [&] {
            return note->mapToScene({}).y() - lines.at(1)->mapToScene({0, lines.at(1)->height()}).y();
        };
        QTRY_VERIFY2(gap() >= 0 && gap() < 20, "the number shows right under its line");
    }

    // However much is pasted, the composer grows to five lines and then scrolls: the send button stays in the
    // window and sends, and the chat above keeps its room.
    void longPastes_data() {
        QTest::addColumn<QString>("pasted");
        const QString line = QStringLiteral("第一步：把已知条件列出来。");
        QTest::newRow("20 lines") << QStringList(20, line).join(u'\n');
        QTest::newRow("60 lines") << QStringList(60, line).join(u'\n');
        QTest::newRow("577 KB") << QStringLiteral("题").repeated(577 * 1024 / 3);
    }
    void longPastes() {
        QFETCH(QString, pasted);
        TestPlatform platform;
        platform.transport->fallback = [](const HttpRequest &) {
            return FakeTransport::Reply::json(200, sse({{"delta", delta("收到")}}));
        };
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        QmlHarness::View view(QSize(430, 860));
        QVERIFY2(
            view.loadType(QStringLiteral("CompanionChatView"), {{"session", QVariant::fromValue(&session)}}),
            qPrintable(view.error()));
        auto *vm = view.root()->property("viewModel").value<CompanionChatViewModel *>();
        QQuickItem *field = view.find(QStringLiteral("composerField"));
        QVERIFY(field);
        QQuickItem *list = view.find(QStringLiteral("chatList"));
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        const qreal listHeight = list->height();
        field->forceActiveFocus();
        QMetaObject::invokeMethod(field, "insert", Q_ARG(int, 0), Q_ARG(QString, pasted));
        QCOMPARE(vm->input(), pasted);
        QVERIFY(QmlHarness::waitAtRest(view.window()));

        const QRectF window(QPointF(0, 0), view.window().size());
        QQuickItem *send = view.find(QStringLiteral("sendButton"));
        const QRectF button = send->mapRectToScene(QRectF(0, 0, send->width(), send->height()));
        QVERIFY2(window.contains(button),
                 qPrintable(QStringLiteral("send button at %1, %2").arg(button.left()).arg(button.top())));
        // The field grew from one line to five at most; the chat keeps the rest.
        QVERIFY2(listHeight - list->height() <= 5 * 20 + 26 - 50,
                 qPrintable(QStringLiteral("%1 -> %2").arg(listHeight).arg(list->height())));
        shoot(view, QStringLiteral("chat-paste-") + QTest::currentDataTag());

        QVERIFY(view.click(send));
        QTRY_VERIFY(!vm->isStreaming());
        QCOMPARE(vm->messages().rows().size(), 3);
        QCOMPARE(vm->input(), QString());
    }

    // One answer growing to 20 000 characters over 4 000 deltas, each drawn before the next arrives.
    void bubbleGrowth() {
        TestPlatform platform;
        auto hold = std::make_shared<Completion>();
        platform.transport->on("POST", chatPath,
                               FakeTransport::Reply::json(200, sse({{"done", "{}"}})).heldAfter(0, hold));
        AppSession session;
        QmlHarness::View view(QSize(430, 860));
        QVERIFY2(
            view.loadType(QStringLiteral("CompanionChatView"), {{"session", QVariant::fromValue(&session)}}),
            qPrintable(view.error()));
        auto *vm = view.root()->property("viewModel").value<CompanionChatViewModel *>();
        vm->send(QStringLiteral("写一篇长文章"));
        const QUuid reply = vm->messages().rows().last().id();
        QElapsedTimer timer;
        constexpr int kDeltas = 4000;
        QBENCHMARK_ONCE {
            timer.start();
            for (int i = 0; i < kDeltas; ++i) {
                vm->apply(CompanionEvent{CompanionEvents::Delta{QStringLiteral("学习很快乐")}}, reply, {});
                view.window().update();
                QCoreApplication::processEvents(); // the frame of this delta is laid out and drawn
            }
        }
        qInfo("%d deltas to %lld characters: %.3f ms per update", kDeltas,
              qint64(vm->messages().rows().last().text().size()), double(timer.elapsed()) / kDeltas);
        QCOMPARE(vm->messages().rows().last().text().size(), 5 * kDeltas);
        // The bubble catches up with the last piece within a frame.
        QQuickItem *list = view.find(QStringLiteral("chatList"));
        QVERIFY(list);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        const std::function<qsizetype(QQuickItem *)> longestShown = [&](QQuickItem *item) -> qsizetype {
            qsizetype longest =
                item->objectName() == u"bubble" ? item->property("shownText").toString().size() : 0;
            for (QQuickItem *child : item->childItems())
                longest = std::max(longest, longestShown(child));
            return longest;
        };
        QTRY_COMPARE(longestShown(list), qsizetype(5 * kDeltas));
        hold->finish();
        QTRY_VERIFY(!vm->isStreaming());
    }
};

QTEST_MAIN(TestChatScreen)
#include "tst_chatscreen.moc"
