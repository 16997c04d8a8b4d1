#include "TextBlocks.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextOption>

#include <cmath>

namespace {

bool endsSentence(QChar c) {
    static const QString ends = QStringLiteral("。！？!?；;…");
    return ends.contains(c);
}

bool closesQuote(QChar c) {
    static const QString closers = QStringLiteral("”’」』）)】》");
    return closers.contains(c);
}

} // namespace

QList<TextBlocks::Range> TextBlocks::ranges(const QString &text, qsizetype from) {
    QList<Range> found;
    qsizetype start = std::clamp<qsizetype>(from, 0, text.size());
    while (text.size() - start > kMaxBlock) {
        // Candidates lie between `low` and `high`, both within the text: what decides a block's end is
        // there by the time the text is longer than the block could be.
        const qsizetype low = start + kMinBlock, high = start + kMaxBlock;
        qsizetype end = -1, next = -1;
        for (qsizetype i = high; i >= low && end < 0; --i) {
            if (text[i] == u'\n') {
                end = i;
                next = i + 1;
            }
        }
        for (qsizetype i = high - 1; i >= low && end < 0; --i) {
            if (endsSentence(text[i]) || (closesQuote(text[i]) && endsSentence(text[i - 1])))
                end = next = i + 1;
        }
        for (qsizetype i = high - 1; i >= low && end < 0; --i) {
            if (text[i].isSpace())
                end = next = i + 1;
        }
        if (end < 0) {
            // No break anywhere: between two characters as a reader counts them, a pair of surrogates or a
            // letter with its marks kept whole.
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + start,
                                       kMaxBlock + 1);
            finder.setPosition(kMaxBlock);
            qsizetype cut = finder.isAtBoundary() ? kMaxBlock : finder.toPreviousBoundary();
            if (cut < kMinBlock) // a "character" of a thousand marks: split it, but never a surrogate pair
                cut = text[high - 1].isHighSurrogate() ? kMaxBlock - 1 : kMaxBlock;
            end = next = start + cut;
        }
        found.append({start, end - start});
        start = next;
    }
    found.append({start, text.size() - start});
    return found;
}

TextBlocks::TextBlocks(QObject *parent) : QObject(parent), m_blocks(new ListModel<TextBlock>(this)) {
    // As a plain-text TextEdit with its default margins and rendering, wrapping as TextEdit.Wrap does.
    m_document.setDocumentMargin(0);
    m_document.setUseDesignMetrics(true);
    QTextOption option = m_document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_document.setDefaultTextOption(option);
    m_document.setUndoRedoEnabled(false);
}

void TextBlocks::setText(const QString &text) {
    if (text == m_text)
        return;
    // A reply that grew keeps its complete blocks: only its last block is cut and measured again.
    const bool grew = !m_measured.isEmpty() && text.startsWith(m_text);
    m_text = text;
    relayout(grew ? m_measured.size() - 1 : 0);
    Q_EMIT textChanged();
}

void TextBlocks::setFont(const QFont &font) {
    if (font == m_font)
        return;
    m_font = font;
    relayout(0);
    Q_EMIT fontChanged();
}

void TextBlocks::setWidth(qreal width) {
    if (width == m_width)
        return;
    m_width = width;
    relayout(0);
    Q_EMIT widthChanged();
}

TextBlocks::Measured TextBlocks::measure(Range range) {
    m_document.setDefaultFont(m_font);
    m_document.setTextWidth(m_width);
    m_document.setPlainText(m_text.mid(range.start, range.length));
    Measured measured{range, m_document.idealWidth(), m_document.size().height()};
    if (range.length == 0) // an empty editor is a line high
        measured.height = std::ceil(QFontMetricsF(m_font).height());
    m_document.clear(); // its layout is of no further use
    return measured;
}

void TextBlocks::componentComplete() {
    m_complete = true;
    relayout(0);
}

void TextBlocks::relayout(qsizetype keep) {
    if (!m_complete)
        return;
    // The first block not kept starts where it started before: the text is cut again from there.
    keep = std::clamp<qsizetype>(keep, 0, m_measured.size());
    const qsizetype from = keep == 0 || keep == m_measured.size() ? 0 : m_measured[keep].range.start;
    if (from == 0)
        keep = 0;
    m_measured.resize(keep);
    const QList<Range> cut = ranges(m_text, from);
    for (const Range &range : std::as_const(cut))
        m_measured.append(measure(range));

    QList<TextBlock> rows;
    rows.reserve(m_measured.size());
    qreal top = 0, widest = 0;
    for (qsizetype i = 0; i < m_measured.size(); ++i) {
        const Measured &block = m_measured[i];
        // A kept block shares the text it had: a streaming reply copies only its last block each frame.
        const QString text = i < keep && i < m_blocks->rowCount()
                                 ? m_blocks->at(i).text
                                 : m_text.mid(block.range.start, block.range.length);
        rows.append({int(i), text, top, block.height});
        top += block.height;
        widest = std::max(widest, block.width);
    }
    const bool wasSplit = isSplit();
    m_blocks->replaceAll(std::move(rows));
    if (widest != m_contentWidth || top != m_contentHeight || wasSplit != isSplit()) {
        m_contentWidth = widest;
        m_contentHeight = top;
        Q_EMIT layoutChanged();
    }
}
