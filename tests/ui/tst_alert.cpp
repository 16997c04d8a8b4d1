/*
 * Builds each scene from inline QML in an offscreen QmlHarness::View under a TestPlatform, then
 * opens the Alert (and, in the last test, MenuPopup, BottomSheet and plain covering popups) by
 * invoking `open` and waiting for `opened`. Geometry is read in scene coordinates through
 * mapRectToScene, so a button is compared with the window and the alert's panel wherever the
 * overlay puts it. What the learner sees is read through itemDrawnAt and belongsTo at an item's
 * centre, and scrolling through the `contentY` of the message after wheel, key or drag input.
 */
#include "PageSuite.h"
#include "TestPlatform.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

// The alert's buttons as drawn: two side by side when their labels fit their halves, stacked when one does
// not, every label clear of the alert's edges and of the hairline between the buttons. And where an alert or
// a menu lies among the popups open in the window.
class TestAlert : public QmlHarness::PageSuite {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the button labels and whether the alert must lay them side by side: one label
    // is never side by side, two short ones are, a long one or three labels stack.
    void buttonsKeepTheirLabelsInside_data() {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("one") << QStringList{"好"} << false;
        QTest::newRow("two short") << QStringList{"取消", "退出"} << true;
        QTest::newRow("a long confirmation") << QStringList{"确认 2012 年 1 月", "再看看"} << false;
        QTest::newRow("three") << QStringList{"拍照", "从相册选", "取消"} << false;
    }
    void buttonsKeepTheirLabelsInside() {
        QFETCH(QStringList, labels);
        QFETCH(bool, sideBySide);
        TestPlatform platform;
        // At 480 pixels wide, half the alert cannot hold a label as long as the long confirmation,
        // which is what pushes that row into stacking.
        QmlHarness::View view(QSize(480, 800));
        QVariantList buttons;
        for (const QString &label : labels)
            buttons << QVariantMap{{"text", label}};
        // The alias lets the test reach the Alert through a property of the loaded root.
        QVERIFY2(view.loadData(
                     "import QtQuick\nimport Quorvel.Ui\nItem {\n"
                     "    property alias alert: alert\n"
                     "    Alert { id: alert; title: \"确认出生年月\"; message: \"提交后不能自行修改\" }\n"
                     "}",
                     {}, QUrl(QStringLiteral("qrc:/tests/AlertScene.qml"))),
                 qPrintable(view.error()));
        QObject *alert = view.root()->property("alert").value<QObject *>();
        // Two or more labels go in `buttons` as maps with a `text`, while a single label leaves
        // `buttons` empty and goes in `buttonText` instead.
        alert->setProperty("buttons", labels.size() > 1 ? buttons : QVariantList());
        if (labels.size() == 1)
            alert->setProperty("buttonText", labels.first());
        QMetaObject::invokeMethod(alert, "open");
        QTRY_VERIFY(alert->property("opened").toBool());

        QCOMPARE(alert->property("sideBySide").toBool(), sideBySide);
        auto *panel = alert->property("background").value<QQuickItem *>();
        // The panel's box in scene coordinates is the bound that every button must stay inside.
        const QRectF bounds = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        QList<QRectF> drawn;
        for (int i = 0; i < labels.size(); ++i) {
            // The buttons are searched from the window's content item and not from the root,
            // because an open popup's items are drawn in the window's overlay.
            QQuickItem *button = QmlHarness::findItem(view.window().contentItem(),
                                                      QStringLiteral("alertButton%1").arg(i), true);
            QVERIFY(button);
            auto *label = button->property("contentItem").value<QQuickItem *>();
            const QRectF box = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            // The drawn text is the label's `contentWidth` centred on the label's middle: a
            // 100-pixel text centred at x 240 spans 190 to 290 and must lie at least 8 pixels
            // inside the button's edges.
            const qreal textWidth = label->property("contentWidth").toReal();
            const QPointF centre = label->mapToScene(QPointF(label->width() / 2, 0));
            const QRectF text(centre.x() - textWidth / 2, box.top(), textWidth, box.height());
            QVERIFY2(text.left() >= box.left() + 8 && text.right() <= box.right() - 8,
                     qPrintable(labels[i] + QStringLiteral(": %1..%2 in %3..%4")
                                                .arg(text.left())
                                                .arg(text.right())
                                                .arg(box.left())
                                                .arg(box.right())));
            // The box shrinks by half a pixel on each side so that fractional positions at the
            // panel's own edge do not fail containment.
            QVERIFY(bounds.contains(box.adjusted(0.5, 0.5, -0.5, -0.5)));
            drawn << box;
        }
        // With two labels, equal tops mean one row, which must agree with what the alert reports
        // as `sideBySide`.
        if (labels.size() == 2)
            QCOMPARE(drawn[0].top() == drawn[1].top(), sideBySide);
    }

    // However long a message (a server's error text has no bound), the alert stays in the window with every
    // button on screen and clickable, and the message scrolls under the wheel, its scroll bar and the keys.
    void longMessageScrollsWithTheButtonsInView_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("windowHeight");
        // `length` is the number of characters repeated in the message; 560 leaves less height for
        // the message when three buttons stack.
        QTest::newRow("10 000 characters, one button") << 10000 << QStringList{"好"} << 800;
        QTest::newRow("10 000 characters, three stacked")
            << 10000 << QStringList{"拍照", "从相册选", "取消"} << 560;
        QTest::newRow("a line or two") << 40 << QStringList{"好"} << 560;
    }
    void longMessageScrollsWithTheButtonsInView() {
        QFETCH(int, length);
        QFETCH(QStringList, labels);
        QFETCH(int, windowHeight);
        TestPlatform platform;
        QmlHarness::View view(QSize(480, windowHeight));
        QVERIFY2(view.loadData("import QtQuick\nimport Quorvel.Ui\nItem {\n"
                               "    property alias alert: alert\n"
                               "    Alert { id: alert; title: \"请求失败\" }\n"
                               "}",
                               {}, QUrl(QStringLiteral("qrc:/tests/LongAlertScene.qml"))),
                 qPrintable(view.error()));
        QObject *alert = view.root()->property("alert").value<QObject *>();
        QVariantList buttons;
        for (const QString &label : labels)
            buttons << QVariantMap{{"text", label}};
        alert->setProperty("buttons", labels.size() > 1 ? buttons : QVariantList());
        // QString(length, ch) repeats one character, so a row of 10 000 gives one unbroken block
        // of text.
        alert->setProperty("message", QString(length, QChar(u'错')));
        // `triggered` carries the index of the button that was clicked.
        QSignalSpy triggered(alert, SIGNAL(triggered(int)));
        QMetaObject::invokeMethod(alert, "open");
        QTRY_VERIFY(alert->property("opened").toBool());
        // Waiting for scale 1.0 lets the opening animation end before any box is measured.
        QTRY_COMPARE(alert->property("scale").toReal(), 1.0);

        const QRectF window(0, 0, 480, windowHeight);
        auto *panel = alert->property("background").value<QQuickItem *>();
        QVERIFY(window.contains(panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()))));
        QQuickItem *overlay = view.window().contentItem();
        for (int i = 0; i < labels.size(); ++i) {
            QQuickItem *button = QmlHarness::findItem(overlay, QStringLiteral("alertButton%1").arg(i), true);
            QVERIFY(button);
            QVERIFY(window.contains(button->mapRectToScene(QRectF(0, 0, button->width(), button->height()))));
            // Each button's centre must be drawn by the button or an item inside it, so nothing
            // lies over it where it would be clicked.
            QVERIFY(QmlHarness::belongsTo(
                QmlHarness::itemDrawnAt(view.window(), QmlHarness::centreOf(button)), button));
        }

        shoot(view, QStringLiteral("alert-") + QTest::currentDataTag());
        auto *message = QmlHarness::findItem(overlay, QStringLiteral("alertMessage"), true);
        QVERIFY(message);
        // 10 000 characters overflow the message and 40 do not; it counts as scrolling only when
        // `contentHeight` exceeds its height by more than a pixel.
        const bool scrolls = length > 1000;
        QCOMPARE(message->property("contentHeight").toReal() > message->height() + 1, scrolls);
        const QPointF at = message->mapToScene(QPointF(message->width() / 2, message->height() / 2));
        // An angle delta of -360 is three notches of 120 downwards, sent straight to the window at
        // the message's centre.
        QWheelEvent wheel(at, view.window().mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -360),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(&view.window(), &wheel);
        // A long message must turn under the wheel and its scroll bar; a short one must stay at
        // the top.
        if (scrolls)
            QCOMPARE(QmlHarness::alertTurns(view.window(), alert), QString());
        else
            QCOMPARE(message->property("contentY").toReal(), 0.0);
        if (scrolls) {
            const qreal wheeled = message->property("contentY").toReal();
            // Page Down must carry the message further than the wheel left it.
            QTest::keyClick(&view.window(), Qt::Key_PageDown);
            QTRY_VERIFY(message->property("contentY").toReal() > wheeled);
        }

        // Clicking the last button must emit `triggered` once with that button's index and close
        // the alert.
        QVERIFY(view.click(
            QmlHarness::findItem(overlay, QStringLiteral("alertButton%1").arg(labels.size() - 1), true)));
        QTRY_COMPARE(triggered.size(), 1);
        QCOMPARE(triggered.first().first().toInt(), int(labels.size()) - 1);
        QTRY_VERIFY(!alert->property("visible").toBool());
    }

    // An alert or a menu opens on top of the popup it lies in and of every other one open, but beneath a
    // full-window blocker over the layer it comes from: what the learner sees at its centre is its own, or
    // the popup named to lie above it. The wheel there turns the alert's long message only when it is seen.
    void opensOnTopOfOpenPopups_data() {
        // `opened` lists the popups opened first, in order, then `opening` opens; `seen` names the
        // popup expected to own what is drawn at the centre of `opening`.
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("seen");
        QTest::newRow("alert in a cover") << QStringList{"cover"} << "coverAlert"
                                          << "coverAlert";
        QTest::newRow("menu in a cover") << QStringList{"cover"} << "coverMenu"
                                         << "coverMenu";
        QTest::newRow("sheet in a cover") << QStringList{"cover"} << "coverSheet"
                                          << "coverSheet";
        QTest::newRow("page alert while a cover is up") << QStringList{"cover"} << "pageAlert"
                                                        << "pageAlert";
        QTest::newRow("page alert while a page sheet is up") << QStringList{"pageSheet"} << "pageAlert"
                                                             << "pageAlert";
        QTest::newRow("page alert under a blocker") << QStringList{"blocker"} << "pageAlert"
                                                    << "blocker";
        QTest::newRow("page menu under a blocker") << QStringList{"blocker"} << "pageMenu"
                                                   << "blocker";
        QTest::newRow("page alert under a blocker under a cover")
            << QStringList{"blocker", "lowerCover"} << "pageAlert"
            << "lowerCover";
        QTest::newRow("alert of a cover above a blocker")
            << QStringList{"blocker", "lowerCover"} << "lowerCoverAlert"
            << "lowerCoverAlert";
        QTest::newRow("blocker over an open alert") << QStringList{"pageAlert"} << "blocker"
                                                    << "blocker";
    }
    void opensOnTopOfOpenPopups() {
        QFETCH(QStringList, opened);
        QFETCH(QString, opening);
        QFETCH(QString, seen);
        TestPlatform platform;
        QmlHarness::View view(QSize(600, 600));
        // Cover is a modal popup filling its parent with a white background that never closes by
        // itself; covers sit at z 20 and the blocker at z 10 with `blocksBeneath` set, so the rows
        // can set a raised popup against a blocker.
        const bool loaded = view.loadData(R"(import QtQuick
import QtQuick.Templates as T
import Quorvel.Ui
Item {
    readonly property string longText: "错".repeat(3000)
    component Cover: T.Popup {
        width: parent.width; height: parent.height; modal: true; closePolicy: T.Popup.NoAutoClose
        background: Rectangle { color: "white" }
        contentItem: Item {}
    }
    Cover {
        objectName: "cover"; z: 20
        contentItem: Item {
            Alert { objectName: "coverAlert"; message: longText }
            MenuPopup { objectName: "coverMenu"; x: 200; y: 250; entries: [{ "text": "一" }] }
            BottomSheet { objectName: "coverSheet"; Text { width: 500; wrapMode: Text.Wrap; text: longText } }
        }
    }
    // Below the screen's middle: a sheet raised over the blocker.
    Cover {
        objectName: "lowerCover"; z: 20; y: 200; height: 400
        contentItem: Item { Alert { objectName: "lowerCoverAlert"; message: longText } }
    }
    Cover { objectName: "blocker"; z: 10; property bool blocksBeneath: true }
    BottomSheet { objectName: "pageSheet" }
    Alert { objectName: "pageAlert"; message: longText }
    MenuPopup { objectName: "pageMenu"; x: 200; y: 250; entries: [{ "text": "二" }] }
})",
                                          {}, QUrl(QStringLiteral("qrc:/tests/StackScene.qml")));
        QVERIFY2(loaded, qPrintable(view.error()));
        // Popups are looked up by object name among the QObject descendants of the root, the
        // nested ones in a cover included.
        const auto popup = [&](const QString &name) { return view.root()->findChild<QObject *>(name); };
        // Each popup is fully open before the next opens, so the order of opening is the order in
        // the list.
        for (const QString &name : opened + QStringList{opening}) {
            QObject *next = popup(name);
            QVERIFY2(next, qPrintable(name));
            QMetaObject::invokeMethod(next, "open");
            QTRY_VERIFY(next->property("opened").toBool());
        }
        // The probe point is the centre of the content item of `opening`.
        QQuickItem *shown = popup(opening)->property("contentItem").value<QQuickItem *>();
        QQuickItem *drawn = QmlHarness::itemDrawnAt(view.window(), QmlHarness::centreOf(shown));
        QVERIFY2(QmlHarness::belongsTo(drawn, popup(seen)),
                 qPrintable(QStringLiteral("%1 under %2's centre")
                                .arg(drawn ? QString::fromLatin1(drawn->metaObject()->className())
                                           : QStringLiteral("nothing"),
                                     opening)));
        // An alert's body is its `alertMessage`, a sheet's is its `scroller`; a menu has neither
        // and skips the wheel check.
        QQuickItem *text = QmlHarness::findItem(shown, QStringLiteral("alertMessage"), true);
        if (!text) // a sheet's body
            text = popup(opening)->property("scroller").value<QQuickItem *>();
        if (text) {
            // Three notches down move the body only when the wheel reaches it, which is expected
            // exactly when `opening` is the popup seen.
            QmlHarness::turnWheel(view.window(), QmlHarness::centreOf(text), -3);
            QVERIFY(QmlHarness::waitAtRest(view.window(), 30000)); // a flick ends in frames, slow when loaded
            QCOMPARE(text->property("contentY").toReal() > 0, seen == opening);
        }
        // An open alert dims the whole window beneath it, its white covers included.
        if (seen == opening && opening.endsWith(u"Alert"))
            QVERIFY(view.window().grabWindow().pixelColor(3, 3).lightness() < 200);
    }
};

// QTEST_MAIN makes a GUI application, which the windows of the views need.
QTEST_MAIN(TestAlert)
#include "tst_alert.moc"
