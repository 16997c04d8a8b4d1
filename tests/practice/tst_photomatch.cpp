#include "Analytics.h"
#include "ApiError.h"
#include "AppSession.h"
#include "Await.h"
#include "PhotoMatchViewModel.h"
#include "ResidentMemory.h"
#include "TestPlatform.h"
#include "TextRecognizer.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QtEndian>
#include <memory>
#include <vector>

#include <zlib.h>

namespace {

// Readings and matches that finish when the test says so.
struct Flows {
    struct Pending {
        std::shared_ptr<Completion> gate = std::make_shared<Completion>();
        QString text;
        std::optional<StemMatchResult> result;
    };
    QList<std::shared_ptr<Pending>> reads;
    QList<std::shared_ptr<Pending>> matches;
    QStringList matchedStems;

    // Reads the texts in turn; with a `failure`, every reading fails with it.
    PhotoMatchViewModel::Recognize recognize(QStringList texts, QString failure = {}) {
        return [this, texts, failure](QImage) -> QCoro::Task<QString> {
            auto pending = std::make_shared<Pending>();
            pending->text = texts.value(reads.size());
            reads.append(pending);
            co_await Completion::wait(pending->gate);
            if (!failure.isEmpty())
                throw TextRecognitionError(failure);
            co_return pending->text;
        };
    }
    PhotoMatchViewModel::Match match() {
        return [this](QString stem, AppSession &) -> QCoro::Task<StemMatchResult> {
            matchedStems.append(stem);
            auto pending = std::make_shared<Pending>();
            pending->result = StemMatchResult{true, QStringLiteral("exact"), VariantQuestion{}};
            pending->result->question->questionId = 100 + matches.size();
            matches.append(pending);
            co_await Completion::wait(pending->gate);
            co_return *pending->result;
        };
    }
};

QByteArray pngChunk(const char *type, const QByteArray &data) {
    QByteArray chunk(4, 0);
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray typed = QByteArray(type, 4) + data;
    QByteArray crc(4, 0);
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))),
        crc.data());
    return chunk + typed + crc;
}

// A white PNG of `size` (colour type 0: grey, 2: RGB), compressed row by row; without `rows` its data ends
// before the first (its header is whole).
QByteArray png(QSize size, int bitDepth, int colourType, bool rows) {
    QByteArray header(13, 0);
    qToBigEndian<quint32>(quint32(size.width()), header.data());
    qToBigEndian<quint32>(quint32(size.height()), header.data() + 4);
    header[8] = char(bitDepth);
    header[9] = char(colourType);
    const int channels = colourType == 2 ? 3 : 1;
    std::vector<unsigned char> row(1 + std::size_t(size.width()) * channels * bitDepth / 8, 0xff);
    row[0] = 0; // no filter
    z_stream stream{};
    deflateInit(&stream, 1);
    QByteArray compressed;
    std::vector<unsigned char> out(1 << 16);
    for (int y = 0; y <= (rows ? size.height() : 0); ++y) {
        const bool last = y == (rows ? size.height() : 0);
        stream.next_in = last ? nullptr : row.data();
        stream.avail_in = last ? 0 : uInt(row.size());
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(reinterpret_cast<const char *>(out.data()),
                              qsizetype(out.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", compressed) +
           pngChunk("IEND", {});
}

} // namespace

class TestPhotoMatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two pictures read at once: the newer one's text and match win whatever finishes first, and the
    // spinners stay while either flow runs.
    void overlappingFlows() {
        TestPlatform platform;
        AppSession session;
        Flows flows;
        PhotoMatchViewModel vm(flows.match(), flows.recognize({"旧的题目", "新的题目", "晚到的题目"}));
        vm.setSession(&session);
        vm.recognizePhoto(QImage());
        vm.recognizePhoto(QImage());
        flows.reads[1]->gate->finish();
        QTRY_COMPARE(flows.matches.size(), 1);
        QCOMPARE(vm.stem(), QStringLiteral("新的题目"));
        flows.reads[0]->gate->finish();    // the older picture, late: it writes nothing and matches nothing
        QCoreApplication::processEvents(); // its waiter resumes a turn later
        QCOMPARE(vm.stem(), QStringLiteral("新的题目"));
        QCOMPARE(flows.matches.size(), 1);
        QVERIFY(vm.recognizing() && vm.busy());

        // A typed match overlapping the picture's: only the newest writes its result.
        vm.setStem(QStringLiteral("手输的题目"));
        QVERIFY(!vm.canMatch()); // one match at a time from the button
        flows.matches[0]->gate->finish();
        QTRY_VERIFY(!vm.busy());
        QVERIFY(!vm.recognizing());
        QCOMPARE(vm.practiceProperties().value("questionId").toString(), QStringLiteral("100"));
        QCOMPARE(flows.matchedStems, QStringList{"新的题目"});

        // A question typed and matched while a picture is read: the reading ending later neither writes
        // over the typed question nor matches again.
        vm.recognizePhoto(QImage());
        vm.setStem(QStringLiteral("手输的题目"));
        vm.match();
        flows.reads[2]->gate->finish();
        QTRY_VERIFY(!vm.recognizing());
        QCOMPARE(vm.stem(), QStringLiteral("手输的题目"));
        QCOMPARE(flows.matchedStems, (QStringList{"新的题目", "手输的题目"}));
        flows.matches[1]->gate->finish();
        QTRY_VERIFY(vm.hasResult() && !vm.busy());
    }

    void recognitionOutcomes_data() {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("matches");
        const QString family = QStringLiteral("👨‍👩‍👧");
        const QString accented = QStringLiteral("e\u0301");
        QTest::newRow("blank") << " \n "
                               << ""
                               << ""
                               << "没有识别到文字，换个角度再拍，或手动输入题目" << 0;
        QTest::newRow("recogniser fails") << ""
                                          << "识别引擎出错，请再试一次"
                                          << ""
                                          << "识别失败：识别引擎出错，请再试一次" << 0;
        QTest::newRow("4500 emoji cut to 4000")
            << family.repeated(4500) << "" << family.repeated(4000) << "" << 1;
        QTest::newRow("4000 combined letters kept")
            << accented.repeated(4000) << "" << accented.repeated(4000) << "" << 1;
        QTest::newRow("trimmed") << "  题目\n"
                                 << ""
                                 << "题目"
                                 << "" << 1;
    }
    void recognitionOutcomes() {
        QFETCH(QString, read);
        QFETCH(QString, failure);
        QFETCH(QString, stem);
        QFETCH(QString, error);
        QFETCH(int, matches);
        TestPlatform platform;
        AppSession session;
        Flows flows;
        PhotoMatchViewModel vm(flows.match(), flows.recognize({read}, failure));
        vm.setSession(&session);
        vm.setStem(QStringLiteral("原来的"));
        vm.recognizePhoto(QImage());
        flows.reads[0]->gate->finish();
        QTRY_COMPARE(flows.matches.size(), matches);
        QTRY_COMPARE(vm.message(), error);
        QCOMPARE(vm.stem(), stem.isEmpty() ? QStringLiteral("原来的") : stem);
        for (const auto &pending : flows.matches)
            pending->gate->finish();
        QTRY_VERIFY(!vm.recognizing());
    }

    // The real reader without its language data: the learner reads why, not that the photo held no text.
    void readerWithoutLanguageData() {
        TestPlatform platform;
        AppSession session;
        Flows flows;
        QTemporaryDir empty;
        TextRecognizer reader(empty.path());
        PhotoMatchViewModel vm(flows.match(), [&reader](QImage image) { return reader.recognize(image); });
        vm.setSession(&session);
        QImage picture(200, 80, QImage::Format_RGB32);
        picture.fill(Qt::white);
        vm.recognizePhoto(picture);
        QTRY_VERIFY_WITH_TIMEOUT(!vm.recognizing(), 30000);
        QCOMPARE(vm.message(),
                 QStringLiteral("识别失败：本机缺少文字识别的语言数据（简体中文和英文），无法读取图片"));
        QVERIFY(flows.matches.isEmpty());
    }

    // The screen's own reader starts its reader process when the screen opens, not when it is made, and ends
    // it when the screen closes.
    void readerProcessFollowsTheScreen() {
        TestPlatform platform;
        QCOMPARE(TextRecognizer::readerProcesses(), 0);
        PhotoMatchViewModel vm;
        QCOMPARE(TextRecognizer::readerProcesses(), 0);
        vm.appear();
        QTRY_COMPARE_WITH_TIMEOUT(TextRecognizer::readerProcesses(), 1, 30000);
        vm.disappear();
        QTRY_COMPARE_WITH_TIMEOUT(TextRecognizer::readerProcesses(), 0, 30000);
    }

    // A picked file: only its header is read on the main thread. One beyond what the reader takes is refused
    // at once, saying why and what it takes; a large one (a good part of a second to decode) is decoded
    // elsewhere and read. A grey PNG is decoded whole: the reader takes it to the same limit, and decoding
    // it stays within the memory that limit states (a grey PNG of 196 megapixels took 1 GB, a 16-bit one 2).
    // So is a progressive JPEG held whole as coefficients (one of 196 megapixels, unsubsampled, took 1.2 GB).
    void pickedFiles_data() {
        // A JPEG: "jpeg" (4:2:0, as Qt writes it), "progressive jpeg", "4:4:4" (not subsampled), "a scan a
        // component" (its first scan the luma alone); or a PNG: "png" (RGB), "grey png", "png16" (16-bit RGB)
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("message");
        const QString tooLarge = "图片太大（%1 像素），无法识别。请换一张不超过 %2像素的图片，或手动输入题目";
        QTest::newRow("30000 x 30000, beyond the reader")
            << "jpeg" << QSize(30000, 30000) << tooLarge.arg("30000×30000", "2 亿");
        QTest::newRow("16000 x 12000, read") << "jpeg" << QSize(16000, 12000) << "";
        QTest::newRow("a grey PNG of 196 megapixels, read") << "grey png" << QSize(14000, 14000) << "";
        QTest::newRow("a 16-bit grey PNG of 196 megapixels, read")
            << "grey png16" << QSize(14000, 14000) << "";
        QTest::newRow("a PNG of 225 megapixels, beyond the reader")
            << "png" << QSize(15000, 15000) << tooLarge.arg("15000×15000", "2 亿");
        QTest::newRow("a 16-bit PNG of 144 megapixels, beyond the reader")
            << "png16" << QSize(12000, 12000) << tooLarge.arg("12000×12000", "9400 万");
        QTest::newRow("a progressive JPEG of 196 megapixels at 4:2:0, read")
            << "progressive jpeg" << QSize(14000, 14000) << "";
        QTest::newRow("a progressive JPEG of 121 megapixels at 4:4:4, read")
            << "progressive jpeg 4:4:4" << QSize(11000, 11000) << "";
        QTest::newRow("a progressive JPEG of 196 megapixels at 4:4:4, beyond the reader")
            << "progressive jpeg 4:4:4" << QSize(14000, 14000) << tooLarge.arg("14000×14000", "12533 万");
        QTest::newRow("a JPEG of 196 megapixels at 4:4:4, a scan a component, beyond the reader")
            << "jpeg 4:4:4, a scan a component" << QSize(14000, 14000)
            << tooLarge.arg("14000×14000", "12533 万");
    }
    void pickedFiles() {
        QFETCH(QString, kind);
        QFETCH(QSize, size);
        QFETCH(QString, message);
        TestPlatform platform;
        Flows flows;
        PhotoMatchViewModel vm(flows.match(), flows.recognize({QStringLiteral("题目")}));
        QTemporaryFile picked;
        QVERIFY(picked.open());
        QByteArray file;
        if (kind.contains("jpeg")) {
            QImage drawn(8, 8, QImage::Format_RGB32); // its frame says `size`: the rest is missing
            drawn.fill(Qt::white);
            QBuffer buffer(&file);
            QImageWriter writer(&buffer, "jpeg");
            writer.setProgressiveScanWrite(kind.startsWith("progressive"));
            QVERIFY(writer.write(drawn));
            // The size follows the marker, length and precision; then each component's id and sampling.
            const qsizetype frame = file.indexOf(kind.startsWith("progressive") ? "\xff\xc2" : "\xff\xc0");
            qToBigEndian<quint16>(quint16(size.height()), file.data() + frame + 5);
            qToBigEndian<quint16>(quint16(size.width()), file.data() + frame + 7);
            if (kind.contains("4:4:4"))
                file[frame + 11] = 0x11; // the luma sampled as the chroma
            if (kind.endsWith("a scan a component")) {
                // The first scan holds the luma alone.
                const qsizetype scan = file.indexOf("\xff\xda");
                file.replace(scan, 2 + 12, QByteArray("\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00", 10));
            }
        } else {
            // Only the one that is read needs its rows: white, they compress to some hundred kilobytes.
            file =
                png(size, kind.endsWith("16") ? 16 : 8, kind.startsWith("grey") ? 0 : 2, message.isEmpty());
        }
        QVERIFY(picked.write(file) == file.size() && picked.flush());

        const qint64 before = residentKb();
        resetPeakResident();
        vm.recognizeFile(QUrl::fromLocalFile(picked.fileName()));
        // Back before the picture is decoded: that happens off this thread, so nothing has been read yet.
        QVERIFY(flows.reads.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(flows.reads.size(), message.isEmpty() ? 1 : 0, 30000);
        for (const auto &reading : std::as_const(flows.reads))
            reading->gate->finish();
        QTRY_VERIFY(!vm.recognizing());
        QCOMPARE(vm.message(), message);
#if !defined(__SANITIZE_ADDRESS__) // which keeps freed memory in quarantine
        const qint64 peakKb = peakResidentKb() - before;
        QVERIFY2(peakKb * 1024 <= TextRecognizer::kMaxDecodedBytes, qPrintable(QString::number(peakKb)));
#endif
    }

    // A screen that closed shows nothing more; the match is still recorded.
    void closedScreen() {
        TestPlatform platform;
        AppSession session;
        Flows flows;
        PhotoMatchViewModel vm(flows.match(), flows.recognize({}));
        vm.setSession(&session);
        vm.setStem(QStringLiteral("题目"));
        vm.match();
        vm.disappear();
        const qsizetype before = Analytics::shared().queuedCount();
        flows.matches[0]->gate->finish();
        QTRY_VERIFY(!vm.busy());
        QVERIFY(!vm.hasResult());
        QCOMPARE(Analytics::shared().queuedEvents().at(before).name, QStringLiteral("photo_match"));
        QCOMPARE(Analytics::shared().queuedEvents().at(before).props.value("matched_by"),
                 QStringLiteral("exact"));
    }

    // A screen destroyed while a picture is read or a stem matched: the late answer touches nothing and
    // starts no match; a match that ends is still recorded.
    void destroyedMidFlow_data() {
        QTest::addColumn<bool>("reading");
        QTest::newRow("reading") << true;
        QTest::newRow("matching") << false;
    }
    void destroyedMidFlow() {
        QFETCH(bool, reading);
        TestPlatform platform;
        AppSession session;
        Flows flows;
        auto vm = std::make_unique<PhotoMatchViewModel>(flows.match(), flows.recognize({"题目"}));
        vm->setSession(&session);
        if (reading) {
            vm->recognizePhoto(QImage());
        } else {
            vm->setStem(QStringLiteral("手输的题目"));
            vm->match();
        }
        vm.reset();
        const qsizetype before = Analytics::shared().queuedCount();
        (reading ? flows.reads : flows.matches).at(0)->gate->finish();
        QCoreApplication::processEvents(); // its waiter resumes a turn later
        QCOMPARE(flows.matchedStems, reading ? QStringList() : QStringList{"手输的题目"});
        QCOMPARE(Analytics::shared().queuedCount(), before + (reading ? 0 : 1));
    }

    void serverAnswers_data() {
        QTest::addColumn<FakeTransport::Reply>("reply");
        QTest::addColumn<QString>("outcome");
        using Reply = FakeTransport::Reply;
        QTest::newRow("found") << Reply::json(200, R"({"matched":true,"question":{"question_id":7}})")
                               << "found 题目 #7";
        QTest::newRow("matched without a question") << Reply::json(200, R"({"matched":true})") << "not found";
        QTest::newRow("not matched") << Reply::json(200, R"({"matched":false,"matched_by":null})")
                                     << "not found";
        QTest::newRow("500 with a message") << Reply::json(500, R"({"message":"服务忙"})") << "error 服务忙";
        QTest::newRow("500 empty") << Reply::json(500, "") << "error 匹配失败";
        QTest::newRow("no answer") << Reply::json(-1, "") << "error 匹配失败";
        QTest::newRow("a body of the wrong shape")
            << Reply::json(200, R"({"matched":"yes"})") << "error 响应格式不正确";
    }
    void serverAnswers() {
        QFETCH(FakeTransport::Reply, reply);
        QFETCH(QString, outcome);
        TestPlatform platform;
        platform.transport->on("POST", "/api/v1/practice/questions/match", reply);
        AppSession session;
        session.setAccessToken("t");
        PhotoMatchViewModel vm(&PhotoMatchViewModel::matchOnServer,
                               [](QImage) -> QCoro::Task<QString> { co_return {}; });
        vm.setSession(&session);
        vm.setStem(QStringLiteral("  题目 "));
        vm.match();
        QTRY_VERIFY(!vm.busy());
        const QString seen = !vm.message().isEmpty() ? "error " + vm.message()
                             : vm.found()            ? "found " + vm.foundStem()
                                                     : QStringLiteral("not found");
        QCOMPARE(seen, outcome);
        const QJsonObject sent = QJsonDocument::fromJson(platform.transport->requests.first().body).object();
        QCOMPARE(sent.value("stem_text").toString(), QStringLiteral("  题目 ")); // sent as typed
        QCOMPARE(sent.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPhotoMatch)
#include "tst_photomatch.moc"
