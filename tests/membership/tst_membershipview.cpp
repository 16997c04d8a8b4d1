// The membership page as QML, offscreen against scripted answers and free of warnings: the spinner before
// the first answer, the status, quota and SKU sections, a purchase with the spinner in its row and every
// button off, the alert with the outcome, and the orders link. Saves pictures when QVL_SCREENSHOT_DIR names
// a folder.
#include "AppSession.h"
#include "MembershipViewModel.h"
#include "PageSuite.h"
#include "TestPlatform.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

using Reply = FakeTransport::Reply;
using QmlHarness::textsBelow;

// Three quota buckets: qa has 14 of 20 left, photo is used up (5 of 5), and companion has limit 0.
// The page is expected to show these as "14 / 20", "0 / 5" and "不含此功能".
const QByteArray entitlementsJson =
    R"({"tier":"L3","effective_tier":"L3","expires_at":"2026-09-01T00:00:00+08:00","quotas":{)"
    R"("qa":{"bucket":"qa","limit":20,"used":6,"remaining":14},)"
    R"("photo":{"bucket":"photo","limit":5,"used":5,"remaining":0},)"
    R"("companion":{"bucket":"companion","limit":0,"used":0,"remaining":0}}})";
// The trial SKU has no period_days, so its period text is expected to be the empty string in the
// SKU section below.
const QByteArray skusJson =
    R"({"items":[{"sku_id":"m30","tier":"L3","name":"学习会员月卡","price":"30.00","period_days":30},)"
    R"({"sku_id":"q78","tier":"L3","name":"学习会员季卡","price":"78.00","period_days":90},)"
    R"({"sku_id":"trial","tier":"L2","name":"七天体验卡","price":"0.00"}]})";

} // namespace

// A single slot drives the page from first load through one purchase to the orders link. Each step
// waits on the state the previous one left.
class TestMembershipView : public QmlHarness::PageSuite {
    Q_OBJECT

    struct Page : QmlHarness::SessionPage {
        // The window size is fixed, so screenshots from different runs line up.
        Page() : SessionPage(QSize(430, 900)) {}
        bool load() { return loadType(QStringLiteral("MembershipView")); }
        MembershipViewModel *vm() const { return viewModel<MembershipViewModel>(); }
        // Returns every visible item under the root with this objectName. It is used where a name
        // repeats once per row, such as buyButton, quotaBar and priceLabel.
        QList<QQuickItem *> all(const QString &name) const {
            return QmlHarness::visibleNamed(view->root(), name);
        }
    };

private Q_SLOTS:
    void page() {
        Page page;
        // The entitlements reply is held back 300 ms so the loading state can be checked and shot
        // before the first answer. The SKU reply comes at once.
        page.platform.transport->on("GET", "/api/v1/me/entitlements",
                                    Reply::json(200, entitlementsJson).after(300));
        page.platform.transport->on("GET", "/api/v1/commerce/skus", Reply::json(200, skusJson));
        // The create, pay and apple-transactions replies script the server's side of one purchase:
        // Created, then Paying with a product id, then Paid.
        page.platform.transport->on("POST", "/api/v1/commerce/orders",
                                    Reply::json(201, R"({"order_no":"QV1","sku_id":"q78","sku_name":"季卡",)"
                                                     R"("amount":"78.00","channel":"apple_iap",)"
                                                     R"("platform":"ios","state":"Created"})"));
        page.platform.transport->on(
            "POST", "/api/v1/commerce/orders/QV1/pay",
            Reply::json(200, R"({"order_no":"QV1","state":"Paying","channel":"apple_iap",)"
                             R"("apple_product_id":"qvl.member.quarter",)"
                             R"("app_account_token":"7d444840-9dc0-11d1-b245-5ffdce74fad2"})"));
        page.platform.transport->on(
            "POST", "/api/v1/commerce/orders/QV1/apple-transactions",
            Reply::json(200, R"({"order_no":"QV1","state":"Paid","channel":"apple_iap"})"));
        // The fake store's only product uses the id that the pay reply hands back as
        // apple_product_id.
        page.platform.appStore->catalogue = {{"qvl.member.quarter", "学习会员季卡", "¥78.00"}};
        // The store's single answer is held until sheet->finish(). The purchase therefore stays in
        // flight while the buying row, disabled buttons and screenshot are checked.
        auto sheet = std::make_shared<Completion>();
        page.platform.appStore->answers = {FakeAppStore::Answer::success().heldUntil(sheet)};
        QVERIFY2(page.load(), qPrintable(page.view->error()));
        page.vm()->reloadDelayMs = 400; // long enough to see the buttons held

        // The 300 ms delay on entitlements keeps this state up long enough for QTRY to see it.
        QTRY_VERIFY(page.shown("statusLoading"));
        QVERIFY(!page.shown("quotaSection"));
        shoot(page, QStringLiteral("membership-loading"));

        QTRY_VERIFY(page.shown("quotaSection"));
        QVERIFY(!page.shown("statusLoading"));
        QCOMPARE(textsBelow(page.shown("statusSection")),
                 (QStringList{"当前会员", "层级", "学习会员", "到期", "2026-09-01"}));
        QCOMPARE(
            textsBelow(page.shown("quotaSection")),
            (QStringList{"今日剩余次数", "伙伴对话", "不含此功能", "拍照识题", "0 / 5", "答疑", "14 / 20"}));
        // Only qa and photo get a bar. The companion bucket, with limit 0, shows its text without
        // one.
        QCOMPARE(page.all("quotaBar").size(), 2);
        QCOMPARE(textsBelow(page.shown("skuSection")),
                 (QStringList{"开通会员", "学习会员月卡", "30 天", "¥30.00", "学习会员季卡", "90 天",
                              "¥78.00", "七天体验卡", "", "¥0.00",
                              "未成年人有单笔与每月消费上限，超出时无法下单。会员到期不会自动续费。"}));
        shoot(page, QStringLiteral("membership"));

        // Buying the second: its spinner, every button off, until the reload after the server took it.
        // A press on a list still settling after the load only stops it: wait until it rests.
        QQuickItem *list = page.shown("membershipList");
        QTRY_VERIFY(!list->property("moving").toBool());
        QVERIFY(QmlHarness::waitAtRest(page.view->window()));
        // The second button belongs to q78, the SKU the scripted order reply names.
        QVERIFY(page.view->click(page.all("buyButton").at(1)));
        // One purchase recorded at the store means the order and pay calls went through. Its
        // answer is still held by the sheet.
        QTRY_COMPARE(page.platform.appStore->purchases.size(), 1);
        // The buying row swaps its price for the spinner. With three SKUs, two price labels
        // remain.
        QCOMPARE(page.all("buySpinner").size(), 1);
        QCOMPARE(page.all("priceLabel").size(), 2);
        for (QQuickItem *button : page.all("buyButton"))
            QVERIFY(!button->isEnabled());
        shoot(page, QStringLiteral("membership-buying"));
        // Releasing the store's answer lets the transaction be reported, which yields the Paid
        // reply and then the alert with the outcome.
        sheet->finish();
        QTRY_VERIFY(page.overlayItem("alertButton0"));
        QCOMPARE(page.vm()->message(), QStringLiteral("开通成功，会员权益几秒内生效。"));
        QVERIFY(!page.all("buyButton").at(0)->isEnabled()); // held through the wait and the reload
        shoot(page, QStringLiteral("membership-paid"));
        QVERIFY(page.view->click(page.overlayItem("alertButton0")));
        QTRY_VERIFY(!page.vm()->alertVisible());
        // The buttons come back only after the alert is closed and the delayed reload has
        // finished.
        QTRY_VERIFY(page.all("buyButton").at(0)->isEnabled());
        QCOMPARE(page.all("buySpinner").size(), 0);
        // Two entitlement requests: the first load and the reload after the purchase.
        QCOMPARE(page.platform.transport->count("/api/v1/me/entitlements"), 2);

        // The page raises ordersRequested on its root rather than opening the orders page itself.
        QSignalSpy orders(page.view->root(), SIGNAL(ordersRequested()));
        QVERIFY(page.view->click(page.shown("ordersRow")));
        QTRY_COMPARE(orders.size(), 1);
    }
};

QTEST_MAIN(TestMembershipView)
#include "tst_membershipview.moc"
