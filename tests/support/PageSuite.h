#pragma once

#include "AppSession.h"
#include "QmlHarness.h"
#include "TestPlatform.h"

#include <QObject>
#include <QQuickItem>
#include <QSize>
#include <QString>

#include <memory>

// What the suites of one page in QML share: a case's page (the platform's fakes, a signed-in session and an
// offscreen view) and the suite around it (the app's fonts, one guard that fails a case on any QML warning,
// pictures when QVL_SCREENSHOT_DIR names a folder). A suite with set-up of its own calls these slots from
// its own.
namespace QmlHarness {

// The session is signed in with the token "tok", handed to the page as its `session` and followed by the
// theme.
struct SessionPage {
    TestPlatform platform;
    AppSession session;
    std::unique_ptr<View> view;

    explicit SessionPage(QSize size);

    // A type of the app's modules, or inline QML standing for the file `url`; false with view->error() set
    // when it cannot be shown.
    bool loadType(const QString &type);
    bool loadData(const QByteArray &qml, const QUrl &url = QUrl(QStringLiteral("qrc:/tests/Scene.qml")));

    template <typename ViewModel>
    ViewModel *viewModel() const {
        return view->root()->property("viewModel").template value<ViewModel *>();
    }
    // A visible item below the page.
    QQuickItem *shown(const QString &name) const { return view->find(name, true); }
    // A visible item anywhere in the window: alerts and sheets live in its overlay, outside the page's items.
    QQuickItem *overlayItem(const QString &name) const;
};

class PageSuite : public QObject {
    Q_OBJECT

protected:
    // Also collects what this engine reports itself.
    void watch(QQmlEngine &engine);
    // Fails the case at once when QML warned since it began; every case is also checked once it has ended.
    void expectNoWarnings();
    // What QML warned since the case began, or since the last take, and a fresh start.
    QStringList takeWarnings();
    // A picture of the page's window named `name`, when pictures are asked for.
    void shoot(View &view, const QString &name);
    void shoot(SessionPage &page, const QString &name) { shoot(*page.view, name); }

protected Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    // A warning a case did not check for itself, its page's closing included, fails it here.
    void cleanup();

private:
    std::unique_ptr<WarningGuard> m_guard;
};

} // namespace QmlHarness
