/*
 * Builds the bundle dictionary from a compiled-in JSON object, then lays over it a file named in
 * QVL_BUNDLE_INFO. A missing or unreadable source is logged and skipped; load never fails.
 */
#include "BundleInfo.h"

#include "JsonFile.h"
#include "PlatformLogging.h"

BundleInfo BundleInfo::load() {
    QString reason;
    const QString compiledIn = QStringLiteral(":/config/BundleInfo.json");
    QJsonObject values = JsonFile::readObject(compiledIn, &reason).value_or(QJsonObject());
    if (values.isEmpty())
        qCWarning(lcPlatform) << "BundleInfo: the compiled-in dictionary" << compiledIn
                              << "is missing:" << reason;

    const QString overridePath = qEnvironmentVariable("QVL_BUNDLE_INFO");
    if (overridePath.isEmpty())
        return BundleInfo(values);
    const auto overrides = JsonFile::readObject(overridePath, &reason);
    if (!overrides) {
        qCWarning(lcPlatform) << "BundleInfo: ignoring QVL_BUNDLE_INFO" << overridePath << "-" << reason;
        return BundleInfo(values);
    }
    // Only top-level keys merge: an override key replaces its whole value, nested objects
    // included.
    for (auto it = overrides->begin(); it != overrides->end(); ++it)
        values.insert(it.key(), it.value());
    return BundleInfo(values);
}
