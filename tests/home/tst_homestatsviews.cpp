// The home header's stats row and the today card, loaded offscreen against scripted answers: no QML warning,
// the pieces the learner sees, and (with QVL_SCREENSHOT_DIR) a picture of each.
#include "Fixtures.h"
#include "LearningPathFixture.h"
#include "LearningPlan.h"
#include "PageSuite.h"
#include "StudyReportClient.h"

#include <QQuickItem>
#include <QTest>

namespace {

using Reply = FakeTransport::Reply;

// The route of learning path 7, which every path reply below answers and whose request count both
// tests check.
const QString pathRoute = QStringLiteral("/api/v1/learning-paths/7");

// Builds a path reply for id 7 with one step per given state, in order, so a row's progress
// follows from the list: two "Completed" of five states gives "计划 2/5".
QByteArray pathWith(const QStringList &states) {
    return learningPathWith(7, QStringLiteral("学完「有理数」"), states);
}

using QmlHarness::textsBelow;

} // namespace

class TestHomeStatsViews : public QmlHarness::PageSuite {
    Q_OBJECT

private Q_SLOTS:
    // The row on the header's gradient: no chip until the answers arrive, then both.
    void heroStatsRow_data() {
        QTest::addColumn<bool>("withPath");
        QTest::addColumn<QStringList>("chips");
        // "计划 2/5" comes from the two "Completed" steps among the five states scripted in
        // heroStatsRow; the day count comes from the study-report fixture.
        QTest::newRow("path and report") << true << QStringList{"本周学了 3 天", "计划 2/5"};
        QTest::newRow("report only") << false << QStringList{"本周学了 3 天"};
    }
    void heroStatsRow() {
        QFETCH(bool, withPath);
        QFETCH(QStringList, chips);
        TestPlatform platform;
        platform.transport->on(
            "GET", pathRoute,
            Reply::json(200, pathWith({"Completed", "Completed", "Ready", "Locked", "Locked"})).after(20));
        platform.transport->on("GET", StudyReportClient::path,
                               Reply::json(200, Fixtures::json("home/study-report.json")));
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        // Without a last path id the row shows just the report chip and must not ask for the path
        // at all.
        if (withPath)
            session.setLastPathId(7);

        QmlHarness::View shown(QSize(360, 64));
        QVERIFY2(shown.loadData(R"(
import QtQuick
import Quorvel.Core
import Quorvel.Ui
import Quorvel.Home
Rectangle {
    id: header
    required property AppSession session
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Theme.brandTeal }
        GradientStop { position: 0.6; color: Theme.brandNavy }
        GradientStop { position: 1; color: Theme.brandNavyDeep }
    }
    HeroStatsRow {
        objectName: "heroRow"
        x: 16
        y: 18
        session: header.session
    }
})",
                                {{"session", QVariant::fromValue(&session)}},
                                QUrl(QStringLiteral("qrc:/tests/HeroHeader.qml"))),
                 qPrintable(shown.error()));
        QQuickItem *row = shown.find(QStringLiteral("heroRow"));
        QVERIFY(row);
        // Checked at once after loading, before the event loop has delivered any scripted answer;
        // QTRY_COMPARE then polls the event loop until the chips match or it times out.
        QCOMPARE(textsBelow(row), QStringList());
        QTRY_COMPARE(textsBelow(row), chips);
        QCOMPARE(platform.transport->count(pathRoute), withPath ? 1 : 0);
        QVERIFY(row->height() > 0);
        // The chips are laid out 8 apart.
        QCOMPARE(row->property("spacing").toReal(), 8.0);
        shoot(shown, withPath ? QStringLiteral("home-hero-stats") : QStringLiteral("home-hero-days"));
    }

    // The card with a path, with none, and after the path failed; light and dark.
    void todayTasksCard_data() {
        QTest::addColumn<std::optional<qint64>>("lastPathId");
        QTest::addColumn<QByteArray>("answer"); // empty: status 500
        QTest::addColumn<int>("planStatus");    // the plan's answer, asked without a last path
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("shot");

        using P = std::optional<qint64>;
        // Three "Completed" steps of eight make the card's "已完成 3/8"; the "Ready" step does not
        // count as done.
        const QByteArray threeOfEight = pathWith(
            {"Completed", "Completed", "Completed", "Ready", "Locked", "Locked", "Locked", "Locked"});
        // A plan status of 204 is used where the plan's answer is not what the row tests.
        QTest::newRow("path") << P(7) << threeOfEight << 204 << "L" << false
                              << QStringList{"今日学习", "学完「有理数」 · 已完成 3/8"} << "home-today-path";
        QTest::newRow("path, dark, M")
            << P(7) << threeOfEight << 204 << "M" << true
            << QStringList{"今日学习", "学完「有理数」 · 已完成 3/8"} << "home-today-path-dark";
        // With no last path id the empty answer is never served, since the path route must see no
        // request.
        QTest::newRow("no path") << P() << QByteArray() << 204 << "L" << false
                                 << QStringList{"今日学习", "还没开始，去选一章"} << "home-today-invitation";
        // A path that could not be read is no "not begun": the failure and "重新加载" in the card.
        QTest::newRow("path failed") << P(7) << QByteArray() << 204 << "S" << false
                                     << QStringList{"今日学习", "请求失败（500）", "重新加载"}
                                     << "home-today-failed";
        // Nor is a plan that could not be read.
        QTest::newRow("plan failed") << P() << QByteArray() << 500 << "L" << false
                                     << QStringList{"今日学习", "读取学习计划失败（500）", "重新加载"}
                                     << "home-today-plan-failed";
    }
    void todayTasksCard() {
        QFETCH(std::optional<qint64>, lastPathId);
        QFETCH(QByteArray, answer);
        QFETCH(int, planStatus);
        QFETCH(QString, size);
        QFETCH(bool, dark);
        QFETCH(QStringList, texts);
        QFETCH(QString, shot);
        TestPlatform platform;
        platform.transport->on("GET", pathRoute,
                               answer.isEmpty() ? Reply::json(500, "{}") : Reply::json(200, answer));
        // The plan route always answers with the row's status and an empty body, so only "plan
        // failed" makes it fail.
        platform.transport->on("GET", LearningPlanClient::planPath, Reply::json(planStatus, {}));
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        // An empty optional clears the last path, which leads the card to ask for the plan
        // instead.
        session.setLastPathId(lastPathId);
        session.setDarkMode(dark);

        QmlHarness::View shown(QSize(360, 180));
        QVERIFY2(shown.loadData(R"(
import QtQuick
import Quorvel.Core
import Quorvel.Ui
import Quorvel.Home
Rectangle {
    id: page
    required property AppSession session
    required property string cardSize
    color: Theme.systemBackground
    TodayTasksCard {
        objectName: "todayCard"
        x: 16
        y: 16
        width: page.width - 32
        session: page.session
        title: "今日学习"
        size: page.cardSize
    }
})",
                                {{"session", QVariant::fromValue(&session)}, {"cardSize", size}},
                                QUrl(QStringLiteral("qrc:/tests/TodayPage.qml"))),
                 qPrintable(shown.error()));
        QQuickItem *card = shown.find(QStringLiteral("todayCard"));
        QVERIFY(card);
        // Only the final texts are compared, since the answers arrive asynchronously.
        QTRY_COMPARE(textsBelow(card), texts);
        // The path is requested exactly once when a last path id is set, and never otherwise.
        QCOMPARE(platform.transport->count(pathRoute), lastPathId ? 1 : 0);
        QCOMPARE(card->property("radius").toReal(), 14.0);
        // Size "L" needs at least 100 + 32 = 132; "M" and "S" need at least 80 + 32 = 112.
        QVERIFY(card->height() >= (size == QLatin1String("L") ? 100 : 80) + 32);
        // The progress bar exists exactly when the last text reports progress ("已完成"), which here
        // means only the two path rows.
        QCOMPARE(QmlHarness::findItem(card, QStringLiteral("todayProgressBar"), true) != nullptr,
                 texts.last().contains(QStringLiteral("已完成")));
        shoot(shown, shot);
    }
};

// QTEST_MAIN builds the application and runs every slot once for each of its data rows.
QTEST_MAIN(TestHomeStatsViews)
#include "tst_homestatsviews.moc"
