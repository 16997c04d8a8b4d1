#pragma once

#include <QByteArray>
#include <QFile>

// A figure of the process's memory in kB, as the kernel reports it ("VmRSS:"); 0 where it cannot be read.
inline qint64 statusKb(const char *field = "VmRSS:") {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// The process's resident set in kB (VmRSS).
inline qint64 residentKb() {
    return statusKb();
}

// The most the resident set has been since the last `resetPeakResident()` (or the start), in kB: the peak of
// work done in one go, which no sampling between events sees.
inline qint64 peakResidentKb() {
    return statusKb("VmHWM:");
}
inline void resetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
