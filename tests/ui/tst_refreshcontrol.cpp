// Pull-to-refresh in a list, offscreen: whatever the height of the list's header, a list at rest shows no
// spinner and is not pulled, a short drag lets go without a refresh, and a long one refreshes once, the list
// back at its top once the load ends (here while the list still springs back); F5 refreshes.
#include "PageSuite.h"

#include <QQuickItem>
#include <QTest>

namespace {

QByteArray scene(int headerHeight) {
    return QByteArrayLiteral(R"(
import QtQuick
import Quorvel.Ui
ListView {
    id: list
    property int refreshes: 0
    property alias control: control
    width: 400; height: 600
    boundsBehavior: Flickable.DragOverBounds
    model: 40
    delegate: Rectangle { width: 400; height: 50; color: index % 2 ? "white" : "#eef" }
    header: Item { width: 400; height: )") +
           QByteArray::number(headerHeight) + QByteArrayLiteral(R"( }
    RefreshControl {
        id: control
        flickable: list
        refreshing: load.running
        onTriggered: { list.refreshes += 1; load.start() }
    }
    Timer { id: load; interval: 150 }
}
)");
}

} // namespace

class TestRefreshControl : public QmlHarness::PageSuite {
    Q_OBJECT

private Q_SLOTS:
    void pullFromTheListsTop_data() {
        QTest::addColumn<int>("header");
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("refreshes");
        for (const int header : {0, 16, 300}) {
            const QByteArray name = "header " + QByteArray::number(header);
            QTest::newRow(name + ", short drag") << header << 40 << 0;
            QTest::newRow(name + ", long drag") << header << 250 << 1;
        }
    }
    void pullFromTheListsTop() {
        QFETCH(int, header);
        QFETCH(int, distance);
        QFETCH(int, refreshes);
        QmlHarness::View view(QSize(400, 600));
        QVERIFY2(view.loadData(scene(header)), qPrintable(view.error()));
        QQuickItem *list = view.root();
        auto *control = list->property("control").value<QQuickItem *>();
        QTRY_COMPARE(list->property("originY").toReal(), -qreal(header));
        QCOMPARE(control->property("pulled").toReal(), 0.0);
        QCOMPARE(control->property("progress").toReal(), 0.0);

        QmlHarness::drag(view.window(), QPoint(200, 200), QPoint(200, 200 + distance));
        QTRY_VERIFY(!list->property("moving").toBool() && !control->property("refreshing").toBool());
        QCOMPARE(list->property("refreshes").toInt(), refreshes);
        QTRY_COMPARE(list->property("contentY").toReal(), -qreal(header));
        QCOMPARE(control->property("pulled").toReal(), 0.0);
    }

    // The platform's refresh key refreshes too.
    void refreshKey() {
        QmlHarness::View view(QSize(400, 600));
        QVERIFY2(view.loadData(scene(0)), qPrintable(view.error()));
        view.window().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&view.window()));
        QTest::keyClick(&view.window(), Qt::Key_F5);
        QTRY_COMPARE(view.root()->property("refreshes").toInt(), 1);
    }
};

QTEST_MAIN(TestRefreshControl)
#include "tst_refreshcontrol.moc"
