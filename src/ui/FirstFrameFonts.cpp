#include "FirstFrameFonts.h"

#include "AtomicFile.h"
#include "UiLogging.h"

#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QMetaProperty>
#include <QPainter>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTextLayout>
#include <QtMath>

#include <optional>

namespace {

// A line of the file is a font (QFont::toString(), which has no tab) and its sample; more than the longest
// such line is not read.
constexpr qsizetype kMaxLine = 512;

// The font of an item that shows text in one, or nothing; `editable` for a field the learner types in.
std::optional<QFont> fontOf(const QQuickItem *item, QString *text, bool *editable) {
    const QMetaObject *type = item->metaObject();
    const int font = type->indexOfProperty("font");
    const int shown = type->indexOfProperty("text");
    if (font < 0 || shown < 0 || type->property(font).metaType() != QMetaType::fromType<QFont>())
        return std::nullopt;
    *text = type->property(shown).read(item).toString();
    *editable = type->indexOfProperty("cursorPosition") >= 0;
    return type->property(font).read(item).value<QFont>();
}

void collect(const QQuickItem *item, QList<FirstFrameFonts::Font> &fonts, QHash<QString, qsizetype> &index) {
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    QString text;
    bool editable = false;
    if (const std::optional<QFont> font = fontOf(item, &text, &editable); font && !text.isEmpty()) {
        const QString key = font->toString();
        auto at = index.constFind(key);
        if (at == index.cend() && fonts.size() < FirstFrameFonts::kMaxFonts) {
            at = index.insert(key, fonts.size());
            fonts.append({*font, {}});
        }
        // What the learner typed is not kept: a field's font is opened with the sample of no text.
        if (at != index.cend() && !editable) {
            QString &sample = fonts[*at].sample;
            for (const QChar c : std::as_const(text)) {
                if (sample.size() >= FirstFrameFonts::kMaxSample)
                    break;
                // The icon font's glyphs are private-use characters.
                const bool shown = c.isPrint() || c.category() == QChar::Other_PrivateUse;
                if (shown && !c.isSpace() && !c.isSurrogate() && !sample.contains(c))
                    sample.append(c);
            }
        }
    }
    for (const QQuickItem *child : item->childItems())
        collect(child, fonts, index);
}

QByteArray serialized(const QList<FirstFrameFonts::Font> &fonts) {
    QByteArray bytes;
    for (const FirstFrameFonts::Font &font : fonts)
        bytes += font.font.toString().toUtf8() + '\t' + font.sample.toUtf8() + '\n';
    return bytes;
}

} // namespace

FirstFrameFonts::FirstFrameFonts(QString path) : m_path(std::move(path)) {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.read(kMaxFonts * kMaxLine);
    for (const QByteArray &line : bytes.split('\n')) {
        if (m_remembered.size() >= kMaxFonts)
            break;
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0 || line.size() > kMaxLine)
            continue;
        Font font;
        if (!font.font.fromString(QString::fromUtf8(line.first(tab))))
            continue;
        font.sample = QString::fromUtf8(line.sliced(tab + 1)).left(kMaxSample);
        m_remembered.append(font);
    }
}

QString FirstFrameFonts::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/first-frame-fonts");
}

void FirstFrameFonts::open(const Font &font) {
    if (font.sample.isEmpty()) {
        QFontMetricsF(font.font).height();
        return;
    }
    QTextLayout layout(font.sample, font.font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const QSizeF size = line.naturalTextRect().size();
    QImage scratch(qMax(1, qCeil(size.width())), qMax(1, qCeil(size.height())),
                   QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    QPainter painter(&scratch);
    layout.draw(&painter, {0, 0});
}

QList<FirstFrameFonts::Font> FirstFrameFonts::shownIn(QQuickItem *root) {
    QList<Font> fonts;
    QHash<QString, qsizetype> index;
    if (root)
        collect(root, fonts, index);
    return fonts;
}

bool FirstFrameFonts::remember(const QList<Font> &fonts) {
    const QByteArray bytes = serialized(fonts);
    if (bytes == serialized(m_remembered))
        return true;
    if (!AtomicFile::write(m_path, {bytes}, lcUi()))
        return false;
    m_remembered = fonts;
    return true;
}
