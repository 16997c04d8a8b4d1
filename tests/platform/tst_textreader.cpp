// The framing between the app and its text reader: the decoders on their own, the reader process fed
// malformed requests, and the recognizer facing readers that answer nonsense or end.

#include "Await.h"
#include "ChildProcesses.h"
#include "TextReaderProtocol.h"
#include "TextRecognizer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <memory>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

namespace Protocol = TextReaderProtocol;

namespace {

QByteArray u32(std::uint32_t value) {
    return QByteArray(reinterpret_cast<const char *>(&value), 4);
}

QByteArray requestHeader(std::uint32_t layout, std::uint32_t width, std::uint32_t height,
                         std::uint32_t magic = Protocol::kRequestMagic) {
    return u32(magic) + u32(layout) + u32(width) + u32(height);
}

QByteArray replyHeader(std::uint32_t status, std::uint32_t count,
                       std::uint32_t magic = Protocol::kReplyMagic) {
    return u32(magic) + u32(status) + u32(count);
}

QByteArray lineBytes(std::int32_t bottom, const QByteArray &text) {
    return u32(std::uint32_t(bottom)) + u32(std::uint32_t(text.size())) + text;
}

QByteArray fromStd(const std::string &bytes) {
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

const QByteArray kReady = replyHeader(std::uint32_t(Protocol::Status::Ready), 0);
const QByteArray kMalformed = replyHeader(std::uint32_t(Protocol::Status::Malformed), 0);

// What this process writes to its stderr (fd 2) while it lives, into a file of its own.
class StderrCapture {
public:
    StderrCapture() {
        if (m_file.open()) {
            std::fflush(stderr);
            m_saved = ::dup(STDERR_FILENO);
            ::dup2(m_file.handle(), STDERR_FILENO);
        }
    }
    ~StderrCapture() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
    }
    bool capturing() const { return m_saved >= 0; }
    qint64 size() const { return QFileInfo(m_file.fileName()).size(); }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

QImage printed() {
    QImage image(160, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The text a reading of the printed picture fails with; empty when it is read.
QString failureReading(TextRecognizer &recognizer) {
    try {
        Await::result(recognizer.recognize(printed()));
    } catch (const TextRecognitionError &error) {
        return error.message();
    }
    return {};
}

} // namespace

class TestTextReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requestHeaders_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a photo") << requestHeader(0, 2400, 1800) << true;
        QTest::newRow("one block, a square at the limit") << requestHeader(1, 2400, 2400) << true;
        QTest::newRow("one pixel") << requestHeader(0, 1, 1) << true;
        QTest::newRow("short header") << requestHeader(0, 10, 10).left(15) << false;
        QTest::newRow("wrong magic") << requestHeader(0, 10, 10, Protocol::kReplyMagic) << false;
        QTest::newRow("unknown layout") << requestHeader(2, 10, 10) << false;
        QTest::newRow("no width") << requestHeader(0, 0, 10) << false;
        QTest::newRow("no height") << requestHeader(0, 10, 0) << false;
        QTest::newRow("one pixel too wide") << requestHeader(0, 2401, 10) << false;
        QTest::newRow("one pixel too tall") << requestHeader(0, 10, 2401) << false;
        QTest::newRow("absurd size") << requestHeader(0, 0xffffffff, 0xffffffff) << false;
    }
    void requestHeaders() {
        QFETCH(QByteArray, header);
        QFETCH(bool, taken);
        const auto request =
            Protocol::decodeRequestHeader(std::string_view(header.constData(), header.size()));
        QCOMPARE(request.has_value(), taken);
        if (request) {
            QVERIFY(request->pictureBytes() <= Protocol::kMaxPictureBytes);
            QCOMPARE(fromStd(Protocol::encodeRequestHeader(*request)), header);
        }
    }

    void replies_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("parse"); // Protocol::Parse
        QTest::addColumn<int>("lines");
        const int complete = int(Protocol::Parse::Complete), incomplete = int(Protocol::Parse::Incomplete),
                  malformed = int(Protocol::Parse::Malformed);
        const QByteArray two = replyHeader(0, 2) + lineBytes(120, "第一行") + lineBytes(240, "x");
        QTest::newRow("ready") << kReady << complete << 0;
        QTest::newRow("two lines") << two << complete << 2;
        QTest::newRow("an empty line") << replyHeader(0, 1) + lineBytes(5, "") << complete << 1;
        QTest::newRow("nothing yet") << QByteArray() << incomplete << 0;
        QTest::newRow("short header") << replyHeader(0, 2).left(11) << incomplete << 0;
        QTest::newRow("cut in a line's header") << two.left(12 + 5) << incomplete << 0;
        QTest::newRow("cut in a line's text") << two.left(two.size() - 1) << incomplete << 0;
        QTest::newRow("wrong magic") << replyHeader(0, 0, Protocol::kRequestMagic) << malformed << 0;
        QTest::newRow("wrong magic, short") << u32(7).left(3) + "x" << malformed << 0;
        QTest::newRow("unknown status") << replyHeader(5, 0) << malformed << 0;
        QTest::newRow("lines on a failure") << replyHeader(3, 1) + lineBytes(1, "a") << malformed << 0;
        QTest::newRow("absurd line count") << replyHeader(0, 0xffffffff) << malformed << 0;
        QTest::newRow("one line over the count") << replyHeader(0, Protocol::kMaxLines + 1) << malformed << 0;
        QTest::newRow("absurd line length")
            << replyHeader(0, 1) + u32(10) + u32(0xffffffff) << malformed << 0;
        QTest::newRow("one byte over a line")
            << replyHeader(0, 1) + u32(10) + u32(Protocol::kMaxLineBytes + 1) << malformed << 0;
        // Lines each within the limit, together over it: rejected at the first that crosses it.
        QByteArray many = replyHeader(0, Protocol::kMaxLines);
        const QByteArray longLine = lineBytes(1, QByteArray(Protocol::kMaxLineBytes, 'a'));
        while (many.size() <= qsizetype(Protocol::kMaxReplyBytes))
            many += longLine;
        QTest::newRow("a reply over its limit") << many << malformed << 0;
    }
    void replies() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, parse);
        QFETCH(int, lines);
        Protocol::Reply reply;
        std::size_t consumed = 0;
        QCOMPARE(
            int(Protocol::decodeReply(std::string_view(bytes.constData(), bytes.size()), reply, consumed)),
            parse);
        if (parse == int(Protocol::Parse::Complete)) {
            QCOMPARE(qsizetype(consumed), bytes.size());
            QCOMPARE(int(reply.lines.size()), lines);
        }
    }

    // What the reader writes is a reply the app takes, however many lines the engine found.
    void encodedRepliesStayWithinTheLimits() {
        Protocol::Reply reply;
        reply.lines.push_back({"第一行", 10});
        reply.lines.push_back({std::string(Protocol::kMaxLineBytes + 1, 'x'), 20}); // left out
        for (int i = 0; i < 5000; ++i)
            reply.lines.push_back({std::string(300, 'a'), 30 + i});
        const std::string bytes = Protocol::encodeReply(reply);
        QVERIFY(bytes.size() <= Protocol::kMaxReplyBytes);
        Protocol::Reply decoded;
        std::size_t consumed = 0;
        QCOMPARE(Protocol::decodeReply(bytes, decoded, consumed), Protocol::Parse::Complete);
        QCOMPARE(consumed, bytes.size());
        QVERIFY(decoded.lines.size() > 1000);
        QCOMPARE(decoded.lines.front().text, std::string("第一行"));
        QCOMPARE(decoded.lines[1].bottom, 30);
    }

    // The reader itself on malformed input: it answers what it can, exits with its code, and never crashes or
    // allocates what a header claims (its address space is limited far below the absurd sizes).
    void readerRejectsMalformedRequests_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output"); // after its greeting
        QTest::addColumn<int>("exitCode");
        const QByteArray blank = requestHeader(0, 40, 20) + QByteArray(40 * 20 * 3, char(0xff));
        const QByteArray noLines = replyHeader(0, 0);
        QTest::newRow("input closed at once") << QByteArray() << QByteArray() << 0;
        QTest::newRow("a blank picture, then closed") << blank << noLines << 0;
        QTest::newRow("short header") << requestHeader(0, 40, 20).left(7) << QByteArray() << 2;
        QTest::newRow("short header after a picture")
            << blank + requestHeader(0, 40, 20).left(15) << noLines << 2;
        QTest::newRow("wrong magic") << requestHeader(0, 40, 20, 0x12345678) << kMalformed << 2;
        QTest::newRow("unknown layout") << requestHeader(9, 40, 20) << kMalformed << 2;
        QTest::newRow("empty picture") << requestHeader(0, 0, 20) << kMalformed << 2;
        QTest::newRow("absurd size") << requestHeader(0, 0xffffffff, 0xffffffff) << kMalformed << 2;
        QTest::newRow("large beyond the limit") << requestHeader(0, 60000, 60000) << kMalformed << 2;
        QTest::newRow("truncated payload")
            << requestHeader(0, 40, 20) + QByteArray(100, 'x') << QByteArray() << 2;
    }
    void readerRejectsMalformedRequests() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        QFETCH(int, exitCode);
        QProcess reader;
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer reserves terabytes of address space: it caps single allocations itself.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":max_allocation_size_mb=512:allocator_may_return_null=0"));
        reader.setProcessEnvironment(environment);
#else
        reader.setChildProcessModifier([] {
            const rlimit limit{1024ul << 20, 1024ul << 20}; // the engine needs a few hundred megabytes
            setrlimit(RLIMIT_AS, &limit);
        });
#endif
        reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        reader.start(QStringLiteral(QVL_TEXT_READER_PATH), QStringList());
        QVERIFY(reader.waitForStarted());
        reader.write(input);
        reader.closeWriteChannel();
        QVERIFY(reader.waitForFinished(120000));
        QCOMPARE(reader.exitStatus(), QProcess::NormalExit);
        QCOMPARE(reader.exitCode(), exitCode);
        QCOMPARE(reader.readAllStandardOutput(), kReady + output);
    }

    // A healthy reading prints nothing: the engine's notes about a picture ("Estimating resolution as ...",
    // for lines of large print and no resolution given) reach stderr only when the app asks for them.
    void readingPrintsNothingUnlessAsked_data() {
        QTest::addColumn<bool>("asked");
        QTest::newRow("a healthy run") << false;
        QTest::newRow("debugging recognition") << true;
    }
    void readingPrintsNothingUnlessAsked() {
        QFETCH(bool, asked);
        QImage picture(1200, 480, QImage::Format_RGB888);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setFont(QFont(QString(), 33));
        for (int row = 0; row < 4; ++row)
            painter.drawText(40, 90 + row * 100, QStringLiteral("Solve 12 + 35 = 47 and check it again"));
        painter.end();
        QProcess reader;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(Protocol::kDebugVariable), asked ? "1" : "");
        reader.setProcessEnvironment(environment);
        reader.start(QStringLiteral(QVL_TEXT_READER_PATH), QStringList());
        reader.write(requestHeader(0, 1200, 480) +
                     QByteArray(reinterpret_cast<const char *>(picture.constBits()), picture.sizeInBytes()));
        reader.closeWriteChannel();
        QVERIFY(reader.waitForFinished(120000));
        QCOMPARE(reader.readAllStandardOutput().left(kReady.size()), kReady);
        const QByteArray said = reader.readAllStandardError();
        QVERIFY2(said.contains("Estimating resolution") == asked, said.constData());
    }

    // Readers that answer nonsense or end: each picture fails with the engine's error at once (never waits
    // for what an absurd header claims), the reader is ended, and no process is left behind.
    void nonsenseRepliesFailThePicture_data() {
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("stays"); // or ends after its answer
        QTest::newRow("absurd line count") << kReady << replyHeader(0, 0xffffffff) << true;
        QTest::newRow("absurd line length")
            << kReady << replyHeader(0, 1) + u32(100) + u32(0x7fffffff) << true;
        QTest::newRow("wrong magic") << kReady << replyHeader(0, 0, 0xdeadbeef) << true;
        QTest::newRow("unknown status") << kReady << replyHeader(77, 0) << true;
        QTest::newRow("a second greeting") << kReady << kReady << true;
        QTest::newRow("more than one reply") << kReady << replyHeader(0, 0) + replyHeader(0, 0) << true;
        QTest::newRow("greets with nonsense") << replyHeader(0, 0xffffffff) << QByteArray() << true;
        QTest::newRow("ends before its greeting") << QByteArray() << QByteArray() << false;
        QTest::newRow("ends in a reply") << kReady << replyHeader(0, 2) + lineBytes(3, "半") << false;
    }
    void nonsenseRepliesFailThePicture() {
        QFETCH(QByteArray, greeting);
        QFETCH(QByteArray, answer);
        QFETCH(bool, stays);
        QTemporaryDir dir;
        QFile greetingFile(dir.filePath("greeting")), answerFile(dir.filePath("answer"));
        QVERIFY(greetingFile.open(QIODevice::WriteOnly) && answerFile.open(QIODevice::WriteOnly));
        greetingFile.write(greeting);
        answerFile.write(answer);
        greetingFile.close();
        answerFile.close();
        // Greets (or ends), answers once a request begins, then takes in whatever it is sent until its input
        // closes, or ends.
        QFile script(dir.filePath("reader"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\ncat '%1'\n[ -s '%1' ] || exit 1\nhead -c 16 >/dev/null\n"
                                    "cat '%2'\n%3\n")
                         .arg(greetingFile.fileName(), answerFile.fileName(),
                              stays ? QStringLiteral("exec cat >/dev/null") : QStringLiteral("exit 1"))
                         .toUtf8());
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("QVL_TEXT_READER", script.fileName().toUtf8());
        const auto restore = qScopeGuard([] { qunsetenv("QVL_TEXT_READER"); });

        TextRecognizer recognizer;
        QElapsedTimer timer;
        timer.start();
        const QString failure = failureReading(recognizer);
        QCOMPARE(failure, QStringLiteral("识别引擎出错，请再试一次"));
        // Before the 30 s a picture may take: the reader's claim was not waited out.
        QVERIFY2(timer.elapsed() < 20000, "the recognizer waited for what the reader claimed");
        QCOMPARE(TextRecognizer::readerProcesses(), 0);
        QCOMPARE(childProcesses().keys(), QList<int>());
    }

    // Readers that stall or flood their output (300 MB) or stderr (50 MB): a picture fails with the reason
    // when its wait is over, or at once when the screen closes (release) or the app quits (the recognizer
    // destroyed); the reader is ended, and this process never holds more of what it wrote than a reply may
    // be long, nor passes more than a few notes of it on to its own stderr.
    void misbehavingReaders_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("then");        // 0: short waits run out, 1: released, 2: destroyed
        QTest::addColumn<QString>("failure"); // of the picture asked for; none: only prewarmed
        const QString greet = "printf 'aLVQ\\001\\0\\0\\0\\0\\0\\0\\0'\n",
                      picture = "head -c 16 >/dev/null\n", stall = "exec sleep 600",
                      flood = "head -c 300000000 /dev/zero\n" + stall,
                      noisy = "head -c 50000000 /dev/zero >&2\n" + stall,
                      calledOff = "识别已中断，请再试一次", hung = "识别引擎没有响应，请再试一次",
                      broken = "识别引擎出错，请再试一次";
        QTest::newRow("never greets; the screen closes") << stall << 1 << "";
        QTest::newRow("stalls mid-picture; the screen closes") << greet + picture + stall << 1 << calledOff;
        QTest::newRow("stalls mid-picture; the app quits") << greet + picture + stall << 2 << calledOff;
        QTest::newRow("never greets") << stall << 0 << hung;
        QTest::newRow("never answers") << greet + stall << 0 << hung;
        QTest::newRow("floods instead of greeting") << flood << 0 << broken;
        QTest::newRow("floods once greeted, the screen only opened") << greet + flood << 0 << "";
        QTest::newRow("floods in answer to a picture") << greet + picture + flood << 0 << broken;
        QTest::newRow("floods stderr instead of greeting") << noisy << 0 << broken;
        QTest::newRow("floods stderr once greeted, the screen only opened") << greet + noisy << 0 << "";
        QTest::newRow("floods stderr in answer to a picture") << greet + picture + noisy << 0 << broken;
    }
    void misbehavingReaders() {
        QFETCH(QString, script);
        QFETCH(int, then);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        QFile reader(dir.filePath("reader"));
        QVERIFY(reader.open(QIODevice::WriteOnly) &&
                reader.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        reader.write(
            QStringLiteral("#!/bin/sh\n: >'%1'\n%2\n").arg(dir.filePath("started"), script).toUtf8());
        reader.close();
        qputenv("QVL_TEXT_READER", reader.fileName().toUtf8());
        const auto restore = qScopeGuard([] { qunsetenv("QVL_TEXT_READER"); });
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const long peakBefore = usage.ru_maxrss;
        std::optional<StderrCapture> stderrOutput(std::in_place);
        QVERIFY(stderrOutput->capturing());
        auto recognizer = std::make_unique<TextRecognizer>();
        if (then == 0)
            recognizer->setWaits({1000, 1000});
        std::optional<QCoro::Task<QString>> reading;
        if (failure.isEmpty())
            recognizer->prewarm();
        else
            reading.emplace(recognizer->recognize(printed()));
        QTRY_VERIFY(QFile::exists(dir.filePath("started")));
        QTest::qWait(300); // time is the point: the reader some way into its stall or flood
        if (then == 1)
            recognizer->release();
        else if (then == 2)
            recognizer.reset();
        // Ended by the release, the quit or the short waits, long before the 20 s a load may take otherwise.
        QTRY_COMPARE_WITH_TIMEOUT(int(childProcesses().size()) + TextRecognizer::readerProcesses(), 0, 10000);
        try {
            if (reading)
                Await::result(*reading);
            QVERIFY(failure.isEmpty());
        } catch (const TextRecognitionError &error) {
            QCOMPARE(error.message(), failure);
        }
        getrusage(RUSAGE_SELF, &usage);
        QVERIFY2(usage.ru_maxrss - peakBefore < 64 * 1024, qPrintable(QString::number(usage.ru_maxrss)));
        const qint64 passedOn = stderrOutput->size();
        stderrOutput.reset();
        QVERIFY2(passedOn < 64 * 1024, qPrintable(QString::number(passedOn)));
    }

    // A reader that never greets, while the screen's prewarm waits for it: the picture asked for meanwhile
    // fails when that one wait is over, without a second reader and a second wait after it.
    void stalledLoadFailsThePictureOnce() {
        QTemporaryDir dir;
        QFile reader(dir.filePath("reader"));
        QVERIFY(reader.open(QIODevice::WriteOnly) &&
                reader.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        reader.write(
            QStringLiteral("#!/bin/sh\necho >>'%1'\nexec sleep 600\n").arg(dir.filePath("started")).toUtf8());
        reader.close();
        qputenv("QVL_TEXT_READER", reader.fileName().toUtf8());
        const auto restore = qScopeGuard([] { qunsetenv("QVL_TEXT_READER"); });
        TextRecognizer recognizer;
        constexpr int kLoadMs = 1500;
        recognizer.setWaits({kLoadMs, 30000});
        QElapsedTimer timer;
        timer.start();
        recognizer.prewarm();
        const QString failure = failureReading(recognizer);
        QCOMPARE(failure, QStringLiteral("识别引擎没有响应，请再试一次"));
        QFile started(dir.filePath("started"));
        QVERIFY(started.open(QIODevice::ReadOnly));
        QCOMPARE(started.readAll().count('\n'), 1); // one reader, one wait
        QVERIFY2(timer.elapsed() < 2 * kLoadMs, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(TextRecognizer::readerProcesses(), 0);
        // The next picture tries again.
        QVERIFY_THROWS_EXCEPTION(TextRecognitionError, Await::result(recognizer.recognize(printed())));
        started.seek(0);
        QCOMPARE(started.readAll().count('\n'), 2);
    }

    // Without its reader, or with one that cannot run, the learner is told the component is missing.
    void missingReader_data() {
        QTest::addColumn<bool>("exists");
        QTest::newRow("no such file") << false;
        QTest::newRow("not executable") << true;
    }
    void missingReader() {
        QFETCH(bool, exists);
        QTemporaryDir dir;
        const QString path = dir.filePath("quorvel-text-reader");
        if (exists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a program");
        }
        qputenv("QVL_TEXT_READER", path.toUtf8());
        const auto restore = qScopeGuard([] { qunsetenv("QVL_TEXT_READER"); });
        TextRecognizer recognizer;
        recognizer.prewarm();
        const QString failure = failureReading(recognizer);
        QCOMPARE(failure, QStringLiteral("本机缺少文字识别组件，无法读取图片"));
        QCOMPARE(TextRecognizer::readerProcesses(), 0);
    }
};

QTEST_MAIN(TestTextReader)
#include "tst_textreader.moc"
