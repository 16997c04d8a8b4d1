// The system speech synthesizer when the app quits.

#include "SpeechSynthesizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

#ifdef __SANITIZE_ADDRESS__
// The speech daemon's client library splits a voice list of thousands of lines with strstr, whose checking
// wrapper reads the whole rest of the list at every line: connecting took over 30 s instead of 1.
extern "C" const char *__asan_default_options() {
    return "intercept_strstr=0";
}
#endif

namespace {

// The names of this process's threads.
QStringList threadNames() {
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll().trimmed()));
    }
    return names;
}

// The running processes other than this one whose environment holds `entry`: those started from this test,
// a daemon's voice modules included, when the entry is a folder of the test's own (a zombie has none).
QList<qint64> processesWith(const QByteArray &entry) {
    QList<qint64> found;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (!number || pid == QCoreApplication::applicationPid())
            continue;
        QFile environment(proc.filePath(name + QStringLiteral("/environ")));
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(entry))
            found.append(pid);
    }
    return found;
}

} // namespace

class TestSpeechSynthesizer : public QObject {
    Q_OBJECT

    // The speech daemon's runtime folder for the whole run: its client library reads it once per process.
    QTemporaryDir m_runtime;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        qunsetenv("SPEECHD_ADDRESS");
        // A daemon that never answers, as the real one before it is up (a second or two).
        QFile silent(m_runtime.filePath(QStringLiteral("silent-daemon")));
        QVERIFY(silent.open(QIODevice::WriteOnly) && silent.write("#!/bin/sh\nexec sleep 60\n") > 0);
        QVERIFY(silent.setPermissions(silent.permissions() | QFile::ExeOwner));
    }

    // The engine runs on a thread of its own, which holds its connection to the speech daemon. Quitting the
    // app ends the utterance, the thread and the engine with it (their end closes the connection); an
    // utterance after that ends unheard. A daemon the app's utterance started ends with the app, its voice
    // module too, though without an audio output its own shutdown would wait on the module for many minutes;
    // one that was running already is another program's and stays. Should that one end while the app runs,
    // the next utterance is heard all the same (through a daemon of the app's own), rather than crash in the
    // client library over the dead connection. Quitting while the app's daemon comes up does not wait for it:
    // the thread ends, and the daemon with it.
    void engineClosedAtQuit_data() {
        QTest::addColumn<QString>("daemon");  // the daemon's command
        QTest::addColumn<bool>("shared");     // whether one runs before the app speaks
        QTest::addColumn<bool>("sharedEnds"); // and ends after the first utterance
        const QString system = QStringLiteral("/usr/bin/speech-dispatcher");
        QTest::newRow("no daemon starts") << QStringLiteral("/bin/false") << false << false;
        QTest::newRow("the app starts the daemon") << system << false << false;
        QTest::newRow("a daemon runs already") << system << true << false;
        QTest::newRow("the daemon that ran already ends") << system << true << true;
        QTest::newRow("the app quits while its daemon comes up")
            << m_runtime.filePath(QStringLiteral("silent-daemon")) << false << false;
        QTest::newRow("the app quits while a daemon does not answer yet") << QString() << true << false;
    }
    void engineClosedAtQuit() {
        QFETCH(QString, daemon);
        QFETCH(bool, shared);
        QFETCH(bool, sharedEnds);
        if (!daemon.isEmpty() && !QFile::exists(daemon))
            QSKIP("speech-dispatcher is not installed");
        qputenv("SPEECHD_CMD", QFile::encodeName(daemon));
        const bool speaks = daemon == QStringLiteral("/usr/bin/speech-dispatcher");
        const QByteArray started = "XDG_RUNTIME_DIR=" + QFile::encodeName(m_runtime.path());
        const auto leftovers = qScopeGuard([started] {
            for (const qint64 pid : processesWith(started))
                ::kill(pid_t(pid), SIGKILL);
        });
        QProcess other;
        QLocalServer silent; // takes connections and answers none, as a daemon loading its modules
        if (shared) {
            // An earlier row's daemon, killed, left its socket; a new one makes it once it listens.
            const QString socket = m_runtime.filePath(QStringLiteral("speech-dispatcher/speechd.sock"));
            QFile::remove(socket);
            if (daemon.isEmpty())
                QVERIFY(silent.listen(socket));
            else
                other.start(daemon,
                            {QStringLiteral("--run-single"), QStringLiteral("--socket-path"), socket});
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);
        }
        QtSpeechSynthesizer synthesizer;
        QSignalSpy sounded(&synthesizer, &SpeechSynthesizer::started);
        QSignalSpy finished(&synthesizer, &SpeechSynthesizer::finished);
        const SpeechSynthesizer::Id first =
            synthesizer.speak({QStringLiteral("你好"), {QStringLiteral("zh-CN")}});
        QTRY_VERIFY(threadNames().contains(QStringLiteral("speech")));
        if (speaks) // the daemon has the utterance
            QTRY_VERIFY_WITH_TIMEOUT(!sounded.isEmpty(), 30000);
        if (sharedEnds) {
            other.kill(); // its module follows
            other.waitForFinished();
            const SpeechSynthesizer::Id next = synthesizer.speak({QStringLiteral("再说一次"), {}});
            QTRY_VERIFY_WITH_TIMEOUT(sounded.contains({QVariant::fromValue(next)}), 30000);
        }
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QElapsedTimer quitting;
        quitting.start();
        QCoreApplication::exec();
        // Only what the engine closes in order is waited for, never a call the daemon holds.
        QVERIFY2(quitting.elapsed() < 1000, qPrintable(QString::number(quitting.elapsed())));
        silent.close();
        // Its engine is gone once the thread has ended; the system thread itself goes a moment later.
        QTRY_VERIFY2(!threadNames().contains(QStringLiteral("speech")), qPrintable(threadNames().join(u' ')));
        QTRY_VERIFY(finished.contains({QVariant::fromValue(first)}));
        if (shared && !daemon.isEmpty() && !sharedEnds) {
            QCOMPARE(other.state(), QProcess::Running);
            other.kill(); // its module follows
            other.waitForFinished();
        }
        QTRY_VERIFY_WITH_TIMEOUT(processesWith(started).isEmpty(), 3000);
        const SpeechSynthesizer::Id after = synthesizer.speak({QStringLiteral("再见"), {}});
        QTRY_VERIFY(finished.contains({QVariant::fromValue(after)}));
        QVERIFY(!threadNames().contains(QStringLiteral("speech")));
    }
};

QTEST_GUILESS_MAIN(TestSpeechSynthesizer)
#include "tst_speechsynthesizer.moc"
