#pragma once

#include <QTranslator>

// Qt's own texts (the file dialog's buttons and labels, ...) in Simplified Chinese: Qt's catalogue, with what
// that catalogue lacks filled in. Qt 6.4's Chinese texts have no "Filter" for the row of name filters of its
// own file dialog, which would read in English in a Chinese window.
class QtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    // Whether the translator has no catalogue loaded; the filled-in texts are always there.
    bool isEmpty() const override { return false; }

    // Qt's own texts (the file dialog's buttons, ...) and formats (the dates in the file dialog's list) in
    // Simplified Chinese, whatever the machine's locale: every other text of the app is Chinese. The formats
    // are the default locale's from then on; the texts are loaded into `translator`, which is installed.
    // False where Qt's translations are not installed; its texts then stay as Qt writes them.
    static bool useChinese(QtTexts &translator);
};
