// One copy of the app per profile, with two real processes of the app: a second start on the same profile
// brings the running copy's window to the front and ends with status 0, leaving the first one running and
// holding the profile; a copy that was killed leaves its lock behind, and the next start takes it over.
#include "DevServer.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestOnePerProfile : public QObject {
    Q_OBJECT

private:
    DevServer m_server;
    std::unique_ptr<QTemporaryDir> m_home;

    QString lockPath() const {
        return m_home->filePath(QStringLiteral("data/Quorvel/Quorvel/instance.lock"));
    }
    // The process the profile's lock names; 0 while there is none.
    qint64 holder() const {
        qint64 pid = 0;
        QString host, name;
        return QLockFile(lockPath()).getLockInfo(&pid, &host, &name) ? pid : 0;
    }
    std::unique_ptr<QProcess> start() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *unset : {"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"})
            environment.remove(QString::fromLatin1(unset));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quorvel.app.debug=true"));
        environment.insert(QStringLiteral("HOME"), m_home->path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home->filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("QVL_BUNDLE_INFO"),
                           m_home->filePath(QStringLiteral("bundle.json")));
        auto app = std::make_unique<QProcess>();
        app->setProcessEnvironment(environment);
        app->start(QStringLiteral(QVL_APP_EXECUTABLE), {});
        return app;
    }
    static void end(QProcess &app) {
        if (app.state() == QProcess::NotRunning)
            return;
        app.terminate();
        if (!app.waitForFinished(10000))
            app.kill();
        app.waitForFinished();
    }

private Q_SLOTS:
    void initTestCase() { m_server.start(0); }

    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        const QString base = QString::fromStdString(m_server.baseUrl());
        QFile bundle(m_home->filePath(QStringLiteral("bundle.json")));
        QVERIFY(bundle.open(QIODevice::WriteOnly));
        bundle.write(QStringLiteral(R"({"QVLApiBaseURL":"%1","QVLAiBaseURL":"%1","QVLTradeBaseURL":"%1"})")
                         .arg(base)
                         .toUtf8());
    }

    void secondStartRaisesTheFirst_data() {
        QTest::addColumn<bool>("firstKilled");
        QTest::newRow("first running") << false;
        QTest::newRow("a killed copy's lock taken over") << true;
    }
    void secondStartRaisesTheFirst() {
        QFETCH(bool, firstKilled);
        std::unique_ptr<QProcess> first = start();
        QVERIFY2(first->waitForStarted(), qPrintable(first->errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(holder(), first->processId(), 30000);
        if (firstKilled) {
            const qint64 killed = first->processId();
            first->kill();
            QVERIFY(first->waitForFinished(10000));
            QCOMPARE(holder(), killed); // its lock is still there
            first = start();
            QTRY_COMPARE_WITH_TIMEOUT(holder(), first->processId(), 30000);
        }

        std::unique_ptr<QProcess> second = start();
        const bool ended = second->waitForFinished(30000);
        end(*second);
        QVERIFY2(ended, "a second copy runs on the profile");
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);

        QString said;
        QTRY_VERIFY_WITH_TIMEOUT((said += QString::fromLocal8Bit(first->readAllStandardError()))
                                     .contains(QStringLiteral("the window comes to the front")),
                                 20000);
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(holder(), first->processId());
        end(*first);
    }
};

QTEST_MAIN(TestOnePerProfile)
#include "tst_oneperprofile.moc"
