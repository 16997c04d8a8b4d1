#include "AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

bool AtomicFile::write(const QString &path, std::initializer_list<QByteArrayView> parts,
                       const QLoggingCategory &category,
                       std::optional<QFileDevice::Permissions> permissions) {
    const auto refused = [&](const QString &why) {
        qCWarning(category).noquote()
            << "cannot write" << path << "(" + why + "): the file is left as it was";
        return false;
    };
    const QString directory = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(directory))
        return refused(QStringLiteral("cannot create its folder"));
    // Not committed, the temporary file is removed when `file` goes out of scope.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return refused(file.errorString());
    if (permissions && !file.setPermissions(*permissions))
        return refused(QStringLiteral("its permissions cannot be set"));
    for (const QByteArrayView part : parts) {
        if (file.write(part.data(), part.size()) != part.size())
            return refused(file.errorString());
    }
    // What is still buffered goes out here, where a failure can be seen; commit() would close over it.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return refused(file.errorString());
    if (!file.commit())
        return refused(file.errorString());
    return true;
}
