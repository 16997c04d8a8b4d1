// The profile card, the quick-action row and the page of an unknown route as QML, offscreen against scripted
// answers and free of warnings: the card's texts with and without a profile and its reload each time it comes
// back on screen. Saves pictures when QVL_SCREENSHOT_DIR names a folder.
#include "OnboardingAPIClient.h"
#include "PageSuite.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

using Reply = FakeTransport::Reply;
using QmlHarness::textsBelow;

// The top of the "我的" page as the page will hold it, in a stack that another page can cover.
const QByteArray scene = R"(
import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Core
import Quorvel.Ui
import Quorvel.Settings

Rectangle {
    id: root

    property AppSession session

    color: Theme.groupedBackground

    StackView {
        id: stack

        anchors.fill: parent
        initialItem: Item {
            Column {
                x: 16
                y: 20
                width: parent.width - 32
                spacing: 16

                ProfileHeaderCard {
                    objectName: "card"
                    width: parent.width
                    session: root.session
                }
                SettingsQuickActions {
                    width: parent.width
                }
            }
        }
    }

    Component {
        id: coverPage
        Rectangle { color: "white" }
    }
    function cover() { stack.push(coverPage, {}, StackView.Immediate) }
    function uncover() { stack.pop(StackView.Immediate) }
}
)";

} // namespace

class TestProfileCardView : public QmlHarness::PageSuite {
    Q_OBJECT

    struct Scene : QmlHarness::SessionPage {
        Scene() : SessionPage(QSize(430, 420)) {}
        bool load() { return loadData(scene); }
        int profileLoads() const {
            return platform.transport->count(OnboardingAPIClient::learningProfilePath);
        }
    };

private Q_SLOTS:
    void card() {
        Scene page;
        Reply reply = Reply::json(200, R"({"filled":true,"nickname":"🐼小满","grade":8,"edition":"bs",
                                           "province":"浙江","city":"杭州","daily_minutes":30})");
        page.platform.transport->fallback = [&reply](const HttpRequest &) { return reply; };
        QVERIFY2(page.load(), qPrintable(page.view->error()));
        QTRY_COMPARE(page.shown("profileName")->property("text").toString(), QStringLiteral("🐼小满"));
        QCOMPARE(textsBelow(page.shown("card")), (QStringList{"🐼", "🐼小满", "初二", "北师大版", "浙江 · 杭州",
                                                              "每日目标 30 分钟 · 坚持就是进步"}));
        shoot(page, QStringLiteral("profile-card"));

        // Covered by a pushed page and back on top: loaded afresh, now without a profile.
        QCOMPARE(page.profileLoads(), 1);
        reply = Reply::json(404, "{}");
        QMetaObject::invokeMethod(page.view->root(), "cover");
        QTRY_VERIFY(!page.shown("card"));
        QCOMPARE(page.profileLoads(), 1);
        QMetaObject::invokeMethod(page.view->root(), "uncover");
        QTRY_COMPARE(page.profileLoads(), 2);
        QTRY_VERIFY(page.shown("profileHint"));
        QVERIFY(textsBelow(page.shown("card")).contains(QStringLiteral("岚帆伴同学")));
        QVERIFY(!page.shown("profileChips"));
        shoot(page, QStringLiteral("profile-card-generic"));
        page.session.setDarkMode(true);
        shoot(page, QStringLiteral("profile-card-dark"));
    }

    // The "我的" page with 10 000 characters in every text the service gives it: the page keeps the window's
    // width (the shortcut tiles stay on screen), the profile card stays a card, and a row stays a row.
    void longServerTexts() {
        const QString longText = QStringLiteral("很长很长的文字 abc ").repeated(834).left(10000);
        const QByteArray text = QJsonDocument(QJsonArray{longText}).toJson(QJsonDocument::Compact).mid(1);
        const QByteArray quoted = text.left(text.size() - 1);
        TestPlatform platform;
        platform.transport->fallback = [](const HttpRequest &) { return Reply::json(404, "{}"); };
        platform.transport->on("GET", OnboardingAPIClient::learningProfilePath,
                               Reply::json(200, R"({"filled":true,"nickname":)" + quoted +
                                                    R"(,"grade":8,"edition":"bs","province":)" + quoted +
                                                    R"(,"city":)" + quoted + R"(,"daily_minutes":30})"));
        const QByteArray row = R"({"id":"%1","type":"%2","title":)" + quoted + R"(,"subtitle":)" + quoted +
                               R"(,"value":)" + quoted + "}";
        const auto item = [&row](const char *id, const char *type) {
            return QByteArray(row).replace("%1", id).replace("%2", type);
        };
        platform.transport->on(
            "GET", QStringLiteral("/api/v1/layouts/settings/settings_root"),
            Reply::json(200,
                        R"({"page":{"schemaVersion":"1.0","pageId":"settings_root","revision":1,"title":)" +
                            quoted + R"(,"sections":[{"id":"s","title":)" + quoted + R"(,"items":[)" +
                            item("a", "navigation") + ',' + item("b", "info") + ',' + item("c", "toggle") +
                            ',' + item("d", "action") + R"(]}]},"prefs":{}})"));
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        QmlHarness::View view(QSize(430, 860));
        QVERIFY2(view.loadData(QmlHarness::routedScene(R"(SettingsHostView { pageId: "settings_root" })"),
                               {{"session", QVariant::fromValue(&session)}}),
                 qPrintable(view.error()));
        QTRY_VERIFY(view.find(QStringLiteral("profileChip"), true));
        QTRY_COMPARE(QmlHarness::visibleNamed(view.root(), QStringLiteral("settingsSection")).size(), 1);
        QVERIFY(QmlHarness::waitAtRest(view.window()));

        QCOMPARE(QmlHarness::textsPastTheWindow(view.root()), QStringList());
        const QList<QQuickItem *> tiles =
            QmlHarness::visibleNamed(view.root(), QStringLiteral("quickActionTile"));
        QVERIFY(!tiles.isEmpty());
        for (QQuickItem *tile : tiles) {
            const QRectF at = tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height()));
            QVERIFY2(at.left() >= 0 && at.right() <= 430, qPrintable(QString::number(at.right())));
        }
        // The card and each row stay within a screen: the page goes on below them.
        QQuickItem *card = view.find(QStringLiteral("profileHeaderCard"), true);
        QVERIFY2(card->height() < 300, qPrintable(QString::number(card->height())));
        QQuickItem *section = view.find(QStringLiteral("settingsSection"), true);
        QVERIFY2(section->height() < 600, qPrintable(QString::number(section->height())));
        shoot(view, QStringLiteral("settings-long-texts"));
    }

    void unavailableRoute() {
        TestPlatform platform;
        QmlHarness::View view(QSize(430, 560));
        QVERIFY2(view.loadType(QStringLiteral("NativeRouteUnavailableView")), qPrintable(view.error()));
        QSignalSpy closed(view.root(), SIGNAL(closeRequested()));
        QVERIFY(view.click(QStringLiteral("backButton")));
        QCOMPARE(closed.size(), 1);
        shoot(view, QStringLiteral("route-unavailable"));
    }
};

QTEST_MAIN(TestProfileCardView)
#include "tst_profilecardview.moc"
