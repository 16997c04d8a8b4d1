// Every QML file or artwork the code names by a string exists in the modules' resources: the C++ and QML
// sources are read as they are now, so a new name is checked as soon as it is written. The QML linter sees
// none of these (a URL is a string to it), and a wrong one shows only when its screen opens. Names made from
// parts are the DestinationTable suite's; a literal that ends in "/" names a folder.
#include "QmlHarness.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString kModules = QStringLiteral(":/qt/qml/Quorvel");

// The resource folder that holds a QML file of the sources (each module lists its files by name alone).
QString folderOf(const QString &qmlFile) {
    const QString name = QFileInfo(qmlFile).fileName();
    for (const QString &module : QDir(kModules).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFile::exists(kModules + u'/' + module + u'/' + name))
            return kModules + u'/' + module;
    }
    return {};
}

} // namespace

class TestPageFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QmlHarness::loadEveryModule(); }

    void namedFilesExist_data() {
        QTest::addColumn<QString>("resource");
        // A whole URL in any source; in QML also a file named relative to the file that names it.
        const QRegularExpression url(QStringLiteral("\"qrc(:/qt/qml/Quorvel/[^\"%<>]+)\""));
        const QRegularExpression relative(QStringLiteral("\"([A-Za-z0-9_]+\\.qml)\""));
        int rows = 0;
        QDirIterator files(QStringLiteral(QVL_SOURCE_DIR "/src"), {"*.cpp", "*.h", "*.qml"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            const bool qml = path.endsWith(QLatin1String(".qml"));
            const QString folder = qml ? folderOf(path) : QString();
            QVERIFY2(!qml || !folder.isEmpty(), qPrintable(path + QStringLiteral(" is in no module")));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QString where = QStringLiteral("%1:%2")
                                          .arg(QDir(QStringLiteral(QVL_SOURCE_DIR)).relativeFilePath(path))
                                          .arg(i + 1);
                for (const QRegularExpressionMatch &match : url.globalMatch(lines[i])) {
                    QTest::newRow(qPrintable(where)) << match.captured(1);
                    ++rows;
                }
                if (qml) {
                    for (const QRegularExpressionMatch &match : relative.globalMatch(lines[i])) {
                        QTest::newRow(qPrintable(where)) << folder + u'/' + match.captured(1);
                        ++rows;
                    }
                }
            }
        }
        // The sources name nearly forty files this way: far fewer means the scan itself went wrong.
        QVERIFY2(rows >= 30, qPrintable(QString::number(rows)));
    }
    void namedFilesExist() {
        QFETCH(QString, resource);
        const bool exists = resource.endsWith(u'/') ? QDir(resource).exists() : QFile::exists(resource);
        QVERIFY2(exists, qPrintable(resource));
    }
};

QTEST_MAIN(TestPageFiles)
#include "tst_pagefiles.moc"
