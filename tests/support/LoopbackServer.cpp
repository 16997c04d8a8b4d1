/*
 * Runs a scripted HTTP server for tests. The constructor listens on a free port and hands each new
 * socket to serve, which gathers bytes per connection until a whole request is in, records it in
 * m_received and passes it to respond. respond looks up the answer for the path and writes the
 * head and fixed body. It then closes the connection or hands a copy of the answer to pump. pump
 * writes chunks from next() as the client drains them, keeping at most 256 KiB queued and
 * honouring bytesPerSecond, and counts them in m_sent.
 */
#include "LoopbackServer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

struct LoopbackServer::Connection {
    QByteArray buffer;
};

// Only the head is searched; with no blank line yet, indexOf gives -1 and left(-1) yields the
// whole request.
bool LoopbackServer::Received::hasHeader(const QByteArray &name) const {
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    for (const QByteArray &line : raw.left(headEnd).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

LoopbackServer::LoopbackServer(const QHostAddress &host) {
    // No port is given, so the system picks one; url() reads it back.
    m_server.listen(host);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        // Drain every pending socket, since one signal may stand for several connections.
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

LoopbackServer::~LoopbackServer() {
    m_server.close();
}

QUrl LoopbackServer::url(const QByteArray &path) const {
    return QUrl(
        QStringLiteral("http://%1:%2").arg(m_server.serverAddress().toString()).arg(m_server.serverPort()) +
        QString::fromLatin1(path));
}

void LoopbackServer::redirect(const QByteArray &path, int status, const QUrl &location) {
    const QByteArray body = "moved to " + location.toEncoded();
    // The reason phrase is "Redirect" whatever the status.
    answer(path, Answer::fixed("HTTP/1.1 " + QByteArray::number(status) +
                                   " Redirect\r\nLocation: " + location.toEncoded() +
                                   "\r\nContent-Length: " + QByteArray::number(body.size()),
                               body));
}

void LoopbackServer::serve(QTcpSocket *socket) {
    // Shared so the buffer lives as long as the readyRead handler that copies it.
    auto connection = std::make_shared<Connection>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
        connection->buffer += socket->readAll();
        const qsizetype headEnd = connection->buffer.indexOf("\r\n\r\n");
        // The head is not complete yet: wait for more bytes.
        if (headEnd < 0)
            return;
        Received request;
        const QByteArray head = connection->buffer.left(headEnd);
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        qsizetype length = 0;
        for (const QByteArray &line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // E.g. headEnd 40 and length 5 need 49 bytes: 40 head, 4 for the blank line and 5 body.
        if (connection->buffer.size() < headEnd + 4 + length)
            return;
        request.raw = connection->buffer.left(headEnd + 4 + length);
        request.body = request.raw.mid(headEnd + 4);
        // Bytes past this request stay in the buffer for a later readyRead.
        connection->buffer.remove(0, request.raw.size());
        m_received.append(request);
        respond(socket, request);
    });
}

void LoopbackServer::respond(QTcpSocket *socket, const Received &request) {
    // The query is ignored for lookup: "/a?x=1" finds "/a".
    const QByteArray path = request.path.split('?').first();
    const auto found = m_answers.constFind(path);
    if (found == m_answers.cend()) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    // The head must not end in CRLF, since this adds the last header and the blank line.
    socket->write(found->head + "\r\nConnection: close\r\n\r\n" + found->body);
    if (!found->next) {
        socket->disconnectFromHost();
        return;
    }
    // pump keeps its own copy, so a later answer() for the same path leaves this stream alone.
    pump(socket, std::make_shared<Answer>(*found));
}

void LoopbackServer::pump(QTcpSocket *socket, const std::shared_ptr<Answer> &answer) {
    // Only a little is queued at a time: the next chunk is made when the client has taken the last one.
    auto written = std::make_shared<qint64>(0);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    // The lambda takes itself so timers and bytesWritten can call it again; the QPointer goes null
    // once the socket is deleted.
    const auto more = [this, socket = QPointer<QTcpSocket>(socket), answer, written,
                       since](auto &&self) -> void {
        while (socket && socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < 256 * 1024) {
            // E.g. at 1000 bytes/s after 500 ms, 600 written exceeds 500 allowed, so it retries in
            // 5 ms.
            if (answer->bytesPerSecond > 0 && *written > since->elapsed() * answer->bytesPerSecond / 1000) {
                QTimer::singleShot(5, socket, [self] { self(self); });
                return;
            }
            // Once written reaches limit the chunk is empty and the body ends; it may overshoot
            // limit by up to one chunk.
            const QByteArray chunk = *written < answer->limit ? answer->next() : QByteArray();
            if (chunk.isEmpty()) {
                socket->disconnectFromHost();
                return;
            }
            *written += chunk.size();
            // Only pumped chunks count, not the head or the start body.
            m_sent += chunk.size();
            socket->write(chunk);
        }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [more] { more(more); });
    // Prime the first chunks; later rounds follow each bytesWritten.
    more(more);
}
