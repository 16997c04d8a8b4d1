#include "TextRecognizer.h"

#include "Completion.h"
#include "PlatformLogging.h"
#include "TextReaderProtocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>

namespace {

namespace Protocol = TextReaderProtocol;
static_assert(Protocol::kMaxSide == TextRecognizer::kMaxLongSide, "the reader takes what the app sends");

const QString kEngineBrokeOff = QStringLiteral("识别引擎出错，请再试一次");
const QString kNoAnswer = QStringLiteral("识别引擎没有响应，请再试一次");
// A reading called off because its screen closed: nobody sees it then, but a screen opened again may.
const QString kCalledOff = QStringLiteral("识别已中断，请再试一次");

std::atomic<int> readerProcessCount{0};

constexpr int kStartMs = 10000; // to start the program, before it loads anything
// What a reader may write to stderr while it loads and then per picture: a few notes of the engine when asked
// for them, the dynamic loader's complaint, a line of its own before it gives up. More is a reader gone
// wrong.
constexpr qint64 kMaxNoteBytes = 16 * 1024;
constexpr int kExitMs = 1000; // an idle reader whose input closes ends at once; one that does not is killed
constexpr int kKilledMs = 5000;
// The longest a wait for the reader goes before it looks whether its reading was called off.
constexpr int kSliceMs = 50;

// QVL_TEXT_READER names the reader's executable; otherwise it is beside the app's executable when installed,
// or in the build tree for the app and the tests run from there. Empty when there is none.
QString readerProgram() {
    const QString chosen = qEnvironmentVariable("QVL_TEXT_READER");
    if (!chosen.isEmpty())
        return chosen;
    for (const QString &path :
         {QCoreApplication::applicationDirPath() + QStringLiteral("/quorvel-text-reader"),
          QStringLiteral(QVL_TEXT_READER_DIR "/quorvel-text-reader")}) {
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return {};
}

} // namespace

// Lives on the worker thread; every call arrives there as a queued call. The engine runs in a reader process
// (quorvel-text-reader), which this worker starts, talks to with blocking waits (only this thread waits) and
// ends. Tesseract cannot be unloaded from a process once it is loaded, so only a process of its own gives
// back its libraries and memory when the photo screen closes.
//
// The waits go in short slices: between them the worker looks whether the owner called off what it asked
// before (`callOff`, from the main thread), so that a closed screen or a quitting app never waits for a
// reader that stalls.
class TextRecognizer::Worker : public QObject {
public:
    explicit Worker(QString dataFolder) : m_dataFolder(std::move(dataFolder)) {}
    ~Worker() override { release(); }

    // A call queued now carries this ticket; `callOff` makes every ticket handed out before it stale. Any
    // thread.
    quint64 ticket() const { return m_callOffs.load(); }
    void callOff() { ++m_callOffs; }
    // The queued call about to run was asked for with `ticket`.
    void begin(quint64 ticket) { m_ticket = ticket; }

    void setWaits(Waits waits) { m_waits = waits; }

    enum class Outcome {
        Ready,
        NoReader,       // no reader executable, or one that cannot run here (logged)
        NoLanguageData, // the engine did not load its language data
        Broken,         // the reader ended or answered nonsense while it loaded (logged)
        NoAnswer,       // the reader did not load within its wait (logged)
        CalledOff,
    };

    // Starts the reader and waits until its engine is loaded, here, off the main thread.
    Outcome load() {
        if (calledOff())
            return Outcome::CalledOff;
        if (m_reader && (m_reader->state() == QProcess::NotRunning || m_outOfStep)) {
            // Ended between pictures (killed, out of memory), or spoke unasked: the next picture needs no
            // error for that.
            if (!m_outOfStep)
                qCWarning(lcPlatform) << "the text reader ended while idle; starting another";
            stop(Stop::Kill);
        }
        if (m_reader)
            return Outcome::Ready;
        m_lastLoad = start();
        ++m_loadsEnded;
        return m_lastLoad;
    }

    // Starts a reader and waits for its greeting.
    Outcome start() {
        QElapsedTimer timer;
        timer.start();
        const QString program = readerProgram();
        if (program.isEmpty()) {
            qCWarning(lcPlatform) << "text recognition unavailable: no quorvel-text-reader beside"
                                  << QCoreApplication::applicationDirPath();
            return Outcome::NoReader;
        }
        auto reader = std::make_unique<QProcess>();
        reader->setProgram(program);
        if (!m_dataFolder.isEmpty())
            reader->setArguments({m_dataFolder});
        // What the reader says on stderr is read here and logged line by line, within kMaxNoteBytes: passed
        // through to this program's stderr, a reader gone wrong could write gigabytes there. The engine's own
        // notes come only while this category logs debug lines.
        connect(reader.get(), &QProcess::readyReadStandardOutput, this, &Worker::heard);
        connect(reader.get(), &QProcess::readyReadStandardError, this, &Worker::noted);
        if (lcPlatform().isDebugEnabled()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(Protocol::kDebugVariable), QStringLiteral("1"));
            reader->setProcessEnvironment(environment);
        }
        reader->start();
        if (!reader->waitForStarted(kStartMs)) {
            qCWarning(lcPlatform) << "text recognition unavailable: the reader did not start:"
                                  << reader->errorString();
            return Outcome::NoReader;
        }
        m_reader = std::move(reader);
        m_outOfStep = false;
        m_noteBytes = 0;
        ++m_started;
        ++readerProcessCount;
        Protocol::Reply hello;
        const Wait greeted = receive(hello, QDeadlineTimer(m_waits.loadMs));
        if (greeted != Wait::Done) {
            // 127: the dynamic loader found no Tesseract for it (it said which on stderr).
            const bool cannotRun = m_reader->state() == QProcess::NotRunning &&
                                   m_reader->exitStatus() == QProcess::NormalExit &&
                                   m_reader->exitCode() == 127;
            stop(Stop::Kill);
            if (cannotRun)
                return Outcome::NoReader;
            return greeted == Wait::CalledOff  ? Outcome::CalledOff
                   : greeted == Wait::TimedOut ? Outcome::NoAnswer
                                               : Outcome::Broken;
        }
        if (hello.status == Protocol::Status::NoLanguageData) {
            qCWarning(lcPlatform) << "text recognition unavailable: the engine did not load";
            stop(Stop::Kill);
            return Outcome::NoLanguageData;
        }
        if (hello.status != Protocol::Status::Ready) {
            qCWarning(lcPlatform) << "the text reader greeted with" << int(hello.status);
            stop(Stop::Kill);
            return Outcome::Broken;
        }
        qCDebug(lcPlatform) << "text recognition loaded in" << timer.elapsed() << "ms";
        return Outcome::Ready;
    }

    // How many loads have ended: a reading asked for now carries it, so that it knows which loads ran while
    // it waited its turn. Any thread.
    quint64 loadsEnded() const { return m_loadsEnded.load(); }

    // Throws TextRecognitionError. `loadsBefore`: loadsEnded() when the reading was asked for.
    QString read(const QImage &picture, quint64 loadsBefore) {
        if (picture.isNull())
            return {};
        // A load that failed while this reading waited its turn (the screen's prewarm) answers for it:
        // starting another would keep the learner waiting a second time as long as the first.
        const bool failedMeanwhile = m_loadsEnded.load() > loadsBefore && m_lastLoad != Outcome::Ready &&
                                     m_lastLoad != Outcome::CalledOff;
        switch (failedMeanwhile ? m_lastLoad : load()) {
        case Outcome::Ready:
            break;
        case Outcome::NoReader:
            throw TextRecognitionError(QStringLiteral("本机缺少文字识别组件，无法读取图片"));
        case Outcome::NoLanguageData:
            throw TextRecognitionError(
                QStringLiteral("本机缺少文字识别的语言数据（简体中文和英文），无法读取图片"));
        case Outcome::Broken:
            throw TextRecognitionError(kEngineBrokeOff);
        case Outcome::NoAnswer:
            throw TextRecognitionError(kNoAnswer);
        case Outcome::CalledOff:
            throw TextRecognitionError(kCalledOff);
        }
        const QImage image = TextRecognizer::fitted(picture).convertToFormat(QImage::Format_RGB888);
        QString text = readWith(image, Protocol::Layout::Page);
        // A short line on a large empty page can escape the page layout; read it as one block then.
        if (text.isEmpty())
            text = readWith(image, Protocol::Layout::SingleBlock);
        return text;
    }

    QString readWith(const QImage &image, Protocol::Layout layout) {
        QList<TextRecognizer::Line> lines;
        switch (request(image, layout, lines)) {
        case Wait::Done:
            return TextRecognizer::assembleLines(std::move(lines));
        case Wait::Broken:
            qCWarning(lcPlatform) << "text recognition broke off";
            throw TextRecognitionError(kEngineBrokeOff);
        case Wait::TimedOut:
            throw TextRecognitionError(kNoAnswer);
        case Wait::CalledOff:
            break;
        }
        throw TextRecognitionError(kCalledOff);
    }

    // Ends the reader, and with it the engine and its memory.
    void release() {
        if (!m_reader)
            return;
        stop(m_outOfStep ? Stop::Kill : Stop::Ask);
        // The pictures handed to the reader stay with this process until the allocator is told to give them
        // back.
        malloc_trim(0);
    }

private:
    enum class Wait {
        Done,
        Broken,   // the reader ended, or said what no reply holds (logged)
        TimedOut, // (logged)
        CalledOff,
    };
    enum class Stop {
        Ask,  // close its input, which ends an idle reader; killed when it does not end in time
        Kill, // a reader out of step, hung, or whose reading was called off
    };

    bool calledOff() const { return m_callOffs.load() != m_ticket; }

    // Waits with `wait` (a wait of the reader's process, given milliseconds) until it succeeds: Done, or why
    // not. Never holds more of the reader's output than one reply may be long.
    Wait waitFor(const std::function<bool(int)> &wait, QDeadlineTimer deadline) {
        for (;;) {
            if (calledOff())
                return Wait::CalledOff;
            if (m_outOfStep)
                return Wait::Broken; // (logged) it wrote too much to stderr meanwhile
            if (m_reader->bytesAvailable() > qint64(Protocol::kMaxReplyBytes)) {
                qCWarning(lcPlatform) << "the text reader said more than a reply holds";
                return Wait::Broken;
            }
            if (deadline.hasExpired()) {
                qCWarning(lcPlatform) << "the text reader did not answer in time";
                return Wait::TimedOut;
            }
            if (wait(int(std::min<qint64>(deadline.remainingTime(), kSliceMs))) && !m_outOfStep)
                return Wait::Done;
            if (m_reader->state() == QProcess::NotRunning) {
                qCWarning(lcPlatform)
                    << "the text reader ended:"
                    << (m_reader->exitStatus() == QProcess::CrashExit ? "crashed" : "exit code")
                    << m_reader->exitCode();
                return Wait::Broken;
            }
        }
    }

    // Asks the reader to read `image` (RGB888) and waits for its lines. The reader is ended when it broke
    // off (the next picture starts another), not when only its engine failed on this picture.
    Wait request(const QImage &image, Protocol::Layout layout, QList<TextRecognizer::Line> &lines) {
        const Protocol::Request request{layout, std::uint32_t(image.width()), std::uint32_t(image.height())};
        const std::string header = Protocol::encodeRequestHeader(request);
        const qsizetype rowBytes = qsizetype(request.width) * 3;
        QByteArray bytes;
        bytes.reserve(qsizetype(header.size() + request.pictureBytes()));
        bytes.append(header.data(), qsizetype(header.size()));
        for (int y = 0; y < image.height(); ++y)
            bytes.append(reinterpret_cast<const char *>(image.constScanLine(y)), rowBytes);

        const QDeadlineTimer deadline(m_waits.readMs);
        m_asked = true;
        const auto answered = qScopeGuard([this] { m_asked = false; });
        m_noteBytes = 0;
        m_reader->write(bytes);
        bytes = QByteArray();
        while (m_reader->bytesToWrite() > 0) {
            const Wait written =
                waitFor([this](int ms) { return m_reader->waitForBytesWritten(ms); }, deadline);
            if (written != Wait::Done) {
                stop(Stop::Kill);
                return written;
            }
        }
        Protocol::Reply reply;
        const Wait received = receive(reply, deadline);
        if (received != Wait::Done) {
            stop(Stop::Kill);
            return received;
        }
        if (reply.status == Protocol::Status::Failed)
            return Wait::Broken;
        if (reply.status != Protocol::Status::Lines) {
            qCWarning(lcPlatform) << "the text reader answered a picture with" << int(reply.status);
            stop(Stop::Kill);
            return Wait::Broken;
        }
        lines.reserve(qsizetype(reply.lines.size()));
        for (const Protocol::Line &line : reply.lines)
            lines.append({QString::fromUtf8(line.text.data(), qsizetype(line.text.size())), line.bottom});
        return Wait::Done;
    }

    // Reads one reply: Done, or why not (the reader ended, went quiet past `deadline` or sent no reply).
    // Never holds more than a reply may be long.
    Wait receive(Protocol::Reply &reply, QDeadlineTimer deadline) {
        m_asked = true;
        const auto answered = qScopeGuard([this] { m_asked = false; });
        std::string buffer;
        for (;;) {
            std::size_t consumed = 0;
            switch (Protocol::decodeReply(buffer, reply, consumed)) {
            case Protocol::Parse::Complete:
                if (consumed == buffer.size())
                    return Wait::Done;
                qCWarning(lcPlatform) << "the text reader said more than it was asked";
                return Wait::Broken;
            case Protocol::Parse::Malformed:
                qCWarning(lcPlatform) << "the text reader sent no reply it can take";
                return Wait::Broken;
            case Protocol::Parse::Incomplete:
                break;
            }
            if (buffer.size() >= Protocol::kMaxReplyBytes) {
                qCWarning(lcPlatform) << "the text reader sent no reply it can take";
                return Wait::Broken;
            }
            if (m_reader->bytesAvailable() == 0) {
                const Wait waited =
                    waitFor([this](int ms) { return m_reader->waitForReadyRead(ms); }, deadline);
                if (waited != Wait::Done)
                    return waited;
            }
            const QByteArray more = m_reader->read(qint64(Protocol::kMaxReplyBytes - buffer.size()));
            buffer.append(more.constData(), std::size_t(more.size()));
        }
    }

    // The reader wrote while nobody waits for a reply. It speaks only to answer: it is out of step, and what
    // it says would pile up here unread (a reader flooding its output fills this process's memory). It is
    // killed now, and let go of once this signal is done with it.
    void heard() {
        if (m_asked || !m_reader || m_outOfStep)
            return;
        qCWarning(lcPlatform) << "the text reader spoke unasked; ended";
        endOutOfStep();
    }

    // The reader wrote to stderr: logged line by line, up to kMaxNoteBytes while it loads and then per
    // picture. Beyond that it is out of step, ended as one that speaks unasked; a picture it was reading
    // fails.
    void noted() {
        if (!m_reader || m_outOfStep)
            return;
        const QByteArray said = m_reader->readAllStandardError();
        m_noteBytes += said.size();
        if (m_noteBytes > kMaxNoteBytes) {
            qCWarning(lcPlatform) << "the text reader wrote more to stderr than it may; ended";
            m_notes.clear();
            endOutOfStep();
            return;
        }
        m_notes.append(said);
        for (qsizetype end = m_notes.indexOf('\n'); end >= 0; end = m_notes.indexOf('\n')) {
            logNote(m_notes.left(end));
            m_notes.remove(0, end + 1);
        }
    }

    static void logNote(const QByteArray &note) {
        if (!note.trimmed().isEmpty())
            qCWarning(lcPlatform).noquote() << "text reader:" << QString::fromUtf8(note).trimmed();
    }

    // Kills the reader now and lets go of it once the signal at hand is done with it (a wait for a reply
    // finds it out of step and fails its picture). Nothing more it writes is kept.
    void endOutOfStep() {
        m_outOfStep = true;
        m_reader->closeReadChannel(QProcess::StandardOutput);
        m_reader->closeReadChannel(QProcess::StandardError);
        m_reader->kill();
        QMetaObject::invokeMethod(
            this,
            [this, started = m_started] {
                if (m_reader && m_started == started)
                    stop(Stop::Kill);
            },
            Qt::QueuedConnection);
    }

    // Ends the reader. What it still writes meanwhile is read and dropped: a reader that floods its output
    // while it ends costs nothing.
    void stop(Stop how) {
        if (!m_outOfStep)
            noted(); // what it said last, often why it ended
        logNote(std::exchange(m_notes, QByteArray()));
        m_reader->closeReadChannel(QProcess::StandardOutput);
        m_reader->closeReadChannel(QProcess::StandardError);
        if (m_reader->state() != QProcess::NotRunning) {
            if (how == Stop::Ask)
                m_reader->closeWriteChannel();
            if (how == Stop::Kill || !m_reader->waitForFinished(kExitMs)) {
                if (how == Stop::Ask)
                    qCWarning(lcPlatform) << "the text reader did not end when asked; killed";
                m_reader->kill();
                m_reader->waitForFinished(kKilledMs);
            }
        }
        m_reader.reset();
        m_outOfStep = false;
        --readerProcessCount;
    }

    const QString m_dataFolder; // empty: the system's
    std::unique_ptr<QProcess> m_reader;
    Waits m_waits;
    std::atomic<quint64> m_callOffs{0};
    quint64 m_ticket = 0;  // of the call running now
    quint64 m_started = 0; // readers started, to tell them apart
    bool m_asked = false;  // a reply is awaited: what the reader writes is read
    bool m_outOfStep = false;
    qint64 m_noteBytes = 0; // written to stderr since it started or was sent its last picture
    QByteArray m_notes;     // the line it is writing to stderr
    Outcome m_lastLoad = Outcome::Ready;
    std::atomic<quint64> m_loadsEnded{0};
};

TextRecognizer::TextRecognizer(QObject *parent) : TextRecognizer(QString(), parent) {}

TextRecognizer::TextRecognizer(QString dataFolder, QObject *parent)
    : QObject(parent), m_thread(new QThread(this)), m_worker(new Worker(std::move(dataFolder))) {
    m_thread->setObjectName(QStringLiteral("text recognition"));
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

TextRecognizer::~TextRecognizer() {
    m_worker->callOff();
    m_thread->quit();
    m_thread->wait();
}

void TextRecognizer::setWaits(Waits waits) {
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, waits] { worker->setWaits(waits); }, Qt::QueuedConnection);
}

void TextRecognizer::prewarm() {
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, ticket = m_worker->ticket()] {
            worker->begin(ticket);
            worker->load();
        },
        Qt::QueuedConnection);
}

void TextRecognizer::release() {
    m_worker->callOff();
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->release(); }, Qt::QueuedConnection);
}

QCoro::Task<QString> TextRecognizer::recognize(QImage image) {
    struct Job {
        std::shared_ptr<Completion> done = std::make_shared<Completion>();
        QString text;
        std::optional<QString> failure;
    };
    auto job = std::make_shared<Job>();
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, ticket = m_worker->ticket(), loads = m_worker->loadsEnded(),
         image = std::move(image), job] {
            worker->begin(ticket);
            QString text;
            std::optional<QString> failure;
            try {
                text = worker->read(image, loads);
            } catch (const TextRecognitionError &error) {
                failure = error.message();
            } catch (const std::exception &error) {
                qCWarning(lcPlatform) << "text recognition failed:" << error.what();
                failure = kEngineBrokeOff;
            }
            // Back to the main thread, where the waiter is resumed (and the failure thrown).
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [job, text = std::move(text), failure = std::move(failure)]() mutable {
                    job->text = std::move(text);
                    job->failure = std::move(failure);
                    job->done->finish();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    co_await Completion::wait(job->done);
    if (job->failure)
        throw TextRecognitionError(*job->failure);
    co_return QString(job->text);
}

int TextRecognizer::readerProcesses() {
    return readerProcessCount.load();
}

QString TextRecognizer::assembleLines(QList<Line> lines) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line &a, const Line &b) { return a.bottom < b.bottom; });
    QStringList kept;
    for (const Line &line : lines) {
        const QString text = line.text.trimmed();
        if (!text.isEmpty())
            kept.append(text);
    }
    return kept.join(u'\n');
}

namespace {

// Qt's image reader refuses to allocate more than its limit for one image, whatever the caller allows: it is
// raised to what a picture may take here. It is one limit for the whole program.
void holdReaderToOurLimit() {
    static const bool raised = [] {
        constexpr qint64 mb = (TextRecognizer::kMaxDecodedBytes + (1 << 20) - 1) >> 20;
        if (QImageReader::allocationLimit() < mb)
            QImageReader::setAllocationLimit(int(mb));
        return true;
    }();
    Q_UNUSED(raised);
}

// Whether Qt's reader scales `reader`'s picture as it reads it: a JPEG it decodes at a fraction of its size,
// and one it decodes in 32 bits a pixel (an RGB PNG) a few rows at a time (some tens of MB for 200
// megapixels). Any other (a grey, paletted or 16-bit PNG) it decodes whole and then scales in a 32-bit copy
// of the whole, which took a grey PNG of 196 megapixels to 1.1 GB.
bool scaledAsRead(QImageReader &reader) {
    const QImage::Format format = reader.imageFormat();
    const bool depth32 =
        format != QImage::Format_Invalid && QImage::toPixelFormat(format).bitsPerPixel() == 32;
    return reader.supportsOption(QImageIOHandler::ScaledSize) && (reader.format() == "jpeg" || depth32);
}

// What libjpeg holds of a JPEG beside the rows it puts out, from the file's header: a progressive JPEG (or
// one whose first scan leaves a component out) is kept whole as DCT coefficients until its last scan,
// whatever size it is decoded to: two bytes for each of the 64 of every 8×8 block of every component at its
// own sampling, 6 bytes a pixel without chroma subsampling, 3 at 4:2:0. 0 for one decoded a band of blocks at
// a time, and for a file whose frame cannot be read (the reader then refuses it itself).
qint64 jpegCoefficientBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const auto byte = [&file]() -> int {
        char c = 0;
        return file.getChar(&c) ? int(quint8(c)) : -1;
    };
    const auto word = [&byte]() -> int {
        const int high = byte();
        const int low = byte();
        return high < 0 || low < 0 ? -1 : high << 8 | low;
    };
    if (byte() != 0xff || byte() != 0xd8)
        return 0;
    struct Component {
        int across = 0; // sampling factors
        int down = 0;
    };
    QList<Component> components;
    int width = 0;
    int height = 0;
    bool progressive = false;
    int inFirstScan = 0;
    while (inFirstScan == 0) {
        int marker = byte();
        while (marker >= 0 && marker != 0xff) // stray bytes, which libjpeg skips too
            marker = byte();
        while (marker == 0xff) // fill bytes
            marker = byte();
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue; // a marker without a segment
        const int length = word();
        if (marker < 0 || marker == 0xd9 || length < 2)
            return 0;
        const qint64 next = file.pos() + length - 2;
        // SOF0 to SOF15 but for the tables that share their range; the progressive ones end in binary 10.
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
            progressive = (marker & 0x03) == 0x02;
            byte(); // sample precision
            height = word();
            width = word();
            components.resize(std::max(byte(), 0));
            for (Component &component : components) {
                byte(); // its id
                const int sampling = byte();
                byte(); // its quantisation table
                component = {sampling >> 4, sampling & 0x0f};
                if (component.across < 1 || component.across > 4 || component.down < 1 || component.down > 4)
                    return 0;
            }
        } else if (marker == 0xda) {
            inFirstScan = byte();
            if (inFirstScan <= 0)
                return 0;
        }
        if (!file.seek(next))
            return 0;
    }
    if (components.isEmpty() || width <= 0 || height <= 0)
        return 0;
    if (!progressive && inFirstScan >= components.size())
        return 0;
    int mostAcross = 1;
    int mostDown = 1;
    for (const Component &component : std::as_const(components)) {
        mostAcross = std::max(mostAcross, component.across);
        mostDown = std::max(mostDown, component.down);
    }
    // As libjpeg counts them: blocks that cover the component, then whole units of its sampling.
    const auto blocks = [](qint64 pixels, int sampling, int most) {
        const qint64 covering = (pixels * sampling + most * 8 - 1) / (most * 8);
        return (covering + sampling - 1) / sampling * sampling;
    };
    qint64 bytes = 0;
    for (const Component &component : std::as_const(components))
        bytes +=
            blocks(width, component.across, mostAcross) * blocks(height, component.down, mostDown) * 64 * 2;
    return bytes;
}

// `image` scaled to `size` a band at a time, across its long side: the smooth scaling works in 32 bits a
// pixel (64 at 16 bits a channel), and the copy it makes is of a band, never of the whole picture. A band of
// a picture at the pixel limit is some 1.3 megapixels, whatever its shape.
QImage scaledInBands(const QImage &image, QSize size) {
    constexpr int bandLines = 16; // of the result
    const bool wide = size.width() > size.height();
    const int lines = wide ? size.width() : size.height();
    const int sourceLines = wide ? image.width() : image.height();
    QImage scaled(size, image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QPainter painter(&scaled);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int first = 0; first < lines; first += bandLines) {
        const int count = std::min(bandLines, lines - first);
        const int from = int(qint64(first) * sourceLines / lines);
        const int to = int(qint64(first + count) * sourceLines / lines);
        const QImage band = wide ? image.copy(from, 0, to - from, image.height())
                                 : image.copy(0, from, image.width(), to - from);
        const QSize target = wide ? QSize(count, size.height()) : QSize(size.width(), count);
        painter.drawImage(wide ? QPoint(first, 0) : QPoint(0, first),
                          band.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return scaled;
}

// `image` turned as the file's orientation tag says, as Qt's reader turns it.
QImage upright(const QImage &image, QImageIOHandler::Transformations turn) {
    QImage turned = image.mirrored(turn.testFlag(QImageIOHandler::TransformationMirror),
                                   turn.testFlag(QImageIOHandler::TransformationFlip));
    if (turn.testFlag(QImageIOHandler::TransformationRotate90))
        turned = turned.transformed(QTransform().rotate(90));
    return turned;
}

} // namespace

QImage TextRecognizer::readPicture(const QString &path) {
    holdReaderToOurLimit();
    QImageReader reader(path);
    const QSize size = reader.size();
    const QSize fittedSize = size.scaled(kMaxLongSide, kMaxLongSide, Qt::KeepAspectRatio);
    const bool large = size.isValid() && std::max(size.width(), size.height()) > kMaxLongSide;
    if (!large || scaledAsRead(reader)) {
        reader.setAutoTransform(true);
        if (large)
            reader.setScaledSize(fittedSize);
        QImage image = reader.read();
        if (image.isNull())
            qCInfo(lcPlatform) << "picture not read:" << reader.errorString();
        return image;
    }
    // Decoded whole, as it is stored: the picture takes what its kind takes a pixel, the limit of its header,
    // and is scaled and turned upright only once it is small.
    const QImageIOHandler::Transformations turn = reader.transformation();
    QImage image = reader.read();
    if (image.isNull()) {
        qCInfo(lcPlatform) << "picture not read:" << reader.errorString();
        return image;
    }
    const QImage scaled = scaledInBands(image, fittedSize);
    image = QImage(); // gone before the small one is turned
    return upright(scaled, turn);
}

QCoro::Task<QImage> TextRecognizer::readPictureInBackground(QString path) {
    co_return co_await QtConcurrent::run(&TextRecognizer::readPicture, std::move(path));
}

TextRecognizer::PictureHeader TextRecognizer::pictureHeader(const QString &path) {
    QImageReader reader(path);
    PictureHeader header{reader.size(), kMaxPicturePixels};
    // The format it decodes to, as its header says; a kind that does not say is taken for 32 bits a pixel.
    const QImage::Format format = reader.imageFormat();
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    // One decoded whole shares the memory with what scaling it takes.
    const qint64 bytes = scaledAsRead(reader) ? kMaxDecodedBytes : kMaxDecodedBytes - kScalingBytes;
    if (bits > 0)
        header.maxPixels = std::min(kMaxPicturePixels, bytes * 8 / bits);
    // A JPEG kept whole as coefficients has fewer pixels to spend: as many as those of its own shape and
    // sampling take within the limit, beside its scaled rows.
    if (reader.format() == "jpeg") {
        if (const qint64 coefficients = jpegCoefficientBytes(path); coefficients > 0) {
            const qint64 pixels = qint64(header.size.width()) * header.size.height();
            header.maxPixels =
                std::min(header.maxPixels, (kMaxDecodedBytes - kScalingBytes) * pixels / coefficients);
        }
    }
    return header;
}

QImage TextRecognizer::fitted(const QImage &image) {
    if (std::max(image.width(), image.height()) <= kMaxLongSide)
        return image;
    return image.scaled(kMaxLongSide, kMaxLongSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
