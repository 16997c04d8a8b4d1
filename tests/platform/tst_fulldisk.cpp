// A full disk: every file the platform layer writes keeps its old bytes when the new ones cannot all be
// written, the writer says so (its return value and a warning naming the file), and the purchase store makes
// no purchase it could not write down. The disk is made full with a file size limit on this process.
#include "AtomicFile.h"
#include "Await.h"
#include "FileSizeLimit.h"
#include "LocalAppStore.h"
#include "PlatformLogging.h"
#include "SecretStore.h"
#include "TestPlatform.h"
#include "UserDefaults.h"

#include <QCoro/QCoroTimer>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>

namespace {

QByteArray bytesOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QCoro::Task<bool> agree(int *asked) {
    ++*asked;
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return true;
}

QList<LocalAppStore::CatalogueEntry> month() {
    const QJsonObject product{{QStringLiteral("id"), QStringLiteral("p1")},
                              {QStringLiteral("display_name"), QStringLiteral("月度会员")},
                              {QStringLiteral("display_price"), QStringLiteral("¥30.00")}};
    return LocalAppStore::parseCatalogue({{QStringLiteral("products"), QJsonArray{product}}},
                                         QStringLiteral("test"));
}

const QUuid kToken = QUuid::fromString(QStringLiteral("6f1c1f4e-2d7b-4c55-9a51-3d1f0e6b2a10"));

// A writer of one of the app's files: `before` leaves a good file at `path` (with room to spare), `after`
// tries to replace it by a larger one and says whether that was written.
struct Writer {
    std::function<void(const QString &path)> before;
    std::function<bool(const QString &path)> after;
};

} // namespace

Q_DECLARE_METATYPE(Writer)

class TestFullDisk : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oldFileKept_data() {
        QTest::addColumn<Writer>("writer");
        const QString big(4000, u'x');
        QTest::newRow("preferences") << Writer{
            [](const QString &path) { UserDefaults(path).setString(QStringLiteral("note"), "QV1"); },
            [big](const QString &path) {
                return UserDefaults(path).setString(QStringLiteral("other"), big);
            }};
        QTest::newRow("secrets") << Writer{
            [](const QString &path) {
                FileSecretStore(path).write(QStringLiteral("s"), QStringLiteral("qvl.access_token"), "tok");
            },
            [big](const QString &path) {
                return FileSecretStore(path).write(QStringLiteral("s"), QStringLiteral("qvl.refresh_token"),
                                                   big);
            }};
        QTest::newRow("purchase store")
            << Writer{[](const QString &path) {
                          int asked = 0;
                          LocalAppStore store(month(), path, [&](StoreProduct) { return agree(&asked); });
                          Await::result(store.purchase(QStringLiteral("p1"), kToken));
                      },
                      [](const QString &path) {
                          int asked = 0;
                          LocalAppStore store(month(), path, [&](StoreProduct) { return agree(&asked); });
                          try {
                              return Await::result(store.purchase(QStringLiteral("p1"), kToken))
                                  .transaction.has_value();
                          } catch (const AppStoreError &) {
                              return false;
                          }
                      }};
        QTest::newRow("any file, in parts")
            << Writer{[](const QString &path) { AtomicFile::write(path, {"old"}, lcPlatform()); },
                      [big](const QString &path) {
                          const QByteArray more = big.toLatin1();
                          return AtomicFile::write(path, {"new", more, more}, lcPlatform());
                      }};
    }
    void oldFileKept() {
        QFETCH(Writer, writer);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("profile/file.json"));
        writer.before(path);
        const QByteArray old = bytesOf(path);
        QVERIFY(!old.isEmpty());
        {
            // Room for the old file, not for the new one.
            FileSizeLimit full(old.size() + 16);
            QVERIFY(full.active());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot write ") +
                                                                  QRegularExpression::escape(path)));
            QVERIFY(!writer.after(path));
        }
        QCOMPARE(bytesOf(path), old);
        // Nothing half-written is left beside it.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
                 QStringList{QStringLiteral("file.json")});
    }

    // A purchase the store cannot write down is refused, with nothing reported bought: before the learner is
    // asked when the store's file cannot be written at all, after they agreed when the new record does not
    // fit. Either way the file keeps what it held.
    void purchaseNotRecorded_data() {
        QTest::addColumn<int>("room"); // bytes the file may grow beyond its present size
        QTest::addColumn<int>("asked");
        QTest::newRow("nothing can be written") << -1 << 0;
        QTest::newRow("the new record does not fit") << 16 << 1;
    }
    void purchaseNotRecorded() {
        QFETCH(int, room);
        QFETCH(int, asked);
        TestPlatform platform;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store-transactions.json"));
        int confirmations = 0;
        LocalAppStore store(month(), path, [&](StoreProduct) { return agree(&confirmations); });
        // The store's file as a finished purchase leaves it.
        QVERIFY(store.finish(Await::result(store.purchase(QStringLiteral("p1"), kToken)).transaction->id));
        confirmations = 0;
        const QByteArray old = bytesOf(path);
        FileSizeLimit full(room < 0 ? 0 : old.size() + room);
        QVERIFY(full.active());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot write ") +
                                                              QRegularExpression::escape(path)));
        try {
            Await::result(store.purchase(QStringLiteral("p1"), kToken));
            QFAIL("a purchase that could not be written down was made");
        } catch (const AppStoreError &error) {
            QCOMPARE(error.reason(), AppStoreError::Reason::NotRecorded);
        }
        QCOMPARE(confirmations, asked);
        QVERIFY(store.unfinished().isEmpty());
        QCOMPARE(bytesOf(path), old);
    }
};

QTEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
