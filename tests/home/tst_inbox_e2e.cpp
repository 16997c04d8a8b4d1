// The inbox against the local stand-in: 120 unread notices added through its control, "全部已读" on the
// view-model marking read on the server exactly what it listed, the client marking every notice read in runs
// of at most 50, and a weekly report's action opening the study report inside the detail sheet, reached from
// the home tab's tool dock; and a practice set asked for on the question bank screen arriving as a notice of
// what that screen then lists. Saves pictures when QVL_SCREENSHOT_DIR names a folder.
#include "HomeInboxViewModel.h"
#include "InboxAPIClient.h"
#include "LocalService.h"
#include "PageSuite.h"
#include "QuestionBankViewModel.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString kPhone = QStringLiteral("13800138000");

using QmlHarness::visibleNamed;

// The notices of the learner signed in to `service`, as the stand-in lists them (at most 100).
QJsonArray listed(const LocalService &service) {
    httplib::Client client("127.0.0.1", service.server.port());
    const httplib::Headers headers{
        {"Authorization", "Bearer " + service.session->accessToken().value_or(QString()).toStdString()}};
    const httplib::Result result = client.Get("/api/v1/me/inbox?limit=100", headers);
    return result && result->status == 200
               ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).array()
               : QJsonArray();
}

std::optional<bool> readOnServer(const LocalService &service, qint64 id) {
    for (const QJsonValue &message : listed(service))
        if (message["id"].toInteger() == id)
            return message["read"].toBool();
    return std::nullopt;
}

} // namespace

class TestInboxE2E : public QmlHarness::PageSuite {
    Q_OBJECT

private Q_SLOTS:
    void markAllRead() {
        LocalService service(kPhone);
        HomeInboxViewModel vm;
        vm.setSession(service.session.get());
        Await::result(vm.runLoad()); // the first read fills the inbox
        const int seededUnread = vm.unreadCount();
        QVERIFY(seededUnread > 0);

        httplib::Client control("127.0.0.1", service.server.port());
        const httplib::Result added =
            control.Post("/__dev/inbox", R"({"phone":"13800138000","count":120})", "application/json");
        QVERIFY(added && added->status == 200);
        QList<qint64> every;
        for (const QJsonValue &id :
             QJsonDocument::fromJson(QByteArray::fromStdString(added->body))["ids"].toArray())
            every.append(id.toInteger());
        QCOMPARE(every.size(), 120);
        for (const InboxMessage &message : vm.messages())
            if (!message.read)
                every.append(message.id);

        // The list holds the 50 newest, all of them unread; "全部已读" marks exactly those on the server.
        Await::result(vm.runLoad());
        QCOMPARE(vm.total(), HomeInboxViewModel::fetchLimit);
        QCOMPARE(vm.unreadCount(), HomeInboxViewModel::fetchLimit);
        const int requestsBefore = service.server.requestCount("/api/v1/me/inbox:read");
        Await::result(vm.runMarkAllRead());
        QVERIFY2(!vm.alertVisible(), qPrintable(vm.message()));
        QCOMPARE(vm.unreadCount(), 0);
        QCOMPARE(service.server.requestCount("/api/v1/me/inbox:read"), requestsBefore + 1);
        QCOMPARE(service.server.inboxCounts(kPhone.toStdString()).unread, 120 + seededUnread - 50);
        for (const InboxMessage &message : vm.messages())
            QCOMPARE(readOnServer(service, message.id), std::optional<bool>(true));

        // Every notice the learner holds, through the client: runs of 50, 50 and the rest, each confirmed.
        const InboxMarkReadResult result = Await::result(InboxAPIClient().markRead(every, *service.session));
        QVERIFY(result.succeeded());
        QCOMPARE(result.confirmed, every);
        QCOMPARE(service.server.requestCount("/api/v1/me/inbox:read"), requestsBefore + 1 + 3);
        QCOMPARE(service.server.inboxCounts(kPhone.toStdString()).unread, 0);
        Await::result(vm.runLoad());
        QCOMPARE(vm.unreadCount(), 0);
    }

    // From the home tab's tool dock to the inbox, the study chip, the weekly report's row, its detail sheet
    // and its action: the study report opens inside the sheet, and the notice is read on the server.
    // A set asked for on the question bank screen arrives with the next read of the inbox, and what its
    // notice names is there: on a fresh bank screen (the one "去练习" opens, with nothing chosen), its
    // chapter and point list as many questions as it counts. A type the point has none of is a failure
    // notice instead.
    void questionSetFromTheBank_data() {
        QTest::addColumn<QString>("chapter");
        QTest::addColumn<QString>("point");
        QTest::addColumn<int>("qtypeIndex"); // of the type picker; 0 is every type
        QTest::addColumn<QString>("kind");
        QTest::newRow("every type") << "一元一次方程"
                                    << "移项与合并同类项" << 0 << "question_set_ready";
        QTest::newRow("choices") << "有理数"
                                 << "正数和负数" << 1 << "question_set_ready";
        QTest::newRow("no worked problems") << "有理数"
                                            << "正数和负数" << 3 << "question_set_failed";
    }
    void questionSetFromTheBank() {
        QFETCH(QString, chapter);
        QFETCH(QString, point);
        QFETCH(int, qtypeIndex);
        QFETCH(QString, kind);
        LocalService service(QStringLiteral("13800138044"));
        HomeInboxViewModel inbox;
        inbox.setSession(service.session.get());
        Await::result(inbox.runLoad());
        const qsizetype before = inbox.messages().size();
        const auto choose = [&](QuestionBankViewModel &bank) {
            bank.setSession(service.session.get());
            bank.appear();
            QTRY_VERIFY_WITH_TIMEOUT(bank.chapterOptions().contains(chapter), 10000);
            bank.setChapterIndex(int(bank.chapterOptions().indexOf(chapter)));
            QTRY_VERIFY_WITH_TIMEOUT(bank.pointOptions().contains(point), 10000);
            bank.setPointIndex(int(bank.pointOptions().indexOf(point)));
            bank.setQtypeIndex(qtypeIndex);
        };
        QuestionBankViewModel asking;
        choose(asking);
        asking.requestSet();
        QTRY_VERIFY_WITH_TIMEOUT(asking.hasRequestNote(), 10000);

        Await::result(inbox.runLoad());
        QCOMPARE(inbox.messages().size(), before + 1);
        const InboxMessage notice = inbox.messages().first();
        QCOMPARE(notice.kind, kind);
        QVERIFY2(notice.body.contains(QStringLiteral("「%1」").arg(point)), qPrintable(notice.body));
        if (kind != QLatin1String("question_set_ready"))
            return;
        QVERIFY2(notice.body.contains(QStringLiteral("「%1」这一章").arg(chapter)), qPrintable(notice.body));
        static const QRegularExpression count(QStringLiteral("共 (\\d+) 道"));
        const int counted = count.match(notice.body).captured(1).toInt();
        QVERIFY2(counted > 0 && counted <= QuestionBankViewModel::batchSize, qPrintable(notice.body));

        QuestionBankViewModel practising;
        choose(practising);
        practising.pick();
        QTRY_VERIFY_WITH_TIMEOUT(practising.showsQuestions(), 10000);
        QCOMPARE(practising.questions().size(), counted);
    }

    void weeklyReportAction() {
        LocalService service(kPhone);
        QmlHarness::View view(QSize(1000, 900));
        QVERIFY2(view.loadData(QmlHarness::routedScene("HomeLayoutView"),
                               {{"session", QVariant::fromValue(service.session.get())}}),
                 qPrintable(view.error()));
        QQuickItem *stack = view.root();

        QQuickItem *inboxTool = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QQuickItem *button : visibleNamed(stack, QStringLiteral("toolButton")))
                    if (button->property("key").toString() == QLatin1String("inbox"))
                        inboxTool = button;
                return inboxTool != nullptr;
            }(),
            10000);
        QTRY_VERIFY(!stack->property("busy").toBool());
        QVERIFY(view.click(inboxTool));
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QQuickItem *page = stack->property("currentItem").value<QQuickItem *>();
        QCOMPARE(page->property("title").toString(), QStringLiteral("学习通知"));
        auto *vm = page->property("viewModel").value<HomeInboxViewModel *>();
        QVERIFY(vm);
        QTRY_VERIFY_WITH_TIMEOUT(vm->total() > 0, 10000);

        QTRY_VERIFY(!stack->property("busy").toBool());
        QVERIFY(view.click(visibleNamed(page, QStringLiteral("inboxChip_学习")).value(0)));
        QTRY_COMPARE(vm->categoryText(), QStringLiteral("学习"));
        QString key;
        for (int i = 0; i < vm->rows().count(); ++i)
            if (vm->rows().at(i).kind == QLatin1String("weekly_report"))
                key = vm->rows().at(i).key;
        QVERIFY(!key.isEmpty());
        const qint64 id = key.toLongLong();
        QCOMPARE(readOnServer(service, id), std::optional<bool>(false));
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = visibleNamed(page, QStringLiteral("inboxRow_") + key).value(0)));
        QVERIFY(view.click(row));

        // The sheet lives in the window's overlay, above the page.
        QQuickItem *overlay = view.window().contentItem();
        QQuickItem *action = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((action = visibleNamed(overlay, QStringLiteral("detailAction")).value(0)),
                                 20000);
        QTRY_COMPARE(readOnServer(service, id), std::optional<bool>(true));
        QVERIFY(QmlHarness::waitAtRest(view.window())); // the sheet has opened
        shoot(view, QStringLiteral("inbox-weekly-report-e2e"));
        QVERIFY(view.click(action));
        QQuickItem *sheetStack = visibleNamed(overlay, QStringLiteral("inboxDetailStack")).value(0);
        QVERIFY(sheetStack);
        QTRY_COMPARE(sheetStack->property("depth").toInt(), 2);
        QQuickItem *report = sheetStack->property("currentItem").value<QQuickItem *>();
        QCOMPARE(report->property("title").toString(), QStringLiteral("学情报告"));
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(report, QStringLiteral("summaryCard")).value(0), 10000);
        QCOMPARE(stack->property("depth").toInt(), 2); // inside the sheet, not on the home's stack
    }
};

QTEST_MAIN(TestInboxE2E)
#include "tst_inbox_e2e.moc"
