#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "UserFacingError.h"

#include <memory>

class QThread;

// Reading a picture failed on this machine (the engine could not be loaded, or it broke off): the reason, in
// words the learner can act on.
class TextRecognitionError : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

// Reads the text of a picture on this machine (Tesseract, Simplified Chinese and English, its LSTM engine and
// automatic page layout): the lines top to bottom, one per line of the result.
//
// The engine runs in a reader process of its own (quorvel-text-reader), so that this program never maps
// Tesseract and the libraries it pulls in. One worker thread talks to the reader; the main thread never waits
// for it: `recognize` hands the picture over and resumes with the text once the reader has read it. Starting
// the reader and loading its engine takes the better part of a second, so a screen that will read pictures
// prewarms it when it opens, and releases it when it closes (the reader holds some hundred megabytes, which
// only its end gives back). A reader that crashes, breaks off, says what no reply holds or does not answer
// within its waits fails the picture it read and is ended; the next picture starts another. Releasing the
// recognizer (or destroying it) calls off what was asked of it before: a reading in progress fails at once
// and its reader is ended, whatever the reader is doing. The engine runs on one thread: spread over several
// it was slower here, not faster. Main thread only.
class TextRecognizer : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxLongSide = 2400; // larger pictures are scaled down before reading
    // The most pixels a picture file may have to be read at all. Decoding one takes about a second per
    // hundred megapixels however small it is scaled while it is read; the largest phone cameras take 200.
    static constexpr qint64 kMaxPicturePixels = 200'000'000;
    // The most memory one picture may take while it is decoded: some kinds (a grey or paletted PNG) are
    // decoded whole before they are scaled, a band at a time. Qt's image reader is held to the same (its own
    // default, 128 MB, refused a 196-megapixel PNG); a picture whose kind takes more per pixel than 4 bytes
    // (16 bits per channel) has fewer pixels to spend, as has a progressive JPEG, held whole as coefficients.
    static constexpr qint64 kMaxDecodedBytes = kMaxPicturePixels * 4;
    // What scaling a picture decoded whole takes beside it, within that: the scaled picture in 32 bits a
    // pixel (23 MB) and a band of the whole in 64 (some 22 MB).
    static constexpr qint64 kScalingBytes = 48'000'000;

    // How long a reader may take to start and load its engine, and to answer one picture (it takes about a
    // third of a second and a second; a busy or sanitized machine several times as long). A reader that
    // outlasts them is taken for hung: ended, and the picture fails. A picture asked for while a prewarm
    // loads fails with that load, not after a second one.
    struct Waits {
        int loadMs = 20000;
        int readMs = 30000;
    };

    explicit TextRecognizer(QObject *parent = nullptr);
    // Reads with the language data in `dataFolder` instead of the system's.
    explicit TextRecognizer(QString dataFolder, QObject *parent = nullptr);
    // Calls off the picture being read, ends the reader and stops the worker.
    ~TextRecognizer() override;

    // Other waits for the readings asked for from now on (tests).
    void setWaits(Waits waits);

    // Starts the reader and loads its engine now, so that the first picture does not wait for it.
    void prewarm();
    // The text of `image`: its lines top to bottom, joined with line feeds; "" when it holds none. Throws
    // TextRecognitionError when the engine cannot be loaded (its language data missing) or fails to read:
    // that is no empty picture, and must not read as one.
    QCoro::Task<QString> recognize(QImage image);
    // Ends the reader, which gives the engine's memory back; the next picture starts another. Readings asked
    // for before fail (TextRecognitionError) without waiting for the reader.
    void release();

    // How many reader processes run for the recognizers of this program now: a recognizer starts one when it
    // prewarms or reads its first picture and ends it when it is released (or the reader broke off).
    static int readerProcesses();

    // One recognised line and where its box ends at the bottom.
    struct Line {
        QString text;
        int bottom = 0;
    };
    // The lines ordered by the bottom edge of their boxes, top of the picture first (a stable order for equal
    // edges), empty ones (blank after trimming) left out, joined with line feeds.
    static QString assembleLines(QList<Line> lines);
    // A picture file as the camera took it: turned upright by its orientation tag and scaled so that its long
    // side is at most `kMaxLongSide` while it is read (a 48-megapixel photo is never decoded whole). A null
    // image when the file cannot be read.
    static QImage readPicture(const QString &path);
    // `readPicture` on a thread of Qt's pool: the main thread goes on while a large picture is decoded.
    static QCoro::Task<QImage> readPictureInBackground(QString path);
    // What a picture file's header says, read from the header only.
    struct PictureHeader {
        QSize size; // as stored (before its orientation tag turns it); invalid: the file is no picture
        qint64 maxPixels = 0; // the most pixels a picture of its kind may have to be read
        bool tooLarge() const { return qint64(size.width()) * size.height() > maxPixels; }
    };
    static PictureHeader pictureHeader(const QString &path);
    // `image` scaled down to `kMaxLongSide` on the long side (smaller ones stay as they are).
    static QImage fitted(const QImage &image);

private:
    class Worker;
    QThread *m_thread;
    Worker *m_worker;
};
