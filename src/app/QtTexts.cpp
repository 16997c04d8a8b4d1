#include "QtTexts.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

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

bool QtTexts::useChinese(QtTexts &translator) {
    // Not the system locale: on most desktops here that is English (or none at all, which Qt writes as
    // English too), and the dialogs would be the only English in a Chinese window. Its digits are never
    // grouped, as the app's own numbers are not: Qt's dialogs write a file of 1000 bytes as "1000 字节".
    QLocale chinese(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    chinese.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(chinese);
    return translator.load(chinese, QStringLiteral("qt"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath), QStringLiteral(".qm")) &&
           QCoreApplication::installTranslator(&translator);
}
