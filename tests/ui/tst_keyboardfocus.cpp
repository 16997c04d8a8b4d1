// The keyboard's focus ring and scrolling on their own: the ring's colours, when focus shows it, and how far
// a page scrolls to the item with the focus. tests/app/tst_keyboard_e2e.cpp drives them with real keys.
#include "KeyboardFocus.h"
#include "Theme.h"

#include <QTest>

class TestKeyboardFocus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The ring stands out on every background of its scheme, and ring and halo from each other, so that one
    // of them reads on whatever lies under it.
    void ringColours_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void ringColours() {
        QFETCH(bool, dark);
        const QColor ring = Theme::focusRingColor(dark);
        QVERIFY(Theme::contrastRatio(Theme::focusHaloColor(dark), ring) >= 3);
        for (int role : {Theme::SystemBackground, Theme::GroupedBackground, Theme::SecondaryGroupedBackground,
                         Theme::SecondaryBackground, Theme::Gray5})
            QVERIFY2(Theme::contrastRatio(ring, Theme::color(role, dark)) >= 3,
                     qPrintable(QString::number(role)));
    }

    // What focus shows a ring: the keyboard's; focus handed back keeps what the item had; the pointer's none.
    void ringReasons_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("keyboardInUse");
        QTest::addColumn<bool>("shows");
        QTest::newRow("tab") << int(Qt::TabFocusReason) << false << true;
        QTest::newRow("backtab") << int(Qt::BacktabFocusReason) << false << true;
        QTest::newRow("shortcut") << int(Qt::ShortcutFocusReason) << false << true;
        QTest::newRow("mouse") << int(Qt::MouseFocusReason) << true << false;
        QTest::newRow("window back at the keyboard") << int(Qt::ActiveWindowFocusReason) << true << true;
        QTest::newRow("window back at the pointer") << int(Qt::ActiveWindowFocusReason) << false << false;
        QTest::newRow("alert opened by a key") << int(Qt::PopupFocusReason) << true << true;
        QTest::newRow("alert opened by a click") << int(Qt::PopupFocusReason) << false << false;
        QTest::newRow("page focuses a field") << int(Qt::OtherFocusReason) << false << false;
    }
    void ringReasons() {
        QFETCH(int, reason);
        QFETCH(bool, keyboardInUse);
        QFETCH(bool, shows);
        QCOMPARE(KeyboardFocus::showsRing(Qt::FocusReason(reason), keyboardInUse), shows);
    }

    // Scrolling a Flickable to the focused item: as little as needed, within the content's bounds.
    void reveal_data() {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("expected");
        // A view of 100 over content that scrolls from 0 to 400.
        QTest::newRow("in sight") << 50.0 << 60.0 << 120.0 << 50.0;
        QTest::newRow("below") << 0.0 << 150.0 << 180.0 << 80.0;
        QTest::newRow("above") << 200.0 << 150.0 << 180.0 << 150.0;
        QTest::newRow("taller than the view") << 0.0 << 150.0 << 300.0 << 150.0;
        QTest::newRow("past the end") << 0.0 << 480.0 << 520.0 << 400.0;
        QTest::newRow("before the start") << 100.0 << -20.0 << 10.0 << 0.0;
    }
    void reveal() {
        QFETCH(double, offset);
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(double, expected);
        QCOMPARE(KeyboardFocus::revealOffset(offset, 100, start, end, 0, 400), expected);
    }
};

QTEST_MAIN(TestKeyboardFocus)
#include "tst_keyboardfocus.moc"
