#include "PhotoMatchViewModel.h"

#include "Analytics.h"
#include "ErrorText.h"
#include "Graphemes.h"
#include "PracticeLogging.h"
#include "TextRecognizer.h"
#include "UserFacingError.h"
#include "WrongBookAPIClient.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

PhotoMatchViewModel::PhotoMatchViewModel(QObject *parent)
    : PhotoMatchViewModel(&PhotoMatchViewModel::matchOnServer, {}, parent) {}

PhotoMatchViewModel::PhotoMatchViewModel(Match match, Recognize recognize, QObject *parent)
    : ScreenViewModel(parent), m_match(std::move(match)), m_recognize(std::move(recognize)) {
    // `canMatch` follows the match under way.
    connect(this, &ScreenViewModel::busyChanged, this, &PhotoMatchViewModel::stateChanged);
    if (!m_recognize) {
        m_reader = std::make_unique<TextRecognizer>();
        m_recognize = [reader = m_reader.get()](QImage image) { return reader->recognize(std::move(image)); };
    }
}

PhotoMatchViewModel::~PhotoMatchViewModel() = default;

QCoro::Task<StemMatchResult> PhotoMatchViewModel::matchOnServer(QString stem, AppSession &session) {
    return WrongBookAPIClient().matchStem(std::move(stem), session);
}

bool PhotoMatchViewModel::cameraAvailable() {
    static const bool present =
        !QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System).isEmpty();
    return present;
}

void PhotoMatchViewModel::setShowCamera(bool shown) {
    if (m_showCamera == shown)
        return;
    m_showCamera = shown;
    Q_EMIT showCameraChanged();
}

void PhotoMatchViewModel::setShowPicker(bool shown) {
    if (m_showPicker == shown)
        return;
    m_showPicker = shown;
    Q_EMIT showPickerChanged();
}

QUrl PhotoMatchViewModel::pictureFolder() const {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QUrl::fromLocalFile(!pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures
                                                                                  : QDir::homePath());
}

void PhotoMatchViewModel::pickerUnavailable() {
    qCWarning(lcPractice) << "the file dialog could not be loaded";
    // Reported while the loader applies `showPicker`: let go of it once that is done, so the next tap can try
    // again.
    QMetaObject::invokeMethod(
        this, [this] { setShowPicker(false); }, Qt::QueuedConnection);
    setMessage(QStringLiteral("相册打不开：这台电脑缺少选择图片的组件。可以先手动输入题目。"));
}

void PhotoMatchViewModel::setStem(const QString &stem) {
    if (m_stem == stem)
        return;
    m_stem = stem;
    Q_EMIT stemChanged();
    Q_EMIT stateChanged();
}

QString PhotoMatchViewModel::foundStem() const {
    return found() ? m_result->question->stemText() : QString();
}

void PhotoMatchViewModel::match() {
    if (!canMatch())
        return;
    startMatch();
}

void PhotoMatchViewModel::startMatch() {
    if (!session())
        return;
    auto task = runMatch(); // runs on by itself; its outcome lands in the properties
}

// A write of the screen (`busy`) whose answer is wanted only while it is the learner's newest act on the
// screen as it stands: a newer match or picture, or the screen closing, drops its answer and its failure.
// The match is recorded either way.
QCoro::Task<void> PhotoMatchViewModel::runMatch() {
    const Appearance wanted = renewAppearance();
    // The function is kept in this frame: a coroutine it makes may read what it holds after the view-model
    // (and the function it keeps) is gone.
    const Match match = m_match;
    QCoro::Task<StemMatchResult> request = match(m_stem, *session());
    const auto show = [this](const StemMatchResult &result) {
        m_result = result;
        Q_EMIT stateChanged();
    };
    const Settled<StemMatchResult> result = co_await awaitWrite(
        std::move(request), show, lcPractice, "stem not matched:", FailurePlace::Alert, wanted);
    if (result) {
        Analytics::shared().track(
            QStringLiteral("photo_match"),
            {{QStringLiteral("matched"), result->matched ? QStringLiteral("true") : QStringLiteral("false")},
             {QStringLiteral("matched_by"), result->matchedBy.value_or(QString())}});
    }
}

QString PhotoMatchViewModel::pixelCountText(qint64 pixels) {
    if (pixels >= 100'000'000 && pixels % 100'000'000 == 0)
        return QString::number(pixels / 100'000'000) + QStringLiteral(" 亿");
    return QString::number(pixels / 10'000) + QStringLiteral(" 万");
}

QString PhotoMatchViewModel::recognitionFailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const UserFacingError &error) {
        return error.message();
    } catch (const std::exception &error) {
        qCWarning(lcPractice) << "text recognition failed:" << error.what();
    } catch (...) {
        qCWarning(lcPractice) << "text recognition failed";
    }
    return QStringLiteral("读取图片中的文字时出错");
}

void PhotoMatchViewModel::recognizeFile(const QUrl &file) {
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    const TextRecognizer::PictureHeader header = TextRecognizer::pictureHeader(path);
    if (!header.size.isValid()) {
        setMessage(QStringLiteral("图片读取失败"));
        return;
    }
    if (header.tooLarge()) {
        setMessage(
            QStringLiteral("图片太大（%1×%2 像素），无法识别。请换一张不超过 %3像素的图片，或手动输入题目")
                .arg(header.size.width())
                .arg(header.size.height())
                .arg(pixelCountText(header.maxPixels)));
        return;
    }
    ++m_recognizingFlows;
    Q_EMIT stateChanged();
    auto task = runFileRecognition(renewAppearance(), path); // runs on by itself
}

QCoro::Task<void> PhotoMatchViewModel::runFileRecognition(Appearance wanted, QString path) {
    const QImage image = co_await TextRecognizer::readPictureInBackground(std::move(path));
    if (!wanted.alive())
        co_return;
    if (wanted.current() && !image.isNull()) {
        co_await runRecognition(wanted, image); // ends the flow
        co_return;
    }
    if (wanted.current())
        setMessage(QStringLiteral("图片读取失败"));
    --m_recognizingFlows;
    Q_EMIT stateChanged();
}

void PhotoMatchViewModel::recognizePhoto(QImage image) {
    ++m_recognizingFlows;
    Q_EMIT stateChanged();
    auto task = runRecognition(renewAppearance(), std::move(image)); // runs on by itself
}

// The reading is this machine's, no write: its spinner (`recognizing`) is its own, and only a reading still
// the learner's newest act on an open screen writes the stem or says why it could not.
QCoro::Task<void> PhotoMatchViewModel::runRecognition(Appearance wanted, QImage image) {
    const Recognize recognize = m_recognize; // kept in this frame, as the match's function
    QCoro::Task<QString> reading = recognize(std::move(image));
    const Settled<QString> read = co_await settle(std::move(reading));
    if (!wanted.alive())
        co_return;
    const QString text = read ? read->trimmed() : QString();
    if (wanted.current() && !read) {
        setMessage(QStringLiteral("识别失败：") + recognitionFailureText(read.failure()));
    } else if (wanted.current() && text.isEmpty()) {
        setMessage(QStringLiteral("没有识别到文字，换个角度再拍，或手动输入题目"));
    } else if (wanted.current()) {
        setStem(Graphemes::leading(text, kMaxStemCharacters));
        m_result.reset();
        if (session()) {
            // The reading spinner stays on through the match it starts.
            co_await runMatch();
            if (!wanted.alive())
                co_return;
        }
    }
    --m_recognizingFlows;
    Q_EMIT stateChanged();
}

QVariantMap PhotoMatchViewModel::practiceProperties() const {
    if (!found())
        return {};
    return m_result->question->practiceProperties(QStringLiteral("practice"));
}

void PhotoMatchViewModel::appear() {
    if (m_reader)
        m_reader->prewarm();
}

void PhotoMatchViewModel::disappear() {
    dropAppearance(); // nothing under way shows on a closed screen
    if (m_reader)
        m_reader->release();
}
