#include "FileSizeLimit.h"
#include "QmlHarness.h"
#include "RoundedPicture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// A kept drawing: magic, key, width and height, the digest of the pixels, then the pixels.
constexpr qint64 kHeader = 40;

// Turns every stored pixel of a kept drawing blue, to tell them from a new drawing. With `digest` the header
// is made to match them, as a drawing stored blue; without it they no longer match, as a damaged entry.
bool markStoredPixelsBlue(const QString &entry, bool digest = true) {
    QFile file(entry);
    const QByteArray header = file.open(QIODevice::ReadWrite) ? file.read(kHeader) : QByteArray(kHeader, 0);
    QImage blue(qFromLittleEndian<qint32>(header.constData() + 28),
                qFromLittleEndian<qint32>(header.constData() + 32), QImage::Format_ARGB32_Premultiplied);
    blue.fill(qRgb(0, 0, 255));
    return (!digest || (file.seek(36) && file.write(RoundedPicture::drawingDigest(blue)) == 4)) &&
           file.seek(kHeader) &&
           file.write(reinterpret_cast<const char *>(blue.constBits()), blue.sizeInBytes()) ==
               blue.sizeInBytes();
}

// A picture filling 60 x 40 in a 120 x 120 window, its drawing kept as "art".
struct ShownArt {
    QQuickWindow window;
    RoundedPicture art{window.contentItem()};
    explicit ShownArt(const QUrl &source) {
        window.resize(120, 120);
        art.setSource(source);
        art.setFill(true);
        art.setDrawingCache(QStringLiteral("art"));
        art.setSize(QSizeF(60, 40));
        window.show();
    }
    QRgb shown(const QPoint &at) { return window.grabWindow().pixel(at); }
};

} // namespace

class TestRoundedPicture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void placedToFitOrToFill_data() {
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QSizeF>("frame");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("square in square")
            << QSizeF(120, 120) << QSizeF(60, 60) << false << QRectF(0, 0, 60, 60);
        QTest::newRow("wide fits: bands above and below")
            << QSizeF(200, 100) << QSizeF(100, 100) << false << QRectF(0, 25, 100, 50);
        QTest::newRow("wide fills: sides cut")
            << QSizeF(200, 100) << QSizeF(100, 100) << true << QRectF(-50, 0, 200, 100);
        QTest::newRow("hero band on a wide window")
            << QSizeF(1600, 800) << QSizeF(1100, 430) << true << QRectF(0, -60, 1100, 550);
        QTest::newRow("hero band on a narrow window")
            << QSizeF(1600, 800) << QSizeF(390, 430) << true << QRectF(-235, 0, 860, 430);
        QTest::newRow("empty frame") << QSizeF(100, 100) << QSizeF(0, 40) << true << QRectF();
    }
    void placedToFitOrToFill() {
        QFETCH(QSizeF, image);
        QFETCH(QSizeF, frame);
        QFETCH(bool, fill);
        QFETCH(QRectF, expected);
        QCOMPARE(RoundedPicture::placement(image, frame, fill), expected);
    }

    // A solid 100 x 50 picture, written to a file of its own.
    static QString solidSvg(const QTemporaryDir &dir, const QString &name) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50' viewBox='0 0 100 50'>"
                   "<rect width='100' height='50' fill='#ff0000'/></svg>");
        return path;
    }

    void declaredSize_data() {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("plain numbers") << QByteArray("<svg width='120' height='80'/>") << QSizeF(120, 80);
        QTest::newRow("pixels, a prolog first")
            << QByteArray("<?xml version='1.0'?><svg width='64px' height=' 32px '/>") << QSizeF(64, 32);
        QTest::newRow("rounded as the parser rounds")
            << QByteArray("<svg width='10.5' height='20.4'/>") << QSizeF(11, 20);
        QTest::newRow("percent: left to the parser")
            << QByteArray("<svg width='100%' height='50%'/>") << QSizeF();
        QTest::newRow("view box only: left to the parser")
            << QByteArray("<svg viewBox='0 0 10 10'/>") << QSizeF();
        QTest::newRow("not svg") << QByteArray("<html width='1' height='1'/>") << QSizeF();
        QTest::newRow("not xml") << QByteArray("\x89PNG") << QSizeF();
    }
    void declaredSize() {
        QFETCH(QByteArray, svg);
        QFETCH(QSizeF, expected);
        QCOMPARE(RoundedPicture::declaredSize(svg), expected);
    }

    // Every picture the app ships has the size the parser would give it, without being parsed.
    void shippedArtSizedWithoutParsing() {
        int checked = 0;
        QDirIterator files(QStringLiteral(QVL_TEST_DATA_DIR "/../../src"), {QStringLiteral("*.svg")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QSizeF declared = RoundedPicture::declaredSize(file.readAll());
            QVERIFY2(!declared.isEmpty(), qPrintable(path));
            QCOMPARE(declared, QSizeF(QSvgRenderer(path).defaultSize()));
            const auto picture = RoundedPicture::picture(path);
            QVERIFY(picture && !picture->parsed());
            ++checked;
        }
        QVERIFY(checked > 10);
    }

    void readOnceAndFreedWithTheLastItem() {
        QTemporaryDir dir;
        const QUrl source = QUrl::fromLocalFile(solidSvg(dir, QStringLiteral("a.svg")));
        const int before = RoundedPicture::picturesHeld();
        {
            RoundedPicture card;
            RoundedPicture sheet;
            card.setSource(source);
            sheet.setSource(source);
            QVERIFY(card.loaded());
            QCOMPARE(RoundedPicture::picture(source.toLocalFile()).get(),
                     RoundedPicture::picture(source.toLocalFile()).get());
            QCOMPARE(RoundedPicture::picturesHeld(), before + 1);
            card.setSource(QUrl());
            QCOMPARE(RoundedPicture::picturesHeld(), before + 1); // the sheet still shows it
        }
        QCOMPARE(RoundedPicture::picturesHeld(), before);
        RoundedPicture broken;
        broken.setSource(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.svg"))));
        QVERIFY(!broken.loaded());
        QCOMPARE(RoundedPicture::picturesHeld(), before);
    }

    void cornersAreCut_data() {
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<bool>("opaque");
        // The item is 100 x 100: fitted, the picture fills the band y 25..75; filled, the whole item.
        QTest::newRow("square corner") << 0.0 << true << QPoint(0, 0) << true;
        QTest::newRow("rounded corner") << 20.0 << true << QPoint(1, 1) << false;
        QTest::newRow("middle of an edge") << 20.0 << true << QPoint(50, 0) << true;
        QTest::newRow("centre") << 20.0 << true << QPoint(50, 50) << true;
        QTest::newRow("fitted: band above the picture") << 0.0 << false << QPoint(50, 10) << false;
        QTest::newRow("fitted: corner of the picture") << 10.0 << false << QPoint(1, 26) << false;
        QTest::newRow("fitted: inside the picture") << 10.0 << false << QPoint(50, 30) << true;
    }
    void cornersAreCut() {
        QFETCH(qreal, radius);
        QFETCH(bool, fill);
        QFETCH(QPoint, pixel);
        QFETCH(bool, opaque);
        QTemporaryDir dir;
        RoundedPicture art;
        art.setSource(QUrl::fromLocalFile(solidSvg(dir, QStringLiteral("b.svg"))));
        art.setSize(QSizeF(100, 100));
        art.setRadius(radius);
        art.setFill(fill);
        const QImage image = art.rendered(1.0);
        QCOMPARE(image.size(), QSize(100, 100));
        QCOMPARE(qAlpha(image.pixel(pixel)) == 255, opaque);
        if (opaque)
            QCOMPARE(qRed(image.pixel(pixel)), 255);
    }

    // What `art` shows at `size` on a screen of `scale` device pixels per point.
    static QImage painted(RoundedPicture &art, const QSizeF &size, qreal scale) {
        art.setSize(size);
        return art.rendered(scale);
    }
    // The largest difference of any channel of any pixel; -1 when the sizes differ.
    static int largestDifference(const QImage &a, const QImage &b) {
        if (a.size() != b.size())
            return -1;
        int largest = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            }
        }
        return largest;
    }
    static QString heroArt() {
        return QStringLiteral(QVL_TEST_DATA_DIR "/../../src/guest/assets/HeroArt.svg");
    }

    // The guest home's hero drawn from the cache looks as the vector art drawn straight into the item: on the
    // start that draws and stores it, and on the next one that only copies the stored pixels.
    void cachedDrawingLooksAsTheArt_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("hero band, wide window") << QSizeF(1100, 430) << true << 0.0 << 1.0;
        QTest::newRow("hero band, narrow window") << QSizeF(390, 430) << true << 0.0 << 1.0;
        QTest::newRow("hero band, high-density screen") << QSizeF(600, 430) << true << 0.0 << 2.0;
        QTest::newRow("fitted with rounded corners") << QSizeF(300, 300) << false << 24.0 << 1.0;
    }
    void cachedDrawingLooksAsTheArt() {
        QFETCH(QSizeF, size);
        QFETCH(bool, fill);
        QFETCH(qreal, radius);
        QFETCH(qreal, scale);
        QTemporaryDir cache;
        RoundedPicture::setDrawingCacheFolder(cache.path());
        const QUrl source = QUrl::fromLocalFile(heroArt());
        const auto configure = [&](RoundedPicture &art, const QString &cacheName) {
            art.setSource(source);
            art.setFill(fill);
            art.setRadius(radius);
            art.setDrawingCache(cacheName);
        };

        RoundedPicture direct;
        configure(direct, QString());
        QVERIFY(direct.loaded());
        const QImage expected = painted(direct, size, scale);
        QCOMPARE(cache.isValid() && QDir(cache.path()).isEmpty(), true);

        RoundedPicture firstStart;
        configure(firstStart, QStringLiteral("hero"));
        const QImage drawn = painted(firstStart, size, scale);
        QVERIFY(QFile::exists(cache.filePath(QStringLiteral("hero.drawing"))));
        QVERIFY2(largestDifference(drawn, expected) >= 0 && largestDifference(drawn, expected) <= 2,
                 qPrintable(QString::number(largestDifference(drawn, expected))));

        // Drawn and stored: the next start finds the pixels and leaves the art unparsed.
        firstStart.setSource(QUrl());
        direct.setSource(QUrl());
        RoundedPicture nextStart;
        configure(nextStart, QStringLiteral("hero"));
        const QImage copied = painted(nextStart, size, scale);
        QVERIFY(!RoundedPicture::picture(heroArt())->parsed());
        QVERIFY2(largestDifference(copied, expected) >= 0 && largestDifference(copied, expected) <= 2,
                 qPrintable(QString::number(largestDifference(copied, expected))));
        RoundedPicture::setDrawingCacheFolder(QString());
    }

    // A shade drawn with the picture looks as the same gradient laid over it as a rectangle, in a window,
    // with the art and without any.
    void shadeLooksAsAGradientLaidOver_data() {
        QTest::addColumn<bool>("withArt");
        QTest::newRow("over the hero art") << true;
        QTest::newRow("no picture: the shade alone") << false;
    }
    void shadeLooksAsAGradientLaidOver() {
        QFETCH(bool, withArt);
        QmlHarness::WarningGuard guard;
        QmlHarness::View view(QSize(400, 200));
        const QByteArray scene =
            "import QtQuick\n"
            "import Quorvel.Ui\n"
            "Item {\n"
            "    property url art\n"
            "    RoundedPicture { width: 200; height: 200; source: art; fill: true }\n"
            "    Rectangle {\n"
            "        width: 200; height: 200\n"
            "        gradient: Gradient {\n"
            "            GradientStop { position: 0; color: Qt.rgba(0.04, 0.1, 0.2, 0.3) }\n"
            "            GradientStop { position: 0.42; color: Qt.rgba(0.04, 0.1, 0.2, 0.88) }\n"
            "            GradientStop { position: 1; color: Qt.rgba(0.04, 0.1, 0.2, 1) }\n"
            "        }\n"
            "    }\n"
            "    RoundedPicture {\n"
            "        x: 200; width: 200; height: 200; source: art; fill: true\n"
            "        shade: [\n"
            "            { \"position\": 0, \"color\": Qt.rgba(0.04, 0.1, 0.2, 0.3) },\n"
            "            { \"position\": 0.42, \"color\": Qt.rgba(0.04, 0.1, 0.2, 0.88) },\n"
            "            { \"position\": 1, \"color\": Qt.rgba(0.04, 0.1, 0.2, 1) }\n"
            "        ]\n"
            "    }\n"
            "}\n";
        QVERIFY2(view.loadData(scene,
                               {{QStringLiteral("art"), withArt ? QUrl::fromLocalFile(heroArt()) : QUrl()}}),
                 qPrintable(view.error()));
        QTRY_VERIFY(view.window().isExposed());
        const QImage frame = view.window().grabWindow().convertToFormat(QImage::Format_RGB32);
        const QImage laidOver = frame.copy(0, 0, 200, 200), drawnWith = frame.copy(200, 0, 200, 200);
        QVERIFY2(largestDifference(laidOver, drawnWith) >= 0 && largestDifference(laidOver, drawnWith) <= 2,
                 qPrintable(QString::number(largestDifference(laidOver, drawnWith))));
        // Not two blank halves: the bottom is the shade's deep blue.
        QVERIFY(qBlue(drawnWith.pixel(100, 195)) > qRed(drawnWith.pixel(100, 195)));
        QCOMPARE(guard.warnings(), QStringList());
    }

    // The stored pixels are what the next start shows (marked here to tell them from a new drawing), and only
    // while everything the drawing depends on is unchanged and they are as stored: another size, another
    // shade, a changed picture or a damaged entry draws the art again. An item a screen's file makes reads
    // its entry ahead, when it is made; one made in code reads it when first drawn.
    void storedDrawingIsUsedOnlyForTheSameArtAndSize_data() {
        QTest::addColumn<bool>("declared");
        QTest::newRow("made in code") << false;
        QTest::newRow("made by a screen's file: read ahead") << true;
    }
    void storedDrawingIsUsedOnlyForTheSameArtAndSize() {
        QFETCH(bool, declared);
        QTemporaryDir cache;
        RoundedPicture::setDrawingCacheFolder(cache.path());
        QTemporaryDir dir;
        const QString art = solidSvg(dir, QStringLiteral("c.svg"));
        const QString entry = cache.filePath(QStringLiteral("art.drawing"));
        QQmlEngine engine;
        QQmlComponent declaration(&engine);
        declaration.setData("import Quorvel.Ui\nRoundedPicture { fill: true; drawingCache: \"art\" }",
                            QUrl(QStringLiteral("qrc:/tests/Art.qml")));
        const auto paintedWithCache = [&](const QSizeF &size, const QVariantList &shade = {}) {
            std::unique_ptr<RoundedPicture> item;
            if (declared) {
                item.reset(qobject_cast<RoundedPicture *>(declaration.createWithInitialProperties(
                    {{QStringLiteral("source"), QUrl::fromLocalFile(art)},
                     {QStringLiteral("shade"), shade}})));
            } else {
                item = std::make_unique<RoundedPicture>();
                item->setSource(QUrl::fromLocalFile(art));
                item->setFill(true);
                item->setShade(shade);
                item->setDrawingCache(QStringLiteral("art"));
            }
            return item ? painted(*item, size, 1.0) : QImage();
        };
        // Turns every stored pixel blue.
        const QSizeF size(60, 40);
        QCOMPARE(qRed(paintedWithCache(size).pixel(10, 10)), 255);
        QVERIFY(markStoredPixelsBlue(entry));
        QCOMPARE(paintedWithCache(size).pixel(10, 10), qRgb(0, 0, 255)); // the stored pixels
        // What was shown stays readable when another process cuts the file short (a mapped file would not).
        const QImage shown = paintedWithCache(size);
        QVERIFY(QFile(entry).resize(0));
        QCOMPARE(shown.pixel(10, 10), qRgb(0, 0, 255));
        QCOMPARE(paintedWithCache(size).pixel(10, 10), qRgb(255, 0, 0)); // drawn and stored again
        QVERIFY(markStoredPixelsBlue(entry, false));
        QCOMPARE(paintedWithCache(size).pixel(10, 10), qRgb(255, 0, 0)); // pixels overwritten, header intact
        // One bit of the last pixel, far from the one looked at, turned over on the disk.
        QVERIFY(markStoredPixelsBlue(entry));
        {
            QFile file(entry);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(file.size() - 3));
            const char green = file.read(1).at(0);
            QVERIFY(file.seek(file.size() - 3));
            QCOMPARE(file.write(QByteArray(1, char(green ^ 0x10))), 1);
        }
        QCOMPARE(paintedWithCache(size).pixel(10, 10), qRgb(255, 0, 0));

        QCOMPARE(paintedWithCache(QSizeF(61, 40)).pixel(10, 10), qRgb(255, 0, 0)); // another size
        QVERIFY(markStoredPixelsBlue(entry));
        const QVariantList black{
            QVariantMap{{QStringLiteral("position"), 0}, {QStringLiteral("color"), QColor(Qt::black)}},
            QVariantMap{{QStringLiteral("position"), 1}, {QStringLiteral("color"), QColor(Qt::black)}}};
        QCOMPARE(paintedWithCache(QSizeF(61, 40), black).pixel(10, 10), qRgb(0, 0, 0)); // another shade
        QVERIFY(markStoredPixelsBlue(entry));
        QFile changed(art);
        QVERIFY(changed.open(QIODevice::WriteOnly));
        changed.write("<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50' viewBox='0 0 100 50'>"
                      "<rect width='100' height='50' fill='#00ff00'/></svg>");
        changed.close();
        QCOMPARE(paintedWithCache(QSizeF(61, 40)).pixel(10, 10), qRgb(0, 255, 0)); // a changed picture

        QFile damaged(entry);
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        QVERIFY(damaged.resize(damaged.size() / 2));
        damaged.close();
        QCOMPARE(paintedWithCache(QSizeF(61, 40)).pixel(10, 10), qRgb(0, 255, 0)); // a damaged entry
        RoundedPicture::setDrawingCacheFolder(QString());
    }

    // In a window the scene graph shows the item's drawing: drawn again when its size or cut changes, and on
    // a later start the stored pixels (marked blue) as the file holds them.
    void shownInAWindow() {
        QTemporaryDir cache;
        RoundedPicture::setDrawingCacheFolder(cache.path());
        QTemporaryDir dir;
        const QUrl source = QUrl::fromLocalFile(solidSvg(dir, QStringLiteral("e.svg")));
        {
            ShownArt first(source);
            QVERIFY(QTest::qWaitForWindowExposed(&first.window));
            QCOMPARE(first.shown(QPoint(30, 20)), qRgb(255, 0, 0));
            QCOMPARE(first.shown(QPoint(90, 20)), first.window.color().rgb());
            first.art.setSize(QSizeF(110, 40));
            QCOMPARE(first.shown(QPoint(90, 20)), qRgb(255, 0, 0));
            first.art.setRadius(20);
            QCOMPARE(first.shown(QPoint(1, 1)), first.window.color().rgb());
        }
        const QString entry = cache.filePath(QStringLiteral("art.drawing"));
        QCOMPARE(QFileInfo(entry).size(), kHeader + 60 * 40 * 4);
        QVERIFY(markStoredPixelsBlue(entry));
        {
            ShownArt next(source);
            QVERIFY(QTest::qWaitForWindowExposed(&next.window));
            QCOMPARE(next.shown(QPoint(30, 20)), qRgb(0, 0, 255));
        }
        RoundedPicture::setDrawingCacheFolder(QString());
    }

    // An item writes its entry once per run: resizing the window draws at every size but stores only the
    // first.
    void storesOncePerItem() {
        QTemporaryDir cache;
        RoundedPicture::setDrawingCacheFolder(cache.path());
        QTemporaryDir dir;
        RoundedPicture item;
        item.setSource(QUrl::fromLocalFile(solidSvg(dir, QStringLiteral("d.svg"))));
        item.setDrawingCache(QStringLiteral("art"));
        painted(item, QSizeF(50, 50), 1.0);
        const QString entry = cache.filePath(QStringLiteral("art.drawing"));
        QCOMPARE(QFileInfo(entry).size(), kHeader + 50 * 50 * 4);
        painted(item, QSizeF(70, 50), 1.0);
        QCOMPARE(QFileInfo(entry).size(), kHeader + 50 * 50 * 4);
        RoundedPicture::setDrawingCacheFolder(QString());
    }

    // On a full disk a new drawing that cannot be stored whole leaves the entry it would replace as it was,
    // and says so.
    void fullDiskKeepsTheStoredDrawing() {
        QTemporaryDir cache;
        RoundedPicture::setDrawingCacheFolder(cache.path());
        QTemporaryDir dir;
        const QString art = solidSvg(dir, QStringLiteral("e.svg"));
        const QString entry = cache.filePath(QStringLiteral("art.drawing"));
        const auto paintedWithCache = [&](const QSizeF &size) {
            RoundedPicture item;
            item.setSource(QUrl::fromLocalFile(art));
            item.setFill(true);
            item.setDrawingCache(QStringLiteral("art"));
            return painted(item, size, 1.0);
        };
        paintedWithCache(QSizeF(50, 50));
        QFile stored(entry);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray before = stored.readAll();
        stored.close();
        {
            FileSizeLimit full(before.size()); // room for as much as is stored, not for a larger drawing
            QVERIFY(full.active());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot write ") +
                                                                  QRegularExpression::escape(entry)));
            QCOMPARE(qRed(paintedWithCache(QSizeF(70, 50)).pixel(10, 10)), 255); // still shown
        }
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), before);
        RoundedPicture::setDrawingCacheFolder(QString());
    }
};

QTEST_MAIN(TestRoundedPicture)
#include "tst_roundedpicture.moc"
