#include "LinkFallback.h"

#include "LinkOpener.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStringList>

LinkFallback LinkFallback::fallbackFor(const QUrl &url) {
    if (url.scheme().compare(QLatin1String("tel"), Qt::CaseInsensitive) == 0) {
        // "tel://12356" keeps the number as its host, "tel:12356" as its path.
        const QString number = url.host().isEmpty() ? url.path() : url.host();
        return {dialHint, number};
    }
    return {browseHint, url.toString()};
}

std::optional<LinkFallback> LinkFallback::open(const QUrl &url) {
    if (LinkOpener::open(url))
        return std::nullopt;
    return fallbackFor(url);
}

QString LinkFallbackText::wrapped(const QString &value, const QFont &font, qreal width) {
    const QFontMetricsF metrics(font);
    // A pixel to spare: the text item lays the same glyphs out, rounded its own way.
    const qreal room = width - 1;
    if (room <= 0 || metrics.horizontalAdvance(value) <= room)
        return value;

    // The pieces a line may end after.
    QStringList pieces;
    QString piece;
    for (qsizetype i = 0; i < value.size(); ++i) {
        piece += value[i];
        const bool slashRunEnds = value[i] == u'/' && (i + 1 == value.size() || value[i + 1] != u'/');
        if (value[i] == u'.' || slashRunEnds) {
            pieces << piece;
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        pieces << piece;

    QStringList lines;
    QString line;
    for (const QString &next : std::as_const(pieces)) {
        if (!line.isEmpty() && metrics.horizontalAdvance(line + next) > room) {
            lines << line;
            line.clear();
        }
        line += next;
        // Only a piece wider than a line of its own is cut inside.
        while (metrics.horizontalAdvance(line) > room && line.size() > 1) {
            qsizetype fits = 1;
            while (fits + 1 < line.size() && metrics.horizontalAdvance(line.left(fits + 1)) <= room)
                ++fits;
            lines << line.left(fits);
            line.remove(0, fits);
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(u'\n');
}

QString LinkFallbackText::unwrapped(QString shown) {
    // A selection across lines reads them as paragraphs.
    shown.remove(u'\n');
    shown.remove(QChar::ParagraphSeparator);
    shown.remove(QChar::LineSeparator);
    return shown;
}

void LinkFallbackText::copy(const QString &selection) {
    if (!selection.isEmpty())
        QGuiApplication::clipboard()->setText(unwrapped(selection));
}
