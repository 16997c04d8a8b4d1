#include "SessionBus.h"

#include <QDBusConnection>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

// The session bus is a socket of the test's own that takes connections and never answers, until the test
// hangs up on one: a connection made on the calling thread would wait for it (for Qt's 25 s).
class TestSessionBus : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QLocalServer m_bus;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_bus.listen(m_dir.filePath(QStringLiteral("bus"))));
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                "unix:path=" + QFile::encodeName(m_dir.filePath(QStringLiteral("bus"))));
    }

    void connectsAheadOnceAndLaterAsksShareIt() {
        SessionBus::connectAhead();
        // Back here while the bus has not answered: the connection is being made on a worker thread, which
        // is still waiting for it.
        QTRY_VERIFY(m_bus.hasPendingConnections());
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 1);

        // Hung up on: the attempt ends, and its outcome is the process's session bus.
        m_bus.nextPendingConnection()->abort();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));

        // What the accessibility bridge does on the main thread: asks, and is handed the connection made
        // ahead instead of connecting (and waiting) again.
        QVERIFY(!QDBusConnection::sessionBus().isConnected());
        QVERIFY(!m_bus.waitForNewConnection(0));
    }
};

QTEST_GUILESS_MAIN(TestSessionBus)
#include "tst_sessionbus.moc"
