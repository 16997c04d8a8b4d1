/*
 * Decodes inbox messages, either one object at a time or a whole list answer. The list reader
 * parses the body as a bare array of at most maxRows elements and decodes each one with snake-case
 * keys.
 */
#include "InboxMessage.h"

InboxMessage InboxMessage::fromJson(const JsonReader &json) {
    InboxMessage message;
    message.id = json.int64(QStringLiteral("id"));
    message.kind = json.string(QStringLiteral("kind"));
    message.title = json.string(QStringLiteral("title"));
    message.body = json.string(QStringLiteral("body"));
    message.refType = json.optString(QStringLiteral("refType"));
    message.refId = json.optInt64(QStringLiteral("refId"));
    message.createdAt = json.string(QStringLiteral("createdAt"));
    message.read = json.boolean(QStringLiteral("read"));
    return message;
}

QList<InboxMessage> InboxMessage::listFromJson(const QByteArray &body, qsizetype maxRows) {
    const QJsonArray items = JsonReader::parseArray(body, maxRows, QStringLiteral("inbox"));
    QList<InboxMessage> messages;
    messages.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The element's index becomes its error path, e.g. "[3]" for the fourth element, so a
        // failure points at it.
        const QString path = QStringLiteral("[%1]").arg(i);
        if (!items[i].isObject())
            throw JsonDecodeError(path, QStringLiteral("is not an object"));
        messages.append(fromJson(JsonReader(items[i].toObject(), JsonKeys::FromSnakeCase, path)));
    }
    return messages;
}
