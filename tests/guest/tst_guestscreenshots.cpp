// Pictures of the guest pages, for looking at the layout: set QVL_SCREENSHOT_DIR to a folder and run it under
// any platform plugin. The catalogue is loaded from the local stand-in of the service, so it shows real
// chapters and points. Without the folder it skips.
#include "AppFonts.h"
#include "AppSession.h"
#include "DevServer.h"
#include "GuestCatalogueViewModel.h"
#include "GuestHomeViewModel.h"
#include "LinkOpener.h"
#include "Platform.h"
#include "QmlHarness.h"
#include "TestPlatform.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <memory>

// Each row of states() builds its own platform, session, QML engine and window, brings the guest
// home view into one named state and saves a picture of it. Only m_server lives across rows: it is
// started once in initTestCase and stopped in cleanupTestCase.
class TestGuestScreenshots : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Skipping here skips every row, so the server is never started when no folder is set. The
    // fonts are installed before any view is built so that each picture uses them.
    void initTestCase() {
        if (QmlHarness::screenshotFolder().isEmpty())
            QSKIP("QVL_SCREENSHOT_DIR is not set");
        AppFonts::install(*qGuiApp);
        // The test fails unless start(0) returns a positive value; the server's baseUrl() later
        // feeds all three service addresses.
        QVERIFY(m_server.start(0) > 0);
    }
    void cleanupTestCase() { m_server.stop(); }

    // states() matches each state name by its exact text or by a prefix or suffix. A new row
    // ending in -full, or starting with detail- or catalogue-, joins that shared branch. The size
    // is the window size before any change: 1100x760 is the wide layout and 390x844 the narrow
    // one.
    void states_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QSize>("size");
        QTest::newRow("home-wide") << "home-wide" << QSize(1100, 760);
        QTest::newRow("home-wide-full") << "home-wide-full" << QSize(1100, 760);
        QTest::newRow("home-narrow") << "home-narrow" << QSize(390, 844);
        QTest::newRow("home-narrow-full") << "home-narrow-full" << QSize(390, 844);
        QTest::newRow("home-menu") << "home-menu" << QSize(1100, 760);
        QTest::newRow("home-safety") << "home-safety" << QSize(1100, 760);
        QTest::newRow("detail-hint") << "detail-hint" << QSize(1100, 760);
        QTest::newRow("detail-hint-large") << "detail-hint-large" << QSize(1100, 760);
        QTest::newRow("detail-hotline") << "detail-hotline" << QSize(390, 844);
        QTest::newRow("detail-privacy-unopened") << "detail-privacy-unopened" << QSize(1100, 760);
        QTest::newRow("catalogue-loading") << "catalogue-loading" << QSize(1100, 760);
        QTest::newRow("catalogue-chapters") << "catalogue-chapters" << QSize(1100, 760);
        QTest::newRow("catalogue-points") << "catalogue-points" << QSize(1100, 760);
        QTest::newRow("catalogue-narrow") << "catalogue-narrow" << QSize(390, 844);
        QTest::newRow("catalogue-failed") << "catalogue-failed" << QSize(1100, 760);
        QTest::newRow("login-cover") << "login-cover" << QSize(1100, 760);
    }
    void states() {
        QFETCH(QString, state);
        QFETCH(QSize, size);

        // All three base URLs point at the same local server, so every request the page makes
        // reaches m_server.
        const QString base = QString::fromStdString(m_server.baseUrl());
        TestPlatform platform({{QStringLiteral("QVLApiBaseURL"), base},
                               {QStringLiteral("QVLAiBaseURL"), base},
                               {QStringLiteral("QVLTradeBaseURL"), base}});
        NetworkTransport network;
        Platform::Services services;
        // The no-op deleter is needed because network lives on this row's stack and must not be
        // deleted through the shared pointer. realNetwork is declared after network and services,
        // so it is destroyed before both at the end of the row.
        services.transport = std::shared_ptr<Transport>(&network, [](Transport *) {});
        Platform::Override realNetwork(services);
        AppSession session;
        LinkOpener::setHandler([](const QUrl &) { return false; }); // a desktop with no browser or dialler

        // The chapters request is held open for 3000 so the loading state is still on screen when
        // the picture is taken; the wait at the catalogue branch is skipped for this state. For
        // catalogue-failed the next chapters request answers 503 instead.
        if (state == QLatin1String("catalogue-loading"))
            m_server.delayNext("/api/v1/knowledge/chapters", 3000);
        if (state == QLatin1String("catalogue-failed"))
            m_server.failNext("/api/v1/knowledge/chapters", 503);

        QQmlEngine engine;
        // The test stops with the component's error text if the view cannot be built; the session
        // reaches the view as a required initial property.
        QQmlComponent component(&engine, QmlHarness::moduleUrl(QStringLiteral("GuestHomeView")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> object(
            component.createWithInitialProperties({{"session", QVariant::fromValue(&session)}}));
        auto *view = qobject_cast<QQuickItem *>(object.get());
        QVERIFY(view);
        auto *vm = view->property("viewModel").value<GuestHomeViewModel *>();
        QVERIFY(vm);

        // The view goes into the window's content item at the row's size, and the test waits for
        // exposure and rest so the layout is settled before the page is inspected or resized.
        QQuickWindow window;
        window.resize(size);
        view->setParentItem(window.contentItem());
        view->setSize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QmlHarness::waitAtRest(window));

        auto *page = view->findChild<QQuickItem *>(QStringLiteral("guestPage"));
        QVERIFY(page);
        // The window grows to the page's full contentHeight, truncated to int: a contentHeight of
        // 1830.4 at width 1100 gives a 1100x1830 window.
        if (state.endsWith(QLatin1String("-full"))) {
            // The whole page at once: the window as tall as the page.
            const qreal height = page->property("contentHeight").toReal();
            window.resize(size.width(), int(height));
            view->setSize(window.size());
        } else if (state == QLatin1String("home-menu")) {
            // The click is sent to the window at the button's centre mapped into scene
            // coordinates, so it goes through the same input path as a real click.
            auto *button = view->findChild<QQuickItem *>(QStringLiteral("menuButton"));
            QTest::mouseClick(
                &window, Qt::LeftButton, {},
                button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        } else if (state == QLatin1String("home-safety")) {
            vm->triggerMenu(3); // "安心学习"
        } else if (state.startsWith(QLatin1String("detail-"))) {
            // Both hint states tap Features card 0, detail-hotline taps Safety card 2, and the
            // remaining detail state taps Safety card 1. The -large and -unopened suffixes then
            // act on the sheet that the tap opened.
            if (state.startsWith(QLatin1String("detail-hint")))
                vm->tapCard(GuestHomeViewModel::Features, 0);
            else if (state == QLatin1String("detail-hotline"))
                vm->tapCard(GuestHomeViewModel::Safety, 2);
            else
                vm->tapCard(GuestHomeViewModel::Safety, 1);
            if (state.endsWith(QLatin1String("-large")))
                vm->toggleDetailHeight();
            if (state.endsWith(QLatin1String("-unopened")))
                vm->detailSheet()->trigger();
        } else if (state.startsWith(QLatin1String("catalogue-"))) {
            // The sheet is created by a loader, so the test waits for rest before reading the
            // loader's item and that item's view model.
            vm->openCatalog();
            QVERIFY(QmlHarness::waitAtRest(window));
            QObject *loader = view->findChild<QObject *>(QStringLiteral("catalogueSheet"));
            QObject *sheet = loader->property("item").value<QObject *>();
            QVERIFY(sheet);
            auto *catalogue = sheet->property("viewModel").value<GuestCatalogueViewModel *>();
            QVERIFY(catalogue);
            // Every catalogue state except loading waits up to 10000 ms for the request to end,
            // whether it returns chapters or the 503.
            if (state != QLatin1String("catalogue-loading"))
                QTRY_VERIFY_WITH_TIMEOUT(!catalogue->loading(), 10000);
            if (state == QLatin1String("catalogue-points")) {
                // Scrolled down to the second chapter's points.
                QObject *scroller = sheet->property("scroller").value<QObject *>();
                QVERIFY(scroller);
                scroller->setProperty("contentY", 520);
            }
        } else if (state == QLatin1String("login-cover")) {
            vm->openLogin();
        }
        QVERIFY(QmlHarness::waitAtRest(window)); // animations settle

        // Each picture is named after its row, e.g. guest-home-wide.
        QVERIFY(QmlHarness::saveScreenshot(window, QStringLiteral("guest-") + state));
        // The link handler is cleared so the refusing handler does not carry over past this row.
        LinkOpener::setHandler({});
    }

private:
    // Shared by every row; each row's TestPlatform reads its address when the row starts.
    DevServer m_server;
};

QTEST_MAIN(TestGuestScreenshots)
#include "tst_guestscreenshots.moc"
