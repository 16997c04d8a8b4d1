// The question bank against the local stand-in of the service, over the real network stack: chapters, then a
// chapter's points, a batch and "换一批", a request for a generated set, and a question opened in the
// practice screen.

#include "Analytics.h"
#include "AppSession.h"
#include "AuthAPIClient.h"
#include "Await.h"
#include "DevServer.h"
#include "PageSuite.h"
#include "Platform.h"
#include "PracticeViewModel.h"
#include "QuestionBankViewModel.h"
#include "TestPlatform.h"

#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <memory>

// Both tests share one local server and one signed-in session, all set up once in initTestCase.
// requestForAPoint therefore runs against whatever server state chaptersToPractice left behind.
class TestQuestionBankEndToEnd : public QmlHarness::PageSuite {
    Q_OBJECT

private:
    // start(0) lets the server pick its own port, and baseUrl() then supplies every base URL in
    // the test configuration.
    DevServer m_server;
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<NetworkTransport> m_network;
    // Keeps the real network transport installed in the platform services until cleanupTestCase
    // resets it, which happens before the transport it points to is destroyed.
    std::unique_ptr<Platform::Override> m_realNetwork;
    // Logged in once in initTestCase and handed to both the QML page and the bare view models.
    std::unique_ptr<AppSession> m_session;

private Q_SLOTS:
    void initTestCase() {
        PageSuite::initTestCase();
        // A start that returns zero or less fails here, before any request is made.
        QVERIFY(m_server.start(0) > 0);
        const QString base = QString::fromStdString(m_server.baseUrl());
        // The API, AI and trade base URLs all point at the same local server, so every client the
        // page uses reaches it.
        m_platform = std::make_unique<TestPlatform>(QJsonObject{{QStringLiteral("QVLApiBaseURL"), base},
                                                                {QStringLiteral("QVLAiBaseURL"), base},
                                                                {QStringLiteral("QVLTradeBaseURL"), base}});
        m_network = std::make_unique<NetworkTransport>();
        Platform::Services services;
        // The no-op deleter stops the services copy from deleting the transport: m_network owns it
        // and frees it in cleanupTestCase.
        services.transport = std::shared_ptr<Transport>(m_network.get(), [](Transport *) {});
        m_realNetwork = std::make_unique<Platform::Override>(services);
        m_session = std::make_unique<AppSession>();
        const AuthAPIClient auth;
        // Blocks until the login reply arrives, using the code the dev server accepts, and stores
        // the returned grant in the session.
        m_session->storeGrant(Await::result(auth.login(
            QStringLiteral("13800138000"), QString::fromStdString(DevServer::smsCode()), *m_session)));
        QVERIFY(m_session->isLoggedIn());
    }

    void cleanupTestCase() {
        // Teardown runs in reverse order of creation: session, then network override, then the
        // transport the override refers to, then the platform, and the server last.
        m_session.reset();
        m_realNetwork.reset();
        m_network.reset();
        m_platform.reset();
        m_server.stop();
        PageSuite::cleanupTestCase();
    }

    void chaptersToPractice() {
        QmlHarness::View view(QSize(430, 932));
        // The inline StackView plays the router's part: it pushes the practice page only for
        // Destination.Practice and passes the row's properties through unchanged.
        QVERIFY2(view.loadData(R"(
            import QtQuick
            import QtQuick.Controls.Basic
            import Quorvel.Core
            import Quorvel.Learning
            StackView {
                id: stack
                property AppSession session
                initialItem: QuestionBankView {
                    session: stack.session
                    // What the app's router does with the practice screen a row asks for.
                    onOpenRequested: (destination, properties) => {
                        if (destination === Destination.Practice)
                            stack.push("qrc:/qt/qml/Quorvel/Practice/PracticeView.qml", properties)
                    }
                }
            })",
                               {{"session", QVariant::fromValue(m_session.get())}}),
                 qPrintable(view.error()));
        // The StackView's current item is the QuestionBankView, and its viewModel drives the rest
        // of the test.
        QQuickItem *bank = view.root()->property("currentItem").value<QQuickItem *>();
        auto *vm = bank->property("viewModel").value<QuestionBankViewModel *>();
        // Polls until the server's chapters arrive; at least three are needed because this test
        // uses index 1 and requestForAPoint uses index 2.
        QTRY_VERIFY(vm->chapters().size() >= 3);
        QCOMPARE(vm->chapterOptions().value(1), QStringLiteral("有理数"));

        vm->setChapterIndex(1);
        QTRY_VERIFY(vm->points().size() >= 3);
        vm->setPointIndex(1);
        // With a point chosen and no batch picked yet, the page shows its empty section.
        QTRY_VERIFY(view.find("emptySection", true));

        // The first batch, then "换一批" without the questions on screen.
        vm->pick();
        QTRY_VERIFY(!vm->loading());
        QVERIFY2(!vm->hasError(), qPrintable(vm->error()));
        const QList<VariantQuestion> first = vm->questions();
        // A batch holds at least one question and never more than batchSize.
        QVERIFY(!first.isEmpty() && first.size() <= QuestionBankViewModel::batchSize);
        vm->pick();
        QTRY_VERIFY(!vm->loading());
        QVERIFY2(!vm->hasError(), qPrintable(vm->error()));
        // Each question in the second batch must have a questionId that was not in the first
        // batch.
        for (const VariantQuestion &question : vm->questions())
            QVERIFY(std::none_of(first.cbegin(), first.cend(), [&](const VariantQuestion &shown) {
                return shown.questionId == question.questionId;
            }));
        if (vm->questions().isEmpty()) {
            // The point's questions all went by: back to the empty state, where a set can be asked for.
            QTRY_VERIFY(view.find("emptySection", true));
            vm->requestSet();
            QTRY_VERIFY(!vm->busy());
            // On a failed request the view model's error text becomes the failure message.
            QVERIFY2(vm->hasRequestNote(), qPrintable(vm->error()));
            // After a request with unchanged settings, another request cannot be made.
            QVERIFY(!vm->canRequest());
            vm->pick(); // the bank starts over
            QTRY_VERIFY(!vm->loading());
        }
        // On either path, a question row is on screen before it is clicked.
        QTRY_VERIFY(view.find("questionRow", true));
        // Waits until the window is at rest so the click lands on a settled row.
        QVERIFY(QmlHarness::waitAtRest(view.window()));

        const VariantQuestion shown = vm->questions().first();
        QVERIFY(view.click(view.find("questionRow", true)));
        // The row's openRequested reaches the QML handler, which pushes the practice page; the
        // stack depth becomes 2.
        QTRY_COMPARE(view.root()->property("depth").toInt(), 2);
        QQuickItem *practice = view.root()->property("currentItem").value<QQuickItem *>();
        // The practice page gets the question id as a string, and its stem text must match
        // PracticeViewModel::stemTextOf for the same question.
        QCOMPARE(practice->property("questionId").toString(), QString::number(shown.questionId));
        QCOMPARE(practice->property("stemText").toString(), PracticeViewModel::stemTextOf(shown));
        QCOMPARE(practice->property("source").toString(), QStringLiteral("practice"));
        // When the question has no options, the page must show zero of them.
        QCOMPARE(practice->property("options").toList().size(),
                 shown.options.value_or(QList<QuestionSnapshot::Option>()).size());
        QCOMPARE(practice->property("session").value<AppSession *>(), m_session.get());

        // Back on the bank: the batch is still there.
        QVERIFY(QMetaObject::invokeMethod(practice, "leave"));
        QTRY_COMPARE(view.root()->property("depth").toInt(), 1);
        // The bank view model kept its batch across the push and the pop.
        QCOMPARE(vm->questions().first(), shown);
    }

    void requestForAPoint() {
        // Runs without QML; appear() starts the chapter load that the QTRY below waits for.
        QuestionBankViewModel vm;
        vm.setSession(m_session.get());
        vm.appear();
        QTRY_VERIFY(!vm.chapters().isEmpty());
        vm.setChapterIndex(2);
        QTRY_VERIFY(!vm.points().isEmpty());
        vm.setPointIndex(1);
        vm.requestSet();
        QTRY_VERIFY(!vm.busy());
        QVERIFY2(vm.hasRequestNote(), qPrintable(vm.error()));
        // Changing the difficulty makes a request possible again; switching back to index 2 then
        // repeats the first request's settings.
        vm.setDifficultyIndex(0);
        QVERIFY(vm.canRequest());
        vm.setDifficultyIndex(2);
        vm.requestSet(); // the same again: the service merges it and says so
        QTRY_VERIFY(!vm.busy());
        // The merge is recognised by the word 合并 appearing in the note.
        QVERIFY(vm.requestNoteText().contains(QStringLiteral("合并")));

        // A screen closed right after the tap: its request goes on, and its answer is recorded.
        auto closing = std::make_unique<QuestionBankViewModel>();
        closing->setSession(m_session.get());
        closing->appear();
        QTRY_VERIFY(!closing->chapters().isEmpty());
        closing->setChapterIndex(2);
        QTRY_VERIFY(!closing->points().isEmpty());
        closing->setPointIndex(1);
        // The point's code is copied now, because point() belongs to the view model that is
        // destroyed below.
        const QString kp = closing->point()->code;
        // Only events queued after this count, so gen_request events from earlier requests for the
        // same point cannot satisfy the check.
        const qsizetype before = Analytics::shared().queuedCount();
        closing->requestSet();
        // The view model is destroyed right after requestSet, while its request is still out.
        closing.reset();
        // Scans the events queued since `before` for a gen_request whose kp_code is this point's
        // code.
        const auto recorded = [&] {
            const QList<Analytics::Event> events = Analytics::shared().queuedEvents().mid(before);
            return std::any_of(events.begin(), events.end(), [&](const Analytics::Event &event) {
                return event.name == QStringLiteral("gen_request") && event.props.value("kp_code") == kp;
            });
        };
        QTRY_VERIFY(recorded());
    }
};

QTEST_MAIN(TestQuestionBankEndToEnd)
#include "tst_questionbank_e2e.moc"
