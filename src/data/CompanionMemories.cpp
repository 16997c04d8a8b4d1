/*
 * Decodes the companion's memory list answer into entries and builds each row's display texts: a
 * Chinese kind label, and a caption joining that label with the creation date.
 */
#include "CompanionMemories.h"

MemoryEntry MemoryEntry::fromJson(const JsonReader &json) {
    return {json.string(QStringLiteral("id")), json.string(QStringLiteral("kind")),
            json.string(QStringLiteral("text")), json.string(QStringLiteral("createdAt"))};
}

MemoryList MemoryList::fromJson(const JsonReader &json) {
    return {json.list(QStringLiteral("items"), &MemoryEntry::fromJson, maxRows)};
}

QString CompanionMemories::kindLabel(const QString &kind) {
    return kind == QLatin1String("goal") ? QStringLiteral("学习目标") : QStringLiteral("学习难点");
}

QString CompanionMemories::caption(const MemoryEntry &entry) {
    // A createdAt shorter than 10 characters is shown whole.
    return kindLabel(entry.kind) + QStringLiteral(" · ") + entry.createdAt.left(10);
}
