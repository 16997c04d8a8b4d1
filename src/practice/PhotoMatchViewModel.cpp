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
    ++m_matchingFlows;
    Q_EMIT stateChanged();
    auto task = runMatch(++m_matchTicket); // runs on by itself; its outcome lands in the properties
}

// Not the write helper's: only the newest match on an open screen shows its answer or its failure, and the
// helper shows the failure of every write while the view-model lives.
QCoro::Task<void> PhotoMatchViewModel::runMatch(quint64 ticket) {
    const Appearance screen = appearance();
    // The function is kept in this frame: a coroutine it makes may read what it holds after the view-model
    // (and the function it keeps) is gone.
    const Match match = m_match;
    QCoro::Task<StemMatchResult> request = match(m_stem, *session());
    std::optional<StemMatchResult> result;
    std::exception_ptr failure;
    try {
        result = co_await request;
    } catch (...) {
        failure = std::current_exception();
        qCInfo(lcPractice) << "stem not matched:" << failureSummary(failure);
    }
    if (result) {
        Analytics::shared().track(
            QStringLiteral("photo_match"),
            {{QStringLiteral("matched"), result->matched ? QStringLiteral("true") : QStringLiteral("false")},
             {QStringLiteral("matched_by"), result->matchedBy.value_or(QString())}});
    }
    if (!screen.alive())
        co_return;
    --m_matchingFlows;
    if (m_open && ticket == m_matchTicket) {
        if (result)
            m_result = std::move(result);
        else
            showFailure(failure);
    }
    Q_EMIT stateChanged();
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
    auto task = runFileRecognition(++m_readTicket, path); // runs on by itself
}

QCoro::Task<void> PhotoMatchViewModel::runFileRecognition(quint64 ticket, QString path) {
    const Appearance screen = appearance();
    const QImage image = co_await TextRecognizer::readPictureInBackground(std::move(path));
    if (!screen.alive())
        co_return;
    const bool newest = m_open && ticket == m_readTicket;
    if (newest && !image.isNull()) {
        co_await runRecognition(ticket, image); // ends the flow
        co_return;
    }
    if (newest)
        setMessage(QStringLiteral("图片读取失败"));
    --m_recognizingFlows;
    Q_EMIT stateChanged();
}

void PhotoMatchViewModel::recognizePhoto(QImage image) {
    ++m_recognizingFlows;
    Q_EMIT stateChanged();
    auto task = runRecognition(++m_readTicket, std::move(image)); // runs on by itself
}

// The reading is this machine's, no write: its spinner (`recognizing`) is its own, and only the newest
// reading on an open screen writes the stem or says why it could not.
QCoro::Task<void> PhotoMatchViewModel::runRecognition(quint64 ticket, QImage image) {
    const Appearance screen = appearance();
    const Recognize recognize = m_recognize; // kept in this frame, as the match's function
    QCoro::Task<QString> reading = recognize(std::move(image));
    QString text;
    std::exception_ptr failure;
    try {
        text = (co_await reading).trimmed();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!screen.alive())
        co_return;
    const bool newest = m_open && ticket == m_readTicket;
    if (newest && failure) {
        setMessage(QStringLiteral("识别失败：") + recognitionFailureText(failure));
    } else if (newest && text.isEmpty()) {
        setMessage(QStringLiteral("没有识别到文字，换个角度再拍，或手动输入题目"));
    } else if (newest) {
        setStem(Graphemes::leading(text, kMaxStemCharacters));
        m_result.reset();
        if (session()) {
            // The reading spinner stays on through the match it starts.
            ++m_matchingFlows;
            Q_EMIT stateChanged();
            co_await runMatch(++m_matchTicket);
            if (!screen.alive())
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
    m_open = true;
    if (m_reader)
        m_reader->prewarm();
}

void PhotoMatchViewModel::disappear() {
    m_open = false;
    if (m_reader)
        m_reader->release();
}
