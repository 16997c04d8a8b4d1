// A long bubble text cut into blocks: where the cuts fall, that a growing text keeps its complete blocks, and
// that a block measures as the editor that shows it lays it out.

#include "AppFonts.h"
#include "QmlHarness.h"
#include "TextBlocks.h"

#include <QQuickItem>
#include <QTest>

using Range = TextBlocks::Range;
Q_DECLARE_METATYPE(QList<Range>)

namespace {

QString sentence() {
    return QStringLiteral("学习很快乐。");
}

// The text again from its blocks, with the line break between two paragraphs that a cut left out.
QString joined(const QString &text, const QList<Range> &ranges) {
    QString whole;
    for (const Range &range : ranges) {
        if (!whole.isEmpty() && range.start > whole.size())
            whole += text.mid(whole.size(), range.start - whole.size());
        whole += text.mid(range.start, range.length);
    }
    return whole;
}

} // namespace

class TestTextBlocks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppFonts::install(*qGuiApp); }

    void ranges_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<Range>>("expected");
        const qsizetype max = TextBlocks::kMaxBlock;
        QTest::newRow("short: one block") << sentence().repeated(10) << QList<Range>{{0, 60}};
        QTest::newRow("exactly a block") << QString(max, u'学') << QList<Range>{{0, max}};
        // The paragraph's line break belongs to neither block.
        QTest::newRow("at a paragraph's end")
            << QString(1500, u'学') + u'\n' + QString(1500, u'习') << QList<Range>{{0, 1500}, {1501, 1500}};
        QTest::newRow("after the last sentence that fits")
            << sentence().repeated(500) << QList<Range>{{0, 1998}, {1998, 1002}};
        QTest::newRow("a quote closes the sentence")
            << (QString(1990, u'学') + QStringLiteral("。”") + QString(1000, u'习'))
            << QList<Range>{{0, 1992}, {1992, 1000}};
        QTest::newRow("after a space")
            << QStringLiteral("abcdefghi ").repeated(300) << QList<Range>{{0, 2000}, {2000, 1000}};
        QTest::newRow("nothing to break at")
            << QString(5000, u'学') << QList<Range>{{0, max}, {max, max}, {2 * max, 1000}};
        // An emoji is two UTF-16 units: a cut between them would show two broken halves.
        QTest::newRow("a pair of surrogates kept whole")
            << u'a' + QStringLiteral("😀").repeated(1500) << QList<Range>{{0, 1999}, {1999, 1002}};
        QTest::newRow("a letter kept with its mark")
            << QString(1999, u'x') + QStringLiteral("e\u0301") + QString(1000, u'x')
            << QList<Range>{{0, 1999}, {1999, 1002}};
        QTest::newRow("a break too early is not taken")
            << (QStringLiteral("开头。") + QString(2997, u'学')) << QList<Range>{{0, max}, {max, 1000}};
    }
    void ranges() {
        QFETCH(QString, text);
        QFETCH(QList<Range>, expected);
        const QList<Range> ranges = TextBlocks::ranges(text);
        QCOMPARE(ranges, expected);
        QCOMPARE(joined(text, ranges), text);

        // Streamed in pieces of seven units, the text keeps every block it completed on the way.
        TextBlocks blocks;
        blocks.setWidth(290);
        for (qsizetype end = 7; end < text.size() + 7; end += 7) {
            const QList<TextBlock> before = blocks.blocks().rows();
            blocks.setText(text.left(end));
            const QList<TextBlock> &after = blocks.blocks().rows();
            for (qsizetype i = 0; i + 1 < before.size(); ++i)
                QCOMPARE(after.at(i), before.at(i));
        }
        QCOMPARE(blocks.blocks().rowCount(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(blocks.blocks().at(i).text, text.mid(expected[i].start, expected[i].length));
    }

    // The blocks lie one under the other, each as high as the editor that shows its text, and the bubble is
    // as wide as its widest line: the bubble holds its text exactly, whichever blocks have an editor.
    void measuresAsTheEditor_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::newRow("Chinese, wrapped") << sentence().repeated(700) << 290.0;
        QTest::newRow("words, wrapped")
            << QStringLiteral("The quick brown fox jumps. ").repeated(150) << 250.0;
        QTest::newRow("paragraphs and empty lines")
            << QStringLiteral("第一段。\n\n第三段，\n").repeated(400) << 290.0;
        QTest::newRow("one short line") << QStringLiteral("你好") << 290.0;
        QTest::newRow("nothing yet") << QString() << 290.0;
        QTest::newRow("a word longer than a line") << QString(3000, u'x') << 120.0;
    }
    void measuresAsTheEditor() {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QmlHarness::View view(QSize(430, 860));
        QVERIFY2(view.loadData("import QtQuick\n"
                               "TextEdit { textFormat: TextEdit.PlainText; wrapMode: TextEdit.Wrap; "
                               "font.pixelSize: 15 }"),
                 qPrintable(view.error()));
        QQuickItem *editor = view.root();
        editor->setWidth(width);
        TextBlocks blocks;
        blocks.setFont(editor->property("font").value<QFont>());
        blocks.setWidth(width);
        blocks.setText(text);
        qreal top = 0, widest = 0;
        for (const TextBlock &block : blocks.blocks().rows()) {
            editor->setProperty("text", block.text);
            QCOMPARE(block.top, top);
            QCOMPARE(block.height, editor->property("contentHeight").toReal());
            top += block.height;
            widest = std::max(widest, editor->property("contentWidth").toReal());
        }
        QCOMPARE(blocks.contentHeight(), top);
        QCOMPARE(blocks.contentWidth(), widest);
        QCOMPARE(blocks.isSplit(), blocks.blocks().rowCount() > 1);
    }
};

QTEST_MAIN(TestTextBlocks)
#include "tst_textblocks.moc"
