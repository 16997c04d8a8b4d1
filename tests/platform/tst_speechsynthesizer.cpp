// The system speech synthesizer when the app quits.

#include "SpeechSynthesizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// The names of this process's threads.
QStringList threadNames() {
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll().trimmed()));
    }
    return names;
}

} // namespace

class TestSpeechSynthesizer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The engine runs on a thread of its own, which holds its connection to the speech daemon. Quitting the
    // app ends the utterance, the thread and the engine with it (their end closes the connection); an
    // utterance after that ends unheard. No daemon is started here: its spawn command fails.
    void engineClosedAtQuit() {
        qputenv("SPEECHD_CMD", "/bin/false");
        QtSpeechSynthesizer synthesizer;
        QSignalSpy finished(&synthesizer, &SpeechSynthesizer::finished);
        const SpeechSynthesizer::Id first =
            synthesizer.speak({QStringLiteral("你好"), {QStringLiteral("zh-CN")}});
        QTRY_VERIFY(threadNames().contains(QStringLiteral("speech")));
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        // Its engine is gone once the thread has ended; the system thread itself goes a moment later.
        QTRY_VERIFY2(!threadNames().contains(QStringLiteral("speech")), qPrintable(threadNames().join(u' ')));
        QTRY_VERIFY(finished.contains({QVariant::fromValue(first)}));
        const SpeechSynthesizer::Id after = synthesizer.speak({QStringLiteral("再见"), {}});
        QTRY_VERIFY(finished.contains({QVariant::fromValue(after)}));
        QVERIFY(!threadNames().contains(QStringLiteral("speech")));
    }
};

QTEST_GUILESS_MAIN(TestSpeechSynthesizer)
#include "tst_speechsynthesizer.moc"
