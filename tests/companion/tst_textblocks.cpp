// Where a long bubble text is cut into blocks, and that a text growing piece by piece keeps its complete
// ones.

#include "TextBlocks.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

using Range = TextBlocks::Range;

class TestTextBlocks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ranges_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<Range>>("expected");
        const QString sentence = QStringLiteral("学习很快乐。");
        QTest::newRow("a paragraph's end, its line break in neither block")
            << QString(1500, u'学') + u'\n' + QString(1500, u'习') << QList<Range>{{0, 1500}, {1501, 1500}};
        QTest::newRow("the last sentence that fits")
            << sentence.repeated(500) << QList<Range>{{0, 1998}, {1998, 1002}};
        QTest::newRow("a quote after the sentence")
            << QString(1990, u'学') + "。”" + QString(1000, u'习') << QList<Range>{{0, 1992}, {1992, 1000}};
        QTest::newRow("no break, none too early")
            << "开头。" + QString(4997, u'学') << QList<Range>{{0, 2000}, {2000, 2000}, {4000, 1000}};
        // Two UTF-16 units, or a letter and its mark, are one character: never cut between them.
        QTest::newRow("a pair of surrogates")
            << u'a' + QStringLiteral("😀").repeated(1500) << QList<Range>{{0, 1999}, {1999, 1002}};
        QTest::newRow("a letter and its mark")
            << QString(1999, u'x') + "e\u0301" + QString(1000, u'x') << QList<Range>{{0, 1999}, {1999, 1002}};
    }
    void ranges() {
        QFETCH(QString, text);
        QFETCH(QList<Range>, expected);
        QCOMPARE(TextBlocks::ranges(text), expected);
        // Streamed in pieces of seven units, the text keeps every block it completed on the way.
        TextBlocks blocks;
        blocks.setWidth(290);
        for (qsizetype end = 7; end < text.size() + 7; end += 7) {
            const QList<TextBlock> before = blocks.blocks().rows();
            blocks.setText(text.left(end));
            for (qsizetype i = 0; i + 1 < before.size(); ++i)
                QCOMPARE(blocks.blocks().at(i), before.at(i));
        }
        QCOMPARE(blocks.blocks().rowCount(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(blocks.blocks().at(i).text, text.mid(expected[i].start, expected[i].length));
    }

    // Made in QML, a text is measured once, at the width and font it is shown with, whichever of them the
    // declaration sets first. A long reply laid out first at width 0, a character to a line, cost more than
    // the rest of its row's making.
    void measuredOnceWhenMade_data() {
        QTest::addColumn<QByteArray>("properties");
        QTest::newRow("text first") << QByteArray("text: t; width: 290; font.pixelSize: 15");
        QTest::newRow("width first") << QByteArray("width: 290; font.pixelSize: 15; text: t");
    }
    void measuredOnceWhenMade() {
        QFETCH(QByteArray, properties);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport Quorvel.Companion\nTextBlocks { property int layouts: 0; "
            "readonly property string t: \"学习很快乐。\".repeat(1000); onLayoutChanged: ++layouts; " +
                properties + " }",
            QUrl());
        std::unique_ptr<QObject> made(component.create());
        QVERIFY2(made, qPrintable(component.errorString()));
        QCOMPARE(made->property("layouts").toInt(), 1);
        TextBlocks expected;
        QFont font;
        font.setPixelSize(15);
        expected.setFont(font);
        expected.setWidth(290);
        expected.setText(QStringLiteral("学习很快乐。").repeated(1000));
        QCOMPARE(made->property("contentHeight").toReal(), expected.contentHeight());
    }
};

QTEST_MAIN(TestTextBlocks)
#include "tst_textblocks.moc"
