// One copy of the app per profile, with real processes of the app: of starts at once one holds the profile;
// the others and a later start (through a symlinked home: the same profile) raise its window and end with
// status 0. A lock naming no copy that answers on the profile is taken over.
#include "DevServer.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// What the profile's lock holds before the starts.
enum class Lock { None, Killed, Empty, Garbled, Foreign };
Q_DECLARE_METATYPE(Lock)

class TestOnePerProfile : public QObject {
    Q_OBJECT

private:
    DevServer m_server;
    std::unique_ptr<QTemporaryDir> m_home;

    QString lockPath(const QString &in = {}) const {
        return m_home->filePath(in + QStringLiteral("data/Quorvel/Quorvel/instance.lock"));
    }
    // The process the profile's lock names; 0 while there is none.
    qint64 holder(const QString &in = {}) const {
        qint64 pid = 0;
        QString host, name;
        return QLockFile(lockPath(in)).getLockInfo(&pid, &host, &name) ? pid : 0;
    }
    std::unique_ptr<QProcess> start(const QString &in = {}) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *unset : {"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"})
            environment.remove(QString::fromLatin1(unset));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quorvel.app.debug=true"));
        environment.insert(QStringLiteral("HOME"), m_home->path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(in + QStringLiteral("data")));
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
        QTest::addColumn<Lock>("lock");
        QTest::newRow("first running") << Lock::None;
        QTest::newRow("a killed copy's lock taken over") << Lock::Killed;
        QTest::newRow("an empty lock taken over") << Lock::Empty;
        QTest::newRow("a garbled lock taken over") << Lock::Garbled;
        QTest::newRow("a lock naming a copy on another profile") << Lock::Foreign;
    }
    void secondStartRaisesTheFirst() {
        QFETCH(Lock, lock);
        QVERIFY(QFile::link(m_home->path(), m_home->filePath(QStringLiteral("link"))));
        QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("data/Quorvel/Quorvel"))));
        QFile damaged(lockPath());
        if (lock == Lock::Empty || lock == Lock::Garbled)
            QVERIFY(damaged.open(QIODevice::WriteOnly) &&
                    damaged.write(lock == Lock::Empty ? "" : "\xff\x01#\n") >= 0);
        damaged.close();
        // A copy killed on this profile, or one running on another whose lock is copied here.
        std::unique_ptr<QProcess> other;
        if (lock == Lock::Killed || lock == Lock::Foreign) {
            const QString in = lock == Lock::Killed ? QString() : QStringLiteral("other/");
            other = start(in);
            QTRY_COMPARE_WITH_TIMEOUT(holder(in), other->processId(), 30000);
            if (lock == Lock::Killed)
                other->kill();
            QVERIFY(lock == Lock::Killed ? other->waitForFinished(10000)
                                         : QFile::copy(lockPath(in), lockPath()));
        }

        // Of three starts at once, one holds the profile and runs; the others asked it to raise its window.
        const std::unique_ptr<QProcess> starts[] = {start(), start(), start()};
        const auto outcomes = [&] {
            QStringList seen;
            for (const auto &app : starts)
                seen << (app->state() == QProcess::NotRunning ? QString::number(app->exitCode()) : "running");
            seen.sort();
            return seen.join(u' ');
        };
        QTRY_COMPARE_WITH_TIMEOUT(outcomes(), QStringLiteral("0 0 running"), 30000);
        QProcess *first = nullptr;
        for (const auto &app : starts)
            first = app->state() == QProcess::Running ? app.get() : first;

        std::unique_ptr<QProcess> second = start(QStringLiteral("link/"));
        const bool ended = second->waitForFinished(30000);
        end(*second);
        QVERIFY2(ended, "a second copy runs on the profile");
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);

        QString said;
        QTRY_VERIFY_WITH_TIMEOUT((said += QString::fromLocal8Bit(first->readAllStandardError()))
                                     .contains(QStringLiteral("the window comes to the front")),
                                 20000);
        // A lock that named no copy of the profile is said to be taken over.
        QCOMPARE(said.contains(QStringLiteral("taken over")), lock >= Lock::Empty);
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(holder(), first->processId());
        end(*first);
        if (other)
            end(*other);
    }
};

QTEST_MAIN(TestOnePerProfile)
#include "tst_oneperprofile.moc"
