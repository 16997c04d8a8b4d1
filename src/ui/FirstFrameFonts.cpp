#include "FirstFrameFonts.h"

#include "AtomicFile.h"
#include "Symbols.h"
#include "UiLogging.h"

#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QMetaProperty>
#include <QPainter>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <optional>

namespace {

// A line of the file is a font (QFont::toString(), which has no tab) and its sample; more than the longest
// such line is not read.
constexpr qsizetype kMaxLine = 512;
// The file is a hint, and a font costs with its size: its glyphs' pictures and the scratch its sample is
// drawn in grow with the square of it (one 2000-pixel font cost 330 MB). So a line is opened only when it is
// what this app writes: a font of its texts, no larger than the largest of them (a 110-pixel symbol), spaced
// as they are at most.
constexpr int kMaxSize = 128;
constexpr double kMaxLetterSpacing = 4;

// Whether a sample keeps the character: one that shows, of one UTF-16 unit.
bool sampled(QChar c) {
    // The icon font's glyphs are private-use characters.
    const bool shown = c.isPrint() || c.category() == QChar::Other_PrivateUse;
    return shown && !c.isSpace() && !c.isSurrogate();
}

// The font `text` names, when it is a font of this app's texts as QFont::toString() writes it: in one of
// `families`, at a size and spacing its texts have, its other fields as every text's font has them. Read
// field by field, so that nothing out of range reaches a QFont (which would warn).
std::optional<QFont> appFont(const QString &text, const QStringList &families) {
    const QStringList fields = text.split(u',');
    if (fields.size() != 16 || !families.contains(fields[0]))
        return std::nullopt;
    bool numbers[6] = {};
    const double points = fields[1].toDouble(&numbers[0]);
    const int pixels = fields[2].toInt(&numbers[1]);
    const int weight = fields[4].toInt(&numbers[2]);
    const int style = fields[5].toInt(&numbers[3]);
    const int spacingType = fields[11].toInt(&numbers[4]);
    const double spacing = fields[12].toDouble(&numbers[5]);
    if (std::find(std::begin(numbers), std::end(numbers), false) != std::end(numbers))
        return std::nullopt;
    const bool pixelSized = pixels > 0 && pixels <= kMaxSize && points == -1;
    const bool pointSized = pixels == -1 && points > 0 && points <= kMaxSize;
    if ((!pixelSized && !pointSized) || weight < 1 || weight > 1000 || style < QFont::StyleNormal ||
        style > QFont::StyleOblique ||
        (spacingType != QFont::PercentageSpacing && spacingType != QFont::AbsoluteSpacing) ||
        qAbs(spacing) > kMaxLetterSpacing)
        return std::nullopt;
    QFont font;
    font.setFamily(fields[0]);
    if (pixelSized)
        font.setPixelSize(pixels);
    else
        font.setPointSizeF(points);
    font.setWeight(QFont::Weight(weight));
    font.setStyle(QFont::Style(style));
    font.setUnderline(fields[6] == u"1");
    if (spacingType == QFont::AbsoluteSpacing)
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    if (font.toString() != text)
        return std::nullopt;
    return font;
}

// Whether `sample` is one the app keeps: at most kMaxSample characters, each shown and each once.
bool appSample(const QString &sample) {
    if (sample.size() > FirstFrameFonts::kMaxSample)
        return false;
    for (qsizetype i = 0; i < sample.size(); ++i) {
        if (!sampled(sample[i]) || sample.indexOf(sample[i], i + 1) >= 0)
            return false;
    }
    return true;
}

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
                if (sampled(c) && !sample.contains(c))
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
    // The families of the app's texts: the one it sets for all of them, and the icon font's.
    const QStringList families{QGuiApplication::font().family(), Symbols::family()};
    for (const QByteArray &line : bytes.split('\n')) {
        if (m_remembered.size() >= kMaxFonts)
            break;
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0 || line.size() > kMaxLine)
            continue;
        const std::optional<QFont> font = appFont(QString::fromUtf8(line.first(tab)), families);
        const QString sample = QString::fromUtf8(line.sliced(tab + 1));
        if (font && appSample(sample))
            m_remembered.append({*font, sample});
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
