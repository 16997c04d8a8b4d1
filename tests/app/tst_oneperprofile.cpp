// One copy of the app per profile, with real processes of the app: of starts at once one holds the profile;
// the others and a later start (through a symlinked home: the same profile) raise its window and end with
// status 0. Whatever a leftover lock file holds, and wherever it lies, the kernel's lock alone decides; a
// copy that does not answer is never run beside; a signal quits as Ctrl+Q does.
#include "DevServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// What the profile's lock holds before the starts.
enum class Lock { None, Killed, Empty, Garbled, Foreign, ReadOnly };
Q_DECLARE_METATYPE(Lock)
// What becomes of a running copy before a later start.
enum class Silence { Stopped, SocketRemoved };
Q_DECLARE_METATYPE(Silence)

class TestOnePerProfile : public QObject {
    Q_OBJECT

private:
    DevServer m_server;
    std::unique_ptr<QTemporaryDir> m_home;
    QStringList m_frozen; // made immutable for a row; thawed after it

    QString profile(const QString &in = {}) const {
        return m_home->filePath(in + QStringLiteral("data/Quorvel/Quorvel"));
    }
    QString lockPath(const QString &in = {}) const { return profile(in) + QStringLiteral("/instance.lock"); }
    // Whether some process holds the profile's lock now.
    bool held(const QString &in = {}) const {
        const int file = ::open(QFile::encodeName(lockPath(in)).constData(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            return false;
        const bool free = ::flock(file, LOCK_EX | LOCK_NB) == 0;
        ::close(file);
        return !free;
    }
    // Neither written nor added to, not even by root (whom permissions do not stop).
    void freeze(const QString &path) {
        m_frozen.prepend(path);
        if (::geteuid() == 0)
            QCOMPARE(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}), 0);
        else
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
    }
    std::unique_ptr<QProcess> start(const QString &in = {}, const QString &tmp = {}) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *unset : {"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"})
            environment.remove(QString::fromLatin1(unset));
        if (QDir(m_home->filePath(QStringLiteral("run"))).exists())
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home->filePath(QStringLiteral("run")));
        if (!tmp.isEmpty())
            environment.insert(QStringLiteral("TMPDIR"), tmp);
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
        ::kill(pid_t(app.processId()), SIGCONT);
        app.kill();
        app.waitForFinished();
    }
    // A copy that holds the profile and answers a later start (so its event loop runs).
    std::unique_ptr<QProcess> running() {
        std::unique_ptr<QProcess> first = start();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(held(), 30000); }();
        std::unique_ptr<QProcess> second = start();
        if (!second->waitForFinished(30000) || second->exitCode() != 0)
            end(*first);
        end(*second);
        return first;
    }

private Q_SLOTS:
    void initTestCase() { m_server.start(0); }

    void cleanup() {
        for (const QString &path : std::as_const(m_frozen))
            if (::geteuid() == 0)
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
            else
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_frozen.clear();
    }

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
        QTest::addColumn<bool>("runtimeFolder"); // XDG_RUNTIME_DIR names a folder of the user's own
        QTest::addColumn<bool>("otherTmp");      // the later start has a TMPDIR of its own
        QTest::newRow("first running") << Lock::None << false << false;
        QTest::newRow("a killed copy's lock") << Lock::Killed << false << false;
        QTest::newRow("an empty lock") << Lock::Empty << false << false;
        QTest::newRow("a garbled lock") << Lock::Garbled << false << false;
        QTest::newRow("a lock copied from a copy on another profile") << Lock::Foreign << false << false;
        QTest::newRow("a leftover lock in a folder that cannot be written")
            << Lock::ReadOnly << true << false;
        QTest::newRow("a later start with another TMPDIR") << Lock::None << false << true;
        QTest::newRow("the socket in the runtime folder, another TMPDIR") << Lock::None << true << true;
    }
    void secondStartRaisesTheFirst() {
        QFETCH(Lock, lock);
        QFETCH(bool, runtimeFolder);
        QFETCH(bool, otherTmp);
        QVERIFY(QFile::link(m_home->path(), m_home->filePath(QStringLiteral("link"))));
        QVERIFY(QDir().mkpath(profile()));
        if (runtimeFolder) {
            QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("run"))));
            QVERIFY(QFile::setPermissions(m_home->filePath(QStringLiteral("run")),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        QFile damaged(lockPath());
        if (lock == Lock::Empty || lock == Lock::Garbled || lock == Lock::ReadOnly)
            QVERIFY(damaged.open(QIODevice::WriteOnly) &&
                    damaged.write(lock == Lock::Empty ? "" : "\xff\x01#\n") >= 0);
        damaged.close();
        if (lock == Lock::ReadOnly) {
            freeze(lockPath());
            freeze(profile());
            if (QTest::currentTestFailed())
                return;
        }
        // A copy killed on this profile, or one running on another whose lock is copied here.
        std::unique_ptr<QProcess> other;
        if (lock == Lock::Killed || lock == Lock::Foreign) {
            const QString in = lock == Lock::Killed ? QString() : QStringLiteral("other/");
            other = start(in);
            QTRY_VERIFY_WITH_TIMEOUT(held(in), 30000);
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

        QTemporaryDir tmp;
        std::unique_ptr<QProcess> second = start(QStringLiteral("link/"), otherTmp ? tmp.path() : QString());
        const bool ended = second->waitForFinished(30000);
        end(*second);
        QVERIFY2(ended, "a second copy runs on the profile");
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);

        QString said;
        QTRY_VERIFY_WITH_TIMEOUT((said += QString::fromLocal8Bit(first->readAllStandardError()))
                                     .contains(QStringLiteral("the window comes to the front")),
                                 20000);
        // It holds the lock itself: it does not run unguarded.
        QVERIFY2(!said.contains(QStringLiteral("cannot lock")), qPrintable(said));
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(held());
        end(*first);
        if (other)
            end(*other);
    }

    // A copy that runs but does not answer (stopped, or its socket gone) is still the profile's: a later
    // start says so and fails.
    void aCopyThatDoesNotAnswerIsNeverRunBeside_data() {
        QTest::addColumn<Silence>("silence");
        QTest::newRow("stopped") << Silence::Stopped;
        QTest::newRow("its socket removed") << Silence::SocketRemoved;
    }
    void aCopyThatDoesNotAnswerIsNeverRunBeside() {
        QFETCH(Silence, silence);
        const std::unique_ptr<QProcess> first = running();
        QCOMPARE(first->state(), QProcess::Running);
        if (silence == Silence::Stopped)
            QCOMPARE(::kill(pid_t(first->processId()), SIGSTOP), 0);
        else
            QVERIFY(QFile::remove(profile() + QStringLiteral("/instance.socket")));

        std::unique_ptr<QProcess> second = start();
        const bool ended = second->waitForFinished(60000);
        end(*second);
        QVERIFY2(ended, "a second copy runs on the profile");
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE_NE(second->exitCode(), 0);
        QVERIFY(QString::fromLocal8Bit(second->readAllStandardError())
                    .contains(QStringLiteral("does not answer")));
        ::kill(pid_t(first->processId()), SIGCONT);
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(held());
        end(*first);
    }

    // What a desktop's logout, Ctrl+C in a terminal or a closed terminal send ends the app as Ctrl+Q does.
    void aSignalQuitsAsCtrlQDoes_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void aSignalQuitsAsCtrlQDoes() {
        QFETCH(int, signal);
        const std::unique_ptr<QProcess> app = running();
        QCOMPARE(app->state(), QProcess::Running);
        QCOMPARE(::kill(pid_t(app->processId()), signal), 0);
        const bool ended = app->waitForFinished(30000);
        end(*app);
        QVERIFY(ended);
        QCOMPARE(app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(app->exitCode(), 0);
        QVERIFY(!held());
    }
};

QTEST_MAIN(TestOnePerProfile)
#include "tst_oneperprofile.moc"
