#pragma once

#include <QByteArrayView>
#include <QFileDevice>
#include <QLoggingCategory>
#include <QString>

#include <initializer_list>
#include <optional>

// How every file the app keeps is replaced: with all of its new bytes, or not at all.
//
// QSaveFile alone does not promise that: the bytes it still buffers when it closes can fail to reach the
// file (a full filesystem, a file size limit), and `commit()` then renames the short file over the good
// one all the same. So each write is checked, the buffer is flushed and checked, and only then is the file
// committed, which is checked too. A write that is refused leaves the old file exactly as it was and says
// so, with the path and the reason, as a warning of `category`.
namespace AtomicFile {

// Replaces the file at `path` by `parts`, one after another; its folder is made when missing. With
// `permissions`, the new file gets them before its first byte. False when the file keeps its old bytes.
bool write(const QString &path, std::initializer_list<QByteArrayView> parts, const QLoggingCategory &category,
           std::optional<QFileDevice::Permissions> permissions = std::nullopt);

} // namespace AtomicFile
