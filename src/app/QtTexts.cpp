#include "QtTexts.h"

#include <QByteArrayView>

namespace {

struct Missing {
    QByteArrayView context;
    QByteArrayView source;
    const char16_t *text;
};

// Texts Qt shows that its catalogue leaves untranslated, by the QML file (or class) that shows them.
constexpr Missing missing[] = {
    {"FileDialog", "Filter", u"文件类型"},
};

} // namespace

QString QtTexts::translate(const char *context, const char *sourceText, const char *disambiguation,
                           int n) const {
    QString text = QTranslator::translate(context, sourceText, disambiguation, n);
    if (!text.isEmpty() || !context || !sourceText)
        return text;
    for (const Missing &entry : missing) {
        if (entry.context == QByteArrayView(context) && entry.source == QByteArrayView(sourceText))
            return QString::fromUtf16(entry.text);
    }
    return text;
}
