/*
 * Tests the guest home page. Model-level tests cover the built-in cards, artwork lookup,
 * width-driven layout, the menu, links and the detail sheet. The view tests place the page's QML
 * in a real window. Model tests drive GuestHomeViewModel directly, often through `perform`, and
 * compare the order of presentation changes that PresentationLog collects. View tests build a
 * TestPlatform first, then a GuestPage or QmlHarness::View bound to its own AppSession, and check
 * what is loaded when and where clicks, wheel turns and keys land. A LinkRecorder is made before
 * any link is triggered; its `opened` list and `succeed` flag let a test see links and make them
 * fail.
 */
#include "AppSession.h"
#include "Brand.h"
#include "FeatureDetailViewModel.h"
#include "GuestCatalogueViewModel.h"
#include "GuestHomeFeature.h"
#include "GuestHomeViewModel.h"
#include "LearningAPIClient.h"
#include "LinkOpener.h"
#include "LinkRecorder.h"
#include "PageSuite.h"
#include "Symbols.h"
#include "TestPlatform.h"

#include <QFile>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using Kind = GuestHomeFeature::Action::Kind;

// Records every change of the page's presentations, in order, with the value it changed to.
struct PresentationLog {
    // One entry per emission, as "login=0/1", "catalog=0/1", "detail=<title>" or "detail=none", so
    // a whole sequence of hand-overs compares as one string list.
    QStringList entries;

    // The lambdas capture `this` and `vm` by reference, so the log must keep its address and exist
    // whenever `vm` emits; each value is read at the moment its signal fires.
    explicit PresentationLog(GuestHomeViewModel &vm) {
        QObject::connect(&vm, &GuestHomeViewModel::showLoginChanged,
                         [this, &vm] { entries << QStringLiteral("login=%1").arg(int(vm.showLogin())); });
        QObject::connect(&vm, &GuestHomeViewModel::showCatalogChanged,
                         [this, &vm] { entries << QStringLiteral("catalog=%1").arg(int(vm.showCatalog())); });
        QObject::connect(&vm, &GuestHomeViewModel::detailChanged, [this, &vm] {
            // A cleared detail logs "detail=none", so closing a sheet shows up as its own step,
            // for example before "login=1".
            entries << QStringLiteral("detail=") +
                           (vm.detail() ? vm.detail()->title : QStringLiteral("none"));
        });
    }
};

// Gives the position in menuEntries(), counting headers and separators, of the first plain item
// with this title. The same numbering is used by triggerMenu and by the view's "menuEntry<n>"
// names. A header with the same title never matches.
int menuIndex(const GuestHomeViewModel &vm, const QString &title) {
    const QList<GuestHomeViewModel::MenuEntry> entries = vm.menuEntries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].kind == GuestHomeViewModel::MenuEntry::Kind::Item && entries[i].title == title)
            return int(i);
    }
    // A missing title gives -1, which triggerMenu ignores, and which
    // menuWithoutSafetyHasNoLastSafetyEntry compares against directly.
    return -1;
}

// One step of a scripted visit: "card:F:0" (features) / "card:S:2" (safety), "sheetLogin", "sheetClose",
// "browse", "catalogLogin", "catalogClose", "login", "loginClose", "menu:<title>".
void perform(GuestHomeViewModel &vm, const QString &step) {
    // Only "card" and "menu" steps have fields; other steps are compared whole, so parts[1] is
    // never read for them. "card:S:2" splits into {"card", "S", "2"}: the safety list, index 2. A
    // menu title must hold no colon, or only its part before the colon would be looked up.
    const QStringList parts = step.split(u':');
    if (parts[0] == QLatin1String("card"))
        vm.tapCard(parts[1] == QLatin1String("F") ? GuestHomeViewModel::Features : GuestHomeViewModel::Safety,
                   parts[2].toInt());
    else if (step == QLatin1String("sheetLogin"))
        vm.detailSheet()->trigger();
    else if (step == QLatin1String("sheetClose"))
        vm.detailSheet()->close();
    else if (step == QLatin1String("browse"))
        vm.openCatalog();
    else if (step == QLatin1String("catalogLogin"))
        vm.catalogLogin();
    else if (step == QLatin1String("catalogClose"))
        vm.catalogDismissed();
    else if (step == QLatin1String("login"))
        vm.openLogin();
    else if (step == QLatin1String("loginClose"))
        vm.loginClosed();
    else if (parts[0] == QLatin1String("menu"))
        vm.triggerMenu(menuIndex(vm, parts[1]));
    else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
}

// Builds a feature with a known picture name, a fixed detail and two points, varying only in
// action and title, so the detail-sheet tests see how the action alone shapes the sheet's button.
GuestHomeFeature featureWith(GuestHomeFeature::Action action, const QString &title = QStringLiteral("标题")) {
    GuestHomeFeature feature;
    feature.image = QStringLiteral("IconHint");
    feature.title = title;
    feature.detail = QStringLiteral("说明");
    feature.points = {QStringLiteral("一"), QStringLiteral("二")};
    feature.action = std::move(action);
    return feature;
}

using QmlHarness::findItem;

// The visual content of a popup the page presents (a sheet, the sign-in cover).
QQuickItem *contentOf(QObject *popup) {
    // Reads the popup's `contentItem` property; a null popup, as from a loader with nothing
    // loaded, gives null instead of being dereferenced.
    return popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
}

// Every file and module folder an engine loads, in order.
struct LoadRecorder : QQmlAbstractUrlInterceptor {
    // Full URL strings, one per intercept call, duplicates kept.
    QStringList urls;
    // Hands each URL back unchanged, so recording never alters what the engine loads.
    QUrl intercept(const QUrl &url, DataType) override {
        urls.append(url.toString());
        return url;
    }
    bool loaded(const QString &fileName) const {
        // Matching on "/" plus the name keeps, for example, a load of ".../MyGuestHomeView.qml"
        // from counting as "GuestHomeView.qml".
        return std::any_of(urls.cbegin(), urls.cend(),
                           [&](const QString &url) { return url.endsWith(u'/' + fileName); });
    }
};

// The guest home of a session of its own, filling a 1100 x 760 window (not shown yet). Made after the
// test's platform, so that the session uses it.
struct GuestPage {
    // Members are destroyed in reverse order: the page object first, then the window it is
    // parented into, then the engine that made it, and the session it is bound to last.
    AppSession session;
    QQmlEngine engine;
    QQuickWindow window;
    // Owns the created root object; `view` is the same object seen as an item, or null when it is
    // not one.
    std::unique_ptr<QObject> object;
    QQuickItem *view = nullptr;
    // The component's error text when place() fails, for QVERIFY2 messages.
    QString error;

    // Makes the page, its engine's loads seen by `recorder` when given; false with `error` set when it
    // cannot be made.
    bool place(QQmlAbstractUrlInterceptor *recorder = nullptr) {
        // The interceptor has to be attached before the component is made, or the first file loads
        // would go unseen.
        if (recorder)
            engine.addUrlInterceptor(recorder);
        QQmlComponent component(&engine, QmlHarness::moduleUrl(QStringLiteral("GuestHomeView")));
        // The session is an initial property, so it is set before the page completes rather than
        // afterwards.
        object.reset(component.createWithInitialProperties({{"session", QVariant::fromValue(&session)}}));
        view = qobject_cast<QQuickItem *>(object.get());
        // A failed creation gives a null object and so a null view.
        if (!view) {
            error = component.errorString();
            return false;
        }
        // The width matches the "app window" row of layoutFollowsTheWindow: a 924 column centred
        // 70 from the left, with five grid columns.
        window.resize(1100, 760);
        view->setParentItem(window.contentItem());
        // The page fills the window's content, so the window's width reaches the model; viewWiring
        // reads it back as 1100.
        view->setSize(window.size());
        return true;
    }
};

// Scrolls the guest page to its end, where the footer's links are (the part below the fold is made in
// slices), and clicks the terms link on a desktop that opens no links (`links` set so by the caller): the
// link notice opens. Gives the link and the notice; both null when the test failed.
std::pair<QQuickItem *, QQuickItem *> openTermsNotice(QmlHarness::View &view, QQuickItem *page) {
    // Scene rectangle of an item, so edges of items under different parents can be compared.
    const auto area = [](QQuickItem *item) { return item->mapRectToScene(item->boundingRect()); };
    QQuickItem *terms = nullptr;
    // Polled by qWaitFor. Each call fetches the footer link again, since the footer may not exist
    // yet. It also scrolls to the current end, because the content grows as the lower slices
    // arrive. It succeeds once the link's bottom lies inside the page's visible bottom edge.
    const auto reached = [&] {
        // value(1) is the second visible footer link, the terms link in footerLinks() order, and
        // null while fewer than two exist.
        terms = QmlHarness::visibleNamed(view.root(), QStringLiteral("footerLink")).value(1);
        page->setProperty("contentY", page->property("contentHeight").toReal() - page->height());
        return terms && area(terms).bottom() <= area(page).bottom();
    };
    // A failed wait or click gives the pair of nulls; callers check the card half.
    if (!QTest::qWaitFor(reached) || !view.click(terms))
        return {};
    QQuickItem *card = nullptr;
    // The notice is the fallback card the view makes once the link could not be opened.
    if (!QTest::qWaitFor([&] { return (card = view.find(QStringLiteral("linkFallbackCard"), true)); }))
        return {};
    return {terms, card};
}

} // namespace

// Each `_data` slot fills the table of the test slot with the same name without that suffix.
class TestGuestHome : public QmlHarness::PageSuite {
    Q_OBJECT

private Q_SLOTS:
    // --- the cards

    void builtInCardsAndWhereTheyLead_data() {
        // The action kind travels through the table as an int and is compared with
        // int(feature.action.kind).
        QTest::addColumn<bool>("safety");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("actionText");

        const auto row = [](const char *name, bool safety, int index, const char *image, const char *title,
                            Kind kind, const char *text) {
            QTest::newRow(name) << safety << index << QString::fromLatin1(image) << QString::fromUtf8(title)
                                << int(kind) << QString::fromUtf8(text);
        };
        // features() and safety() each hold four cards in this order; an empty text means the
        // action carries no label of its own.
        row("hint", false, 0, "IconHint", "先给思路的答疑", Kind::Login, "登录后提问");
        row("path", false, 1, "IconPath", "知识点学习路径", Kind::Catalog, "");
        row("wrong", false, 2, "IconWrong", "错题本与变式", Kind::Login, "登录后使用错题本");
        row("buddy", false, 3, "IconBuddy", "会说话的伙伴", Kind::Login, "登录后和伙伴聊聊");
        row("clock", true, 0, "IconClock", "青少年模式", Kind::None, "");
        row("privacy", true, 1, "IconPrivacy", "隐私可控", Kind::Link, "查看隐私政策");
        row("heart", true, 2, "IconHeart", "心理关怀", Kind::Hotline, "");
        row("shield", true, 3, "IconShield", "自主学习", Kind::Login, "登录后查看我的周报");
    }
    void builtInCardsAndWhereTheyLead() {
        QFETCH(bool, safety);
        QFETCH(int, index);
        QFETCH(QString, image);
        QFETCH(QString, title);
        QFETCH(int, kind);
        QFETCH(QString, actionText);

        GuestHomeViewModel vm;
        // A reference into the model's own list, valid while `vm` lives.
        const QList<GuestHomeFeature> &list = safety ? vm.safety() : vm.features();
        QCOMPARE(list.size(), 4);
        const GuestHomeFeature &feature = list[index];
        QCOMPARE(feature.image, image);
        QCOMPARE(feature.title, title);
        QCOMPARE(int(feature.action.kind), kind);
        QCOMPARE(feature.action.text, actionText);
        // Catalogue cards carry no points, since they open the catalogue instead of a sheet; every
        // other built-in card has three.
        QCOMPARE(feature.points.size(), kind == int(Kind::Catalog) ? 0 : 3);
        // The card's picture is in the application.
        QVERIFY(GuestHomeFeature::artworkURL(image).isValid());
        QVERIFY(!GuestHomeFeature::artworkURL(image).isEmpty());

        // Tapping it: the catalogue for `catalog`, the feature's own sheet for everything else.
        PresentationLog log(vm);
        // The log is connected only now, so nothing from construction is recorded and each row
        // expects exactly one entry.
        vm.tapCard(safety ? GuestHomeViewModel::Safety : GuestHomeViewModel::Features, index);
        if (kind == int(Kind::Catalog)) {
            QCOMPARE(log.entries, QStringList{QStringLiteral("catalog=1")});
            QVERIFY(!vm.hasDetail());
        } else {
            QCOMPARE(log.entries, QStringList{QStringLiteral("detail=") + title});
            // The sheet shows this very feature, matched by id, not just a card with the same
            // title.
            QCOMPARE(vm.detail()->id, feature.id);
            QCOMPARE(vm.detailSheet()->title(), title);
            QVERIFY(!vm.showCatalog());
        }
        // No card opens sign-in directly, not even a Login card; that goes through the sheet's
        // button.
        QVERIFY(!vm.showLogin());
    }

    void everyListBuildHasFreshIdentities() {
        // Two builds of both lists give 2 × (4 + 4) = 16 distinct ids only when every build makes
        // new ids; reused ids would leave 8.
        QSet<QUuid> ids;
        for (int build = 0; build < 2; ++build) {
            for (const GuestHomeFeature &feature :
                 GuestHomeFeature::builtInFeatures() + GuestHomeFeature::builtInSafety())
                ids.insert(feature.id);
        }
        QCOMPARE(ids.size(), 16);
    }

    void artworkIsLookedUpByPlainNameOnly_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        // Only plain names of pictures in the resources are found; a relative path, a file
        // extension or an empty string gives an empty URL.
        QTest::newRow("hero") << "HeroArt" << true;
        QTest::newRow("path teaser") << "PathArt" << true;
        QTest::newRow("logo") << "BrandLogo" << true;
        QTest::newRow("unknown name") << "IconMissing" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("path outside the folder") << "../GuestHomeView" << false;
        QTest::newRow("file name with extension") << "HeroArt.svg" << false;
    }
    void artworkIsLookedUpByPlainNameOnly() {
        QFETCH(QString, name);
        QFETCH(bool, found);
        const QUrl url = GuestHomeFeature::artworkURL(name);
        QCOMPARE(!url.isEmpty(), found);
        if (found) {
            // A found picture is a qrc URL whose path, prefixed with ":", names a file QFile finds
            // in the resources.
            QCOMPARE(url.scheme(), QStringLiteral("qrc"));
            QVERIFY(QFile::exists(u':' + url.path()));
        }
    }

    // --- adaptive layout

    void gridColumnsFollowTheColumnWidth_data() {
        // The rows fit n cards of 150 with 12 between them: 2 × 150 + 12 = 312, 3 × 150 + 2 × 12 =
        // 474, 5 × 150 + 4 × 12 = 798, and just below each the count drops by one. 924 stays at
        // five, as six would need 6 × 150 + 5 × 12 = 960; any width below 312, even 0, still gives
        // one.
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("widest column") << 924.0 << 5;
        QTest::newRow("phone column") << 354.0 << 2;
        QTest::newRow("just under two") << 311.99 << 1;
        QTest::newRow("exactly two") << 312.0 << 2;
        QTest::newRow("exactly three") << 474.0 << 3;
        QTest::newRow("just under three") << 473.0 << 2;
        QTest::newRow("exactly five") << 798.0 << 5;
        QTest::newRow("just under five") << 797.5 << 4;
        QTest::newRow("narrower than a card") << 120.0 << 1;
        QTest::newRow("nothing") << 0.0 << 1;
    }
    void gridColumnsFollowTheColumnWidth() {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        QCOMPARE(GuestHomeViewModel::columnCount(width), columns);
    }

    void layoutFollowsTheWindow_data() {
        // The rows fit a column of the window less 36 (390 gives 354, 330 gives 294), capped at
        // 924. Past a 960 window the column is centred: (1400 − 960) / 2 = 220 and (1100 − 960) /
        // 2 = 70. The hero stays 960 wide. A 20-wide window leaves a column of 0.
        QTest::addColumn<qreal>("window");
        QTest::addColumn<qreal>("column");
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<qreal>("hero");
        QTest::addColumn<int>("columns");
        QTest::addColumn<qreal>("card");
        // Card widths: 354 holds two cards of 171 and one gap of 12; 924 holds five of 175.2 and
        // four gaps, 876 + 48.
        QTest::newRow("phone") << 390.0 << 354.0 << 0.0 << 390.0 << 2 << 171.0;
        QTest::newRow("exactly the cap") << 960.0 << 924.0 << 0.0 << 960.0 << 5 << 175.2;
        QTest::newRow("wide window: centred column, hero stays leading")
            << 1400.0 << 924.0 << 220.0 << 960.0 << 5 << 175.2;
        QTest::newRow("app window") << 1100.0 << 924.0 << 70.0 << 960.0 << 5 << 175.2;
        QTest::newRow("narrower than the padding") << 20.0 << 0.0 << 0.0 << 20.0 << 1 << 0.0;
        QTest::newRow("one column") << 330.0 << 294.0 << 0.0 << 330.0 << 1 << 294.0;
    }
    void layoutFollowsTheWindow() {
        QFETCH(qreal, window);
        QFETCH(qreal, column);
        QFETCH(qreal, offset);
        QFETCH(qreal, hero);
        QFETCH(int, columns);
        QFETCH(qreal, card);

        GuestHomeViewModel vm;
        // Connected before the first width, so that change is counted.
        QSignalSpy changed(&vm, &GuestHomeViewModel::layoutChanged);
        vm.setWindowWidth(window);
        // A new width emits layoutChanged exactly once.
        QCOMPARE(changed.size(), 1);
        vm.setWindowWidth(window);
        QCOMPARE(changed.size(), 1); // same width, no signal
        QCOMPARE(vm.columnWidth(), column);
        QCOMPARE(vm.columnOffset(), offset);
        QCOMPARE(vm.heroColumnWidth(), hero);
        QCOMPARE(vm.gridColumns(), columns);
        // Below, the cards and gaps sum to the column whenever they fit. The max keeps the check
        // true for the empty window, where one card of 0 gives 0 = max(0, 0). The literal 12 is
        // the gap the data rows use.
        QCOMPARE(vm.cardWidth(), card);
        // The cards and the gaps between them fill the column exactly.
        QCOMPARE(columns * vm.cardWidth() + (columns - 1) * GuestHomeViewModel::gridSpacing,
                 std::max<qreal>(column, columns * vm.cardWidth() + (columns - 1) * 12));
    }

    // --- presentations and their hand-overs

    void handOvers_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("login");
        QTest::addColumn<bool>("catalog");
        QTest::addColumn<bool>("detail");

        // The first feature's sheet entry, shared by several rows.
        const QString hint = QStringLiteral("detail=先给思路的答疑");
        // Sign-in from the sheet closes the sheet ("detail=none") before the cover opens
        // ("login=1"), so the two are never asked for at once; the catalogue row hands over the
        // same way.
        QTest::newRow("detail sign-in closes the sheet first")
            << QStringList{"card:F:0", "sheetLogin"} << QStringList{hint, "detail=none", "login=1"} << true
            << false << false;
        QTest::newRow("catalogue sign-in closes the sheet first")
            << QStringList{"browse", "catalogLogin"} << QStringList{"catalog=1", "catalog=0", "login=1"}
            << true << false << false;
        QTest::newRow("closing sign-in returns to the page, not the sheet")
            << QStringList{"card:F:2", "sheetLogin", "loginClose"}
            << QStringList{"detail=错题本与变式", "detail=none", "login=1", "login=0"} << false << false
            << false;
        // Card F:1 is the path card, so tapping it opens the catalogue instead of a sheet.
        QTest::newRow("closing sign-in after the catalogue")
            << QStringList{"card:F:1", "catalogLogin", "loginClose"}
            << QStringList{"catalog=1", "catalog=0", "login=1", "login=0"} << false << false << false;
        QTest::newRow("detail dismissed")
            << QStringList{"card:S:0", "sheetClose"} << QStringList{"detail=青少年模式", "detail=none"}
            << false << false << false;
        QTest::newRow("catalogue dismissed")
            << QStringList{"browse", "catalogClose"} << QStringList{"catalog=1", "catalog=0"} << false
            << false << false;
        // The catalogue opens over an open sheet without clearing it, so the row ends with
        // catalogue and detail both up.
        QTest::newRow("a catalogue card leaves the detail as it was")
            << QStringList{"card:S:0", "card:F:1"} << QStringList{"detail=青少年模式", "catalog=1"} << false
            << true << true;
        QTest::newRow("another card replaces the detail")
            << QStringList{"card:S:0", "card:S:1"} << QStringList{"detail=青少年模式", "detail=隐私可控"}
            << false << false << true;
        // Tapping the card already shown emits nothing further.
        QTest::newRow("the same card again changes nothing")
            << QStringList{"card:F:0", "card:F:0"} << QStringList{hint} << false << false << true;
        QTest::newRow("sign-in from the hero")
            << QStringList{"login"} << QStringList{"login=1"} << true << false << false;
        QTest::newRow("menu: catalogue")
            << QStringList{"menu:课程目录"} << QStringList{"catalog=1"} << false << true << false;
        QTest::newRow("menu: the last safety promise")
            << QStringList{"menu:自主学习"} << QStringList{"detail=自主学习"} << false << false << true;
        QTest::newRow("menu: sign-in")
            << QStringList{"menu:登录 / 注册"} << QStringList{"login=1"} << true << false << false;
        // The first safety card has no action, so the sheet's trigger neither closes it nor opens
        // sign-in.
        QTest::newRow("a sheet without sign-in does not sign in")
            << QStringList{"card:S:0", "sheetLogin"} << QStringList{"detail=青少年模式"} << false << false
            << true;
        // Index 4 is past the four features and -1 is before the start; both are ignored.
        QTest::newRow("an index out of range does nothing")
            << QStringList{"card:F:4", "card:S:-1"} << QStringList{} << false << false << false;
    }
    void handOvers() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, log);
        QFETCH(bool, login);
        QFETCH(bool, catalog);
        QFETCH(bool, detail);

        // Made before the model, so a link opened by any step would be recorded; none of these
        // steps may open one.
        LinkRecorder links;
        GuestHomeViewModel vm;
        PresentationLog recorded(vm);
        for (const QString &step : steps)
            perform(vm, step);
        QCOMPARE(recorded.entries, log);
        QCOMPARE(vm.showLogin(), login);
        QCOMPARE(vm.showCatalog(), catalog);
        QCOMPARE(vm.hasDetail(), detail);
        // The sheet model must agree with the page model's hasDetail at the end of every row.
        QCOMPARE(vm.detailSheet()->hasFeature(), detail);
        QVERIFY(links.opened.isEmpty());
    }

    // The height choice survives replacing the card while the sheet is up, and returns to medium
    // only after the sheet has been dismissed.
    void detailOpensAtMediumHeight() {
        GuestHomeViewModel vm;
        QVERIFY(!vm.detailLarge());
        vm.tapCard(GuestHomeViewModel::Features, 0);
        vm.toggleDetailHeight();
        QVERIFY(vm.detailLarge());
        // Another card while the sheet is up keeps the height.
        vm.tapCard(GuestHomeViewModel::Features, 2);
        QVERIFY(vm.detailLarge());
        // The sheet's own dismissal, which clears the detail and with it the large height.
        vm.detailDismissed();
        vm.tapCard(GuestHomeViewModel::Safety, 0);
        QVERIFY(!vm.detailLarge());
    }

    // --- the page menu

    void menuEntries() {
        // Checks the full menu layout, that each item's symbol has a glyph, and that headers,
        // separators and out-of-range indexes do nothing.
        GuestHomeViewModel vm;
        QStringList titles;
        for (const GuestHomeViewModel::MenuEntry &entry : vm.menuEntries()) {
            // Separators have no title; "—" stands in for them so the whole layout compares as one
            // list, and only plain items are checked for a glyph.
            if (entry.kind == GuestHomeViewModel::MenuEntry::Kind::Separator) {
                titles << QStringLiteral("—");
                continue;
            }
            titles << entry.title;
            // Every symbol the menu shows has a glyph.
            if (entry.kind == GuestHomeViewModel::MenuEntry::Kind::Item)
                QVERIFY2(Symbols::contains(entry.symbol), qPrintable(entry.symbol));
        }
        QCOMPARE(titles, (QStringList{"浏览", "课程目录", "核心功能", "安心学习", "自主学习", "—", "帮助",
                                      "心理援助热线 12356", "隐私政策", "用户协议", "儿童个人信息保护规则",
                                      "—", "登录 / 注册"}));
        // menu() carries one element per entry, separators included.
        QCOMPARE(vm.menu().size(), titles.size());
        // Headers and separators do nothing.
        PresentationLog log(vm);
        QSignalSpy scrolls(&vm, &GuestHomeViewModel::scrollRequested);
        // 0 is the first header, 5 the first separator, -1 and 99 lie outside the list; none may
        // present anything or scroll.
        vm.triggerMenu(0);
        vm.triggerMenu(5);
        vm.triggerMenu(-1);
        vm.triggerMenu(99);
        QVERIFY(log.entries.isEmpty());
        QCOMPARE(scrolls.size(), 0);
    }

    void menuWithoutSafetyHasNoLastSafetyEntry() {
        GuestHomeViewModel vm;
        // An empty safety list drops the last-promise item, leaving 12 of the 13 entries.
        vm.setLists(GuestHomeFeature::builtInFeatures(), {});
        QCOMPARE(menuIndex(vm, QStringLiteral("自主学习")), -1);
        QCOMPARE(vm.menuEntries().size(), 12);

        // With other promises, the entry opens the last of them, whatever its title.
        QList<GuestHomeFeature> safety = GuestHomeFeature::builtInSafety().mid(0, 2);
        // The first two promises only; the last of them is the privacy one.
        vm.setLists(GuestHomeFeature::builtInFeatures(), safety);
        // The item keeps its built-in title although it now opens a promise titled otherwise.
        vm.triggerMenu(menuIndex(vm, QStringLiteral("自主学习")));
        QCOMPARE(vm.detail()->id, safety.last().id);
        QCOMPARE(vm.detail()->title, QStringLiteral("隐私可控"));
    }

    void menuScrollsToSections_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("anchor");
        QTest::newRow("features") << "核心功能"
                                  << "features";
        QTest::newRow("safety") << "安心学习"
                                << "safety";
    }
    void menuScrollsToSections() {
        QFETCH(QString, entry);
        QFETCH(QString, anchor);
        GuestHomeViewModel vm;
        // The first argument of scrollRequested names the section anchor the view scrolls to.
        QSignalSpy scrolls(&vm, &GuestHomeViewModel::scrollRequested);
        vm.triggerMenu(menuIndex(vm, entry));
        QCOMPARE(scrolls.size(), 1);
        // The anchor comes as a string; a single menu trigger requests one scroll.
        QCOMPARE(scrolls.first().first().toString(), anchor);
    }

    void linksOpenThroughTheDesktop_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("fallback");
        // The hotline opens a tel: URL and falls back to the bare number; the policy rows fall
        // back to their full address.
        QTest::newRow("hotline") << "心理援助热线 12356" << QUrl("tel:12356") << "12356";
        QTest::newRow("privacy") << "隐私政策" << Brand::privacyPolicyURL()
                                 << Brand::privacyPolicyURL().toString();
        QTest::newRow("terms") << "用户协议" << Brand::userTermsURL() << Brand::userTermsURL().toString();
        QTest::newRow("children") << "儿童个人信息保护规则" << Brand::childrenPrivacyURL()
                                  << Brand::childrenPrivacyURL().toString();
    }
    void linksOpenThroughTheDesktop() {
        QFETCH(QString, entry);
        QFETCH(QUrl, url);
        QFETCH(QString, fallback);

        LinkRecorder links;
        GuestHomeViewModel vm;
        QSignalSpy fallbackChanged(&vm, &GuestHomeViewModel::linkFallbackChanged);
        vm.triggerMenu(menuIndex(vm, entry));
        // LinkRecorder succeeds by default: the URL is handed over once and no fallback appears.
        QCOMPARE(links.opened, QList<QUrl>{url});
        QVERIFY(!vm.linkFallbackVisible());
        QCOMPARE(fallbackChanged.size(), 0);

        // Where nothing can open it, the number or address is left on screen to copy.
        links.succeed = false;
        // With every later open failing, the same entry now leaves its value on screen.
        vm.triggerMenu(menuIndex(vm, entry));
        QVERIFY(vm.linkFallbackVisible());
        QCOMPARE(vm.linkFallbackValue(), fallback);
        QVERIFY(!vm.linkFallbackHint().isEmpty());
        vm.dismissLinkFallback();
        QVERIFY(!vm.linkFallbackVisible());
        // Two changes: shown on the failed open, hidden on dismiss; the successful open emitted
        // none.
        QCOMPARE(fallbackChanged.size(), 2);
    }

    void footerLinks() {
        // Static, so no model is needed; each entry is a map with "title" and "url", compared in
        // order.
        const QVariantList links = GuestHomeViewModel::footerLinks();
        QCOMPARE(links.size(), 3);
        const QList<std::pair<QString, QUrl>> expected{{"隐私政策", Brand::privacyPolicyURL()},
                                                       {"用户协议", Brand::userTermsURL()},
                                                       {"儿童个人信息保护规则", Brand::childrenPrivacyURL()}};
        for (qsizetype i = 0; i < links.size(); ++i) {
            QCOMPARE(links[i].toMap().value("title").toString(), expected[i].first);
            QCOMPARE(links[i].toMap().value("url").toUrl(), expected[i].second);
        }
    }

    // --- the detail sheet

    void detailAction_data() {
        // GuestHomeFeature travels through the data table, which requires it to be a registered
        // metatype.
        QTest::addColumn<GuestHomeFeature>("feature");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QUrl>("url");

        QTest::newRow("sign-in with the feature's own prompt")
            << featureWith(GuestHomeFeature::Action::login(QStringLiteral("登录后看看")))
            << int(FeatureDetailViewModel::SignInButton) << "登录后看看" << QUrl();
        QTest::newRow("link with its title")
            << featureWith(
                   GuestHomeFeature::Action::link(QStringLiteral("查看隐私政策"), Brand::privacyPolicyURL()))
            << int(FeatureDetailViewModel::LinkButton) << "查看隐私政策" << Brand::privacyPolicyURL();
        // The hotline button's label and URL come from the action kind alone; the feature's title,
        // naming another number, is ignored.
        QTest::newRow("hotline whatever the texts say")
            << featureWith(GuestHomeFeature::Action::hotline(), QStringLiteral("拨打 110"))
            << int(FeatureDetailViewModel::LinkButton) << "拨打 12356" << QUrl("tel:12356");
        // Catalogue and none both give NoAction with an empty label and URL, so the sheet shows
        // nothing below its points.
        QTest::newRow("catalogue: nothing below the points")
            << featureWith(GuestHomeFeature::Action::catalog()) << int(FeatureDetailViewModel::NoAction) << ""
            << QUrl();
        QTest::newRow("none: nothing below the points")
            << featureWith(GuestHomeFeature::Action::none()) << int(FeatureDetailViewModel::NoAction) << ""
            << QUrl();
    }
    void detailAction() {
        QFETCH(GuestHomeFeature, feature);
        QFETCH(int, kind);
        QFETCH(QString, label);
        QFETCH(QUrl, url);

        LinkRecorder links;
        FeatureDetailViewModel sheet;
        // Both spies exist before setFeature, so its single featureChanged is counted.
        QSignalSpy changed(&sheet, &FeatureDetailViewModel::featureChanged);
        QSignalSpy login(&sheet, &FeatureDetailViewModel::loginRequested);
        sheet.setFeature(feature);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(int(sheet.actionKind()), kind);
        QCOMPARE(sheet.actionLabel(), label);
        QCOMPARE(sheet.actionURL(), url);
        QCOMPARE(sheet.title(), feature.title);
        QCOMPARE(sheet.detail(), feature.detail);
        QCOMPARE(sheet.points(), feature.points);

        // Only a sign-in button asks for login and only a link button opens a URL; with links
        // succeeding, no fallback shows.
        sheet.trigger();
        QCOMPARE(login.size(), kind == int(FeatureDetailViewModel::SignInButton) ? 1 : 0);
        QCOMPARE(links.opened,
                 kind == int(FeatureDetailViewModel::LinkButton) ? QList<QUrl>{url} : QList<QUrl>{});
        QVERIFY(!sheet.fallbackVisible());
    }

    void detailLinkThatCannotOpenStaysOnTheSheet() {
        LinkRecorder links;
        // Every open fails from here on.
        links.succeed = false;
        FeatureDetailViewModel sheet;
        sheet.setFeature(featureWith(GuestHomeFeature::Action::hotline()));
        QSignalSpy fallback(&sheet, &FeatureDetailViewModel::fallbackChanged);
        sheet.trigger();
        QCOMPARE(links.opened, QList<QUrl>{QUrl("tel:12356")});
        // The dialler is handed the number itself (a "tel://" form would reach it as an IPv4 address).
        QCOMPARE(links.opened.first().toString(), QStringLiteral("tel:12356"));
        // A failed open keeps the sheet up with the bare number to copy and a hint mentioning
        // dialling.
        QVERIFY(sheet.fallbackVisible());
        QCOMPARE(sheet.fallbackValue(), QStringLiteral("12356"));
        QVERIFY(sheet.fallbackHint().contains(QStringLiteral("拨打")));
        // fallbackChanged fires only when visibility actually changes, so the repeated failure
        // keeps the count at one.
        sheet.trigger(); // the same outcome again: no new signal
        QCOMPARE(fallback.size(), 1);

        // Another feature starts clean.
        sheet.setFeature(featureWith(GuestHomeFeature::Action::none()));
        // The hide caused by the new feature is the second change.
        QVERIFY(!sheet.fallbackVisible());
        QCOMPARE(fallback.size(), 2);
    }

    void detailWithoutPictureKeepsItsTexts() {
        GuestHomeFeature feature = featureWith(GuestHomeFeature::Action::none());
        feature.image = QStringLiteral("IconNotThere");
        feature.points.clear();
        FeatureDetailViewModel sheet;
        sheet.setFeature(feature);
        // An unknown picture name gives an empty image source, as artworkURL does for such a name,
        // while the title and empty points still show.
        QVERIFY(sheet.imageSource().isEmpty());
        QCOMPARE(sheet.title(), feature.title);
        QVERIFY(sheet.points().isEmpty());
        // Clearing the feature falls back to NoAction, so no button is left over from the previous
        // one.
        sheet.setFeature(std::nullopt);
        QVERIFY(!sheet.hasFeature());
        QCOMPARE(sheet.actionKind(), FeatureDetailViewModel::NoAction);
    }

    // --- the view: what the learner clicks reaches the model, and the presentations follow it

    // What lies below the fold (the safety cards, the sign-up button, the footer) is made once the page has
    // been on screen, not for its first frame, nor while that frame's swap is still being announced (it
    // would hold up everyone else who waits for it); the menu's "安心学习" then scrolls to those cards.
    void belowTheFoldComesAfterTheFirstFrame() {
        // Locals are destroyed in reverse order, so the platform outlives the page built on it.
        TestPlatform platform;
        GuestPage home;
        QVERIFY2(home.place(), qPrintable(home.error));
        QQuickItem *view = home.view;
        QQuickWindow &window = home.window;
        // Above the fold exists from creation: the fourth feature card is there, the safety
        // section and footer are not.
        QVERIFY(findItem(view, QStringLiteral("featureCard3")));
        QVERIFY(!findItem(view, QStringLiteral("safetySection")));
        QVERIFY(!findItem(view, QStringLiteral("footerHotline")));

        // The spy is connected before the lambda, so on the first swap it has already counted one
        // when the lambda runs; `frames.size() <= 1` thus limits the check to that first swap.
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        bool madeInTheSwap = false;
        // DirectConnection runs the check in the thread announcing the swap, during the
        // announcement, the moment the lower part must not be made in.
        connect(
            &window, &QQuickWindow::frameSwapped, this,
            [&] {
                if (frames.size() <= 1)
                    madeInTheSwap = findItem(view, QStringLiteral("safetySection")) != nullptr;
            },
            Qt::DirectConnection);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The lower part arrives on its own after the window is shown, within QTRY's wait.
        QTRY_VERIFY(findItem(view, QStringLiteral("safetyCard3")));
        QVERIFY(!madeInTheSwap);
        QVERIFY(frames.size() >= 1);
        QVERIFY(findItem(view, QStringLiteral("signUpButton")));
        QVERIFY(findItem(view, QStringLiteral("footerHotline")));

        auto *vm = view->property("viewModel").value<GuestHomeViewModel *>();
        QQuickItem *page = findItem(view, QStringLiteral("guestPage"));
        QQuickItem *safety = findItem(view, QStringLiteral("safetySection"));
        QVERIFY(page && safety);
        // The page's column lays the new part out at its next polish.
        auto *pageContent = page->property("contentItem").value<QQuickItem *>();
        // Waits until the content height covers the safety section's bottom, so the scroll target
        // below is final.
        QTRY_VERIFY(page->property("contentHeight").toReal() >
                    safety->mapToItem(pageContent, QPointF(0, 0)).y() + safety->height());
        vm->triggerMenu(menuIndex(*vm, QStringLiteral("安心学习")));
        QTRY_VERIFY(page->property("contentY").toReal() > 0);
        // The page comes to rest at the safety section's top, or at the furthest scroll when the
        // section sits too near the end for its top to be reached.
        QTRY_COMPARE(
            page->property("contentY").toReal(),
            std::min(
                safety->mapToItem(page->property("contentItem").value<QQuickItem *>(), QPointF(0, 0)).y(),
                page->property("contentHeight").toReal() - page->height()));
    }

    // The page's first frame needs nothing of the controls module: its buttons are plain items, and the menu
    // and the part below the fold come by their files, the menu on the first press of its button.
    void firstFrameNeedsNoControls() {
        // Declared first so it outlives the engine that holds a pointer to it.
        LoadRecorder recorder;
        TestPlatform platform;
        GuestPage home;
        QVERIFY2(home.place(&recorder), qPrintable(home.error));
        QQuickItem *view = home.view;
        QQuickWindow &window = home.window;
        // Only paths of the Controls and Templates modules count; the page's own files do not
        // match.
        const QStringList controls = recorder.urls.filter(QRegularExpression("QtQuick/(Controls|Templates)"));
        QVERIFY2(controls.isEmpty(), qPrintable(controls.join(u' ')));
        // Neither the menu file nor the lower part may load for the first frame.
        QVERIFY(recorder.urls.filter(QRegularExpression("GuestMenu|GuestHomeLowerPart")).isEmpty());

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(findItem(view, QStringLiteral("safetyCard3")));
        // The part below the fold does use the controls (the recorder sees their import).
        QVERIFY(!recorder.urls.filter(QRegularExpression("QtQuick/Templates")).isEmpty());
        // The lower part has meanwhile pulled in the Templates import, so the recorder does see
        // such loads; the menu object still does not exist before its button is pressed.
        QVERIFY(!view->findChild<QObject *>(QStringLiteral("pageMenu")));
        QQuickItem *menuButton = findItem(view, QStringLiteral("menuButton"));
        QVERIFY(menuButton);
        // Clicks the button's centre in scene coordinates, as a learner would.
        QTest::mouseClick(
            &window, Qt::LeftButton, {},
            menuButton->mapToScene(QPointF(menuButton->width() / 2, menuButton->height() / 2)).toPoint());
        QObject *menu = view->findChild<QObject *>(QStringLiteral("pageMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        // Detaches the recorder while the engine still exists.
        home.engine.removeUrlInterceptor(&recorder);
    }

    // The card for a link nothing could open is made only while it shows, with the number to copy.
    void linkFallbackCardComesWhenALinkFails() {
        TestPlatform platform;
        LinkRecorder links;
        // Every link fails, so the hotline entry leaves the fallback up.
        links.succeed = false;
        GuestPage home;
        QVERIFY2(home.place(), qPrintable(home.error));
        QQuickItem *view = home.view;
        // The window is never shown here; the card's absence and presence are checked on the items
        // alone.
        QVERIFY(!findItem(view, QStringLiteral("linkFallbackCard")));

        auto *vm = view->property("viewModel").value<GuestHomeViewModel *>();
        vm->triggerMenu(menuIndex(*vm, QStringLiteral("心理援助热线 12356")));
        // No wait: the card exists straight after the failed open.
        QQuickItem *card = findItem(view, QStringLiteral("linkFallbackCard"));
        QVERIFY(card && card->isVisible() && card->height() > 0);
        QQuickItem *value = findItem(card, QStringLiteral("fallbackValue"));
        QVERIFY(value);
        QCOMPARE(value->property("text").toString(), QStringLiteral("12356"));
        vm->dismissLinkFallback();
        // Dismissing takes the card away, not just hides it.
        QTRY_VERIFY(!findItem(view, QStringLiteral("linkFallbackCard")));
    }

    // The notice of a link no browser opened, as a desktop learner expects it: opened from the footer it
    // covers neither the footer nor the sign-up button, the wheel over it still scrolls the page, its
    // address breaks only after a "/" or a ".", and Escape closes it.
    void linkNoticeOnTheDesktop() {
        TestPlatform platform;
        AppSession session;
        // A narrow 390 × 700 view, the phone width of the layout data.
        QmlHarness::View view(QSize(390, 700));
        QVERIFY2(view.loadType(QStringLiteral("GuestHomeView"), {{"session", QVariant::fromValue(&session)}}),
                 qPrintable(view.error()));
        QQuickItem *page = view.find(QStringLiteral("guestPage"));
        const auto contentY = [&] { return page->property("contentY").toReal(); };
        const auto area = [](QQuickItem *item) { return item->mapRectToScene(item->boundingRect()); };
        LinkRecorder links;
        links.succeed = false;
        // The terms link fails to open, so clicking it raises the notice.
        const auto [terms, card] = openTermsNotice(view, page);
        QVERIFY2(card, "the terms link at the page's end opens the link notice");
        // The page scrolls past its end by its bottom margin, which puts the footer above the
        // notice instead of under it.
        QTRY_COMPARE(contentY(), page->property("contentHeight").toReal() +
                                     page->property("bottomMargin").toReal() - page->height());
        // Each of the three stays clear of the notice and inside the page's visible area.
        for (QQuickItem *kept :
             {view.find(QStringLiteral("signUpButton")), terms, view.find(QStringLiteral("footerHotline"))})
            QVERIFY(!area(card).intersects(area(kept)) && area(kept).bottom() <= area(page).bottom());

        // The wheel over the notice moves the page beneath; the page works out its speed from the times.
        const qreal before = contentY();
        // Three upward notches 30 ms apart, close enough in time for the page to treat them as one
        // quick turn.
        for (int notch = 0; notch < 3; ++notch) {
            const QPointF over = area(card).center();
            // An angle delta of 120 upward is one notch and lowers contentY.
            QWheelEvent wheel(over, view.window().mapToGlobal(over), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            wheel.setTimestamp(100000 + notch * 30);
            QCoreApplication::sendEvent(&view.window(), &wheel);
        }
        QTRY_VERIFY(contentY() < before);

        const QString shown =
            QmlHarness::findItem(card, QStringLiteral("fallbackValue"))->property("text").toString();
        // The address wraps at least once, and no line break follows a character other than "/" or
        // ".".
        QVERIFY2(shown.contains(u'\n') && !shown.contains(QRegularExpression(QStringLiteral("[^/.]\n"))),
                 qPrintable(shown));

        // Escape on the window closes the notice and the card is removed.
        QTest::keyClick(&view.window(), Qt::Key_Escape);
        QTRY_VERIFY(!view.find(QStringLiteral("linkFallbackCard")));
    }

    // The link notice never lies over the sign-up button, however the page is scrolled under it: opened at
    // the page's end, turned back with the wheel, then at every place in between.
    void linkNoticeLeavesSignUpFree_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrow") << QSize(390, 700);
        QTest::newRow("desktop") << QSize(1100, 760);
    }
    void linkNoticeLeavesSignUpFree() {
        QFETCH(QSize, size);
        TestPlatform platform;
        AppSession session;
        QmlHarness::View view(size);
        QVERIFY2(view.loadType(QStringLiteral("GuestHomeView"), {{"session", QVariant::fromValue(&session)}}),
                 qPrintable(view.error()));
        QQuickItem *page = view.find(QStringLiteral("guestPage"));
        const auto area = [](QQuickItem *item) { return item->mapRectToScene(item->boundingRect()); };
        // The furthest normal scroll, not counting the bottom margin the notice adds.
        const auto end = [&] { return page->property("contentHeight").toReal() - page->height(); };
        LinkRecorder links;
        links.succeed = false;
        QQuickItem *card = openTermsNotice(view, page).second;
        QVERIFY2(card, "the terms link at the page's end opens the link notice");
        // With the notice open, the page rests at its end plus the bottom margin.
        QTRY_COMPARE(page->property("contentY").toReal(), end() + page->property("bottomMargin").toReal());
        QQuickItem *signUp = view.find(QStringLiteral("signUpButton"));
        // Where the button shows in the page, the notice leaves all of it free.
        const auto free = [&] {
            // Free when the button lies outside the visible page, or when its visible part meets
            // neither the notice's rectangle nor any item QmlHarness::coverOf reports over it.
            const QRectF shown = area(signUp) & area(page);
            return shown.isEmpty() ||
                   (!area(card).intersects(shown) && !QmlHarness::coverOf(view.window(), signUp));
        };

        // Turned back with the wheel over the notice until the button has passed below it.
        for (int notch = 0; notch < 8; ++notch) {
            const QPointF over = area(card).center();
            QWheelEvent wheel(over, view.window().mapToGlobal(over), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // Eight upward notches a second apart, each handled as a separate turn.
            wheel.setTimestamp(200000 + notch * 1000);
            QCoreApplication::sendEvent(&view.window(), &wheel);
            // Each notch is waited out until the page stops moving, then checked.
            QTRY_VERIFY(!page->property("moving").toBool());
            QVERIFY2(free(), qPrintable(QStringLiteral("notch %1, page at %2")
                                            .arg(notch)
                                            .arg(page->property("contentY").toReal())));
        }
        // Then every position from the end back to the top in steps of 10.
        for (qreal at = end(); at >= 0; at -= 10) {
            page->setProperty("contentY", at);
            QVERIFY2(free(), qPrintable(QStringLiteral("page at %1").arg(at)));
        }
    }

    // The sheets are not part of the page's start: their files are loaded only when the model raises them,
    // and each then opens on that first request, tied to the model as before (its closing reaches it).
    void sheetsLoadWhenTheyOpen() {
        LoadRecorder recorder;
        TestPlatform platform;
        // An empty chapter list, so the catalogue's load finishes without data.
        platform.transport->on("GET", LearningAPIClient::chaptersPath,
                               FakeTransport::Reply::json(200, R"({"items":[]})"));
        GuestPage home;
        QVERIFY2(home.place(&recorder), qPrintable(home.error));
        QQuickItem *view = home.view;
        QQuickWindow &window = home.window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Only the page's own file has loaded by the time it is shown; none of the three sheet
        // files.
        QVERIFY(recorder.loaded(QStringLiteral("GuestHomeView.qml")));
        QVERIFY(!recorder.loaded(QStringLiteral("GuestCatalogView.qml")));
        QVERIFY(!recorder.loaded(QStringLiteral("FeatureDetailSheet.qml")));
        QVERIFY(!recorder.loaded(QStringLiteral("LoginView.qml")));

        auto *vm = view->property("viewModel").value<GuestHomeViewModel *>();
        // The loader's `item` is null while nothing is loaded; the loader itself is looked up
        // without a check, so it must exist.
        const auto sheet = [&](const char *loader) {
            return view->findChild<QObject *>(QString::fromLatin1(loader))
                ->property("item")
                .value<QObject *>();
        };
        // openCatalog makes the sheet at once, with no wait, and it opens afterwards.
        vm->openCatalog();
        QVERIFY(sheet("catalogueSheet"));
        QVERIFY(recorder.loaded(QStringLiteral("GuestCatalogView.qml")));
        QTRY_VERIFY(sheet("catalogueSheet")->property("opened").toBool());
        // Closing the sheet from QML reaches the model, which then unloads it.
        QMetaObject::invokeMethod(sheet("catalogueSheet"), "close");
        QTRY_VERIFY(!vm->showCatalog());
        QTRY_VERIFY(!sheet("catalogueSheet"));

        vm->tapCard(GuestHomeViewModel::Features, 0);
        QVERIFY(sheet("detailSheet"));
        QVERIFY(recorder.loaded(QStringLiteral("FeatureDetailSheet.qml")));
        QTRY_VERIFY(sheet("detailSheet")->property("opened").toBool());
        // The detail sheet is bound to the page model's own FeatureDetailViewModel, the same
        // object.
        QCOMPARE(sheet("detailSheet")->property("model").value<QObject *>(),
                 vm->property("detailSheet").value<QObject *>());
        QMetaObject::invokeMethod(sheet("detailSheet"), "close");
        QTRY_VERIFY(!vm->hasDetail());

        vm->openLogin();
        QVERIFY(sheet("loginCover"));
        QVERIFY(recorder.loaded(QStringLiteral("LoginView.qml")));
        QTRY_VERIFY(sheet("loginCover")->property("opened").toBool());
        // The sign-in cover's close button, clicked through its signal.
        QQuickItem *close = findItem(contentOf(sheet("loginCover")), QStringLiteral("closeButton"));
        QVERIFY(close);
        QMetaObject::invokeMethod(close, "clicked");
        QTRY_VERIFY(!vm->showLogin());
        QTRY_VERIFY(!sheet("loginCover"));
        home.engine.removeUrlInterceptor(&recorder);
    }

    void viewWiring() {
        TestPlatform platform;
        // A single chapter "c1", and its points under chaptersPath + "/c1/points".
        platform.transport->on("GET", LearningAPIClient::chaptersPath,
                               FakeTransport::Reply::json(200, R"({"items":[{"code":"c1","subject":"math",
                                   "stage":"junior","grade":7,"name":"有理数"}]})"));
        platform.transport->on(
            "GET", LearningAPIClient::chaptersPath + QStringLiteral("/c1/points"),
            FakeTransport::Reply::json(200, R"({"items":[{"code":"k1","name":"正数和负数"}]})"));
        GuestPage home;
        QVERIFY2(home.place(), qPrintable(home.error));
        QQuickItem *view = home.view;
        QQuickWindow &window = home.window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *vm = view->property("viewModel").value<GuestHomeViewModel *>();
        QVERIFY(vm);
        // The view passes the window's width to the model.
        QCOMPARE(vm->windowWidth(), 1100.0);

        // Warns with the name when an item is missing, so a null in a later check can be traced.
        const auto find = [&](const char *name) {
            auto *item = findItem(view, QString::fromLatin1(name));
            if (!item)
                qWarning("no item %s", name);
            return item;
        };
        const auto click = [&](QQuickItem *item) {
            QVERIFY(item);
            QTest::mouseClick(&window, Qt::LeftButton, {},
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };
        // The same loader lookup as in sheetsLoadWhenTheyOpen.
        const auto loaded = [&](const char *loader) {
            return view->findChild<QObject *>(QString::fromLatin1(loader))
                ->property("item")
                .value<QObject *>();
        };

        // The grid shows the model's columns: five on this window, so all four cards in one row.
        auto *first = find("featureCard0");
        // Five columns on this window put all four cards in one row, so they share a y.
        auto *fourth = find("featureCard3");
        QVERIFY(first && fourth);
        QCOMPARE(first->width(), vm->cardWidth());
        QCOMPARE(first->y(), fourth->y());

        // A card opens its sheet; the sheet's close button closes it.
        click(first);
        // The card click goes through the view to the model.
        QTRY_VERIFY(vm->hasDetail());
        QTRY_VERIFY(loaded("detailSheet"));
        // Clicks land where the sheet has risen to, so each one waits for movement to end.
        QVERIFY(QmlHarness::waitAtRest(window)); // the sheet has risen
        QQuickItem *detailSheet = contentOf(loaded("detailSheet"));
        QVERIFY(detailSheet);
        // Its handle switches the height, and the page's model follows.
        click(detailSheet->findChild<QQuickItem *>(QStringLiteral("sheetHandle")));
        // The handle's click reaches the model's height.
        QTRY_VERIFY(vm->detailLarge());
        click(detailSheet->findChild<QQuickItem *>(QStringLiteral("sheetHandle")));
        QTRY_VERIFY(!vm->detailLarge());
        QVERIFY(QmlHarness::waitAtRest(window));
        click(detailSheet->findChild<QQuickItem *>(QStringLiteral("sheetCloseButton")));
        QTRY_VERIFY(!vm->hasDetail());
        QTRY_VERIFY(!loaded("detailSheet"));

        // The teaser opens the catalogue; a chapter's sign-in button hands over to the sign-in cover.
        find("guestPage")->setProperty("contentY", 400);
        // Scrolls the page before clicking the teaser at its scene position.
        click(find("pathTeaser"));
        QTRY_VERIFY(vm->showCatalog());
        QTRY_VERIFY(loaded("catalogueSheet"));
        QObject *catalogue = loaded("catalogueSheet");
        auto *catalogueVm = catalogue->property("viewModel").value<GuestCatalogueViewModel *>();
        QTRY_VERIFY(!catalogueVm->loading());
        // One entry, the single chapter the transport returns.
        QCOMPARE(catalogueVm->entries().size(), 1);
        QVERIFY(QmlHarness::waitAtRest(window));
        QQuickItem *chapterLogin = nullptr;
        // The button is looked up again until the catalogue has made it.
        QTRY_VERIFY((chapterLogin = findItem(contentOf(catalogue), QStringLiteral("chapterLogin"))));
        click(chapterLogin);
        // Sign-in opens and the catalogue closes in the same hand-over.
        QTRY_VERIFY(vm->showLogin());
        QVERIFY(!vm->showCatalog());
        QTRY_VERIFY(!loaded("catalogueSheet"));
        QTRY_VERIFY(loaded("loginCover"));

        // The sign-in screen's close button returns to the page.
        QVERIFY(QmlHarness::waitAtRest(window));
        click(contentOf(loaded("loginCover"))->findChild<QQuickItem *>(QStringLiteral("closeButton")));
        QTRY_VERIFY(!vm->showLogin());
        QTRY_VERIFY(!loaded("loginCover"));

        // The sign-in cover stays above a sheet that is up: a click on its close button reaches it, not the
        // sheet (nor the sheet's backdrop, which would close the sheet).
        vm->tapCard(GuestHomeViewModel::Features, 0);
        // A sheet is up before sign-in opens over it.
        QTRY_VERIFY(loaded("detailSheet"));
        vm->toggleDetailHeight();
        QVERIFY(QmlHarness::waitAtRest(window));
        vm->openLogin();
        QTRY_VERIFY(loaded("loginCover"));
        QVERIFY(QmlHarness::waitAtRest(window));
        click(contentOf(loaded("loginCover"))->findChild<QQuickItem *>(QStringLiteral("closeButton")));
        QTRY_VERIFY(!vm->showLogin());
        // The sheet is still there after the cover closed.
        QVERIFY(vm->hasDetail());
        // Escape closes the sheet; the model hears of it and takes the sheet away.
        QTest::keyClick(&window, Qt::Key_Escape);
        // The model hears of the Escape close and takes the sheet away.
        QTRY_VERIFY(!vm->hasDetail());
        QTRY_VERIFY(!loaded("detailSheet"));

        // The menu: its entries reach the model.
        find("guestPage")->setProperty("contentY", 0);
        // With the page back at the top, the menu button is clicked.
        click(find("menuButton"));
        auto *menu = view->findChild<QObject *>(QStringLiteral("pageMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        const int entry = menuIndex(*vm, QStringLiteral("课程目录"));
        // Menu entries are named by their index in menuEntries(), the same numbering menuIndex
        // gives.
        QQuickItem *catalogueEntry = findItem(menu->property("contentItem").value<QQuickItem *>(),
                                              QStringLiteral("menuEntry") + QString::number(entry));
        QVERIFY(catalogueEntry);
        click(catalogueEntry);
        QTRY_VERIFY(vm->showCatalog());

        // A reopened catalogue is a fresh one that loads again.
        vm->catalogDismissed();
        // The dismissed catalogue is unloaded before it is reopened.
        QTRY_VERIFY(!loaded("catalogueSheet"));
        // Chapter requests so far, from the first catalogue.
        const int requestsBefore = platform.transport->count(LearningAPIClient::chaptersPath);
        vm->openCatalog();
        // Exactly one new request: the reopened catalogue loads again rather than reusing the
        // closed one's entries.
        QTRY_COMPARE(platform.transport->count(LearningAPIClient::chaptersPath), requestsBefore + 1);
    }
};

// QTEST_MAIN gives main, which runs every test slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestGuestHome)
#include "tst_guesthome.moc"
