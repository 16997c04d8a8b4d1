/*
 * Checks the app's brand layer against fixed expectations: the Theme palette as QML reads it, the
 * legal page addresses and their independence from the configured API host, the icon font's
 * loading, renaming and glyph table, the CJK application font, which links LinkOpener lets
 * through, and how LinkFallbackText wraps an address. initTestCase installs the app fonts before
 * any slot runs, so the font and symbol checks see fonts registered by AppFonts::install. The two
 * helpers in the anonymous namespace build the icon font as a QRawFont and scan the module's QML
 * resources for the symbol names the views use.
 */
#include "AppFonts.h"
#include "AppSession.h"
#include "Brand.h"
#include "LinkFallback.h"
#include "LinkOpener.h"
#include "QmlHarness.h"
#include "Symbols.h"
#include "TestPlatform.h"
#include "Theme.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRawFont>
#include <QRegularExpression>
#include <QTest>

namespace {

// The icon font as the app loads it, for asking whether it has a glyph.
QRawFont iconFont() {
    QFont font(Symbols::family());
    font.setPixelSize(24);
    return QRawFont::fromFont(font);
}

// The symbol names the module's QML files draw: `symbol: ...` lines of SymbolIcon and Symbols.glyph("...").
QStringList symbolNamesInQml() {
    // Captures the rest of the line after `symbol:`, so a conditional such as `symbol: on ? "a" :
    // "b"` yields both names through the quoted pattern below.
    static const QRegularExpression symbolLine(QStringLiteral(R"(\bsymbol:\s*([^\n]*))"));
    static const QRegularExpression quoted(QStringLiteral(R"("([^"]+)\")"));
    // Only a string literal argument is matched; a call with a computed name is not collected and
    // so not checked.
    static const QRegularExpression glyphCall(QStringLiteral(R"(Symbols\.glyph\(\s*"([^"]+)\"\s*\))"));
    QStringList names;
    QmlHarness::loadEveryModule();
    QDirIterator files(QStringLiteral(":/qt/qml/Quorvel"), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // An unreadable file is skipped without a failure; the "iphone" check in
        // everySymbolTheViewsUseIsInTheTable catches a walk that found nothing.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(file.readAll());
        for (auto lines = symbolLine.globalMatch(source); lines.hasNext();) {
            const QString line = lines.next().captured(1);
            for (auto found = quoted.globalMatch(line); found.hasNext();)
                names << found.next().captured(1);
        }
        for (auto calls = glyphCall.globalMatch(source); calls.hasNext();)
            names << calls.next().captured(1);
    }
    // A name drawn in several files is reported once in the failure message.
    names.removeDuplicates();
    return names;
}

} // namespace

class TestBrand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // chineseFontIsTheAppFont calls install a second time and expects that call to succeed as
    // well.
    void initTestCase() { AppFonts::install(*qGuiApp); }

    // --- palette: each colour, as QML reads it, against its 8-bit equivalent

    void palette_data() {
        // Each row pairs a Theme property name with the lowercase #rrggbb string that
        // QColor::name(QColor::HexRgb) produces.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hex");

        QTest::newRow("navy") << "brandNavy"
                              << "#0b3d5c";
        QTest::newRow("navy deep") << "brandNavyDeep"
                                   << "#072a40";
        QTest::newRow("teal") << "brandTeal"
                              << "#1a7a6d";
        QTest::newRow("mint") << "brandMint"
                              << "#5fd3bc";
        QTest::newRow("amber") << "brandAmber"
                               << "#e8b54a";
        QTest::newRow("mist") << "brandMist"
                              << "#f3f8f7";
        QTest::newRow("cloud") << "brandCloud"
                               << "#f5f8f9";
        QTest::newRow("line") << "brandLine"
                              << "#dbe6e8";
        QTest::newRow("muted") << "brandMuted"
                               << "#5c6b78";
    }
    void palette() {
        QFETCH(QString, name);
        QFETCH(QString, hex);
        Theme theme;
        // Looked up by name through the meta-object, so a colour not exposed as a property gives
        // an invalid QVariant and fails the next check.
        const QVariant value = theme.property(name.toLatin1().constData());
        QVERIFY2(value.isValid(), qPrintable(name + " is not a property"));
        const QColor colour = value.value<QColor>();
        QCOMPARE(colour.name(QColor::HexRgb), hex);
        // Opaque and in the RGB spec: a colour built as HSV, or with alpha, could print the same
        // hex and still fail here.
        QCOMPARE(colour.alphaF(), 1.0f);
        QCOMPARE(colour.spec(), QColor::Rgb);
    }

    // --- legal pages

    void legalURLs_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("path");

        QTest::newRow("user terms") << Brand::userTermsURL() << "/legal/terms.html";
        QTest::newRow("privacy policy") << Brand::privacyPolicyURL() << "/legal/privacy.html";
        QTest::newRow("children's privacy") << Brand::childrenPrivacyURL() << "/legal/children.html";
    }
    void legalURLs() {
        QFETCH(QUrl, url);
        QFETCH(QString, path);

        // Pointing the app at another service moves the API, never the legal pages.
        TestPlatform platform(
            QJsonObject{{QStringLiteral("QVLApiBaseURL"), QStringLiteral("https://x.test:8443")}});
        AppSession session;
        // Confirms the override reached the session before checking that the legal URL still
        // starts with Brand::webHost.
        QCOMPARE(session.baseURL().host(), QStringLiteral("x.test"));

        // The whole string is compared, so an added port, query or fragment fails as well as a
        // different host.
        QCOMPARE(url.toString(), QStringLiteral("https://") + Brand::webHost + path);
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QVERIFY(LinkOpener::isOpenable(url));
    }

    // The legal pages live on the host the built-in default API address names.
    void legalHostIsTheDefaultApiHost() {
        // An empty configuration leaves AppSession on its built-in default address.
        TestPlatform platform(QJsonObject{});
        AppSession session;
        QCOMPARE(Brand::userTermsURL().host(), session.baseURL().host());
    }

    // --- symbols

    void iconFontLoads() {
        // The message states the environment precondition, so a missing font file reads as a setup
        // problem.
        QVERIFY2(QFile::exists(Symbols::fontPath), "the icon font package is installed in this environment");
        QVERIFY(Symbols::fontAvailable());
        // Registered under the app's own name, so that no other installed copy of the font can stand in.
        QCOMPARE(Symbols::family(), Symbols::ownFamily);
        // Built from the registered family name, so a valid raw font with that family shows the
        // renamed font is what the font database resolves.
        QVERIFY(iconFont().isValid());
        QCOMPARE(iconFont().familyName(), Symbols::ownFamily);
    }

    void fontIsRenamed_data() {
        // before holds the family names read from the input bytes, renamed whether withFamilyName
        // gives a non-empty result.
        QTest::addColumn<QByteArray>("font");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<bool>("renamed");
        QFile file(Symbols::fontPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray ttf = file.readAll();
        QTest::newRow("the icon font") << ttf << QStringList{QStringLiteral("Material Icons")} << true;
        QTest::newRow("empty") << QByteArray() << QStringList{} << false;
        QTest::newRow("not a font") << QByteArray("<svg>not a font file at all</svg>") << QStringList{}
                                    << false;
        // Forty bytes keep the 12-byte header but cut the table directory it announces.
        QTest::newRow("directory cut short") << ttf.left(40) << QStringList{} << false;
        // Keeps the 12-byte offset table and the first two 16-byte table records, then sets the
        // big-endian table count in bytes 4 and 5 to two, so the directory is complete for its
        // length.
        QByteArray noName = ttf.left(12 + 16 * 2);
        noName[4] = 0;
        noName[5] = 2; // two tables, neither of them 'name'
        QTest::newRow("no name table") << noName << QStringList{} << false;
    }
    void fontIsRenamed() {
        QFETCH(QByteArray, font);
        QFETCH(QStringList, before);
        QFETCH(bool, renamed);
        QCOMPARE(AppFonts::familyNames(font), before);
        // Failure is signalled by an empty array, which is what the renamed column is compared
        // against.
        const QByteArray result = AppFonts::withFamilyName(font, QStringLiteral("Quorvel Test Icons"));
        QCOMPARE(!result.isEmpty(), renamed);
        if (!renamed)
            return;
        // The result carries the new name only; no old family name is left beside it.
        QCOMPARE(AppFonts::familyNames(result), QStringList{QStringLiteral("Quorvel Test Icons")});
        // The font itself still works: it registers under the new name and maps the same glyphs.
        const QRawFont raw(result, 24);
        QVERIFY(raw.isValid());
        QCOMPARE(raw.familyName(), QStringLiteral("Quorvel Test Icons"));
        QVERIFY(raw.supportsCharacter(QChar(0xe88a))); // home
    }

    // A name may sit in more than one group; each group lists what those screens draw.
    void screenSymbols_data() {
        QTest::addColumn<QString>("name");
        // Tab bar, sign-in and guest pages.
        for (const char *name :
             {"house", "book", "questionmark.bubble", "sparkles", "person", "xmark", "iphone", "lock.shield",
              "checkmark.circle.fill", "circle", "checkmark.shield.fill", "number", "line.3.horizontal",
              "books.vertical", "wifi.exclamationmark"})
            QTest::newRow(name) << QString::fromLatin1(name);
        // Home page: the search section, the tool dock and its placeholder page.
        for (const char *name : {"hourglass", "checklist", "flame.fill", "checkmark.circle.fill",
                                 "magnifyingglass", "ellipsis.circle", "chevron.left"})
            QTest::newRow(name) << QString::fromLatin1(name);
        // The inbox: its header, empty state and action arrow (the kinds' own symbols are checked with
        // their table).
        for (const char *name : {"bell.badge.fill", "tray", "arrow.right"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void screenSymbols() {
        QFETCH(QString, name);
        // contains alone would accept a name mapped to the fallback, so the code point must also
        // differ from it, and glyph must be exactly that one code point.
        QVERIFY(Symbols::contains(name));
        const char32_t codePoint = Symbols::codePoint(name);
        QVERIFY(codePoint != Symbols::fallbackCodePoint());
        // fromUcs4 with a length of one produces a surrogate pair for a code point above U+FFFF,
        // so the comparison holds for those too.
        QCOMPARE(Symbols::glyph(name), QString::fromUcs4(&codePoint, 1));
    }

    // Every entry of the table names a glyph the installed font really has (an icon added to the table
    // from a newer font version would draw as an empty box).
    void everyTableEntryHasAGlyph() {
        const QRawFont font = iconFont();
        QVERIFY(font.isValid());
        QStringList missing;
        for (const QString &name : Symbols::names()) {
            // supportsCharacter takes the char32_t directly, so code points outside the Basic
            // Multilingual Plane are checked correctly.
            if (!font.supportsCharacter(Symbols::codePoint(name)))
                missing << name;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u", ")));
        // The fallback must be drawable itself, since every unknown name shows it.
        QVERIFY(font.supportsCharacter(Symbols::fallbackCodePoint()));
        const QStringList names = Symbols::names();
        // Converting to a set drops repeats; equal sizes mean each name appears once.
        QCOMPARE(names.size(), QSet<QString>(names.begin(), names.end()).size()); // no name twice
    }

    void unknownNameShowsTheFallback() {
        const char32_t fallback = Symbols::fallbackCodePoint();
        QVERIFY(!Symbols::contains(QStringLiteral("no.such.symbol")));
        // An unknown name reports code point 0 while glyph still returns the fallback, so callers
        // can tell unknown names apart and views always get something drawable.
        QCOMPARE(Symbols::codePoint(QStringLiteral("no.such.symbol")), char32_t(0));
        QCOMPARE(Symbols::glyph(QStringLiteral("no.such.symbol")), QString::fromUcs4(&fallback, 1));
        // An empty name takes the same path as an unknown one.
        QCOMPARE(Symbols::glyph(QString()), QString::fromUcs4(&fallback, 1));
    }

    // A misspelt name in a view shows the fallback glyph; catch it here instead.
    void everySymbolTheViewsUseIsInTheTable() {
        const QStringList used = symbolNamesInQml();
        // Guards against an empty pass: with no QML files found, both used and unknown would be
        // empty.
        QVERIFY2(used.contains(QStringLiteral("iphone")), "the module's QML files are in the resources");
        QStringList unknown;
        for (const QString &name : used) {
            if (!Symbols::contains(name))
                unknown << name;
        }
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(u", ")));
    }

    // --- fonts

    void chineseFontIsTheAppFont() {
        QVERIFY2(QFontDatabase::families().contains(AppFonts::cjkFamily), "fonts-noto-cjk is installed");
        // Called again after initTestCase; afterwards the application font's first family is the
        // CJK family.
        QVERIFY(AppFonts::install(*qGuiApp));
        QCOMPARE(QGuiApplication::font().families().value(0), AppFonts::cjkFamily);
        QFontMetrics metrics(QGuiApplication::font());
        // A CJK character the app shows must be in the application font.
        QVERIFY(metrics.inFontUcs4(U'岚'));
    }

    // --- links

    void openableLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("openable");

        // The rows accept http and https with a host and tel with a bare number; other schemes,
        // relative links and the empty link are refused.
        QTest::newRow("https") << "https://api.quorvel.cn/legal/terms.html" << true;
        QTest::newRow("http") << "http://example.com/" << true;
        QTest::newRow("scheme in capitals") << "HTTPS://example.com/" << true;
        // QUrl reads the "//" as the start of an authority, so the digits become a host and there
        // is no number to dial.
        QTest::newRow("tel with slashes is mangled into a host") << "tel://12356" << false;
        QTest::newRow("hotline") << "tel:12356" << true;
        QTest::newRow("web address without host") << "https:///legal" << false;
        QTest::newRow("empty tel") << "tel:" << false;
        QTest::newRow("tel, spaced and with a country code") << "tel:+86 400-161-9995" << true;
        // A nested scheme or a query after tel: makes the link refused, even though tel itself is
        // accepted.
        QTest::newRow("tel of script") << "tel:javascript:alert(1)" << false;
        QTest::newRow("tel of a file") << "tel:file:///etc/passwd" << false;
        QTest::newRow("tel with a query") << "tel:12356?call=1" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("mail") << "mailto:a@b.c" << false;
        QTest::newRow("custom handler") << "steam://run/1" << false;
        QTest::newRow("relative") << "/legal/terms.html" << false;
        QTest::newRow("empty") << "" << false;
    }
    void openableLinks() {
        QFETCH(QString, link);
        QFETCH(bool, openable);
        const QUrl url(link);
        QCOMPARE(LinkOpener::isOpenable(url), openable);

        QList<QUrl> opened;
        // The handler records each URL that reaches it and reports success, so the test sees what
        // open would pass on.
        LinkOpener::setHandler([&](const QUrl &target) {
            opened << target;
            return true;
        });
        if (!openable)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^LinkOpener: refused")));
        QCOMPARE(LinkOpener::open(url), openable);
        // Clearing the handler keeps the lambda, whose captured list dies with this slot, from
        // being called later.
        LinkOpener::setHandler({});
        // A refused link never reaches the handler; an accepted one reaches it once, unchanged.
        QCOMPARE(opened, openable ? QList<QUrl>{url} : QList<QUrl>{});
    }

    // An address that does not fit breaks only after a "/" or a ".", never at a hyphen, and reads as the
    // address again once copied; only a piece wider than the whole line is cut inside (where, the glyphs
    // say).
    void addressLines_data() {
        QTest::addColumn<QString>("value");
        // widest is the longest expected line; the available width is built from it.
        QTest::addColumn<QString>("widest");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("after a slash")
            << "https://quorvel.cn/legal/user-terms"
            << "https://quorvel." << QStringList{"https://quorvel.", "cn/legal/", "user-terms"};
        QTest::newRow("after a dot") << "https://www.quorvel.cn"
                                     << "https://www." << QStringList{"https://www.", "quorvel.cn"};
        // An empty lines column marks the cut case: the host is wider than the line, so only the
        // first line, up to the slash, is fixed.
        QTest::newRow("cut") << "https://abcdefghijklmnopqrstuvwxyz/"
                             << "https://" << QStringList();
    }
    void addressLines() {
        QFETCH(QString, value);
        QFETCH(QString, widest);
        QFETCH(QStringList, lines);
        QFont font;
        font.setPixelSize(17);
        const QFontMetricsF metrics(font);
        // Two pixels over the widest line's advance keep rounding from pushing that line onto the
        // next one.
        const qreal width = metrics.horizontalAdvance(widest) + 2;
        const QStringList shown = LinkFallbackText::wrapped(value, font, width).split(u'\n');
        // In the cut case only the first shown line is compared, with widest; the other rows
        // compare every line.
        QCOMPARE(lines.isEmpty() ? shown.mid(0, 1) : shown, lines.isEmpty() ? QStringList{widest} : lines);
        for (const QString &line : shown)
            QVERIFY(metrics.horizontalAdvance(line) <= width);
        // unwrapped must remove exactly the inserted breaks, giving back the original address.
        QCOMPARE(LinkFallbackText::unwrapped(shown.join(u'\n')), value);
    }
};

QTEST_MAIN(TestBrand)
#include "tst_brand.moc"
