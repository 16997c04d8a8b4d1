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
};
