// The membership pages as the learner walks them against the local stand-in, with the local store and the
// app's own "确认购买" sheet: the free tier and the SKUs on sale, a tap on a price opens the sheet, paying
// reports success and the new tier, and "我的订单" pushes the orders page with the paid order. Saves
// pictures when QVL_SCREENSHOT_DIR names a folder.
#include "LocalAppStore.h"
#include "LocalService.h"
#include "MembershipPurchases.h"
#include "PageSuite.h"
#include "PurchaseConfirmation.h"

#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using QmlHarness::textsBelow;
using QmlHarness::visibleNamed;

// Runs against the local service and local store instead of scripted replies, so it checks the
// whole path from a tap to a stored paid order.
class TestMembershipViewE2E : public QmlHarness::PageSuite {
    Q_OBJECT

private Q_SLOTS:
    void buyAndSeeTheOrder() {
        LocalService service(QStringLiteral("13800138601"));
        // The store keeps its state in store.json inside a fresh temporary folder. Each run starts
        // without earlier purchases, and the folder is removed when the test ends.
        QTemporaryDir dir;
        Platform::Services services;
        services.appStore = std::make_shared<LocalAppStore>(LocalAppStore::loadCatalogue(),
                                                            dir.filePath(QStringLiteral("store.json")),
                                                            PurchaseConfirmation::shared().confirmer());
        // Declared before the view, so the override is still in place while the view is torn down.
        Platform::Override store(services);

        QmlHarness::View view(QmlHarness::screenshotSize(QSize(430, 1000)));
        // The StackView lets ordersRow push the orders page. The confirmation sheet sits in the
        // same tree as the page.
        QVERIFY2(view.loadData("import QtQuick\nimport QtQuick.Controls.Basic\nimport Quorvel.Core\n"
                               "import Quorvel.Membership\n"
                               "Item { id: root; property AppSession session\n"
                               "  StackView { objectName: \"stack\"; anchors.fill: parent\n"
                               "    initialItem: MembershipView { session: root.session } }\n"
                               "  PurchaseConfirmSheet {} }",
                               {{"session", QVariant::fromValue(service.session.get())}}),
                 qPrintable(view.error()));
        // The sheet and the alert are searched for from the window's content item, not from the
        // page root.
        QQuickItem *overlay = view.window().contentItem();

        // The long timeout covers the local service's first load. Four buy buttons means the SKU
        // list has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(view.root(), QStringLiteral("buyButton")).size() == 4, 10000);
        // The fresh account starts on the free tier.
        QVERIFY(textsBelow(view.find(QStringLiteral("tierRow"))).contains(QStringLiteral("免费版")));
        shoot(view, QStringLiteral("membership-e2e"));

        // The first button is expected to be the ¥30.00 SKU, which the sheet's price is checked
        // against next.
        QVERIFY(view.click(visibleNamed(view.root(), QStringLiteral("buyButton")).first()));
        QQuickItem *confirm = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (confirm = QmlHarness::findItem(overlay, QStringLiteral("purchaseConfirmButton"), true)), 10000);
        QCOMPARE(
            QmlHarness::findItem(overlay, QStringLiteral("purchasePrice"), true)->property("text").toString(),
            QStringLiteral("¥30.00"));
        shoot(view, QStringLiteral("purchase-confirm-e2e"));
        QVERIFY(view.click(confirm));

        QQuickItem *ok = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((ok = QmlHarness::findItem(overlay, QStringLiteral("alertButton0"), true)),
                                 10000);
        // Compares with MembershipPurchases::paidText, so the check follows that text if it
        // changes.
        QVERIFY(textsBelow(overlay).contains(MembershipPurchases::paidText));
        // The tier row changes only after the page reloads entitlements following the payment.
        QTRY_VERIFY_WITH_TIMEOUT(
            textsBelow(view.find(QStringLiteral("tierRow"))).contains(QStringLiteral("学习会员")), 10000);
        shoot(view, QStringLiteral("membership-paid-e2e"));
        QVERIFY(view.click(ok));
        QTRY_VERIFY(!QmlHarness::findItem(overlay, QStringLiteral("alertButton0"), true));

        QQuickItem *stack = view.find(QStringLiteral("stack"));
        // Waits until the stack has no transition running before tapping the orders row.
        QTRY_VERIFY(!stack->property("busy").toBool());
        QVERIFY(view.click(view.find(QStringLiteral("ordersRow"), true)));
        // A depth of 2 means the orders page was pushed on top of the membership page.
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QQuickItem *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = view.find(QStringLiteral("orderRow"), true)), 10000);
        const QStringList texts = textsBelow(row);
        QVERIFY2(texts.contains(QStringLiteral("已支付")) && texts.contains(QStringLiteral("¥30.00")),
                 qPrintable(texts.join(u'|')));
        // A paid order is expected to offer no cancel button.
        QVERIFY(!QmlHarness::findItem(row, QStringLiteral("cancelOrderButton"), true));
        shoot(view, QStringLiteral("orders-e2e"));
    }
};

QTEST_MAIN(TestMembershipViewE2E)
#include "tst_membershipview_e2e.moc"
