/*
 * Checks the Theme colour roles against an AppSession's dark mode, and the contrast helpers. Roles
 * are read by property name or through the QML singleton, and switch between their light and dark
 * values when the named session toggles, with one darkChanged per real change. Theme::setSession
 * is static, so each test that reads the theme names its own session first. A theme follows
 * whichever session was named last, and turns light once that session is destroyed. The remaining
 * tests require 4.5:1 contrast for text on backgrounds in both schemes, and check how legible,
 * underWhiteText, over and withOpacity treat colour and alpha.
 */
#include "AppSession.h"
#include "TestPlatform.h"
#include "Theme.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

class TestTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A few roles in each scheme, read the way QML reads them.
    void rolesFollowDarkMode_data() {
        // Each row gives a Theme property name and its expected colour in each scheme, as
        // #AARRGGBB so that alpha is compared too.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");

        QTest::newRow("label") << "label"
                               << "#ff000000"
                               << "#ffffffff";
        QTest::newRow("secondary label") << "secondaryLabel"
                                         << "#c23c3c43"
                                         << "#99ebebf5";
        QTest::newRow("grouped background") << "groupedBackground"
                                            << "#fff2f2f7"
                                            << "#ff000000";
        QTest::newRow("secondary grouped") << "secondaryGroupedBackground"
                                           << "#ffffffff"
                                           << "#ff1c1c1e";
        QTest::newRow("secondary background") << "secondaryBackground"
                                              << "#fff2f2f7"
                                              << "#ff2c2c2e";
        QTest::newRow("orange") << "orange"
                                << "#ffff9500"
                                << "#ffff9f0a";
        // The brand colour has one value in both schemes, so toggling must leave it alone.
        QTest::newRow("brand teal stays") << "brandTeal"
                                          << "#ff1a7a6d"
                                          << "#ff1a7a6d";
    }
    void rolesFollowDarkMode() {
        QFETCH(QString, name);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        TestPlatform platform;
        AppSession session;
        // The session named here reaches every Theme object, including the one built on the next
        // line.
        Theme::setSession(&session);
        Theme theme;
        QSignalSpy changed(&theme, &Theme::darkChanged);
        const auto read = [&] {
            // The property is looked up by its name at run time, as QML does, so the row's name
            // must match the declared property exactly.
            return theme.property(name.toLatin1()).value<QColor>().name(QColor::HexArgb);
        };

        QCOMPARE(read(), light);
        session.setDarkMode(true);
        QVERIFY(theme.dark());
        QCOMPARE(read(), dark);
        QCOMPARE(changed.size(), 1);
        // Setting the value it already has must not emit darkChanged, so the count stays at one.
        session.setDarkMode(true); // no change, no signal
        QCOMPARE(changed.size(), 1);
        session.setDarkMode(false);
        QCOMPARE(read(), light);
        QCOMPARE(changed.size(), 2);
    }

    // The theme follows the session it was named, a theme made before the naming included: another named
    // later takes over, and once it is gone the theme is light.
    void followsTheNamedSession() {
        TestPlatform platform;
        auto first = std::make_unique<AppSession>();
        first->setDarkMode(true);
        Theme theme;
        // The theme exists before the naming, yet it reads dark at once from the session named
        // after it.
        Theme::setSession(first.get());
        QVERIFY(theme.dark());

        // Stored preferences carry over, so the next session starts dark too; then only it counts.
        auto second = std::make_unique<AppSession>();
        Theme::setSession(second.get());
        QVERIFY(theme.dark());
        // After the second session is named, changes on the first are ignored.
        first->setDarkMode(false);
        QVERIFY(theme.dark());
        second->setDarkMode(false);
        QVERIFY(!theme.dark());
        second->setDarkMode(true);
        // The session is destroyed while dark, and the theme turns light rather than keeping that
        // session's last value.
        second.reset();
        QVERIFY(!theme.dark());
    }

    // The QML singleton, as views bind to it.
    void qmlSingletonFollowsTheSession() {
        TestPlatform platform;
        AppSession session;
        Theme::setSession(&session);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The binding to Theme.label must re-evaluate when the session toggles, not just read once
        // when the object is created.
        component.setData("import QtQuick\nimport Quorvel.Ui\nQtObject { property color text: Theme.label }",
                          {});
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("text").value<QColor>(), QColor(Qt::black));
        session.setDarkMode(true);
        QCOMPARE(object->property("text").value<QColor>(), QColor(Qt::white));
    }

    // Every text role stands out 4.5:1 from every background role of its scheme.
    void textRolesReadableOnBackgrounds_data() {
        QTest::addColumn<int>("text");
        QTest::addColumn<int>("background");
        QTest::addColumn<bool>("dark");
        const QList<std::pair<const char *, int>> texts{{"label", Theme::Label},
                                                        {"secondary label", Theme::SecondaryLabel},
                                                        {"accent", Theme::Accent},
                                                        {"ink", Theme::Ink},
                                                        {"muted", Theme::Muted}};
        const QList<std::pair<const char *, int>> backgrounds{
            {"system", Theme::SystemBackground},
            {"grouped", Theme::GroupedBackground},
            {"secondary grouped", Theme::SecondaryGroupedBackground},
            {"secondary", Theme::SecondaryBackground}};
        // Builds 2 schemes × 5 text roles × 4 backgrounds, 40 rows, named like "label on grouped,
        // dark".
        for (const bool dark : {false, true})
            for (const auto &[textName, text] : texts)
                for (const auto &[backgroundName, background] : backgrounds)
                    QTest::addRow("%s on %s%s", textName, backgroundName, dark ? ", dark" : "")
                        << text << background << dark;
    }
    void textRolesReadableOnBackgrounds() {
        QFETCH(int, text);
        QFETCH(int, background);
        QFETCH(bool, dark);
        // Both colours come from the same scheme, looked up by their role enum values.
        const double ratio = Theme::contrastRatio(Theme::color(text, dark), Theme::color(background, dark));
        QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
    }

    // A colour that does not carry text is shifted, hue kept, just far enough; one that does is kept.
    void legibleShiftsOnlyWhatFails_data() {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("kept");
        // Orange on white and teal on black fall short of 4.5:1 and must be shifted; navy and mint
        // already pass and must come back unchanged.
        QTest::newRow("orange on white") << Theme::color(Theme::Orange, false) << QColor(Qt::white) << false;
        QTest::newRow("teal on black") << Theme::brandTeal() << QColor(Qt::black) << false;
        QTest::newRow("navy on white") << Theme::brandNavy() << QColor(Qt::white) << true;
        QTest::newRow("mint on dark card") << Theme::brandMint() << QColor(28, 28, 30) << true;
    }
    void legibleShiftsOnlyWhatFails() {
        QFETCH(QColor, color);
        QFETCH(QColor, background);
        QFETCH(bool, kept);
        const QColor shade = Theme::legible(color, background);
        QVERIFY(Theme::contrastRatio(shade, background) >= 4.5);
        QCOMPARE(shade == color, kept);
        if (!kept) {
            // The 4.8 cap proves the shift stops close to the 4.5 threshold instead of jumping to
            // black or white.
            QVERIFY(Theme::contrastRatio(shade, background) < 4.8); // no further than needed
            // The hue may drift by less than 0.02 of the colour wheel, so the colour stays
            // recognisably the same.
            QVERIFY(std::abs(shade.hslHueF() - color.hslHueF()) < 0.02f);
        }
    }

    void contrastRatioOfKnownPairs() {
        // Pure black on pure white is the largest ratio the scale allows, which rounds to 21.
        QCOMPARE(qRound(Theme::contrastRatio(Qt::black, Qt::white)), 21);
        QCOMPARE(Theme::contrastRatio(Theme::brandTeal(), Theme::brandTeal()), 1.0);
        // A translucent text is blended over what it is on: black at half opacity on white is mid grey.
        QVERIFY(qAbs(Theme::contrastRatio(QColor(0, 0, 0, 128), Qt::white) -
                     Theme::contrastRatio(QColor(127, 127, 127), Qt::white)) < 0.05);
        // Darkening the green is expected to give white text at least 4.5:1 on it.
        QVERIFY(Theme::contrastRatio(Qt::white, Theme::underWhiteText(QColor(52, 199, 89))) >= 4.5);
        QCOMPARE(Theme::underWhiteText(Theme::brandNavy()), Theme::brandNavy());
        // over blends the first colour onto the second, so a fully transparent colour leaves the
        // background as it was.
        QCOMPARE(Theme::over(QColor(0, 0, 0, 0), Qt::white), QColor(Qt::white));
    }

    void withOpacityScalesAlpha() {
        // 255 × 0.25 = 63.75, which rounds to 64.
        QCOMPARE(Theme::withOpacity(Theme::brandNavy(), 0.25).alpha(), 64);
        // The secondary label is already translucent, with alpha 0xc2 = 194, and half of that
        // gives 97: the opacity scales the existing alpha.
        QCOMPARE(Theme::withOpacity(Theme::color(Theme::SecondaryLabel, false), 0.5).alpha(), 97);
        // An opacity above 1 is clamped to fully opaque.
        QCOMPARE(Theme::withOpacity(Theme::brandNavy(), 2).alphaF(), 1.0f);
        // Only the alpha changes; red, green and blue stay as they were.
        QCOMPARE(Theme::withOpacity(Theme::brandNavy(), 0.25).rgb(), Theme::brandNavy().rgb());
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
