#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The JSON files of the app's own, read whole: the bundle dictionary and the store's catalogue (compiled in
// or named in the environment) and the store's transactions.
namespace JsonFile {

// The JSON object in the file, or nothing, with the reason in `reason`, when it cannot be read as one.
std::optional<QJsonObject> readObject(const QString &path, QString *reason);

} // namespace JsonFile
