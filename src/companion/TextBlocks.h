#pragma once

#include "ListModel.h"

#include <QFont>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QTextDocument>
#include <QtQml/qqmlregistration.h>

// A block of a long text as its bubble shows it: its place among the blocks, its text, and where it lies in
// the bubble.
class TextBlock {
    Q_GADGET
    Q_PROPERTY(QString blockText READ blockText)
    Q_PROPERTY(qreal blockTop READ blockTop)
    Q_PROPERTY(qreal blockHeight READ blockHeight)

public:
    const QString &blockText() const { return text; }
    qreal blockTop() const { return top; }
    qreal blockHeight() const { return height; }
    int id() const { return index; }
    bool operator==(const TextBlock &) const = default;

    int index = 0;
    QString text;
    qreal top = 0;
    qreal height = 0;
};

// A text of a chat bubble cut into blocks of a couple of thousand characters, each measured as a plain-text
// TextEdit of `font` and `width` lays it out, so that the bubble makes an editor only for the blocks in view.
// An editor lays out and draws its whole text, at some 20 times the text's size in UTF-8: a reply of 250 kB
// in one of them took 5 MB, of which a screenful is seen at a time.
//
// Blocks end at a paragraph's end where one comes late enough, else after a sentence, else after a space,
// else at a character's boundary. Where a block ends depends only on the text up to a block's length past
// its start: as a streamed reply grows, its complete blocks stay as they are and only the last one changes.
//
// Made in QML, it measures once its text, font and width are all set, whatever order they come in.
class TextBlocks : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(ListModelBase *blocks READ blockList CONSTANT)
    // More than one block: the bubble shows only those near the view.
    Q_PROPERTY(bool split READ isSplit NOTIFY layoutChanged)
    // The widest line and the height of all blocks together, as one editor of the whole text would have them.
    Q_PROPERTY(qreal contentWidth READ contentWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY layoutChanged)

public:
    static constexpr qsizetype kMaxBlock = 2000; // UTF-16 units
    static constexpr qsizetype kMinBlock = 1000; // a break is looked for no earlier than this

    struct Range {
        qsizetype start = 0;
        qsizetype length = 0;
        bool operator==(const Range &) const = default;
    };
    // The blocks of `text` from `from` on (a block's start; 0 for all of them). A paragraph's line break
    // between two blocks belongs to neither: each block is shown as a paragraph of its own.
    static QList<Range> ranges(const QString &text, qsizetype from = 0);

    explicit TextBlocks(QObject *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    qreal width() const { return m_width; }
    void setWidth(qreal width);
    ListModelBase *blockList() const { return m_blocks; }
    const ListModel<TextBlock> &blocks() const { return *m_blocks; }
    bool isSplit() const { return m_blocks->rowCount() > 1; }
    qreal contentWidth() const { return m_contentWidth; }
    qreal contentHeight() const { return m_contentHeight; }

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

Q_SIGNALS:
    void textChanged();
    void fontChanged();
    void widthChanged();
    void layoutChanged();

private:
    struct Measured {
        Range range;
        qreal width = 0;
        qreal height = 0;
    };
    // `keep`: how many of the blocks measured before still hold (same text, font and width).
    void relayout(qsizetype keep);
    Measured measure(Range range);

    QString m_text;
    QFont m_font;
    qreal m_width = 0;
    QList<Measured> m_measured;
    QTextDocument m_document; // one block at a time, emptied after each
    ListModel<TextBlock> *m_blocks;
    qreal m_contentWidth = 0;
    qreal m_contentHeight = 0;
    bool m_complete = true;
};
