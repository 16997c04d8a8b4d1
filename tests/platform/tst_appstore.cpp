/*
 * Exercises LocalAppStore and PurchaseConfirmation through their public calls: every test slot
 * gets a fresh temporary folder and TestPlatform from init, builds a store from a catalogue, a
 * transactions file under that folder and a confirmer, then buys with a fixed account token and
 * checks the result, the store's unfinished and pending lists, and what the file holds for the
 * next instance. The confirmer counts each time it is asked in m_asked, so tests can tell whether
 * a refusal came before or after the learner would have seen the sheet. Catalogue tests steer
 * LocalAppStore::loadCatalogue through the QVL_STORE_CATALOGUE variable, which cleanup clears
 * again. The last tests drive PurchaseConfirmation directly and through a QML binding to its
 * shared instance.
 */
#include "Await.h"
#include "LocalAppStore.h"
#include "PurchaseConfirmation.h"
#include "QmlHarness.h"
#include "TestPlatform.h"

#include <QCoro/QCoroTimer>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <set>

namespace {

// Every purchase in this file carries this token, so a transaction can be checked to have kept the
// token it was bought with.
const QUuid kToken = QUuid::fromString(QStringLiteral("6f1c1f4e-2d7b-4c55-9a51-3d1f0e6b2a10"));

// The zero-length sleep suspends the coroutine, so the answer arrives on a later event-loop turn
// rather than at once, as a real sheet's answer would.
QCoro::Task<bool> answerLater(bool yes) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return yes;
}

// Holds the answer until the test calls finish on released; the shared_ptr keeps the Completion
// alive for both the store's confirmer and the test.
QCoro::Task<bool> answerWhen(std::shared_ptr<Completion> released, bool yes) {
    co_await Completion::wait(released);
    co_return yes;
}

// A store of one product of that outcome ("success", "pending", "unverified").
// A null delay: none.
QList<LocalAppStore::CatalogueEntry> oneProduct(const QString &outcome, QJsonValue delay = QJsonValue()) {
    // The outcome string goes in unchecked, so parseCatalogue alone decides whether it is usable.
    QJsonObject product{{QStringLiteral("id"), QStringLiteral("p1")},
                        {QStringLiteral("display_name"), QStringLiteral("月度会员")},
                        {QStringLiteral("display_price"), QStringLiteral("¥30.00")},
                        {QStringLiteral("outcome"), outcome}};
    // A null delay leaves the key out entirely rather than writing a JSON null.
    if (!delay.isNull())
        product.insert(QStringLiteral("approve_after_seconds"), delay);
    return LocalAppStore::parseCatalogue({{QStringLiteral("products"), QJsonArray{product}}},
                                         QStringLiteral("test"));
}

// Flattens an entry to "id|name|price|outcome" so catalogues compare as string lists; the array
// index assumes the outcome enum runs success, pending, unverified in that order.
QString describe(const LocalAppStore::CatalogueEntry &entry) {
    static const char *outcomes[] = {"success", "pending", "unverified"};
    return QStringList{entry.product.id, entry.product.displayName, entry.product.displayPrice,
                       QString::fromLatin1(outcomes[int(entry.outcome)])}
        .join(u'|');
}

} // namespace

// Needed so the enum can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(PurchaseResult::Kind)

class TestAppStore : public QObject {
    Q_OBJECT

private:
    // Recreated by init for each test row, so no transactions file carries over between rows.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Its clock is what purchase dates are compared with and what approval advances past a due
    // time.
    std::unique_ptr<TestPlatform> m_platform;
    // Number of times any confirmer made by answering was called; reset in init.
    int m_asked = 0;

    // The file sits in a "store" subfolder, which refused and finishNotRecorded block by putting a
    // plain file named "store" in its place.
    QString path() const { return m_dir->filePath(QStringLiteral("store/transactions.json")); }

    // The count goes up when the store calls the confirmer, before any answer, so a store that
    // never asks leaves m_asked at 0.
    AppStore::Confirmer answering(bool yes) {
        return [this, yes](StoreProduct) {
            ++m_asked;
            return answerLater(yes);
        };
    }
    std::unique_ptr<LocalAppStore> makeStore(QList<LocalAppStore::CatalogueEntry> catalogue,
                                             bool confirm = true) {
        return std::make_unique<LocalAppStore>(std::move(catalogue), path(), answering(confirm));
    }
    // Await::result runs the purchase to completion and rethrows an AppStoreError from it, which
    // QVERIFY_THROWS_EXCEPTION relies on.
    static PurchaseResult buy(AppStore &store, const QString &productId = QStringLiteral("p1")) {
        return Await::result(store.purchase(productId, kToken));
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_platform = std::make_unique<TestPlatform>();
        m_asked = 0;
    }
    // Clearing the variable keeps an override file from one catalogue row from reaching later rows
    // and tests.
    void cleanup() {
        qunsetenv("QVL_STORE_CATALOGUE");
        m_platform.reset();
        m_dir.reset();
    }

    // The compiled-in catalogue merged by product id with the file QVL_STORE_CATALOGUE names; unusable
    // entries are reported and left out.
    void catalogue_data() {
        // A null file means no override is written and the variable stays unset.
        QTest::addColumn<QByteArray>("file"); // null: no override
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<int>("warnings");

        const QStringList builtIn{QStringLiteral("qvl.member.month|月度会员|¥30.00|success"),
                                  QStringLiteral("qvl.member.quarter|季度会员|¥78.00|success"),
                                  QStringLiteral("qvl.member.year|年度会员|¥258.00|success")};
        QTest::newRow("compiled in") << QByteArray() << builtIn << QString() << 0;
        // An override with a known id replaces that entry in place, so month stays first; a new id
        // is appended after the compiled-in ones.
        QStringList merged = builtIn;
        merged[0] = QStringLiteral("qvl.member.month|月度会员|¥30.00|pending");
        merged << QStringLiteral("x.extra|试用|¥1.00|unverified");
        QTest::newRow("replaced and added") << QByteArray(R"({"products": [
                {"id": "qvl.member.month", "display_name": "月度会员", "display_price": "¥30.00",
                 "outcome": "pending", "approve_after_seconds": 20},
                {"id": "x.extra", "display_name": "试用", "display_price": "¥1.00", "outcome": "unverified"}]})")
                                            << merged << QString() << 0;
        // Five entries are unusable (no price or outcome, a misspelled outcome, no outcome, a
        // negative delay, a bare number), one warning each; the broken month does not displace the
        // compiled-in one.
        QTest::newRow("unusable entries") << QByteArray(R"({"products": [
                {"id": "qvl.member.month", "display_name": "月度会员"},
                {"id": "x.a", "display_name": "A", "display_price": "¥1", "outcome": "pendng"},
                {"id": "x.b", "display_name": "B", "display_price": "¥1", "approve_after_seconds": 5},
                {"id": "x.c", "display_name": "C", "display_price": "¥1", "outcome": "pending",
                 "approve_after_seconds": -1}, 7]})")
                                          << builtIn << QStringLiteral("left out") << 5;
        // A file that is not JSON is ignored as a whole with a single warning, leaving the
        // compiled-in catalogue.
        QTest::newRow("not JSON") << QByteArray("products=") << builtIn << QStringLiteral("ignoring") << 1;
        QTest::newRow("no product list")
            << QByteArray(R"({"items": []})") << builtIn << QStringLiteral("no \"products\"") << 1;
    }
    void catalogue() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        QFETCH(QString, warning);
        QFETCH(int, warnings);
        if (!file.isNull()) {
            QFile override(m_dir->filePath(QStringLiteral("catalogue.json")));
            QVERIFY(override.open(QIODevice::WriteOnly));
            override.write(file);
            override.close();
            qputenv("QVL_STORE_CATALOGUE", override.fileName().toUtf8());
        }
        // One ignoreMessage per expected warning: each swallows one matching message, and QTest
        // fails the row if any expected message never comes.
        for (int i = 0; i < warnings; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
        QStringList described;
        for (const auto &entry : LocalAppStore::loadCatalogue())
            described << describe(entry);
        QCOMPARE(described, expected);
    }

    // Unknown ids are skipped and the rest come back in the order asked: three ids give two
    // products, year before month.
    void productsInOrderAsked() {
        auto store = makeStore(LocalAppStore::loadCatalogue());
        const QList<StoreProduct> found = Await::result(store->products(
            {QStringLiteral("qvl.member.year"), QStringLiteral("nope"), QStringLiteral("qvl.member.month")}));
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0], (StoreProduct{QStringLiteral("qvl.member.year"), QStringLiteral("年度会员"),
                                         QStringLiteral("¥258.00")}));
        QCOMPARE(found[1].id, QStringLiteral("qvl.member.month"));
    }

    void outcomes_data() {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<PurchaseResult::Kind>("kind");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<int>("pending");

        QTest::newRow("success") << "success" << true << PurchaseResult::Kind::Success << true << 0;
        QTest::newRow("unverified") << "unverified" << true << PurchaseResult::Kind::Success << false << 0;
        QTest::newRow("pending") << "pending" << true << PurchaseResult::Kind::Pending << false << 1;
        // A declined sheet still counts as asked once; no outcome from the catalogue is applied.
        QTest::newRow("declined") << "success" << false << PurchaseResult::Kind::UserCancelled << false << 0;
        QTest::newRow("pending declined")
            << "pending" << false << PurchaseResult::Kind::UserCancelled << false << 0;
    }
    void outcomes() {
        QFETCH(QString, outcome);
        QFETCH(bool, confirm);
        QFETCH(PurchaseResult::Kind, kind);
        QFETCH(bool, verified);
        QFETCH(int, pending);
        auto store = makeStore(oneProduct(outcome), confirm);
        const PurchaseResult result = buy(*store);
        QCOMPARE(m_asked, 1);
        QCOMPARE(result.kind, kind);
        QCOMPARE(store->pending().size(), pending);
        // Only Success carries a transaction; a pending purchase shows up in pending() and never
        // in unfinished().
        if (kind != PurchaseResult::Kind::Success) {
            QVERIFY(!result.transaction);
            QVERIFY(store->unfinished().isEmpty());
            return;
        }
        QVERIFY(result.transaction);
        const StoreTransaction &transaction = *result.transaction;
        QVERIFY(transaction.id > 0);
        QCOMPARE(transaction.productId, QStringLiteral("p1"));
        QCOMPARE(transaction.appAccountToken, kToken);
        // Exact equality: the purchase date is the test clock's current time.
        QCOMPARE(transaction.purchaseDate, m_platform->clock->now());
        QCOMPARE(transaction.verified, verified);
        // A successful purchase, verified or not, stays unfinished until finish is called for it.
        QCOMPARE(store->unfinished(), QList<StoreTransaction>{transaction});
    }

    // Nothing is bought, and nothing recorded, when the purchase cannot be run or kept.
    void refused_data() {
        QTest::addColumn<QString>("productId");
        QTest::addColumn<bool>("withConfirmer");
        QTest::addColumn<bool>("unwritable");
        QTest::addColumn<int>("asked");

        QTest::newRow("unknown product") << "p2" << true << false << 0;
        QTest::newRow("no confirmer") << "p1" << false << false << 0;
        // Found out before the learner is asked.
        QTest::newRow("record not kept") << "p1" << true << true << 0;
    }
    void refused() {
        QFETCH(QString, productId);
        QFETCH(bool, withConfirmer);
        QFETCH(bool, unwritable);
        QFETCH(int, asked);
        QString file = path();
        if (unwritable) { // the store's folder is taken by a plain file
            QFile blocker(m_dir->filePath(QStringLiteral("store")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot create")));
        }
        // A default-constructed Confirmer is empty, which the store treats as unable to ask.
        LocalAppStore store(oneProduct(QStringLiteral("success")), file,
                            withConfirmer ? answering(true) : AppStore::Confirmer());
        QVERIFY_THROWS_EXCEPTION(AppStoreError, buy(store, productId));
        QCOMPARE(m_asked, asked);
        QVERIFY(store.unfinished().isEmpty());
    }

    // One purchase sheet at a time; the next purchase may start once it is answered.
    void onePurchaseAtATime() {
        // The first purchase is started but not awaited; it waits in answerWhen, so its sheet is
        // still open when the second buy throws.
        auto released = std::make_shared<Completion>();
        LocalAppStore store(oneProduct(QStringLiteral("success")), path(),
                            [released](StoreProduct) { return answerWhen(released, true); });
        auto first = store.purchase(QStringLiteral("p1"), kToken);
        QVERIFY_THROWS_EXCEPTION(AppStoreError, buy(store));
        // Releasing the answer lets the first purchase finish; after it, a new purchase is
        // accepted, giving two unfinished transactions.
        released->finish();
        QCOMPARE(Await::result(first).kind, PurchaseResult::Kind::Success);
        QCOMPARE(buy(store).kind, PurchaseResult::Kind::Success);
        QCOMPARE(store.unfinished().size(), 2);
    }

    // Unfinished purchases survive a new instance, finished ones do not, and ids never repeat, also once
    // every transaction was finished. Each instance reads what the one before wrote, also before anything was
    // bought, without setting any of it aside or printing anything.
    void persistence() {
        // Any warning at all fails this test, which is how "without printing anything" is held.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        // A declined purchase on a store whose file does not yet exist, so the next instance
        // starts from whatever that store left.
        QCOMPARE(buy(*makeStore(oneProduct(QStringLiteral("success")), false)).kind,
                 PurchaseResult::Kind::UserCancelled);
        QList<StoreTransaction> kept;
        {
            auto store = makeStore(oneProduct(QStringLiteral("success")));
            for (int i = 0; i < 3; ++i)
                kept << *buy(*store).transaction;
            // finish succeeds once per id; a repeated id and an id never issued both return false.
            QVERIFY(store->finish(kept[1].id));
            QVERIFY(!store->finish(kept[1].id));
            QVERIFY(!store->finish(12345));
            // kept now holds the first and third purchases, the ones still unfinished.
            kept.removeAt(1);
        }
        auto reopened = makeStore(oneProduct(QStringLiteral("success")));
        QCOMPARE(reopened->unfinished(), kept);
        for (const StoreTransaction &transaction : kept)
            QVERIFY(reopened->finish(transaction.id));
        reopened = makeStore(oneProduct(QStringLiteral("success")));
        QVERIFY(reopened->unfinished().isEmpty());
        std::set<qint64> ids;
        for (int i = 0; i < 3; ++i)
            ids.insert(buy(*reopened).transaction->id);
        // Three distinct ids, the smallest above the last one kept, although every earlier
        // transaction was finished by then.
        QCOMPARE(int(ids.size()), 3);
        QVERIFY(*ids.begin() > kept.last().id);
        // Nothing was set aside, since every file read was one the store itself wrote.
        QVERIFY(!QFile::exists(path() + QStringLiteral(".corrupt")));
    }

    // Whatever of the file the store cannot take is copied aside before it is dropped (an earlier copy is
    // kept too), the log names a copy only when there is one, and without a copy nothing is written over it.
    void unreadableFile_data() {
        // One well-formed record; the rows below wrap, extend or cut it.
        const QByteArray good =
            R"({"id":"17","product_id":"p1","purchase_date":"2026-03-01T08:00:00.000Z",)"
            R"("app_account_token":"6f1c1f4e-2d7b-4c55-9a51-3d1f0e6b2a10","verified":true})";
        QTest::addColumn<QByteArray>("content"); // null: a folder where the file should be
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("copy"); // empty: none can be made
        // Records in an object instead of a list: nothing can be taken, and the whole file is
        // copied to .corrupt.
        QTest::newRow("another shape") << R"({"transactions":{"a":)" + good + "}}" << 0 << ".corrupt";
        QTest::newRow("wrong types, unknown field")
            << R"({"transactions":[)" + good + R"(,{"id":19}],"refunds":[1]})" << 1 << ".corrupt";
        QTest::newRow("a field kept nowhere")
            << "{\"transactions\":[" + good.chopped(1) + R"(,"note":"x"}]})" << 1 << ".corrupt";
        // The first 40 bytes are cut-off JSON; since .corrupt already holds an older copy, the new
        // one goes to .corrupt.2.
        QTest::newRow("beside an earlier copy") << good.left(40) << 0 << ".corrupt.2";
        QTest::newRow("unreadable") << QByteArray() << 0 << QString();
    }
    void unreadableFile() {
        QFETCH(QByteArray, content);
        QFETCH(int, kept);
        QFETCH(QString, copy);
        // For the null row the directory is made at the file's own path, so the store meets a
        // folder where its file should be.
        QVERIFY(QDir().mkpath(content.isNull() ? path() : QFileInfo(path()).absolutePath()));
        QFile file(path()), older(path() + QStringLiteral(".corrupt"));
        QVERIFY(content.isNull() || (file.open(QIODevice::WriteOnly) && file.write(content) && file.flush()));
        // Only the .corrupt.2 row writes the older copy beforehand.
        QVERIFY(!copy.endsWith(u'2') ||
                (older.open(QIODevice::WriteOnly) && older.write("older") && older.flush()));
        // With a copy the warning must end in "kept as" and the copy's full path; without one it
        // must say "no copy" and never "kept as", which the leading lookahead checks.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(copy.isEmpty()
                                                    ? QStringLiteral("^(?!.*kept as).*no copy")
                                                    : QStringLiteral("kept as ") +
                                                          QRegularExpression::escape(path() + copy) + u'$'));
        auto store = makeStore(oneProduct(QStringLiteral("success")));
        QCOMPARE(store->unfinished().size(), kept);
        // With no copy made, the store refuses to write over what it could not read, so the
        // purchase throws.
        if (copy.isEmpty()) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not writing over")));
            QVERIFY_THROWS_EXCEPTION(AppStoreError, buy(*store));
            return;
        }
        // The purchase rewrites the store's file, while the copy keeps the original bytes exactly.
        QCOMPARE(buy(*store).kind, PurchaseResult::Kind::Success);
        QFile copied(path() + copy);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), content);
    }

    // A finish that cannot be recorded leaves the transaction unfinished.
    void finishNotRecorded() {
        auto store = makeStore(oneProduct(QStringLiteral("success")));
        const qint64 id = buy(*store).transaction->id;
        // The store folder is replaced by a plain file after the purchase, so the next write
        // cannot create its file.
        QVERIFY(QDir(m_dir->filePath(QStringLiteral("store"))).removeRecursively());
        QFile blocker(m_dir->filePath(QStringLiteral("store")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot create")));
        QVERIFY(!store->finish(id));
        QCOMPARE(store->unfinished().size(), 1);
    }

    // A pending purchase approved later is reported once, as a verified unfinished transaction of its token,
    // also when the approval falls due while the app was closed.
    void approval_data() {
        // Delay in seconds before a pending purchase approves itself; null means only
        // approvePending approves it.
        QTest::addColumn<QJsonValue>("delay");
        QTest::addColumn<bool>("restart");

        QTest::newRow("by hand") << QJsonValue() << false;
        QTest::newRow("after its delay") << QJsonValue(0.05) << false;
        QTest::newRow("due after a restart") << QJsonValue(3600) << true;
    }
    void approval() {
        QFETCH(QJsonValue, delay);
        QFETCH(bool, restart);
        auto store = makeStore(oneProduct(QStringLiteral("pending"), delay));
        QCOMPARE(buy(*store).kind, PurchaseResult::Kind::Pending);
        const qint64 id = store->pending().first().id;
        if (restart) {
            store.reset();
            // 3601 seconds takes the clock past the 3600-second delay while no store exists, so
            // the new instance must find the approval due on its own.
            m_platform->clock->advance(3601);
            store = makeStore(oneProduct(QStringLiteral("pending"), delay));
        }
        QSignalSpy approved(store.get(), &AppStore::purchaseApproved);
        // approvePending returns how many purchases it approved, here the single pending one.
        if (delay.isNull())
            QCOMPARE(store->approvePending(), 1);
        else
            QVERIFY(approved.wait(2000));
        QCOMPARE(approved.size(), 1);
        const auto transaction = approved.first().first().value<StoreTransaction>();
        QCOMPARE(transaction.id, id);
        QCOMPARE(transaction.appAccountToken, kToken);
        QVERIFY(transaction.verified);
        QCOMPARE(store->unfinished(), QList<StoreTransaction>{transaction});
        QVERIFY(store->pending().isEmpty());
        // A fresh store with an empty catalogue still lists the approved transaction, so the
        // approval was written to the file.
        QCOMPARE(makeStore({})->unfinished(), QList<StoreTransaction>{transaction});
        QTest::qWait(100); // time is the point: no second approval follows
        QCOMPARE(approved.size(), 1);
    }

    // The sheet's answer, and a sheet that goes away unanswered, which buys nothing.
    void confirmation_data() {
        QTest::addColumn<int>("answer"); // 0 accept, 1 decline, 2 the confirmation object destroyed
        QTest::addColumn<bool>("expected");

        QTest::newRow("accepted") << 0 << true;
        QTest::newRow("declined") << 1 << false;
        QTest::newRow("gone") << 2 << false;
    }
    void confirmation() {
        QFETCH(int, answer);
        QFETCH(bool, expected);
        auto confirmation = std::make_unique<PurchaseConfirmation>(nullptr);
        AppStore::Confirmer confirmer = confirmation->confirmer();
        // With no question open, asking about an empty product throws; the same call while a
        // question is open answers false instead.
        QVERIFY_THROWS_EXCEPTION(AppStoreError, Await::result(confirmer({})));

        // Expected to fire twice: once when the question opens and once when it is answered.
        QSignalSpy active(confirmation.get(), &PurchaseConfirmation::activeChanged);
        auto asked = confirmer({QStringLiteral("p1"), QStringLiteral("月度会员"), QStringLiteral("¥30.00")});
        QVERIFY(confirmation->active());
        QCOMPARE(confirmation->productName(), QStringLiteral("月度会员"));
        QCOMPARE(confirmation->displayPrice(), QStringLiteral("¥30.00"));
        QVERIFY(!Await::result(confirmer({}))); // a second question while one is open
        if (answer == 0)
            confirmation->accept();
        else if (answer == 1)
            confirmation->decline();
        else
            confirmation.reset();
        QCOMPARE(Await::result(asked), expected);
        if (confirmation) {
            QVERIFY(!confirmation->active());
            QCOMPARE(active.size(), 2);
        } else {
            // The confirmer copied out earlier stays callable after the object is gone and answers
            // false.
            QVERIFY(!Await::result(confirmer({})));
        }
    }

    // A QML sheet bound to the shared confirmation is what lets the app's store ask.
    void sheetInQml() {
        // The process-wide instance, which the QML below reaches as PurchaseConfirmation from
        // Quorvel.Platform.
        PurchaseConfirmation &shared = PurchaseConfirmation::shared();
        QVERIFY_THROWS_EXCEPTION(AppStoreError, Await::result(shared.confirm({})));
        // Collects QML warnings so the test can require there were none.
        QmlHarness::WarningGuard guard;
        QmlHarness::View view(QSize(200, 100));
        QVERIFY2(view.loadData(R"(import QtQuick
import Quorvel.Platform
Item {
    property bool shown: PurchaseConfirmation.active
    property string name: PurchaseConfirmation.productName
})"),
                 qPrintable(view.error()));
        auto asked =
            shared.confirm({QStringLiteral("p1"), QStringLiteral("年度会员"), QStringLiteral("¥258.00")});
        QVERIFY(view.root()->property("shown").toBool());
        QCOMPARE(view.root()->property("name").toString(), QStringLiteral("年度会员"));
        // Called by name through the meta-object, the way a QML sheet would call it.
        QMetaObject::invokeMethod(&shared, "accept");
        QVERIFY(Await::result(asked));
        QVERIFY(!view.root()->property("shown").toBool());
        QCOMPARE(guard.warnings(), QStringList());
    }
};

QTEST_MAIN(TestAppStore)
#include "tst_appstore.moc"
