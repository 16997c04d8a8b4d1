// The gate after sign-in against the local stand-in: a new learner led through the questionnaire and not
// asked again, the youth guard's heartbeats adding up on the server, and the rest overlay, forced by the
// stand-in's control, lying over the whole window, an open sheet of the tab shell included; and the overlay
// holding the keyboard from what lies beneath it. Saves pictures when QVL_SCREENSHOT_DIR names a folder.
#include "LocalService.h"
#include "MainGateViewModel.h"
#include "OnboardingAPIClient.h"
#include "OnboardingFlowViewModel.h"
#include "PageSuite.h"
#include "YouthModeGuard.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <cstdlib>

namespace {

using QmlHarness::visibleNamed;

httplib::Headers bearer(const LocalService &service) {
    return {{"Authorization", "Bearer " + service.session->accessToken().value_or(QString()).toStdString()}};
}

int post(const LocalService &service, const std::string &path, const QJsonObject &body) {
    httplib::Client client("127.0.0.1", service.server.port());
    const httplib::Result result =
        client.Post(path, bearer(service), QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json");
    return result ? result->status : -1;
}

QJsonObject usage(const LocalService &service) {
    httplib::Client client("127.0.0.1", service.server.port());
    const httplib::Result result = client.Get("/api/v1/me/usage", bearer(service));
    return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object() : QJsonObject();
}

// A minor of 12 in the current year, as the birth-month page would have sent it.
void becomeMinor(const LocalService &service) {
    const QDate born = QDate::currentDate().addYears(-12).addMonths(-1);
    httplib::Client client("127.0.0.1", service.server.port());
    const QByteArray body = QJsonDocument(QJsonObject{{"birth_year_month", born.toString("yyyy-MM")}})
                                .toJson(QJsonDocument::Compact);
    const httplib::Result result =
        client.Put("/api/v1/me/profile", bearer(service), body.toStdString(), "application/json");
    QVERIFY(result && result->status == 200);
}

} // namespace

class TestGateE2E : public QmlHarness::PageSuite {
    Q_OBJECT

private Q_SLOTS:
    // A new learner is led through the questionnaire, profile page included, once: afterwards neither the
    // questionnaire nor the profile sheet is offered again, and the gate asks the server nothing more. A
    // minor's first run in the rest time: the pages turn under the wheel over the rest notice beneath them.
    void newLearnerWalksTheQuestionnaire() {
        // Past the birth month already (the development control): this is about what comes after it.
        LocalService service(QStringLiteral("13800138203"), "Active");
        AppSession &session = *service.session;
        becomeMinor(service);
        QCOMPARE(post(service, "/__dev/usage",
                      {{"phone", "13800138203"}, {"enforced", true}, {"blocked_now", true}}),
                 204);
        auto view = std::make_unique<QmlHarness::View>(QSize(430, 900));
        QVERIFY2(view->loadType(QStringLiteral("RootView"), {{"session", QVariant::fromValue(&session)}}),
                 qPrintable(view->error()));
        OnboardingFlowViewModel *flow = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((flow = view->root()->findChild<OnboardingFlowViewModel *>()), 10000);
        QCOMPARE(flow->step(), QStringLiteral("intro"));
        QCOMPARE(flow->startStep(), QStringLiteral("goal"));
        QQuickItem *overlay = view->window().contentItem();
        QTRY_VERIFY(!visibleNamed(overlay, QStringLiteral("restTitle")).isEmpty());
        for (const char *next : {"profile", "goal", "diagnosis", "contract"}) {
            QVERIFY(QmlHarness::waitAtRest(view->window())); // the page's transition
            if (QLatin1String(next) == "goal") {             // on the profile page, taller than the window
                QQuickItem *page = visibleNamed(overlay, QStringLiteral("flowScroller")).value(0);
                QmlHarness::turnWheel(view->window(), QmlHarness::centreOf(page), -3);
                QTRY_VERIFY(page->property("contentY").toReal() > 0);
            }
            QVERIFY(view->click(visibleNamed(overlay, QStringLiteral("primaryButton")).value(0)));
            QTRY_COMPARE_WITH_TIMEOUT(flow->step(), QString::fromLatin1(next), 10000);
        }
        QVERIFY(view->click(visibleNamed(overlay, QStringLiteral("primaryButton")).value(0)));
        QTRY_VERIFY_WITH_TIMEOUT(session.onboardingDone(), 10000);
        QTRY_VERIFY(!view->root()->findChild<OnboardingFlowViewModel *>());
        QVERIFY(session.profileAsked());
        QVERIFY(service.platform->defaults->boolValue(QStringLiteral("qvl.onboarding_done")));
        QVERIFY(QmlHarness::waitAtRest(view->window()));
        QVERIFY(visibleNamed(overlay, QStringLiteral("profileBottomBar")).isEmpty());
        const OnboardingOverview overview = Await::result(
            OnboardingAPIClient().send("GET", OnboardingAPIClient::overviewPath, std::nullopt, session));
        QVERIFY(overview.finished);
        QVERIFY(
            Await::result(OnboardingAPIClient().sendLearningProfile("GET", std::nullopt, session)).filled);

        const int overviewReads = service.server.requestCount("/api/v1/me/onboarding");
        const int profileReads = service.server.requestCount("/api/v1/me/learning-profile");
        view = std::make_unique<QmlHarness::View>(QSize(430, 900));
        QVERIFY(view->loadType(QStringLiteral("RootView"), {{"session", QVariant::fromValue(&session)}}));
        QTRY_VERIFY_WITH_TIMEOUT(view->root()->findChild<MainGateViewModel *>()->youth()->hasSnapshot(),
                                 10000);
        QCOMPARE(service.server.requestCount("/api/v1/me/onboarding"), overviewReads);
        QCOMPARE(service.server.requestCount("/api/v1/me/learning-profile"), profileReads);
    }

    // Three beats of a minute each are three minutes used today on the server, while the learner is free;
    // under the rest overlay (the night rest, or a rest the stand-in calls) they are no study and count
    // nothing, however long the overlay stays.
    void heartbeatsAddUp_data() {
        QTest::addColumn<int>("hour"); // in Beijing
        QTest::addColumn<bool>("restCalled");
        QTest::addColumn<int>("added");
        QTest::newRow("free at noon") << 12 << false << 3;
        QTest::newRow("night rest") << 23 << false << 0;
        QTest::newRow("rest called at noon") << 12 << true << 0;
    }
    void heartbeatsAddUp() {
        QFETCH(int, hour);
        QFETCH(bool, restCalled);
        QFETCH(int, added);
        LocalService service(QStringLiteral("13800138201"));
        service.server.fixUsageClock(LocalService::noonInBeijing() + qint64(hour - 12) * 3600 * 1000);
        becomeMinor(service);
        if (restCalled)
            QCOMPARE(post(service, "/__dev/usage", {{"phone", "13800138201"}, {"blocked_now", true}}), 204);
        YouthModeGuard guard;
        guard.start(service.session.get());
        QTRY_VERIFY_WITH_TIMEOUT(guard.hasSnapshot(), 10000);
        QVERIFY(guard.snapshot()->enforced);
        QCOMPARE(guard.overlayShown(), added == 0);
        const qint64 before = guard.snapshot()->usedMinutes;
        for (int beat = 0; beat < 3; ++beat) {
            service.platform->clock->advance(60);
            Await::result(guard.heartbeat());
        }
        QCOMPARE(guard.snapshot()->usedMinutes, before + added);
        QCOMPARE(usage(service)["used_minutes"].toInteger(), before + added);
        guard.stop();
    }

    // The overlay says in the stand-in's words why the learner rests: a rest period that ends later today
    // says when, the night rest and a used-up allowance send the learner to tomorrow.
    void overlaySaysWhyTheLearnerRests_data() {
        QTest::addColumn<int>("minutes"); // after midnight in Beijing
        QTest::addColumn<int>("usedSeconds");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("used");
        QTest::newRow("noon rest") << 12 * 60 + 10 << 0 << "现在是休息时段，13:30 以后再来学习吧。"
                                   << "今日已用 0/60 分钟";
        QTest::newRow("night rest") << 22 * 60 + 30 << 120 << "现在是休息时段，早点休息，明天再来学习吧。"
                                    << "今日已用 2/60 分钟";
        QTest::newRow("allowance used") << 15 * 60 << 3600 << "今天的学习时长已经用完了，明天再来吧。"
                                        << "今日已用 60/60 分钟";
    }
    void overlaySaysWhyTheLearnerRests() {
        QFETCH(int, minutes);
        QFETCH(int, usedSeconds);
        QFETCH(QString, message);
        QFETCH(QString, used);
        LocalService service(QStringLiteral("13800138203"), "Active");
        service.session->setOnboardingDone(true);
        service.session->setProfileAsked(true);
        const qint64 midnight = LocalService::noonInBeijing() - 12 * 3600 * 1000;
        service.server.fixUsageClock(midnight + 8 * 3600 * 1000);
        becomeMinor(service);
        httplib::Client client("127.0.0.1", service.server.port());
        const QJsonObject limits{
            {"daily_minutes", 60},
            {"blocked_periods", QJsonArray{QJsonObject{{"start", "22:00"}, {"end", "06:00"}},
                                           QJsonObject{{"start", "12:00"}, {"end", "13:30"}}}}};
        const httplib::Result saved =
            client.Put("/api/v1/me/limits", bearer(service), QJsonDocument(limits).toJson().toStdString(),
                       "application/json");
        QVERIFY(saved && saved->status == 200);
        for (int left = usedSeconds; left > 0; left -= 180)
            QCOMPARE(post(service, "/api/v1/me/usage/heartbeat", {{"delta_seconds", std::min(left, 180)}}),
                     200);
        service.server.fixUsageClock(midnight + qint64(minutes) * 60 * 1000);

        QmlHarness::View view(QSize(900, 700));
        QVERIFY2(view.loadType(QStringLiteral("RootView"),
                               {{"session", QVariant::fromValue(service.session.get())}}),
                 qPrintable(view.error()));
        QQuickItem *window = view.window().contentItem();
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(window, QStringLiteral("restMessage")).value(0), 10000);
        QCOMPARE(visibleNamed(window, QStringLiteral("restMessage")).value(0)->property("text").toString(),
                 message);
        QCOMPARE(visibleNamed(window, QStringLiteral("restUsage")).value(0)->property("text").toString(),
                 used);
    }

    // The stand-in forces a rest while a sheet of the tab shell is open: the overlay lies above it, takes
    // its clicks and its keys, and goes when the rest is lifted.
    void overlayCoversAnOpenSheet() {
        LocalService service(QStringLiteral("13800138202"), "Active");
        service.session->setOnboardingDone(true);
        service.session->setProfileAsked(true);
        QmlHarness::View view(QSize(900, 700));
        QVERIFY2(view.loadType(QStringLiteral("RootView"),
                               {{"session", QVariant::fromValue(service.session.get())}}),
                 qPrintable(view.error()));
        auto *gate = view.root()->findChild<MainGateViewModel *>();
        QVERIFY(gate);
        QTRY_VERIFY_WITH_TIMEOUT(gate->youth()->hasSnapshot(), 10000);
        QVERIFY(!gate->youth()->overlayShown()); // an adult is never held back

        QQuickItem *shell = QmlHarness::findItem(view.root(), QStringLiteral("tabShell"));
        QVERIFY(shell);
        QQmlComponent sheetType(&view.engine());
        sheetType.setData(R"(
            import QtQuick
            import QtQuick.Controls
            Popup {
                id: sheet
                property int presses: 0
                x: 100; y: 100; width: 400; height: 300
                closePolicy: Popup.CloseOnEscape
                MouseArea { objectName: "sheetArea"; anchors.fill: parent; onClicked: sheet.presses++ }
            })",
                          QUrl(QStringLiteral("qrc:/tests/OpenSheet.qml")));
        QObject *sheet = sheetType.createWithInitialProperties({{"parent", QVariant::fromValue(shell)}});
        QVERIFY2(sheet, qPrintable(sheetType.errorString()));
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(sheet->property("opened").toBool());
        QQuickItem *area = QmlHarness::findItem(view.window().contentItem(), QStringLiteral("sheetArea"));
        QVERIFY(area);
        QVERIFY(view.click(area));
        QCOMPARE(sheet->property("presses").toInt(), 1);

        QCOMPARE(post(service, "/__dev/usage",
                      {{"phone", "13800138202"}, {"enforced", true}, {"blocked_now", true}}),
                 204);
        Await::result(gate->youth()->heartbeat());
        QVERIFY(gate->youth()->overlayShown());
        QQuickItem *overlay = view.window().contentItem();
        QTRY_VERIFY(visibleNamed(overlay, QStringLiteral("restTitle")).value(0));
        QVERIFY(view.click(area));
        QTest::keyClick(&view.window(), Qt::Key_Escape);
        QCOMPARE(sheet->property("presses").toInt(), 1);
        QVERIFY(sheet->property("opened").toBool());
        shoot(view, QStringLiteral("youth-rest-overlay"));

        httplib::Client control("127.0.0.1", service.server.port());
        QVERIFY(control.Delete("/__dev/usage?phone=13800138202"));
        Await::result(gate->youth()->heartbeat());
        QVERIFY(!gate->youth()->overlayShown());
        QTRY_VERIFY(visibleNamed(overlay, QStringLiteral("restTitle")).isEmpty());
        QVERIFY(view.click(area));
        QCOMPARE(sheet->property("presses").toInt(), 2);
        delete sheet;
    }

    // The rest overlay hides what lies beneath it and holds the keyboard as it holds the mouse: an alert
    // beneath keeps its Escape whether it opened before or during the rest, a focused button beneath takes no
    // Space; a sheet raised above the overlay (the gate's questionnaire) still takes typing. When the rest
    // ends, the keys work again.
    void overlayHoldsTheKeyboard_data() {
        QTest::addColumn<QString>("beneath"); // "alert before", "alert during", "button", "sheet above"
        QTest::newRow("alert opened before the rest") << "alert before";
        QTest::newRow("alert opened during the rest") << "alert during";
        QTest::newRow("focused button beneath") << "button";
        QTest::newRow("sheet above the overlay") << "sheet above";
    }
    void overlayHoldsTheKeyboard() {
        QFETCH(QString, beneath);
        QmlHarness::View view(QSize(600, 500));
        QVERIFY2(view.loadData(R"(
            import QtQuick
            import QtQuick.Controls.Basic
            import Quorvel.Ui
            import Quorvel.Onboarding
            Item {
                property int presses: 0
                Button { objectName: "beneath"; text: "按钮"; onClicked: parent.presses++ }
                Alert { objectName: "alert"; message: "加载失败" }
                YouthRestOverlay { objectName: "rest"; z: 10; message: "现在是休息时间" }
                Popup {
                    objectName: "above"
                    z: 20; x: 40; y: 40; width: 300; height: 80
                    TextField { objectName: "field"; anchors.fill: parent }
                }
            })",
                               {}, QUrl(QStringLiteral("qrc:/tests/RestKeyboardScene.qml"))),
                 qPrintable(view.error()));
        QObject *root = view.root();
        const auto popup = [&](const char *name) { return root->findChild<QObject *>(QLatin1String(name)); };
        QObject *alert = popup("alert");
        QObject *rest = popup("rest");
        QObject *above = popup("above");
        QQuickItem *button = view.find(QStringLiteral("beneath"));
        QQuickItem *field = root->findChild<QQuickItem *>(QStringLiteral("field"));
        QVERIFY(alert && rest && above && button && field);
        const auto open = [](QObject *which) {
            QMetaObject::invokeMethod(which, "open");
            QTRY_VERIFY(which->property("opened").toBool());
        };
        QWindow *window = &view.window();

        if (beneath == u"alert before")
            open(alert);
        open(rest);
        if (beneath == u"alert during")
            open(alert);
        // Nothing beneath shows through the notice: where the button lies the window has the notice's own
        // colour (an alert's dimming included), and what lies at the alert's centre is the notice.
        QVERIFY(QmlHarness::waitAtRest(view.window())); // the alert's entrance has ended
        const QImage shown = view.window().grabWindow();
        const QColor backdrop =
            rest->property("background").value<QQuickItem *>()->property("color").value<QColor>();
        const QRect under =
            button->mapRectToScene(QRectF(0, 0, button->width(), button->height())).toAlignedRect();
        int showingThrough = 0;
        for (int y = under.top(); y < under.bottom(); ++y) {
            for (int x = under.left(); x < under.right(); ++x) {
                const QColor seen = shown.pixelColor(x, y);
                showingThrough += std::max({std::abs(seen.red() - backdrop.red()),
                                            std::abs(seen.green() - backdrop.green()),
                                            std::abs(seen.blue() - backdrop.blue())}) > 4;
            }
        }
        QCOMPARE(showingThrough, 0);
        if (beneath.startsWith(u"alert")) {
            auto *panel = alert->property("background").value<QQuickItem *>();
            QVERIFY(QmlHarness::belongsTo(QmlHarness::itemDrawnAt(view.window(), QmlHarness::centreOf(panel)),
                                          rest));
        }
        if (beneath == u"button") {
            button->forceActiveFocus(Qt::TabFocusReason); // the focus left where the rest found it
            QTest::keyClick(window, Qt::Key_Space);
            QCOMPARE(root->property("presses").toInt(), 0);
        } else if (beneath == u"sheet above") {
            open(above);
            field->forceActiveFocus(Qt::MouseFocusReason);
            QTest::keyClick(window, 'a');
            QTest::keyClick(window, 'b');
            QCOMPARE(field->property("text").toString(), QStringLiteral("ab"));
        } else {
            QTest::keyClick(window, Qt::Key_Escape);
            QVERIFY(QmlHarness::waitAtRest(view.window()));
            QVERIFY(alert->property("visible").toBool());
        }
        QVERIFY(rest->property("opened").toBool());

        QMetaObject::invokeMethod(rest, "close");
        QTRY_VERIFY(!rest->property("visible").toBool());
        if (beneath == u"button") {
            button->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(window, Qt::Key_Space);
            QCOMPARE(root->property("presses").toInt(), 1);
        } else if (beneath.startsWith(u"alert")) {
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY(!alert->property("visible").toBool());
        }
    }
};

QTEST_MAIN(TestGateE2E)
#include "tst_gate_e2e.moc"
