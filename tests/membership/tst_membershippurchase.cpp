// Buying a membership through the scripted store: every way a purchase ends (its message, whether the
// transaction is finished, whether the page reloads), a new order key per tap, and no paid transaction lost:
// a failed post is handed over by a later load or after a restart, a pending purchase once approved, never
// an unverified one, never the same one twice at once, and not dropped with the page that started it.
#include "AppSession.h"
#include "Await.h"
#include "FileSizeLimit.h"
#include "MembershipPurchases.h"
#include "MembershipViewModel.h"
#include "TestPlatform.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Reply = FakeTransport::Reply;
using Answer = FakeAppStore::Answer;

// Order creation goes here; the pay and post paths below sit under order QV1, the order_no in
// orderJson.
const QString ordersPath = QStringLiteral("/api/v1/commerce/orders");
const QString payPath = ordersPath + QStringLiteral("/QV1/pay");
const QString postPath = ordersPath + QStringLiteral("/QV1/apple-transactions");
// The app account token the pay answer returns; noted() looks it up among the pending orders, and
// recoverTakes parses it as a UUID.
const QString token = QStringLiteral("7d444840-9dc0-11d1-b245-5ffdce74fad2");
// The product id in both the store catalogue and the pay answer; outcome empties the catalogue to
// make it unlisted.
const QString product = QStringLiteral("qvl.member.month");

// The order-creation answer: order QV1 for SKU m30, which matches monthSku and the paths above.
const QByteArray orderJson = R"({"order_no":"QV1","sku_id":"m30","sku_name":"学习会员月卡","amount":"30.00",)"
                             R"("channel":"apple_iap","platform":"ios","state":"Created"})";

// Leaves out apple_product_id or app_account_token when the argument is empty; outcome uses this
// for the rows where the pay answer lacks one of them.
QByteArray payJson(const QString &productId, const QString &appToken) {
    QJsonObject pay{{"order_no", "QV1"}, {"state", "Paying"}, {"channel", "apple_iap"}};
    if (!productId.isEmpty())
        pay.insert(QStringLiteral("apple_product_id"), productId);
    if (!appToken.isEmpty())
        pay.insert(QStringLiteral("app_account_token"), appToken);
    return QJsonDocument(pay).toJson(QJsonDocument::Compact);
}
// postedJson("Paid") yields {"order_no":"QV1","channel":"apple_iap","state":"Paid"}, the post
// answer the purchase reads its state from.
QByteArray postedJson(const char *state) {
    return QByteArray(R"({"order_no":"QV1","channel":"apple_iap","state":")") + state + "\"}";
}

// The SKU every purchase buys; its skuId is the first argument of purchaseEnded.
SkuItem monthSku() {
    SkuItem sku;
    sku.skuId = QStringLiteral("m30");
    sku.name = QStringLiteral("学习会员月卡");
    sku.price = QStringLiteral("30.00");
    return sku;
}

// A signed-in session over scripted services, with the good answers of a purchase queued.
struct Setup {
    TestPlatform platform;
    // Held in a unique_ptr so that failedPostRecovered can replace the session to act out a
    // restart.
    std::unique_ptr<AppSession> session = std::make_unique<AppSession>();

    // `posts`: the answers to the transaction posts, in order.
    explicit Setup(QList<Reply> posts = {Reply::json(200, postedJson("Paid"))},
                   const QByteArray &pay = payJson(product, token)) {
        // Replies for the order and the pay step are registered once; the post replies follow in
        // the order given, one per transaction post.
        session->setAccessToken(QStringLiteral("tok"));
        platform.appStore->catalogue = {{product, QStringLiteral("学习会员月卡"), QStringLiteral("¥30.00")}};
        platform.transport->on("POST", ordersPath, Reply::json(201, orderJson));
        platform.transport->on("POST", payPath, Reply::json(200, pay));
        for (const Reply &post : posts)
            platform.transport->on("POST", postPath, post);
    }
    // Looked up from the current session on each call, so after the session is replaced it follows
    // the new one.
    MembershipPurchases &purchases() { return *MembershipPurchases::forSession(*session); }
    int posts() const { return platform.transport->count(postPath); }
    // True while the pending orders hold an entry for the token, that is, while the order is still
    // noted.
    bool noted() const { return MembershipPurchases::pendingOrders().contains(token); }
};

} // namespace

// Lets Reply and Answer go into QTest data columns.
Q_DECLARE_METATYPE(Reply)
Q_DECLARE_METATYPE(Answer)

class TestMembershipPurchase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first four columns script the pay answer, whether the product is listed, the store's
    // answer and the post reply; the rest are expected results. These are the purchaseEnded
    // message, the number of posts, whether the store finished the transaction, the reload flag,
    // whether the order note is kept, and how many transactions stay unfinished.
    void outcome_data() {
        QTest::addColumn<QByteArray>("pay");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<Reply>("post");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("posts");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<bool>("reload");
        QTest::addColumn<bool>("noteKept");
        QTest::addColumn<int>("unfinished");

        const QByteArray good = payJson(product, token);
        const Reply paid = Reply::json(200, postedJson("Paid"));
        const Answer ok = Answer::success();
        // The pay-answer rows without a product id or a token, or with a token not in bare UUID
        // form (cut short or in braces), end with this text before any post, and the store is
        // never left with a transaction.
        const QString unsupported = MembershipPurchases::unsupportedText;
        // row() returns a pointer to the new QTest data row, so each row below reads *row(name) <<
        // ….
        const auto row = [](const char *name) { return &QTest::newRow(name); };

        *row("paid") << good << true << ok << paid << MembershipPurchases::paidText << 1 << true << true
                     << false << 0;
        *row("other state") << good << true << ok << Reply::json(200, postedJson("Verifying"))
                            << MembershipPurchases::processingText << 1 << true << true << false << 0;
        *row("state in other case") << good << true << ok << Reply::json(200, postedJson("paid"))
                                    << MembershipPurchases::processingText << 1 << true << true << false << 0;
        *row("no product id") << payJson({}, token) << true << ok << paid << unsupported << 0 << false
                              << false << false << 0;
        *row("no token") << payJson(product, {}) << true << ok << paid << unsupported << 0 << false << false
                         << false << 0;
        *row("token not a UUID") << payJson(product, "7d444840-9dc0-11d1-b245") << true << ok << paid
                                 << unsupported << 0 << false << false << false << 0;
        *row("token in braces") << payJson(product, "{" + token + "}") << true << ok << paid << unsupported
                                << 0 << false << false << false << 0;
        *row("not listed") << good << false << ok << paid << MembershipPurchases::notListedText << 0 << false
                           << false << false << 0;
        *row("unverified") << good << true << Answer::success(false) << paid
                           << MembershipPurchases::unverifiedText << 0 << false << false << false << 1;
        *row("pending") << good << true << Answer::pending() << paid << MembershipPurchases::pendingText << 0
                        << false << false << true << 0;
        *row("cancelled") << good << true << Answer::cancelled() << paid << QString() << 0 << false << false
                          << false << 0;
        *row("store fails") << good << true << Answer::failure(QStringLiteral("已有购买在进行")) << paid
                            << QStringLiteral("已有购买在进行") << 0 << false << false << false << 0;
        // Fault: the transaction stays the learner's until the server has it.
        *row("post refused") << good << true << ok << Reply::json(409, R"({"message":"订单已关闭"})")
                             << QStringLiteral("订单已关闭") << 1 << false << false << true << 1;
        *row("post offline") << good << true << ok << Reply::error(TransportError::Kind::NoConnection)
                             << QString() << 1 << false << false << true << 1;
    }
    // Any post state other than exactly "Paid", including "paid", still finishes and reloads but
    // reports processingText. An unverified transaction is neither posted nor finished and stays
    // unfinished. A pending one keeps its note.
    void outcome() {
        QFETCH(QByteArray, pay);
        QFETCH(bool, listed);
        QFETCH(Answer, answer);
        QFETCH(Reply, post);
        QFETCH(QString, message);
        QFETCH(int, posts);
        QFETCH(bool, finished);
        QFETCH(bool, reload);
        QFETCH(bool, noteKept);
        QFETCH(int, unfinished);

        // Only one post reply is scripted, for the one purchase made.
        Setup setup({post}, pay);
        FakeAppStore &store = *setup.platform.appStore;
        if (!listed)
            store.catalogue.clear();
        // The store gives the single answer from the row to the one purchase.
        store.answers = {answer};
        MembershipPurchases &purchases = setup.purchases();
        QSignalSpy ended(&purchases, &MembershipPurchases::purchaseEnded);
        QSignalSpy buying(&purchases, &MembershipPurchases::buyingSkuChanged);

        Await::result(purchases.runBuy(monthSku()));

        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().at(0).toString(), QStringLiteral("m30"));
        if (post.failure) // the transport's own text, whatever it is, as long as there is one
            QVERIFY(!ended.first().at(1).toString().isEmpty());
        else
            QCOMPARE(ended.first().at(1).toString(), message);
        QCOMPARE(ended.first().at(2).toBool(), reload);
        // buyingSkuChanged fires twice: once when buying starts and once when it ends, on every
        // path including early refusals.
        QCOMPARE(buying.size(), 2);
        QVERIFY(!purchases.isBuying());
        QCOMPARE(setup.posts(), posts);
        // The store's finished list is non-empty exactly when the row expects the transaction to
        // be finished.
        QCOMPARE(store.finished.isEmpty(), !finished);
        QCOMPARE(store.unfinished().size(), unfinished);
        QCOMPARE(setup.noted(), noteKept);
        if (posts > 0) {
            const QByteArray body = setup.platform.transport->requestsTo(postPath).first().body;
            // The post body carries only the transaction id. The store's nextId has moved past the
            // id it gave this purchase, so that id is nextId - 1.
            QCOMPARE(body, "{\"transaction_id\":\"" + QByteArray::number(store.nextId - 1) + "\"}");
        }
    }

    // A purchase that cannot be written down on this computer is not made, and the learner is told why: when
    // its order note cannot be written (a full disk; the store is never asked), or when the store cannot
    // write its record.
    void notRecorded_data() {
        QTest::addColumn<bool>("noteFails");
        QTest::addColumn<int>("asked");
        QTest::newRow("the order note") << true << 0;
        QTest::newRow("the store's record") << false << 1;
    }
    // Preferences are written to a file in a temporary directory through an override, with one
    // value already stored. stored keeps the file's bytes so a failed note can be shown to leave
    // them unchanged.
    void notRecorded() {
        QFETCH(bool, noteFails);
        QFETCH(int, asked);
        Setup setup;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        auto defaults = std::make_shared<UserDefaults>(path);
        defaults->setString(QStringLiteral("qvl.status"), QStringLiteral("Active"));
        Platform::Services services;
        services.userDefaults = defaults;
        Platform::Override onDisk(services);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        file.close();
        // In the row where the note can be written, the store itself answers NotRecorded; in the
        // other row it is never asked.
        setup.platform.appStore->answers = {
            Answer::failure(QStringLiteral("本机无法保存购买记录"), AppStoreError::Reason::NotRecorded)};
        MembershipPurchases &purchases = setup.purchases();
        QSignalSpy ended(&purchases, &MembershipPurchases::purchaseEnded);
        {
            // While `full` is engaged, a size limit of 0 is in force and the warning is expected;
            // the block ends the limit before the checks read the file.
            std::optional<FileSizeLimit> full;
            if (noteFails) {
                full.emplace(0);
                QVERIFY(full->active());
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot write")));
            }
            Await::result(purchases.runBuy(monthSku()));
        }
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().at(1).toString(), MembershipPurchases::notRecordedText);
        // The store is asked 0 or 1 times, as the row sets; in neither case is anything posted or
        // noted.
        QCOMPARE(setup.platform.appStore->purchases.size(), asked);
        QCOMPARE(setup.posts(), 0);
        QVERIFY(!setup.noted());
        if (noteFails) { // the preferences as they were
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), stored);
        }
    }

    // Every tap makes a new order key; a tap while a purchase runs starts nothing.
    void newKeyPerTap() {
        Setup setup;
        setup.platform.appStore->answers = {Answer::cancelled()};
        MembershipPurchases &purchases = setup.purchases();
        Await::result(purchases.runBuy(monthSku()));
        // The second purchase is left running; a buy() tapped while it runs returns false and
        // creates no order.
        auto second = purchases.runBuy(monthSku());
        QVERIFY(!purchases.buy(monthSku()));
        Await::result(second);

        // Only the two runBuy calls created orders; the refused tap added none.
        const QList<HttpRequest> orders = setup.platform.transport->requestsTo(ordersPath);
        QCOMPARE(orders.size(), 2);
        QStringList keys;
        for (const HttpRequest &request : orders)
            keys << QJsonDocument::fromJson(request.body)["idempotency_key"].toString();
        // Each key is "ios-" followed by an upper-case UUID.
        const QRegularExpression form(QStringLiteral("^ios-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                                     "[0-9A-F]{12}$"));
        QVERIFY2(form.match(keys[0]).hasMatch() && form.match(keys[1]).hasMatch(),
                 qPrintable(keys.join(' ')));
        QVERIFY(keys[0] != keys[1]);
    }

    // A post that failed leaves the transaction unfinished and its order noted; the next hand-over, in this
    // run or after a restart, posts it, finishes it and drops the note. A failed hand-over keeps both.
    void failedPostRecovered_data() {
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("recoveryFails");
        QTest::newRow("next load") << false << false;
        QTest::newRow("after a restart") << true << false;
        QTest::newRow("recovery fails too") << false << true;
    }
    void failedPostRecovered() {
        QFETCH(bool, restart);
        QFETCH(bool, recoveryFails);
        // The purchase's own post gets 503. The recovery's post gets 200, or 502 when the row
        // makes recovery fail too.
        Setup setup({Reply::json(503, R"({"message":"维护中"})"),
                     Reply::json(recoveryFails ? 502 : 200, postedJson("Paid"))});
        FakeAppStore &store = *setup.platform.appStore;
        // The failed post leaves one unfinished transaction and keeps the order noted.
        Await::result(setup.purchases().runBuy(monthSku()));
        QCOMPARE(store.unfinished().size(), 1);
        QVERIFY(store.finished.isEmpty());
        QVERIFY(setup.noted());

        // A fresh session in place of the old one; the transaction and its note must still be
        // found.
        if (restart)
            setup.session = std::make_unique<AppSession>();
        MembershipPurchases &purchases = setup.purchases();
        QSignalSpy reloadDue(&purchases, &MembershipPurchases::reloadDue);
        // runRecover returns how many transactions it handed over: 1 after a successful post, 0
        // when the post fails.
        QCOMPARE(Await::result(purchases.runRecover()), recoveryFails ? 0 : 1);

        // Two posts: the purchase's failed one and the recovery's.
        QCOMPARE(setup.posts(), 2);
        QCOMPARE(store.unfinished().isEmpty(), !recoveryFails);
        QCOMPARE(setup.noted(), recoveryFails);
        // reloadDue fires only when something was handed over.
        QCOMPARE(reloadDue.size(), recoveryFails ? 0 : 1);
        // Nothing left: a further hand-over posts nothing.
        if (!recoveryFails) {
            QCOMPARE(Await::result(purchases.runRecover()), 0);
            QCOMPARE(setup.posts(), 2);
        }
    }

    // Which left-over transactions a hand-over takes: verified ones with a noted order only.
    void recoverTakes_data() {
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("noted");
        QTest::addColumn<bool>("finishFails");
        QTest::addColumn<int>("posts");
        QTest::addColumn<bool>("noteKept");
        QTest::newRow("verified, noted") << true << true << false << 1 << false;
        QTest::newRow("unverified, noted") << false << true << false << 0 << true;
        QTest::newRow("verified, no order") << true << false << false << 0 << false;
        // The server has it but the store kept it: the note stays so that it is posted and finished again.
        QTest::newRow("finish fails") << true << true << true << 1 << true;
    }
    void recoverTakes() {
        QFETCH(bool, verified);
        QFETCH(bool, noted);
        QFETCH(bool, finishFails);
        QFETCH(int, posts);
        QFETCH(bool, noteKept);
        Setup setup;
        FakeAppStore &store = *setup.platform.appStore;
        // With failFinish set, the store keeps the transaction even after the server accepted it.
        store.failFinish = finishFails;
        // A left-over transaction for the same product and token, verified or not as the row sets.
        store.addTransaction(product, QUuid::fromString(token), verified);
        // The note is written directly into the preferences as a JSON object mapping the token to
        // order QV1.
        if (noted)
            setup.platform.defaults->setString(MembershipPurchases::pendingOrdersKey,
                                               QStringLiteral(R"({"%1":"QV1"})").arg(token));

        Await::result(setup.purchases().runRecover());
        QCOMPARE(setup.posts(), posts);
        QCOMPARE(store.finished.size(), posts);
        // The transaction leaves the unfinished list only when it was posted and finishing it
        // worked.
        QCOMPARE(store.unfinished().size(), posts == 1 && !finishFails ? 0 : 1);
        QCOMPARE(setup.noted(), noteKept);
    }

    // A pending purchase approved later is handed over without anyone asking, and the pages are told.
    void pendingApprovedLater() {
        Setup setup;
        FakeAppStore &store = *setup.platform.appStore;
        store.answers = {Answer::pending()};
        MembershipPurchases &purchases = setup.purchases();
        Await::result(purchases.runBuy(monthSku()));
        // A pending answer sends nothing to the server.
        QCOMPARE(setup.posts(), 0);
        QSignalSpy reloadDue(&purchases, &MembershipPurchases::reloadDue);

        // approve() turns the pending purchase into a transaction and returns it; nothing else is
        // called before it is posted and finished.
        const StoreTransaction approved = store.approve();
        const QList<qint64> finished{approved.id};
        // Waits until the finished list holds exactly the approved transaction's id.
        QTRY_COMPARE(store.finished, finished);
        QCOMPARE(setup.posts(), 1);
        QVERIFY(!setup.noted());
        QTRY_COMPARE(reloadDue.size(), 1);
    }

    // A hand-over while the purchase's own post is out waits for that post instead of sending another.
    void noDoublePost() {
        // The post answer is held back 150 ms so the recovery below starts while the post is still
        // out.
        Setup setup({Reply::json(200, postedJson("Paid")).after(150)});
        MembershipPurchases &purchases = setup.purchases();
        QSignalSpy ended(&purchases, &MembershipPurchases::purchaseEnded);
        auto buying = purchases.runBuy(monthSku());
        // Waits until the purchase's own post has been sent.
        QTRY_COMPARE(setup.posts(), 1);
        // The recovery counts that transaction as handed over by waiting on the post already out,
        // not by sending a second one.
        QCOMPARE(Await::result(purchases.runRecover()), 1);
        Await::result(buying);
        QCOMPARE(setup.posts(), 1);
        QCOMPARE(setup.platform.appStore->finished.size(), 1);
        // The purchase itself still ends with the paid message.
        QCOMPARE(ended.first().at(1).toString(), MembershipPurchases::paidText);
    }

    // The page closed while the store's sheet was open: the purchase still reaches the server and ends.
    void pageClosedMidPurchase() {
        Setup setup;
        // runLoad needs the SKU list and the entitlements; m30 is the only SKU, so buy(0) picks
        // it.
        setup.platform.transport->on("GET", QStringLiteral("/api/v1/commerce/skus"),
                                     Reply::json(200, R"({"items":[{"sku_id":"m30","tier":"L3",)"
                                                      R"("name":"学习会员月卡","price":"30.00"}]})"));
        setup.platform.transport->on("GET", QStringLiteral("/api/v1/me/entitlements"),
                                     Reply::json(200, R"({"tier":"L1","effective_tier":"L1","quotas":{}})"));
        // The store's answer is held until sheet->finish(), so the page can be destroyed while the
        // store's sheet is still open.
        auto sheet = std::make_shared<Completion>();
        setup.platform.appStore->answers = {Answer::success().heldUntil(sheet)};
        auto page = std::make_unique<MembershipViewModel>();
        page->setSession(setup.session.get());
        Await::result(page->runLoad());
        page->buy(0);
        // Waits until the store has been asked, then checks that the page reports m30 as buying.
        QTRY_COMPARE(setup.platform.appStore->purchases.size(), 1);
        QCOMPARE(page->buyingSkuText(), QStringLiteral("m30"));

        // The page is gone before the store answers.
        page.reset();
        // Releasing the held answer lets the purchase go on without its page: it is posted once,
        // finished, and its note dropped.
        sheet->finish();
        QTRY_COMPARE(setup.platform.appStore->finished.size(), 1);
        QCOMPARE(setup.posts(), 1);
        QTRY_VERIFY(!setup.purchases().isBuying());
        QVERIFY(!setup.noted());
    }
};

QTEST_GUILESS_MAIN(TestMembershipPurchase)
#include "tst_membershippurchase.moc"
