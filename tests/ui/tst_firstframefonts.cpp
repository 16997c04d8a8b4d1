/*
 * Tests FirstFrameFonts, which collects the fonts a QML item tree shows with sample characters and
 * keeps them in a file for the next start. described turns a font list into "size/weight:sample"
 * strings so a whole list compares in one QCOMPARE, and font builds an entry in the CJK family.
 * shownIn is checked against loaded scenes; remember and remembered against a temporary file,
 * including damaged, oversized and unwritable ones.
 */
#include "AppFonts.h"
#include "FirstFrameFonts.h"
#include "QmlHarness.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each font as "pixel size/weight:sample", in order.
QStringList described(const QList<FirstFrameFonts::Font> &fonts) {
    QStringList out;
    for (const FirstFrameFonts::Font &font : fonts)
        out << QStringLiteral("%1/%2:%3").arg(font.font.pixelSize()).arg(font.font.weight()).arg(font.sample);
    return out;
}

FirstFrameFonts::Font font(int pixelSize, QFont::Weight weight, const QString &sample) {
    QFont f(AppFonts::cjkFamily);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return {f, sample};
}

} // namespace

class TestFirstFrameFonts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppFonts::install(*qGuiApp); }

    // The fonts of what the window shows: each once, in the order of the item tree, with the characters it
    // showed; nothing of what is hidden, and nothing of what the learner typed.
    void shownIn_data() {
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<QStringList>("expected");
        // Characters repeated across texts of one font appear once, and the space is dropped.
        QTest::newRow("one font, its texts' characters once")
            << QByteArray(
                   "Text { text: '学习'; font.pixelSize: 15 } Text { text: '习 题'; font.pixelSize: 15 }")
            << QStringList{"15/400:学习题"};
        // font.bold gives weight 700, so the last text is a separate font although its size
        // matches the first.
        QTest::newRow("size and weight tell fonts apart")
            << QByteArray("Text { text: '首页'; font.pixelSize: 11 }"
                          " Text { text: '岚帆伴'; font.pixelSize: 19; font.weight: Font.Black }"
                          " Text { text: '首'; font.pixelSize: 11; font.bold: true }")
            << QStringList{"11/400:首页", "19/900:岚帆伴", "11/700:首"};
        // A text hidden itself, under a hidden parent, under opacity 0, or with empty text adds
        // nothing; only the last text is kept.
        QTest::newRow("hidden, transparent or empty: left out")
            << QByteArray("Text { text: 'a'; font.pixelSize: 12; visible: false }"
                          " Item { visible: false; Text { text: 'b'; font.pixelSize: 13 } }"
                          " Item { opacity: 0; Text { text: 'c'; font.pixelSize: 14 } }"
                          " Text { text: ''; font.pixelSize: 16 }"
                          " Text { text: 'd'; font.pixelSize: 17 }")
            << QStringList{"17/400:d"};
        // A TextInput keeps its font with an empty sample, so typed text never reaches the file.
        QTest::newRow("a field: its font, not its text")
            << QByteArray("TextInput { text: '13800138000'; font.pixelSize: 17 }") << QStringList{"17/400:"};
        // The QML escapes reach the text as icon code points, which stay in the sample.
        QTest::newRow("icon glyphs are kept")
            << QByteArray("Text { text: '\\ue88a\\ue8b6'; font.pixelSize: 24 }")
            << QStringList{QStringLiteral("24/400:\ue88a\ue8b6")};
        // The sample stops after sixteen distinct characters.
        QTest::newRow("a long text: its first distinct characters")
            << QByteArray("Text { text: '0123456789abcdefghijklmnop'; font.pixelSize: 15 }")
            << QStringList{"15/400:0123456789abcdef"};
    }
    void shownIn() {
        QFETCH(QByteArray, items);
        QFETCH(QStringList, expected);
        QmlHarness::View view(QSize(400, 300));
        QVERIFY2(view.loadData("import QtQuick\nColumn {\n" + items + "\n}"), qPrintable(view.error()));
        QCOMPARE(described(FirstFrameFonts::shownIn(view.root())), expected);
    }

    // A screen of many fonts keeps the first kMaxFonts of them.
    void shownInKeepsAtMostItsLimit() {
        QmlHarness::View view(QSize(400, 300));
        // Fifty texts of sizes 8 to 57, each a distinct font, so both the limit and the order
        // show.
        QVERIFY2(view.loadData("import QtQuick\nColumn { Repeater { model: 50; Text { text: 'x'; "
                               "font.pixelSize: 8 + index } } }"),
                 qPrintable(view.error()));
        const QList<FirstFrameFonts::Font> fonts = FirstFrameFonts::shownIn(view.root());
        QCOMPARE(fonts.size(), FirstFrameFonts::kMaxFonts);
        // The last kept font is the kMaxFonts-th in tree order, so the first ones are the ones
        // kept.
        QCOMPARE(fonts.last().font.pixelSize(), 8 + FirstFrameFonts::kMaxFonts - 1);
    }

    // What one start keeps, the next reads back; the same fonts again are not written again.
    void keptForTheNextStart() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cache/first-frame-fonts"));
        const QList<FirstFrameFonts::Font> fonts{font(11, QFont::Normal, QStringLiteral("首页学习")),
                                                 font(19, QFont::Black, QStringLiteral("岚帆伴")),
                                                 font(17, QFont::Normal, QString())};
        {
            // Destroyed at the end of the block before next is built, so next reads only what the
            // file holds.
            FirstFrameFonts first(path);
            QVERIFY(first.remembered().isEmpty());
            QVERIFY(first.remember(fonts));
        }
        FirstFrameFonts next(path);
        // Size, weight and sample come back in order, the empty sample included, and so does the
        // family.
        QCOMPARE(described(next.remembered()), described(fonts));
        QCOMPARE(next.remembered().first().font.family(), AppFonts::cjkFamily);
        // Deleting the file and remembering the same list shows that a list equal to what was read
        // is not written.
        QVERIFY(QFile::remove(path));
        QVERIFY(next.remember(fonts));
        QVERIFY(!QFile::exists(path)); // the same fonts: not written again
        // A different list, here the empty one, is written, and a fresh reader then finds no
        // fonts.
        QVERIFY(next.remember({}));
        QVERIFY(QFile::exists(path));
        QVERIFY(FirstFrameFonts(path).remembered().isEmpty());
    }

    // A damaged or oversized file gives what it holds of fonts, at most kMaxFonts, and is read only so far; a
    // font of a size, family or spacing no text has, or a sample the app would not keep, is not opened.
    void damagedFileIsReadSoFar_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("fonts");
        // Builds one file line: QFont::toString, a tab, the sample, a newline; change alters a
        // 15-pixel normal font first.
        const auto line = [](auto change, const QString &sample = QStringLiteral("学")) {
            QFont f = font(15, QFont::Normal, {}).font;
            change(f);
            return f.toString().toUtf8() + '\t' + sample.toUtf8() + '\n';
        };
        const QByteArray good =
            font(15, QFont::Normal, QStringLiteral("学")).font.toString().toUtf8() + "\t学\n";
        // Lines of garbage or without a tab are skipped; the good line between them still counts.
        QTest::newRow("garbage around a font") << QByteArray("\x01\x02 nonsense\n") + good + "no tab here\n"
                                               << 1;
        // An over-long line is skipped, and reading carries on to the good line after it.
        QTest::newRow("a line too long") << good + QByteArray(2000, 'x') + "\tx\n" + good << 2;
        // Seventeen characters, a space, or a repeated character: each sample is refused.
        QTest::newRow("samples the app would not keep")
            << line([](QFont &) {}, "0123456789abcdefg") + line([](QFont &) {}, "学 习") +
                   line([](QFont &) {}, "学习学")
            << 0;
        // A million good lines give only kMaxFonts fonts; the reader stops there.
        QTest::newRow("a million fonts") << good.repeated(1000000) << FirstFrameFonts::kMaxFonts;
        // The replace edits the pixel-size field of the serialized font to a negative value.
        QTest::newRow("a size, family or spacing no text has")
            << line([](QFont &f) { f.setPixelSize(2000); }) + QByteArray(good).replace(",-1,15,", ",-1,-7,") +
                   line([](QFont &f) { f.setFamily(QStringLiteral("DejaVu Sans")); }) +
                   line([](QFont &f) { f.setStretch(4000); }) +
                   line([](QFont &f) { f.setLetterSpacing(QFont::AbsoluteSpacing, 5000); })
            << 0;
    }
    void damagedFileIsReadSoFar() {
        QFETCH(QByteArray, content);
        QFETCH(int, fonts);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("first-frame-fonts"));
        QFile file(path);
        // The write must be complete, or the test would read a different file than the row
        // describes.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        file.close();
        const FirstFrameFonts read(path);
        QCOMPARE(read.remembered().size(), fonts);
        for (const FirstFrameFonts::Font &font : read.remembered())
            QVERIFY(font.sample.size() <= FirstFrameFonts::kMaxSample);
    }

    // A file that cannot be written leaves what was read as it was.
    void unwritableFileKeepsWhatWasRead() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("first-frame-fonts"));
        // A directory at the file's path makes the write fail.
        QVERIFY(QDir().mkpath(path)); // a folder where the file would be
        FirstFrameFonts fonts(path);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot write")));
        QVERIFY(!fonts.remember({font(13, QFont::Bold, QStringLiteral("错"))}));
        // After the failed write, remembered still holds what was read, which is nothing, not the
        // list offered.
        QVERIFY(fonts.remembered().isEmpty());
    }
};

QTEST_MAIN(TestFirstFrameFonts)
#include "tst_firstframefonts.moc"
