/*
 * Builds a page per test case and ties one WarningGuard to the suite's life. SessionPage signs a
 * session in, points the theme at it and passes it to every loaded QML object as its `session`
 * property. The guard is made in initTestCase, emptied before each case, checked after it and
 * destroyed at the end. The other suite members use m_guard, so they need initTestCase to have run
 * first.
 */
#include "PageSuite.h"

#include "AppFonts.h"
#include "Theme.h"

#include <QGuiApplication>
#include <QTest>

namespace QmlHarness {

SessionPage::SessionPage(QSize size) : view(std::make_unique<View>(size)) {
    session.setAccessToken(QStringLiteral("tok"));
    // The page's scheme follows this session, as the app's follows its one session.
    Theme::setSession(&session);
}

bool SessionPage::loadType(const QString &type) {
    return view->loadType(type, {{QStringLiteral("session"), QVariant::fromValue(&session)}});
}

bool SessionPage::loadData(const QByteArray &qml, const QUrl &url) {
    return view->loadData(qml, {{QStringLiteral("session"), QVariant::fromValue(&session)}}, url);
}

QQuickItem *SessionPage::overlayItem(const QString &name) const {
    return findItem(view->window().contentItem(), name, true);
}

void PageSuite::watch(QQmlEngine &engine) {
    m_guard->watch(engine);
}

QStringList PageSuite::takeWarnings() {
    return m_guard->take();
}

void PageSuite::expectNoWarnings() {
    const QStringList warnings = m_guard->take();
    // On failure the case stops here, with each warning on its own line.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
}

void PageSuite::shoot(View &view, const QString &name) {
    QVERIFY(saveScreenshot(view.window(), name));
}

void PageSuite::initTestCase() {
    // Fonts go in before the guard exists, so warnings raised while installing them are not
    // collected.
    AppFonts::install(*qGuiApp);
    m_guard = std::make_unique<WarningGuard>();
}

void PageSuite::cleanupTestCase() {
    m_guard.reset();
}

void PageSuite::init() {
    // Drops warnings raised between cases, so a case is judged only on its own.
    m_guard->take();
}

void PageSuite::cleanup() {
    expectNoWarnings();
}

} // namespace QmlHarness
