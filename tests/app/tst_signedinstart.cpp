// The signed-in start against the local stand-in: its first screen loads the files of what it shows and not
// those of what only a later action shows (the layout editor, the page menu and alert, the purchase sheet,
// the rest notice), and each of those still comes when it is called for, with its keys: the editor when
// editing begins, the purchase sheet on a purchase (Escape declines, Return buys), the rest notice when the
// server calls a rest, also on a start with the rest already called, and again after it was lifted once.
#include "Await.h"
#include "HomeLayoutStore.h"
#include "HomeLayoutViewModel.h"
#include "LocalService.h"
#include "MainGateViewModel.h"
#include "PageSuite.h"
#include "PurchaseConfirmation.h"
#include "YouthModeGuard.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

constexpr int kWait = 15000;

using QmlHarness::visibleNamed;

// Every QML file the engine loads, by name, in the order it asks for them; and every address it asks for
// (module folders, qmldir files, Qt's own files).
struct FileRecorder : QQmlAbstractUrlInterceptor {
    QStringList files;
    QStringList urls;
    QUrl intercept(const QUrl &url, DataType type) override {
        if (type == QmlFile && !files.contains(url.fileName()))
            files.append(url.fileName());
        urls.append(url.toString());
        return url;
    }
};

// The stand-in's control of the youth guard: a rest called now for `phone`, or lifted.
void callRest(const LocalService &service, const QString &phone, bool rest) {
    httplib::Client control("127.0.0.1", service.server.port());
    const std::string bearer = "Bearer " + service.session->accessToken().value_or(QString()).toStdString();
    if (rest) {
        const QByteArray body =
            QJsonDocument(QJsonObject{{"phone", phone}, {"enforced", true}, {"blocked_now", true}})
                .toJson(QJsonDocument::Compact);
        const httplib::Result result =
            control.Post("/__dev/usage", {{"Authorization", bearer}}, body.toStdString(), "application/json");
        QVERIFY(result && result->status == 204);
    } else {
        QVERIFY(control.Delete(("/__dev/usage?phone=" + phone).toStdString()));
    }
}

} // namespace

class TestSignedInStart : public QmlHarness::PageSuite {
    Q_OBJECT

    std::unique_ptr<LocalService> m_service;
    FileRecorder m_files;
    std::unique_ptr<QmlHarness::View> m_view;
    QStringList m_atFirstFrame;
    // Whether the youth guard or the home layout had asked the service anything by then.
    bool m_askedBeforeFirstFrame = false;

    // The app's root view on an account past its first run, recording the files it loads; `rest` has the
    // server call a rest before the start.
    bool start(const QString &phone, bool rest) {
        m_service = std::make_unique<LocalService>(phone, "Active");
        m_service->session->setOnboardingDone(true);
        m_service->session->setProfileAsked(true);
        if (rest)
            callRest(*m_service, phone, true);
        m_files.files.clear();
        m_files.urls.clear();
        m_atFirstFrame.clear();
        m_view = std::make_unique<QmlHarness::View>(QSize(900, 700));
        // What was loaded when the first frame with the home page went on screen.
        QObject::connect(
            &m_view->window(), &QQuickWindow::frameSwapped, &m_view->window(),
            [this] {
                if (m_atFirstFrame.isEmpty() && m_view->find(QStringLiteral("homeGrid"))) {
                    m_atFirstFrame = m_files.urls;
                    auto *home = m_view->root()->findChild<HomeLayoutViewModel *>();
                    m_askedBeforeFirstFrame =
                        (gate() && gate()->youth()->isStarted()) || (home && home->store()->loading());
                }
            },
            Qt::DirectConnection);
        m_view->engine().addUrlInterceptor(&m_files);
        return m_view->loadType(QStringLiteral("RootView"),
                                {{"session", QVariant::fromValue(m_service->session.get())}});
    }
    MainGateViewModel *gate() const { return m_view->root()->findChild<MainGateViewModel *>(); }
    QObject *loaded(const char *loader) const {
        QObject *found = m_view->root()->findChild<QObject *>(QString::fromLatin1(loader));
        return found ? found->property("item").value<QObject *>() : nullptr;
    }

private Q_SLOTS:
    void cleanup() {
        if (m_view)
            m_view->engine().removeUrlInterceptor(&m_files);
        m_view.reset();
        m_service.reset();
        PageSuite::cleanup();
    }

    // The first frame (the shell, its tab bar, the home page with its search) is made without the controls
    // module, and without what it does not show (each text a font to prepare); the home tab's navigation
    // stack, one of its controls, comes right after and takes the page.
    void firstFrameNeedsNoControls() {
        QVERIFY2(start(QStringLiteral("13800138302"), false), qPrintable(m_view->error()));
        QTRY_VERIFY_WITH_TIMEOUT(!m_atFirstFrame.isEmpty(), kWait);
        for (const char *hidden : {"backButton", "pageTitle", "homeSaveButton", "homeCancelButton",
                                   "askButton", "homeFallbackNote"})
            QVERIFY2(!m_view->find(QString::fromLatin1(hidden)), hidden);
        const QStringList controls =
            m_atFirstFrame.filter(QRegularExpression("QtQuick/(Controls|Templates)"));
        QVERIFY2(controls.isEmpty(), qPrintable(controls.join(u' ')));
        QVERIFY(!m_atFirstFrame.filter(QStringLiteral("HomeSearchSection.qml")).isEmpty());
        // The service is asked once that frame is on screen: its answers would have held the frame up.
        QVERIFY(!m_askedBeforeFirstFrame);
        QTRY_VERIFY_WITH_TIMEOUT(gate()->youth()->isStarted(), kWait);

        QQuickItem *home = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((home = m_view->find(QStringLiteral("homeStack"), true)), kWait);
        QVERIFY(!m_files.urls.filter(QRegularExpression("QtQuick/Controls/.*StackView")).isEmpty());
        auto *page = qobject_cast<QQuickItem *>(QmlHarness::rootPageOf(home));
        QVERIFY(page && home->isAncestorOf(page));
        QCOMPARE(page->size(), home->size());
        QQuickItem *tab = m_view->find(QStringLiteral("tabBar"));
        QVERIFY(tab);
        QCOMPARE(home->mapToScene(QPointF(0, home->height())).y(), tab->mapToScene(QPointF(0, 0)).y());
    }

    // The home tab comes in without the editor, the purchase sheet and the rest notice; each is loaded when
    // it is first called for and works as before.
    void laterPartsLoadWhenCalledFor() {
        QVERIFY2(start(QStringLiteral("13800138301"), false), qPrintable(m_view->error()));
        QQuickItem *home = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((home = m_view->find(QStringLiteral("homeStack"), true)), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(gate() && gate()->youth()->hasSnapshot(), kWait);
        QVERIFY(m_service->settled(m_view->window()));
        if (qEnvironmentVariableIsSet("QVL_TEST_LIST_FILES"))
            qInfo().noquote() << "files of the signed-in start:" << m_files.files.join(u' ');
        QVERIFY(m_files.files.contains(QStringLiteral("MainGateView.qml")));
        QVERIFY(m_files.files.contains(QStringLiteral("HomeLayoutView.qml")));
        for (const char *later : {"HomeLayoutEditor.qml", "PurchaseConfirmSheet.qml", "YouthRestOverlay.qml",
                                  "HomeMenu.qml", "MenuPopup.qml", "Alert.qml"})
            QVERIFY2(!m_files.files.contains(QString::fromLatin1(later)), later);

        // The editor while editing, the page again after it.
        QObject *page = QmlHarness::rootPageOf(home);
        QVERIFY(page);
        auto *store = page->property("store").value<HomeLayoutStore *>();
        QVERIFY(store);
        QTRY_VERIFY_WITH_TIMEOUT(!store->loading(), kWait);
        store->beginEditing();
        QTRY_VERIFY_WITH_TIMEOUT(m_view->find(QStringLiteral("homeEditor"), true), kWait);
        QVERIFY(m_files.files.contains(QStringLiteral("HomeLayoutEditor.qml")));
        store->cancelEditing();
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->find(QStringLiteral("homeEditor")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_view->find(QStringLiteral("homeStack"), true), kWait);

        // A purchase: the sheet opens on the question with the product; Escape declines it; the next
        // question opens the same sheet again, and Return buys.
        PurchaseConfirmation &confirmation = PurchaseConfirmation::shared();
        const StoreProduct product{QStringLiteral("vip.month"), QStringLiteral("月度会员"),
                                   QStringLiteral("¥30.00")};
        for (const bool buy : {false, true}) {
            QCoro::Task<bool> answer = confirmation.confirm(product);
            QObject *sheet = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((sheet = loaded("purchaseSheetLoader")), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(sheet->property("opened").toBool(), kWait);
            QVERIFY(m_files.files.contains(QStringLiteral("PurchaseConfirmSheet.qml")));
            QQuickItem *name = QmlHarness::findItem(m_view->window().contentItem(),
                                                    QStringLiteral("purchaseProductName"), true);
            QVERIFY(name);
            QCOMPARE(name->property("text").toString(), product.displayName);
            QTest::keyClick(&m_view->window(), buy ? Qt::Key_Return : Qt::Key_Escape);
            QCOMPARE(Await::result(answer), buy);
            QTRY_VERIFY_WITH_TIMEOUT(!sheet->property("visible").toBool(), kWait);
            QVERIFY(!confirmation.active());
        }
    }

    // The rest notice: shown at the start when the server has already called a rest, gone when it is
    // lifted, and back when it is called again.
    void restNoticeOnAStartWithTheRestCalled() {
        const QString phone = QStringLiteral("13800138302");
        QVERIFY2(start(phone, true), qPrintable(m_view->error()));
        QTRY_VERIFY_WITH_TIMEOUT(gate() && gate()->youth()->overlayShown(), kWait);
        QQuickItem *window = m_view->window().contentItem();
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(window, QStringLiteral("restTitle")).value(0), kWait);
        QObject *rest = loaded("youthRestLoader");
        QVERIFY(rest);
        QTRY_VERIFY_WITH_TIMEOUT(rest->property("opened").toBool(), kWait);
        QCOMPARE(QmlHarness::topModalPopup(m_view->window()),
                 rest->property("contentItem").value<QQuickItem *>()->parentItem());
        QTest::keyClick(&m_view->window(), Qt::Key_Escape); // it has no way out of its own
        QVERIFY(QmlHarness::waitAtRest(m_view->window()));
        QVERIFY(rest->property("visible").toBool());

        callRest(*m_service, phone, false);
        Await::result(gate()->youth()->heartbeat());
        QVERIFY(!gate()->youth()->overlayShown());
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(window, QStringLiteral("restTitle")).isEmpty(), kWait);

        callRest(*m_service, phone, true);
        Await::result(gate()->youth()->heartbeat());
        QVERIFY(gate()->youth()->overlayShown());
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(window, QStringLiteral("restTitle")).value(0), kWait);
        QQuickItem *message = visibleNamed(window, QStringLiteral("restMessage")).value(0);
        QVERIFY(message);
        QCOMPARE(message->property("text").toString(), gate()->youth()->overlayMessage());
        QVERIFY(!message->property("text").toString().isEmpty());
    }
};

QTEST_MAIN(TestSignedInStart)
#include "tst_signedinstart.moc"
