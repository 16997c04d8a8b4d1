// Pictures of the sign-in screen in its main states, for looking at the layout: set QVL_SCREENSHOT_DIR to a
// folder (and optionally QVL_SCREENSHOT_SIZE=WIDTHxHEIGHT) and run it under any platform plugin. Without the
// folder it skips.
#include "AppSession.h"
#include "Fixtures.h"
#include "LoginViewModel.h"
#include "PageSuite.h"
#include "TestPlatform.h"

#include <QQuickItem>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <memory>

// Each row loads LoginView into a QmlHarness::View of the size read in initTestCase, drives its
// view model into one state through public calls, and saves a picture with shoot.
class TestLoginScreenshots : public QmlHarness::PageSuite {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The skip comes before PageSuite::initTestCase so nothing is set up without a folder. The
        // size is read once for all rows.
        if (QmlHarness::screenshotFolder().isEmpty())
            QSKIP("QVL_SCREENSHOT_DIR is not set");
        PageSuite::initTestCase();
        m_size = QmlHarness::screenshotSize();
    }

    void states_data() {
        QTest::addColumn<QString>("state");
        // Each state name is both the row tag and the suffix of the picture name, e.g.
        // login-countdown.
        for (const char *state :
             {"empty", "phone-focused", "countdown", "error-alert", "ready", "signing-in"})
            QTest::newRow(state) << QString::fromLatin1(state);
    }
    void states() {
        QFETCH(QString, state);

        TestPlatform platform;
        // The code request always succeeds with the fixture. The sign-in always answers 400: for
        // signing-in it is held back by after(1500) so the view is still busy at the shot;
        // otherwise it fails at once with the message that error-alert shows.
        platform.transport->on("POST", QStringLiteral("/api/v1/sms/code"),
                               FakeTransport::Reply::json(200, Fixtures::json("auth/code-sent.json")));
        // A sign-in that is still on its way when the picture is taken, or one that fails.
        platform.transport->on(
            "POST", QStringLiteral("/api/v1/auth/login"),
            state == QLatin1String("signing-in")
                ? FakeTransport::Reply::json(400, "{}").after(1500)
                : FakeTransport::Reply::json(400, R"({"message":"验证码错误，请重新输入"})"));
        AppSession session;

        QmlHarness::View shown(m_size);
        QVERIFY2(shown.loadType(QStringLiteral("LoginView"),
                                {{"session", QVariant::fromValue(&session)}, {"closable", true}}),
                 qPrintable(shown.error()));
        auto *vm = shown.root()->property("viewModel").value<LoginViewModel *>();
        QVERIFY(vm);

        if (state == QLatin1String("phone-focused")) {
            // Six of the eleven digits, so the focused field shows a partial number.
            vm->setFocus(LoginViewModel::Phone);
            vm->setPhone(QStringLiteral("138001"));
        } else if (state == QLatin1String("countdown")) {
            vm->setPhone(QStringLiteral("13800138000"));
            vm->setAgreed(true);
            vm->sendCode();
            // Waits until the countdown reads 60, so the picture shows it at its start.
            QTRY_COMPARE(vm->resendAfter(), 60);
        } else if (state == QLatin1String("error-alert")) {
            vm->setPhone(QStringLiteral("13800138000"));
            vm->setCode(QStringLiteral("246810"));
            vm->setAgreed(true);
            vm->login();
            QTRY_VERIFY(vm->alertVisible());
        } else if (state == QLatin1String("signing-in")) {
            vm->setPhone(QStringLiteral("13800138000"));
            vm->setCode(QStringLiteral("246810"));
            vm->setAgreed(true);
            vm->login();
            // Checked at once, because the delayed answer keeps the sign-in open for the picture.
            QVERIFY(vm->busy());
        } else if (state == QLatin1String("ready")) {
            vm->setPhone(QStringLiteral("13800138000"));
            vm->setCode(QStringLiteral("246810"));
            // Everything needed for sign-in is filled in, but nothing is sent.
            vm->setAgreed(true);
        }

        shoot(shown, QStringLiteral("login-") + state);
        QTRY_VERIFY_WITH_TIMEOUT(!vm->busy(), 3000); // let a sign-in under way end with its screen
    }

private:
    QSize m_size;
};

QTEST_MAIN(TestLoginScreenshots)
#include "tst_loginscreenshots.moc"
