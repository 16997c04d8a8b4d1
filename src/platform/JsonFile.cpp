/*
 * Reads a whole file and parses it as JSON, keeping it only when the top level is an object. Open,
 * parse and shape failures each give nothing.
 */
#include "JsonFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

std::optional<QJsonObject> JsonFile::readObject(const QString &path, QString *reason) {
    QFile file(path);
    // `reason` is written on every failure without a check, so callers must pass a non-null
    // pointer.
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        *reason = error.errorString();
        return std::nullopt;
    }
    if (!document.isObject()) {
        *reason = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    return document.object();
}
