#include "RenderBackend.h"

#include <QGuiApplication>
#include <QScreen>

#include <sys/socket.h>
#include <xcb/xcb.h>

#include <algorithm>

// The X connection's socket, apart from the rest of the backend choice: the bench's floor program shares that
// file and has no use for this.
namespace RenderBackend {

int widenSendBuffer(int fd, int bytes) {
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) != 0)
        return -1;
    int granted = 0;
    socklen_t length = sizeof granted;
    return getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &granted, &length) == 0 ? granted : -1;
}

void widenTransfer() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    qint64 frame = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QSize pixels = screen->size() * screen->devicePixelRatio();
        frame = std::max(frame, qint64(pixels.width()) * pixels.height() * 4);
    }
    if (frame > 0)
        widenSendBuffer(xcb_get_file_descriptor(x11->connection()), int(std::min<qint64>(frame, 1 << 30)));
}

} // namespace RenderBackend
