/*
 * Hands only http(s) links with a host, or "tel:" links with a dialable number, to either a
 * replaceable handler or QDesktopServices. The handler lives in one process-wide static, so once
 * set it receives every later accepted link until an empty function is set.
 */
#include "LinkOpener.h"

#include "PlatformLogging.h"

#include <QDesktopServices>

namespace {

LinkOpener::Handler &handler() {
    // Starts empty, which reads as false below, so the desktop opens links until a handler is set.
    static LinkOpener::Handler current;
    return current;
}

} // namespace

bool LinkOpener::isOpenable(const QUrl &url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // Lower-cased first, so "HTTPS:" is treated like "https:".
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("tel")) {
        // Only "tel:<number>": QUrl reads digits after "tel://" as an IPv4 host ("tel://12356" becomes
        // "tel://0.0.48.68"), which would hand the dialler another number.
        return url.host().isEmpty() && !url.hasQuery() && !url.hasFragment() && isDialable(url.path());
    }
    return false;
}

bool LinkOpener::isDialable(const QString &number) {
    // A number needs at least one digit: "+1 555-0100" passes, while "" and "+-" are refused.
    bool digit = false;
    for (const QChar c : number) {
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c != u' ' && c != u'+' && c != u'-')
            return false;
    }
    return digit;
}

bool LinkOpener::open(const QUrl &url) {
    if (!isOpenable(url)) {
        qCWarning(lcPlatform, "LinkOpener: refused to open a link of scheme \"%s\"",
                  qPrintable(url.scheme()));
        return false;
    }
    if (handler())
        return handler()(url);
    return QDesktopServices::openUrl(url);
}

void LinkOpener::setHandler(Handler replacement) {
    handler() = std::move(replacement);
}
