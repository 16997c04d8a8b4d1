#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Where a link could not be opened (no dialler or browser on this desktop), what is shown instead: a hint,
// and the number or address itself as selectable text, so that it can still be dialled or copied by hand.
// Every control that opens a link keeps one of these beside it; a control that silently does nothing is no
// way to a help line or a legal page.
struct LinkFallback {
    static inline const QString dialHint = QStringLiteral("这台电脑无法直接拨号，请用电话拨打");
    static inline const QString browseHint = QStringLiteral("无法打开浏览器，请复制链接访问");

    QString hint;
    QString value;
    friend bool operator==(const LinkFallback &, const LinkFallback &) = default;

    static LinkFallback fallbackFor(const QUrl &url);
    // Opens the link through the desktop; nothing when it opened, else what to show instead.
    static std::optional<LinkFallback> open(const QUrl &url);
};

// How LinkFallbackNote.qml shows a fallback's value.
class LinkFallbackText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // `value` in lines no wider than `width` in `font`, joined by "\n". An address breaks only after a "/"
    // (the last of a run, so never inside "//") or a ".", so that no line ends inside a word of it; a piece
    // wider than a whole line is cut where it must be. The value unchanged where it fits, or without a width.
    Q_INVOKABLE static QString wrapped(const QString &value, const QFont &font, qreal width);
    // Puts a selection of the shown value on the clipboard as the value itself, without the breaks
    // `wrapped` added, so that a copied address opens as it is.
    Q_INVOKABLE static void copy(const QString &selection);
    static QString unwrapped(QString shown);
};
