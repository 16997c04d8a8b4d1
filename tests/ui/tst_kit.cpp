/*
 * Checks the app's kit pieces through their pure logic and, offscreen, through QML. PullToRefresh
 * is fed drag releases, wheel steps and direct requests, and its `triggered` signal is counted
 * with a QSignalSpy, while `wheelPull` and `progress` show what it has accumulated. SheetDetent's
 * pure functions are compared against tables of detents, drag distances and window heights. The
 * last two tests load scenes through QmlHarness: a resized list must stop producing frames, and a
 * StillPicture must match the live shapes it replaces, redrawn after each change of look.
 */
#include "PullToRefresh.h"
#include "QmlHarness.h"
#include "SheetDetent.h"

#include <QQuickView>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdlib>

class TestKit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Letting go of a drag: only past the threshold, and never while a refresh runs.
    void release_data() {
        QTest::addColumn<double>("pull");
        QTest::addColumn<bool>("refreshing");
        QTest::addColumn<int>("triggers");
        // The threshold lies between these two rows: 63 does not trigger and 64 does, so it is at
        // most 64.
        QTest::newRow("short") << 63.0 << false << 0;
        QTest::newRow("at threshold") << 64.0 << false << 1;
        QTest::newRow("far") << 200.0 << false << 1;
        QTest::newRow("while refreshing") << 200.0 << true << 0;
        QTest::newRow("pushed up") << -30.0 << false << 0;
    }
    void release() {
        QFETCH(double, pull);
        QFETCH(bool, refreshing);
        QFETCH(int, triggers);
        // A fresh instance per row, so no state from an earlier row reaches this one.
        PullToRefresh logic;
        logic.setRefreshing(refreshing);
        QSignalSpy triggered(&logic, &PullToRefresh::triggered);
        logic.release(pull);
        QCOMPARE(triggered.size(), triggers);
    }

    // Wheel steps past the top add up to one refresh; steps that leave the top, go the other way or come
    // after a pause start again.
    void wheel_data() {
        QTest::addColumn<QList<double>>("steps");
        QTest::addColumn<QList<bool>>("atTop");
        QTest::addColumn<int>("triggers");
        QTest::addColumn<double>("remaining");
        // With a threshold of 64, one notch of 60 stays below it and two reach 120; the second row
        // shows the pull held at 60, and this row shows it back at 0 after triggering.
        QTest::newRow("two notches") << QList<double>{60, 60} << QList<bool>{true, true} << 1 << 0.0;
        QTest::newRow("one notch") << QList<double>{60} << QList<bool>{true} << 0 << 60.0;
        QTest::newRow("not at the top") << QList<double>{60, 60} << QList<bool>{false, false} << 0 << 0.0;
        // The first step is taken away from the top and counts for nothing, so only the second 60
        // is kept.
        QTest::newRow("reached the top midway")
            << QList<double>{60, 60} << QList<bool>{false, true} << 0 << 60.0;
        // The step of -10 clears the 60 already gathered, so only the last 60 remains.
        QTest::newRow("back down resets")
            << QList<double>{60, -10, 60} << QList<bool>{true, true, true} << 0 << 60.0;
        // The steps run 40, then 80, which triggers and clears, then 40 again, which leaves one
        // trigger and 40 remaining.
        QTest::newRow("one per gesture")
            << QList<double>{40, 40, 40} << QList<bool>{true, true, true} << 1 << 40.0;
    }
    void wheel() {
        QFETCH(QList<double>, steps);
        QFETCH(QList<bool>, atTop);
        QFETCH(int, triggers);
        QFETCH(double, remaining);
        PullToRefresh logic;
        QSignalSpy triggered(&logic, &PullToRefresh::triggered);
        for (qsizetype i = 0; i < steps.size(); ++i)
            logic.wheel(steps[i], atTop[i]);
        QCOMPARE(triggered.size(), triggers);
        QCOMPARE(logic.wheelPull(), remaining);
        // Progress is the accumulated wheel pull as a fraction of the threshold, so 60 gives 60/64
        // and 0 gives 0.
        QCOMPARE(logic.progress(), remaining / logic.threshold());
    }

    void wheelPauseStartsAgain() {
        PullToRefresh logic;
        QSignalSpy triggered(&logic, &PullToRefresh::triggered);
        logic.wheel(60, true);
        // Waits up to three pause lengths for the lone notch to drain to zero; after that, the
        // second notch of 60 starts from nothing and stays below the threshold.
        QTRY_COMPARE_WITH_TIMEOUT(logic.wheelPull(), 0.0, PullToRefresh::wheelPauseMs * 3);
        logic.wheel(60, true);
        QCOMPARE(triggered.size(), 0);
    }

    void requestAndProgress() {
        PullToRefresh logic;
        QSignalSpy triggered(&logic, &PullToRefresh::triggered);
        logic.request();
        logic.setRefreshing(true);
        logic.request(); // F5 again while it runs
        QCOMPARE(triggered.size(), 1);
        // Half of the 64 threshold gives 0.5; the later pull of 640 shows progress capped at 1.0
        // and not 10.
        logic.setDragPull(32);
        QCOMPARE(logic.progress(), 0.5);
        logic.setDragPull(640);
        QCOMPARE(logic.progress(), 1.0);
    }

    void sheetDrag_data() {
        QTest::addColumn<int>("detent");
        QTest::addColumn<double>("dy");
        QTest::addColumn<bool>("allowsMedium");
        QTest::addColumn<int>("after");
        // Moving up by 80 grows a medium sheet to large, a small move of 30 keeps it, and moving
        // down by 80 closes it.
        QTest::newRow("medium up") << int(SheetDetent::Medium) << -80.0 << true << int(SheetDetent::Large);
        QTest::newRow("medium wobble")
            << int(SheetDetent::Medium) << 30.0 << true << int(SheetDetent::Medium);
        QTest::newRow("medium down closes")
            << int(SheetDetent::Medium) << 80.0 << true << int(SheetDetent::Closed);
        QTest::newRow("large down") << int(SheetDetent::Large) << 80.0 << true << int(SheetDetent::Medium);
        // A sheet that does not allow medium skips that step, so dragging down from large closes
        // it.
        QTest::newRow("large down, no medium")
            << int(SheetDetent::Large) << 80.0 << false << int(SheetDetent::Closed);
        QTest::newRow("large up stays")
            << int(SheetDetent::Large) << -200.0 << true << int(SheetDetent::Large);
    }
    void sheetDrag() {
        QFETCH(int, detent);
        QFETCH(double, dy);
        QFETCH(bool, allowsMedium);
        QFETCH(int, after);
        QCOMPARE(SheetDetent::afterDrag(detent, dy, allowsMedium), after);
    }

    void sheetHeight_data() {
        QTest::addColumn<int>("detent");
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("mediumMinimum");
        QTest::addColumn<double>("height");
        // In these rows medium is half the available height, raised to the floor and capped at the
        // large height: 800 gives 400, 500 gives 250 raised to 320, and 200 gives 176.
        QTest::newRow("medium") << int(SheetDetent::Medium) << 800.0 << 320.0 << 400.0;
        QTest::newRow("medium, low window") << int(SheetDetent::Medium) << 500.0 << 320.0 << 320.0;
        QTest::newRow("medium, tiny window") << int(SheetDetent::Medium) << 200.0 << 320.0 << 176.0;
        // Large is the available height less 24: 800 gives 776.
        QTest::newRow("large") << int(SheetDetent::Large) << 800.0 << 320.0 << 776.0;
        QTest::newRow("closed") << int(SheetDetent::Closed) << 800.0 << 320.0 << 0.0;
        // A taller medium floor (the guest home's feature sheets).
        QTest::newRow("taller floor") << int(SheetDetent::Medium) << 760.0 << 440.0 << 440.0;
        QTest::newRow("taller floor, tall window") << int(SheetDetent::Medium) << 1000.0 << 440.0 << 500.0;
        // A floor of 440 is capped at the large height: 400 - 24 = 376.
        QTest::newRow("taller floor never above large")
            << int(SheetDetent::Medium) << 400.0 << 440.0 << 376.0;
        // 10 - 24 would be -14, and the height is clamped to 0.
        QTest::newRow("large, window under the strip") << int(SheetDetent::Large) << 10.0 << 440.0 << 0.0;
    }
    void sheetHeight() {
        QFETCH(int, detent);
        QFETCH(double, available);
        QFETCH(double, mediumMinimum);
        QFETCH(double, height);
        QCOMPARE(SheetDetent::height(detent, available, mediumMinimum), height);
    }

    // A list widened after it was made (laid out, the window resized) is at rest once laid out: nothing goes
    // on redrawing the window.
    void plainListRestsAfterResize() {
        QmlHarness::View view(QSize(300, 400));
        QVERIFY2(view.loadData(
                     "import QtQuick\nimport Quorvel.Ui\nPlainListView {\n"
                     "    model: 5\n"
                     "    delegate: Rectangle { width: ListView.view.width; height: 40; color: \"teal\" }\n"
                     "}"),
                 qPrintable(view.error()));
        // The list must settle first, so the frames counted below belong to the resize alone.
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        view.resize(QSize(1100, 400));
        QTest::qWait(300); // time is the point: the frames a resize makes come and go
        // The spy is attached only after the resize has had time to finish its frames.
        QSignalSpy frames(&view.window(), &QQuickWindow::frameSwapped);
        QTest::qWait(500); // time is the point: half a second in which nothing draws

        QCOMPARE(frames.count(), 0);
    }

    // A still picture shows what its shapes show: a card at full size, pixel for pixel, and a soft glow taken
    // at a quarter of its size and drawn scaled up, within a level or two. A change of look takes it again.
    void stillPictureShowsItsShapes_data() {
        QTest::addColumn<QByteArray>("shapes");
        QTest::addColumn<int>("reduction");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("card, full size")
            << QByteArray("Rectangle { x: 6; y: 6; width: 100; height: 70; radius: 14; color: root.tint;"
                          " border.color: \"white\"; border.width: 3 }")
            << 1 << 0;
        QTest::newRow("glow, a quarter")
            << QByteArray(
                   "Shape { anchors.fill: parent; ShapePath { strokeWidth: -1; strokeColor: \"transparent\";"
                   " fillGradient: RadialGradient { centerX: 56; centerY: 0; centerRadius: 112; focalX: 56;"
                   " focalY: 0; GradientStop { position: 0; color: Qt.alpha(root.tint, 0.18) }"
                   " GradientStop { position: 1; color: Qt.alpha(root.tint, 0) } }"
                   " PathLine { x: 112; y: 0 } PathLine { x: 112; y: 112 } PathLine { x: 0; y: 112 }"
                   " PathLine { x: 0; y: 0 } } }")
            << 4 << 2;
    }
    void stillPictureShowsItsShapes() {
        QFETCH(QByteArray, shapes);
        QFETCH(int, reduction);
        QFETCH(int, tolerance);
        // The shapes alone on the left, the same shapes under their picture on the right.
        QmlHarness::View view(QSize(240, 112));
        // The scene is a template: SHAPES is pasted twice and REDUCTION once before loading. The
        // left copy sits at x 0 and the right copy at x 120, so the comparison reads pixel x on
        // the left against pixel x + 120 on the right.
        QByteArray scene = R"(import QtQuick
import QtQuick.Shapes
import Quorvel.Ui
Item {
    id: root
    property color tint: "teal"
    Rectangle { anchors.fill: parent; color: "#f4f7fb" }
    Item {
        width: 112; height: 112
        SHAPES
    }
    Item {
        x: 120; width: 112; height: 112
        Item {
            id: shapes
            width: 112; height: 112; visible: !picture.shown
            SHAPES
        }
        StillPicture { id: picture; objectName: "picture"; shapes: shapes; look: [root.tint]; reduction: REDUCTION }
    }
})";
        QVERIFY2(view.loadData(
                     scene.replace("SHAPES", shapes).replace("REDUCTION", QByteArray::number(reduction))),
                 qPrintable(view.error()));
        // The scene is loaded first, because the renderer in use is known only once the window
        // exists.
        if (view.window().rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
            QSKIP("the picture is taken on the software renderer only");
        QQuickItem *picture = view.find(QStringLiteral("picture"));
        QVERIFY(picture);
        // Grabs the window and returns the largest red, green or blue difference between the two
        // 112 x 112 halves; alpha is dropped by the RGB32 conversion.
        const auto worst = [&] {
            const QImage shown = view.window().grabWindow().convertToFormat(QImage::Format_RGB32);
            int worst = 0;
            for (int y = 0; y < 112; ++y) {
                for (int x = 0; x < 112; ++x) {
                    const QRgb a = shown.pixel(x, y), b = shown.pixel(x + 120, y);
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))});
                }
            }
            return worst;
        };
        // Setting the tint changes the picture's `look`, so each pass needs a new picture taken.
        // Teal is also the starting tint, so the first pass waits for the first picture taken.
        for (const char *tint : {"teal", "crimson"}) {
            const QUrl before = picture->property("source").toUrl();
            view.root()->setProperty("tint", QColor(QString::fromLatin1(tint)));
            // Waits for the picture to be shown with a source that differs from the one before the
            // change.
            QTRY_VERIFY(picture->property("shown").toBool() && picture->property("source").toUrl() != before);
            // The first child of the picture's parent is the `shapes` item, which must be hidden,
            // so the right half shows only the picture.
            QVERIFY(!picture->parentItem()->childItems().constFirst()->isVisible());
            // Waits for the scene to settle so the grab below shows the new picture.
            QVERIFY(QmlHarness::waitAtRest(view.window()));
            const int differs = worst();
            QVERIFY2(differs <= tolerance, qPrintable(QStringLiteral("%1: a channel differs by %2")
                                                          .arg(QString::fromLatin1(tint))
                                                          .arg(differs)));
        }
    }
};

QTEST_MAIN(TestKit)
#include "tst_kit.moc"
