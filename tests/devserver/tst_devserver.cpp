// The loopback stand-in on its own: started in-process on a free port and spoken to over plain HTTP, the way
// the client and the end-to-end suites reach it.

#include "DevServer.h"
#include "HttpProbe.h"

#include <httplib.h>

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace HttpProbe;

// An 11-digit number starting with 1, the shape sendCode_data accepts; kOtherPhone is a second
// valid number, so the pair yields two distinct accounts.
const QString kPhone = QStringLiteral("13800138000");
const QString kOtherPhone = QStringLiteral("13900139000");
// Sent as device_id with every login; login_refused shows the server refuses a login whose
// device_id is missing or null.
const QString kDeviceId = QStringLiteral("ios-0123456789abcdef01234567");

// A whole JSON number as the wire carries it ("3600", never "3600.0").
bool isWireInteger(const QJsonValue &value) {
    // toInteger alone would also accept 3600.0, since that double holds a whole value. Here only a
    // value whose variant form is a 64-bit integer passes, which is how the test tells "3600" on
    // the wire apart from "3600.0".
    return value.toVariant().typeId() == QMetaType::LongLong;
}

// True only for the prefix followed by exactly 32 lowercase hex digits. For example, "at_" plus 32
// such digits passes, while an uppercase digit or a 31- or 33-character tail fails. The pattern is
// anchored at both ends and compiled once, on first use.
bool isOpaqueToken(const QString &token, const QString &prefix) {
    static const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    return token.startsWith(prefix) && hex32.match(token.mid(prefix.size())).hasMatch();
}

} // namespace

// Every private slot runs between init and cleanup, so each test function, and each data row of a
// data-driven one, gets its own freshly started server with no accounts. The exceptions are tests
// that build their own server from a state file.
class TestDevServer : public QObject {
    Q_OBJECT

private:
    // Tests that need a state file or a control set before start replace this server. The previous
    // instance is then destroyed, and with it the listener it held.
    std::unique_ptr<DevServer> m_server;
    // The port the current server's start() returned. Every helper below sends to it, so any test
    // that replaces m_server must store the new start() result here as well.
    int m_port = 0;

    // The optional headers carry the Authorization line. me() fills them through bearer(), and
    // me_unauthorized builds malformed ones by hand.
    Reply get(const std::string &path, const httplib::Headers &headers = {}) const {
        return request(m_port, "GET", path, {}, headers);
    }
    // The JSON object is serialized by json() before sending. Bodies that must be malformed go
    // through postRaw instead.
    Reply post(const std::string &path, const QJsonObject &body) const {
        return request(m_port, "POST", path, json(body));
    }
    // Sends the bytes unchanged. This is how tests deliver bodies that are not JSON, are empty, or
    // use the wrong types.
    Reply postRaw(const std::string &path, const QByteArray &body) const {
        return request(m_port, "POST", path, body);
    }
    // Uses DevServer::smsCode() rather than a literal, so a sign-in only succeeds while the server
    // accepts that one code.
    Reply login(const QString &phone = kPhone) const {
        return post("/api/v1/auth/login", {{"phone", phone},
                                           {"code", QString::fromStdString(DevServer::smsCode())},
                                           {"device_id", kDeviceId}});
    }
    Reply refresh(const QString &refreshToken) const {
        return post("/api/v1/auth/refresh", {{"refresh_token", refreshToken}});
    }
    Reply me(const QString &accessToken) const { return get("/api/v1/me", bearer(accessToken)); }

    // The same control, in-process or over "/__dev/".
    void failNext(bool viaHttp, const std::string &path, int status, int count) {
        if (!viaHttp)
            return m_server->failNext(path, status, count);
        const Reply reply =
            post("/__dev/fail-next",
                 {{"path", QString::fromStdString(path)}, {"status", status}, {"count", count}});
        QCOMPARE(reply.status, 204);
    }
    // The delay counterpart of failNext above. Data rows run once per route, so both routes must
    // behave alike.
    void delayNext(bool viaHttp, const std::string &path, int ms, int count) {
        if (!viaHttp)
            return m_server->delayNext(path, ms, count);
        const Reply reply =
            post("/__dev/delay-next", {{"path", QString::fromStdString(path)}, {"ms", ms}, {"count", count}});
        QCOMPARE(reply.status, 204);
    }

private slots:
    // start() without a port picks a free one and returns it. Zero or a negative result means the
    // server is not listening, and the test stops here.
    void init() {
        m_server = std::make_unique<DevServer>();
        m_port = m_server->start();
        QVERIFY(m_port > 0);
    }
    // Destroying the server ends its listener, so the next test's init finds no server left over
    // from this one.
    void cleanup() { m_server.reset(); }

    // --- lifecycle ---

    void start_listensOnLoopbackPort() {
        // The base URL must name the loopback address and the exact port start() returned. The
        // executable test expects the same fixed code.
        QCOMPARE(QString::fromStdString(m_server->baseUrl()),
                 QStringLiteral("http://127.0.0.1:%1").arg(m_port));
        QCOMPARE(QString::fromStdString(DevServer::smsCode()), QStringLiteral("246810"));
        QVERIFY(m_server->isRunning());
        // A 401 rather than -1 shows the server is already answering, and that /me needs a token.
        QCOMPARE(get("/api/v1/me").status, 401);
        // Starting a server that is already running is a programming error and throws. It does not
        // start a second listener.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, m_server->start());
    }

    // A port already held by m_server makes start() return -1 instead of throwing. The second
    // instance stays not running, and stop() on it does nothing harmful.
    void start_portInUseFails() {
        DevServer second;
        QCOMPARE(second.start(m_port), -1);
        QVERIFY(!second.isRunning());
        second.stop(); // harmless when never started
    }

    // Stopping and starting again keeps accounts and tokens but clears the per-path request
    // counts. A control queued while stopped is still waiting when requests resume.
    void restart_keepsAccountsAndResetsCounts() {
        const Reply first = login();
        QCOMPARE(first.status, 200);
        QCOMPARE(m_server->requestCount("/api/v1/auth/login"), 1);

        m_server->stop();
        QVERIFY(!m_server->isRunning());
        // With nothing listening, the probe reports -1 rather than an HTTP status.
        QCOMPARE(get("/api/v1/me").status, -1);

        m_server->failNext("/api/v1/me", 503); // controls may be set while stopped
        QCOMPARE(m_server->start(m_port), m_port);
        QCOMPARE(m_server->requestCount("/api/v1/auth/login"), 0);
        QCOMPARE(me(first.string("access_token")).status, 503);
        QCOMPARE(me(first.string("access_token")).status, 200);
        const Reply again = refresh(first.string("refresh_token"));
        QCOMPARE(again.status, 200);
        // The refresh token issued before the stop still rotates, and for the same user_id.
        QCOMPARE(again.json.value("user_id"), first.json.value("user_id"));
    }

    // With a state file, a new server (a new run of the executable) still knows the accounts, tokens,
    // paths and progress of the last one; a file it cannot read is refused instead of starting empty.
    void stateFile_survivesRestart() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::string file = folder.filePath(QStringLiteral("state.json")).toStdString();
        // The state file must be set before start(), so that the first login is already recorded
        // in it.
        m_server = std::make_unique<DevServer>();
        QVERIFY(m_server->setStateFile(file));
        m_port = m_server->start();
        const Reply first = login();
        QCOMPARE(first.status, 200);
        const QString access = first.string("access_token");
        // A chapter path with prefetch 1. Its first item is completed below, so the snapshot holds
        // progress as well as the path itself.
        const Reply created = request(m_port, "POST", "/api/v1/learning-paths",
                                      json({{"goal_type", "chapter"},
                                            {"chapter_id", "math-g7a-c1"},
                                            {"options", QJsonObject{{"prefetch", 1}}}}),
                                      bearer(access));
        QCOMPARE(created.status, 200);
        const qint64 pathId = created.json.value("path_id").toInteger();
        const qint64 firstItem =
            created.json.value("items").toArray().first().toObject().value("item_id").toInteger();
        const std::string pathUrl = "/api/v1/learning-paths/" + std::to_string(pathId);
        QCOMPARE(request(m_port, "POST", pathUrl + "/items/" + std::to_string(firstItem) + "/complete", "{}",
                         bearer(access))
                     .status,
                 200);
        const Reply before = get(pathUrl, bearer(access));
        QCOMPARE(before.status, 200);
        // Destroying the server before the check. The file must exist by the time the first run is
        // gone.
        m_server.reset();
        QVERIFY(QFile::exists(QString::fromStdString(file)));

        m_server = std::make_unique<DevServer>();
        // A new instance reading the same file stands for a new run of the executable.
        QVERIFY(m_server->setStateFile(file));
        m_port = m_server->start();
        QCOMPARE(me(access).status, 200);
        const Reply after = get(pathUrl, bearer(access));
        QCOMPARE(after.status, 200);
        // The whole path document, progress included, must equal what the first run served.
        QCOMPARE(after.json, before.json);
        const Reply renewed = refresh(first.string("refresh_token"));
        QCOMPARE(renewed.status, 200);
        QCOMPARE(renewed.json.value("user_id"), first.json.value("user_id"));
        // New paths and accounts do not reuse the ids of the old run.
        QCOMPARE(login(kOtherPhone).json.value("user_id").toInteger(),
                 first.json.value("user_id").toInteger() + 1);
        const Reply another = request(m_port, "POST", "/api/v1/learning-paths",
                                      json({{"goal_type", "chapter"},
                                            {"chapter_id", "math-g7a-c1"},
                                            {"options", QJsonObject{{"prefetch", 1}}}}),
                                      bearer(access));
        // Path ids likewise continue past the restored path instead of starting over.
        QVERIFY(another.json.value("path_id").toInteger() > pathId);

        // A server without the file starts empty, as the tests rely on.
        m_server = std::make_unique<DevServer>();
        m_port = m_server->start();
        QCOMPARE(me(access).status, 401);

        // A cut-off object, the same content as the "cut" row of stateFile_refusalSaysWhatIsWrong.
        // It must be refused rather than treated as an empty state.
        QFile broken(QString::fromStdString(file));
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("{\"version\":1,");
        broken.close();
        DevServer refusing;
        std::string error;
        QVERIFY(!refusing.setStateFile(file, &error));
        QVERIFY(!error.empty());
        // QVL_DEVSERVER_EXE must expand to a string literal naming the built executable, since
        // QStringLiteral needs a literal. Exit code 1 marks a refused state file, while
        // executable_rejectsBadArguments expects 2 for bad options.
        QProcess process;
        process.start(QStringLiteral(QVL_DEVSERVER_EXE),
                      {"--port", "0", "--state", QString::fromStdString(file)});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 1);
    }

    // A state file the server refuses is refused with what is wrong with it, in the library and in the
    // executable's message alike.
    void stateFile_refusalSaysWhatIsWrong_data() {
        // The reason column is a prefix of the expected error text. Rows whose prefix ends in "("
        // require some further detail in parentheses without pinning its wording.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("array") << QByteArray("[]") << "a JSON array where the state's JSON object belongs";
        // An array is refused even when its only element would itself be an acceptable state.
        QTest::newRow("array of a state")
            << QByteArray(R"([{"version": 1}])") << "a JSON array where the state's JSON object belongs";
        QTest::newRow("text") << QByteArray(R"("state")") << "not a JSON object (";
        QTest::newRow("cut") << QByteArray(R"({"version":1,)") << "not a JSON object (";
        QTest::newRow("empty") << QByteArray() << "not a JSON object (";
        // A well-formed object with a version other than 1 is refused by version, not by shape.
        QTest::newRow("another version") << QByteArray(R"({"version": 2})") << "unknown version";
    }
    void stateFile_refusalSaysWhatIsWrong() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("state.json"));
        QFile written(file);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(content);
        written.close();
        DevServer refusing;
        std::string error;
        QVERIFY(!refusing.setStateFile(file.toStdString(), &error));
        // startsWith, so the wording of the detail after the prefix may change without breaking
        // the test.
        QVERIFY2(QString::fromStdString(error).startsWith(reason), error.c_str());
        // The rows "text" and the two arrays hold JSON that parses without error but is not an
        // object. A message built from such a parse result would carry a parser's "no error" text
        // instead of a reason.
        QVERIFY2(error.find("no error") == std::string::npos, error.c_str());
        QProcess process;
        process.start(QStringLiteral(QVL_DEVSERVER_EXE), {"--port", "0", "--state", file});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 1);
        // The executable must print the same reason on standard error when it exits with 1.
        const QString printed = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(printed.contains(reason), qPrintable(printed));
    }

    // The state file holds live tokens and phone numbers: it is its owner's alone, whether the server makes
    // it or finds one an older run left readable by everyone.
    void stateFile_ownerOnly_data() {
        // Both rows must end with mode 0600. The second starts from a file any user may read, the
        // way an older run could have left it.
        QTest::addColumn<bool>("existing");
        QTest::newRow("made by the server") << false;
        QTest::newRow("left open by an older run") << true;
    }
    void stateFile_ownerOnly() {
        QFETCH(bool, existing);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("state.json"));
        // Returns only the permission bits, or -1 if stat fails. For a regular owner-only file,
        // st_mode 0100600 masked with 0777 gives 0600.
        const auto mode = [&file] {
            struct stat status {};
            return ::stat(QFile::encodeName(file).constData(), &status) == 0 ? int(status.st_mode & 0777)
                                                                             : -1;
        };
        if (existing) {
            QFile open(file);
            QVERIFY(open.open(QIODevice::WriteOnly));
            open.write(R"({"version": 1})");
            open.close();
            // 0644 leaves the file readable by group and others, which setStateFile must take
            // away.
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
        }
        m_server = std::make_unique<DevServer>();
        QVERIFY(m_server->setStateFile(file.toStdString()));
        if (existing)
            QCOMPARE(mode(), 0600); // before anything is written
        m_port = m_server->start();
        QCOMPARE(login().status, 200);
        QCOMPARE(mode(), 0600);
        // A second new account causes another write of the file. The mode must survive that write,
        // so rewriting must not reset it to a default.
        QCOMPARE(login(kOtherPhone).status, 200); // written again over the old file
        QCOMPARE(mode(), 0600);
    }

    // The plan summary follows the learner's newest path lesson by lesson; no path is 204 without a body.
    void learningPlan_followsTheNewestPath() {
        // Two learners: the second proves at the end that plans are looked up per user, not
        // globally.
        const QString access = login().string("access_token");
        const QString other = login(kOtherPhone).string("access_token");
        const std::string planPath = "/api/v1/me/learning-plan";
        QCOMPARE(get(planPath).status, 401);
        const Reply none = get(planPath, bearer(access));
        QCOMPARE(none.status, 204);
        // 204 must come with no body at all, not with an empty JSON object.
        QVERIFY(none.body.isEmpty());

        // Returns only the parsed reply, so the two paths below are assumed to be created. The
        // later comparisons fail if they were not.
        const auto create = [&](const QJsonObject &body) {
            return request(m_port, "POST", "/api/v1/learning-paths", json(body), bearer(access)).json;
        };
        const QJsonObject options{{"prefetch", 1}};
        create({{"goal_type", "chapter"}, {"chapter_id", "math-g7a-c1"}, {"options", options}});
        // Created after the chapter path, this topic path with two knowledge points is the newest.
        // The plan must follow it, not the first.
        const QJsonObject newest = create({{"goal_type", "topic"},
                                           {"chapter_id", "math-g7a-c1"},
                                           {"kp_codes", QJsonArray{"math-g7a-c1-01", "math-g7a-c1-02"}},
                                           {"options", options}});
        const QJsonArray items = newest.value("items").toArray();
        QCOMPARE(items.size(), 2);

        // The plan is compared as a whole object, so any extra or missing field fails. The
        // counters must also be integers on the wire. The expected total is fixed at 2, matching
        // the two items of the newest path.
        const auto expect = [&](qint64 completed, qint64 unlocked, const QJsonValue &current) {
            const Reply plan = get(planPath, bearer(access));
            QCOMPARE(plan.status, 200);
            const QJsonObject expected{{"path_id", newest.value("path_id")},
                                       {"goal", newest.value("goal")},
                                       {"total", 2},
                                       {"completed", completed},
                                       {"unlocked_order", unlocked},
                                       {"current", current}};
            QCOMPARE(plan.json, expected);
            for (const char *key : {"path_id", "total", "completed", "unlocked_order"})
                QVERIFY2(isWireInteger(plan.json.value(QLatin1String(key))), key);
        };
        // Nothing done yet: no item completed, lesson 1 unlocked and current, with its name and
        // Ready state.
        expect(0, 1, QJsonObject{{"order", 1}, {"kp_name", "正数和负数"}, {"state", "Ready"}});
        const std::string pathUrl =
            "/api/v1/learning-paths/" + std::to_string(newest.value("path_id").toInteger());
        for (const QJsonValue &item : items) {
            const std::string itemId = std::to_string(item.toObject().value("item_id").toInteger());
            QCOMPARE(request(m_port, "POST", pathUrl + "/items/" + itemId + "/complete", "{}", bearer(access))
                         .status,
                     200);
            // Checked only after the first completion. For example, after item 1: completed 1,
            // unlocked_order 2, current lesson 2. The state after the second completion is checked
            // below the loop.
            if (item == items.first())
                expect(1, 2, QJsonObject{{"order", 2}, {"kp_name", "有理数与数轴"}, {"state", "Ready"}});
        }
        // Every lesson done: no lesson under way.
        expect(2, 2, QJsonValue::Null);
        // Another learner's paths are not theirs.
        QCOMPARE(get(planPath, bearer(other)).status, 204);
    }

    void stop_cutsInjectedDelaysShort() {
        // Long enough that the test would plainly overrun if stop() waited for the delay to end.
        m_server->delayNext("/api/v1/me", 30000);
        Reply delayed;
        // The request runs on its own thread, because it blocks until the server answers or
        // closes. The Reply is read only after join().
        std::thread client([&delayed, port = m_port] { delayed = request(port, "GET", "/api/v1/me"); });
        // The count rises when the request arrives, before its delay starts. Seeing 1 means the
        // request is already inside the server.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount("/api/v1/me"), 1, 5000);
        QThread::msleep(50); // let the worker reach its wait

        QElapsedTimer timer;
        timer.start();
        // stop() must end the injected wait early. The 15000 ms bound is half the 30000 ms delay,
        // so any wait that runs to the end fails.
        m_server->stop();
        client.join();
        QVERIFY2(timer.elapsed() < 15000, "stop waited out the injected 30 s delay");
        // 401 because the request carried no token: the delayed request still got a real answer
        // after the delay was cut, instead of a dropped connection.
        QCOMPARE(delayed.status, 401); // answered, not dropped
    }

    // --- SMS code ---

    void sendCode_data() {
        // phone is a QJsonValue so rows can send text, a number, or nothing at all. Undefined
        // stands for a missing field.
        QTest::addColumn<QJsonValue>("phone");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");

        QTest::newRow("valid") << QJsonValue(kPhone) << 200 << QString();
        // Every format error, whether length, first digit, letters, full-width digits, spaces, a
        // plus sign or an empty string, shares one error code.
        QTest::newRow("10 digits") << QJsonValue("1380013800") << 400 << "invalid_phone";
        QTest::newRow("12 digits") << QJsonValue("138001380001") << 400 << "invalid_phone";
        QTest::newRow("first digit not 1") << QJsonValue("23800138000") << 400 << "invalid_phone";
        QTest::newRow("letter") << QJsonValue("1380013800a") << 400 << "invalid_phone";
        QTest::newRow("full-width digits")
            << QJsonValue(QStringLiteral("１３８００１３８０００")) << 400 << "invalid_phone";
        QTest::newRow("surrounding space") << QJsonValue(" 13800138000") << 400 << "invalid_phone";
        QTest::newRow("plus prefix") << QJsonValue("+8613800138") << 400 << "invalid_phone";
        QTest::newRow("empty") << QJsonValue("") << 400 << "invalid_phone";
        // A number where text belongs is a malformed request, invalid_request, not a badly written
        // phone, invalid_phone. The same holds when the field is missing.
        QTest::newRow("number, not text") << QJsonValue(13800138000.0) << 400 << "invalid_request";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 400 << "invalid_request";
    }
    void sendCode() {
        QFETCH(QJsonValue, phone);
        QFETCH(int, status);
        QFETCH(QString, code);

        QJsonObject body{{"scene", "login"}, {"captcha_token", "qv"}};
        // Undefined leaves the field out, so the "missing" row sends no phone key at all.
        if (!phone.isUndefined())
            body.insert("phone", phone);
        const Reply reply = post("/api/v1/sms/code", body);
        QCOMPARE(reply.status, status);
        // A successful send carries both timing fields as wire integers with fixed values:
        // expires_in 300 and resend_after 60.
        if (status == 200) {
            QVERIFY(isWireInteger(reply.json.value("expires_in")));
            QCOMPARE(reply.json.value("expires_in").toInteger(), 300);
            QVERIFY(isWireInteger(reply.json.value("resend_after")));
            QCOMPARE(reply.json.value("resend_after").toInteger(), 60);
            return;
        }
        QCOMPARE(reply.errorCode(), code);
        QVERIFY(!reply.errorMessage().isEmpty());
        // Only the format error has a fixed Chinese message. The other refusals need only some
        // message.
        if (code == QLatin1String("invalid_phone"))
            QCOMPARE(reply.errorMessage(), QStringLiteral("手机号格式不正确"));
    }

    void sendCode_resendTooSoonIsRefusedPerPhone() {
        const QJsonObject body{{"phone", kPhone}, {"scene", "login"}, {"captcha_token", "qv"}};
        QCOMPARE(post("/api/v1/sms/code", body).status, 200);

        // A second request for the same phone straight after the first is refused with 429.
        const Reply again = post("/api/v1/sms/code", body);
        QCOMPARE(again.status, 429);
        QCOMPARE(again.errorCode(), QStringLiteral("too_many_requests"));
        QVERIFY(again.errorMessage().contains(QStringLiteral("频繁")));
        // Retry-After must be a number within the 60 given as resend_after. std::stoi throws if
        // the header is absent or not a number.
        const int retryAfter = std::stoi(again.header("Retry-After"));
        QVERIFY(retryAfter >= 1 && retryAfter <= 60);

        QJsonObject other = body;
        other.insert("phone", kOtherPhone);
        // A different phone is still accepted, so the resend wait is kept per phone, not across
        // all senders.
        QCOMPARE(post("/api/v1/sms/code", other).status, 200);
    }

    // --- login ---

    void login_refused_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");

        // The accepted code, so rows that should fail only for another field send a code that
        // would otherwise pass.
        const QString right = QString::fromStdString(DevServer::smsCode());
        // Undefined arguments leave that field out of the body. Null is inserted as an explicit
        // JSON null.
        auto body = [](QJsonValue phone, QJsonValue code, QJsonValue device) {
            QJsonObject object;
            if (!phone.isUndefined())
                object.insert("phone", phone);
            if (!code.isUndefined())
                object.insert("code", code);
            if (!device.isUndefined())
                object.insert("device_id", device);
            return json(object);
        };
        const QJsonValue missing(QJsonValue::Undefined);

        QTest::newRow("wrong code") << body(kPhone, "123456", kDeviceId) << "invalid_code"
                                    << "验证码错误";
        // A leading space makes the code wrong rather than malformed: the code is not trimmed
        // before comparison.
        QTest::newRow("code with a space") << body(kPhone, " " + right, kDeviceId) << "invalid_code"
                                           << "验证码错误";
        QTest::newRow("empty code") << body(kPhone, "", kDeviceId) << "invalid_code"
                                    << "验证码错误";
        QTest::newRow("bad phone") << body("12345", right, kDeviceId) << "invalid_phone"
                                   << "手机号格式不正确";
        // The right digits sent as a number are refused as malformed, since the code must be text.
        QTest::newRow("code as number") << body(kPhone, 246810, kDeviceId) << "invalid_request" << QString();
        QTest::newRow("missing code") << body(kPhone, missing, kDeviceId) << "invalid_request" << QString();
        QTest::newRow("missing phone") << body(missing, right, kDeviceId) << "invalid_request" << QString();
        QTest::newRow("missing device id") << body(kPhone, right, missing) << "invalid_request" << QString();
        // A present but null device_id counts as missing.
        QTest::newRow("null device id")
            << body(kPhone, right, QJsonValue::Null) << "invalid_request" << QString();
        QTest::newRow("not JSON") << QByteArray("phone=13800138000&code=246810") << "invalid_request"
                                  << QString();
        QTest::newRow("JSON array") << QByteArray("[\"13800138000\"]") << "invalid_request" << QString();
        QTest::newRow("empty body") << QByteArray() << "invalid_request" << QString();
    }
    void login_refused() {
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(QString, message);

        const Reply reply = postRaw("/api/v1/auth/login", body);
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.errorCode(), code);
        // An empty message column means the wording is not fixed, only that some message is
        // present.
        if (message.isEmpty())
            QVERIFY(!reply.errorMessage().isEmpty());
        else
            QCOMPARE(reply.errorMessage(), message);
        // A refused login must not hand out a token alongside the error.
        QVERIFY(!reply.json.contains("access_token"));
    }

    void login_grantsTokensAndAccount() {
        const Reply reply = login();
        QCOMPARE(reply.status, 200);
        // startsWith allows a charset parameter after the media type.
        QVERIFY(QString::fromStdString(reply.header("Content-Type")).startsWith("application/json"));
        QVERIFY2(isOpaqueToken(reply.string("access_token"), "at_"), reply.body.constData());
        QVERIFY2(isOpaqueToken(reply.string("refresh_token"), "rt_"), reply.body.constData());
        QCOMPARE(reply.string("token_type"), QStringLiteral("Bearer"));
        QVERIFY(isWireInteger(reply.json.value("expires_in")));
        QCOMPARE(reply.json.value("expires_in").toInteger(), 3600);
        QVERIFY(isWireInteger(reply.json.value("refresh_expires_in")));
        QCOMPARE(reply.json.value("refresh_expires_in").toInteger(), 2592000);
        QVERIFY(isWireInteger(reply.json.value("user_id")));
        // Without a birth month a new account starts as PendingProfile. The profile tests show how
        // it moves to Active.
        QCOMPARE(reply.string("status"), QStringLiteral("PendingProfile")); // until the birth month is given

        const Reply account = me(reply.string("access_token"));
        QCOMPARE(account.status, 200);
        QCOMPARE(account.json.value("user_id").toInteger(), reply.json.value("user_id").toInteger());
        QVERIFY(isWireInteger(account.json.value("tenant_id")));
        QCOMPARE(account.json.value("tenant_id").toInteger(), 1);
        QCOMPARE(account.string("status"), QStringLiteral("PendingProfile"));
        // contains() checks that the key is present with an explicit null, not merely absent.
        QVERIFY(account.json.contains("birth_year_month"));
        QVERIFY(account.json.value("birth_year_month").isNull());
    }

    void login_userIdIsStablePerPhone() {
        const Reply first = login(kPhone);
        const Reply second = login(kPhone);
        const Reply other = login(kOtherPhone);
        QCOMPARE(first.status, 200);
        QCOMPARE(second.status, 200);
        QCOMPARE(other.status, 200);
        // The account is keyed by phone, while each sign-in mints its own token pair.
        QCOMPARE(second.json.value("user_id").toInteger(), first.json.value("user_id").toInteger());
        QVERIFY(other.json.value("user_id").toInteger() != first.json.value("user_id").toInteger());
        QVERIFY(second.string("access_token") != first.string("access_token"));
        QVERIFY(second.string("refresh_token") != first.string("refresh_token"));
        // Both sign-ins stay valid side by side.
        QCOMPARE(me(first.string("access_token")).status, 200);
        QCOMPARE(me(second.string("access_token")).status, 200);
    }

    // A new account waits for its birth month, also on a server started from the state file of a run whose
    // test control gave new accounts another status; giving the month moves it on.
    void newAccount_waitsForBirthMonth_data() {
        // The second row first runs a server whose new accounts are Active, and keeps its state
        // file. It then starts another server from that file without setting the status.
        QTest::addColumn<bool>("fromEarlierRun");
        QTest::newRow("fresh server") << false;
        QTest::newRow("state file of a run that made accounts Active") << true;
    }
    void newAccount_waitsForBirthMonth() {
        QFETCH(bool, fromEarlierRun);
        QTemporaryDir folder;
        const std::string file = folder.filePath(QStringLiteral("state.json")).toStdString();
        if (fromEarlierRun) {
            m_server = std::make_unique<DevServer>();
            QVERIFY(m_server->setStateFile(file));
            m_server->setNewUserStatus("Active");
            m_port = m_server->start();
            // The earlier run really did create an Active account, so the file holds one.
            QCOMPARE(login(kOtherPhone).string("status"), QStringLiteral("Active"));
            m_server = std::make_unique<DevServer>();
            QVERIFY(m_server->setStateFile(file));
            // The new-user-status setting must not carry over through the file. A newcomer here
            // must still start as PendingProfile.
            m_port = m_server->start();
        }
        const Reply newcomer = login(kPhone);
        QCOMPARE(newcomer.string("status"), QStringLiteral("PendingProfile"));
        const QString token = newcomer.string("access_token");
        QVERIFY(me(token).json.value("birth_year_month").isNull());
        // Giving a valid month answers with the new status Active.
        QCOMPARE(request(m_port, "PUT", "/api/v1/me/profile", json({{"birth_year_month", "2012-09"}}), token)
                     .string("status"),
                 QStringLiteral("Active"));
        // The change is kept, not only reported in the PUT reply.
        QCOMPARE(me(token).string("status"), QStringLiteral("Active"));
    }

    void newUserStatus_data() {
        QTest::addColumn<bool>("viaHttp");
        QTest::newRow("in-process") << false;
        QTest::newRow("over HTTP") << true;
    }
    void newUserStatus() {
        QFETCH(bool, viaHttp);
        // The over-HTTP control must answer 204. The in-process one takes the same text.
        auto setStatus = [&](const QString &status) {
            if (viaHttp)
                QCOMPARE(post("/__dev/new-user-status", {{"status", status}}).status, 204);
            else
                m_server->setNewUserStatus(status.toStdString());
        };

        setStatus(QStringLiteral("PendingProfile"));
        const Reply newcomer = login(kPhone);
        QCOMPARE(newcomer.string("status"), QStringLiteral("PendingProfile"));
        QCOMPARE(me(newcomer.string("access_token")).string("status"), QStringLiteral("PendingProfile"));

        // The status belongs to the user from then on, whatever later newcomers get.
        setStatus(QStringLiteral("Active"));
        // Switching new accounts to Active does not touch an existing user. Neither a new login
        // nor a refresh for that user changes its PendingProfile status.
        QCOMPARE(login(kPhone).string("status"), QStringLiteral("PendingProfile"));
        QCOMPARE(refresh(newcomer.string("refresh_token")).string("status"),
                 QStringLiteral("PendingProfile"));
        // An account created after the switch gets the new status.
        QCOMPARE(login(kOtherPhone).string("status"), QStringLiteral("Active"));
    }

    // The birth month: given once, never ahead, "YYYY-MM"; it moves a pending account on.
    void profileBirthMonth_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("ageBand");
        // Built from today's date, so the row stays a year ahead whenever the test runs.
        const QString future = QDate::currentDate().addYears(1).toString(QStringLiteral("yyyy-MM"));
        QTest::newRow("adult") << json({{"birth_year_month", "1990-03"}}) << 200 << "adult";
        // Ten years before the current month falls into the 8_13 band, while 1990 gives adult. The
        // band is read only from successful replies.
        QTest::newRow("minor") << json({{"birth_year_month", QDate::currentDate().addYears(-10).toString(
                                                                 QStringLiteral("yyyy-MM"))}})
                               << 200 << "8_13";
        QTest::newRow("future") << json({{"birth_year_month", future}}) << 400 << "";
        // Month 13, a one-digit month and a number instead of text are refused, like a month in
        // the future.
        QTest::newRow("month 13") << json({{"birth_year_month", "2010-13"}}) << 400 << "";
        QTest::newRow("one digit") << json({{"birth_year_month", "2010-3"}}) << 400 << "";
        QTest::newRow("not text") << json({{"birth_year_month", 201003}}) << 400 << "";
        QTest::newRow("not JSON") << QByteArray("{") << 400 << "";
    }
    void profileBirthMonth() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, ageBand);
        m_server->setNewUserStatus("PendingProfile");
        // The static counter gives each data row its own phone. For example, the first row signs
        // in as 13900000001, which is 1390000 followed by 0001, eleven digits.
        static int learner = 0;
        const QString phone = QStringLiteral("1390000%1").arg(++learner, 4, 10, QLatin1Char('0'));
        // The account is created while new accounts are forced to PendingProfile. The control is
        // then switched to Active, so any Active status seen below comes from the profile call,
        // not from the control.
        const QString token = login(phone).string("access_token");
        m_server->setNewUserStatus("Active");
        const Reply answer = request(m_port, "PUT", "/api/v1/me/profile", body, token);
        QCOMPARE(answer.status, status);
        const Reply account = me(token);
        // A refused month leaves the account exactly as it was: still pending, and with no month
        // stored.
        if (status != 200) {
            QVERIFY(isChinese(answer.errorMessage()));
            QCOMPARE(account.string("status"), QStringLiteral("PendingProfile"));
            QVERIFY(account.json.value("birth_year_month").isNull());
            return;
        }
        QCOMPARE(answer.string("status"), QStringLiteral("Active"));
        QCOMPARE(answer.string("age_band"), ageBand);
        QCOMPARE(account.string("status"), QStringLiteral("Active"));
        // The month is stored exactly as sent.
        QCOMPARE(account.json.value("birth_year_month"),
                 QJsonDocument::fromJson(body).object().value("birth_year_month"));
        // Once given, never changed.
        const Reply again =
            request(m_port, "PUT", "/api/v1/me/profile", json({{"birth_year_month", "1991-01"}}), token);
        // A second month is refused with 409 and a fixed message, even though the first was
        // accepted.
        QCOMPARE(again.status, 409);
        QCOMPARE(again.errorMessage(), QStringLiteral("出生年月已提交，不能修改"));
        // Without a token the profile call is refused before its body is looked at.
        QCOMPARE(request(m_port, "PUT", "/api/v1/me/profile", body, QString()).status, 401);
    }

    void concurrentLogins_getDistinctUsersAndTokens() {
        constexpr int kClients = 32;
        std::vector<Reply> replies(kClients);
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i) {
            // Each thread writes only its own preallocated slot of replies, so the vector needs no
            // lock. The joins below make the results visible to the test thread. Phones are 137
            // followed by the index zero-padded to eight digits, for example 13700000031 for the
            // last client.
            clients.emplace_back([&replies, i, port = m_port] {
                const QString phone = QStringLiteral("137%1").arg(i, 8, 10, QLatin1Char('0'));
                replies[i] = request(port, "POST", "/api/v1/auth/login",
                                     json({{"phone", phone},
                                           {"code", QString::fromStdString(DevServer::smsCode())},
                                           {"device_id", kDeviceId}}));
            });
        }
        for (std::thread &client : clients)
            client.join();

        QSet<qint64> users;
        QSet<QString> tokens;
        for (const Reply &reply : replies) {
            QCOMPARE(reply.status, 200);
            users.insert(reply.json.value("user_id").toInteger());
            tokens.insert(reply.string("access_token"));
            tokens.insert(reply.string("refresh_token"));
        }
        // 32 distinct users and 64 distinct tokens: no two concurrent logins may share an id or a
        // token.
        QCOMPARE(users.size(), kClients);
        QCOMPARE(tokens.size(), 2 * kClients);
    }

    // --- refresh ---

    void refresh_rotatesTheRefreshToken() {
        const Reply signIn = login();
        const QString oldRefresh = signIn.string("refresh_token");

        // Each refresh issues a new pair for the same user, with the same expiry values as a
        // login.
        const Reply renewed = refresh(oldRefresh);
        QCOMPARE(renewed.status, 200);
        QVERIFY(isOpaqueToken(renewed.string("access_token"), "at_"));
        QVERIFY(isOpaqueToken(renewed.string("refresh_token"), "rt_"));
        QVERIFY(renewed.string("access_token") != signIn.string("access_token"));
        QVERIFY(renewed.string("refresh_token") != oldRefresh);
        QCOMPARE(renewed.json.value("user_id").toInteger(), signIn.json.value("user_id").toInteger());
        QCOMPARE(renewed.string("token_type"), QStringLiteral("Bearer"));
        QCOMPARE(renewed.json.value("expires_in").toInteger(), 3600);
        QCOMPARE(renewed.json.value("refresh_expires_in").toInteger(), 2592000);
        QCOMPARE(me(renewed.string("access_token")).status, 200);

        // Rotation spends the old refresh token, so reusing it is refused with a fixed message.
        const Reply reused = refresh(oldRefresh);
        QCOMPARE(reused.status, 401);
        QCOMPARE(reused.errorCode(), QStringLiteral("invalid_refresh_token"));
        QCOMPARE(reused.errorMessage(), QStringLiteral("登录已过期，请重新登录"));

        // The token that replaced it still works once.
        QCOMPARE(refresh(renewed.string("refresh_token")).status, 200);
    }

    void refresh_concurrentUseOfOneTokenSucceedsOnce() {
        const QString token = login().string("refresh_token");
        constexpr int kClients = 8;
        std::vector<int> statuses(kClients);
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i) {
            // All eight threads race with one refresh token. Each writes only its own status slot.
            clients.emplace_back([&statuses, &token, i, port = m_port] {
                statuses[i] =
                    request(port, "POST", "/api/v1/auth/refresh", json({{"refresh_token", token}})).status;
            });
        }
        for (std::thread &client : clients)
            client.join();
        // Exactly one request wins the rotation and the other seven are refused. Any other split
        // means one token was spent more than once, or by no one.
        QCOMPARE(std::count(statuses.begin(), statuses.end(), 200), 1);
        QCOMPARE(std::count(statuses.begin(), statuses.end(), 401), kClients - 1);
    }

    void refresh_refused_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");

        QTest::newRow("unknown token") << json({{"refresh_token", "rt_0123456789abcdef0123456789abcdef"}})
                                       << 401 << "invalid_refresh_token";
        // An empty string is a present but invalid token, so 401. A missing field or a number is
        // malformed, so 400.
        QTest::newRow("empty token") << json({{"refresh_token", ""}}) << 401 << "invalid_refresh_token";
        // A placeholder. The row's real body needs the access token, which exists only after the
        // login in refresh_refused.
        QTest::newRow("access token instead") << QByteArray("%AT") << 401 << "invalid_refresh_token";
        QTest::newRow("missing field") << json({}) << 400 << "invalid_request";
        QTest::newRow("number") << json({{"refresh_token", 7}}) << 400 << "invalid_request";
        QTest::newRow("not JSON") << QByteArray("refresh_token") << 400 << "invalid_request";
    }
    void refresh_refused() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, code);

        const Reply signIn = login();
        // Replaces the placeholder with an access token sent as if it were a refresh token. It
        // must be refused like an unknown one.
        if (body == "%AT")
            body = json({{"refresh_token", signIn.string("access_token")}});
        const Reply reply = postRaw("/api/v1/auth/refresh", body);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.errorCode(), code);
        QVERIFY(!reply.errorMessage().isEmpty());
        // A refused refresh spends nothing.
        QCOMPARE(refresh(signIn.string("refresh_token")).status, 200);
    }

    // --- signed-in gate ---

    void me_unauthorized_data() {
        // A null QString means the request carries no Authorization header at all. "Bearer " with
        // nothing after it is a present but empty token.
        QTest::addColumn<QString>("authorization"); // %AT / %RT: the signed-in access / refresh token

        QTest::newRow("no header") << QString();
        QTest::newRow("bearer without token") << QStringLiteral("Bearer ");
        QTest::newRow("unknown token") << QStringLiteral("Bearer at_0123456789abcdef0123456789abcdef");
        QTest::newRow("token without scheme") << QStringLiteral("%AT");
        QTest::newRow("other scheme") << QStringLiteral("Basic %AT");
        // Exactly one space after the scheme and exactly one token are accepted. Extra spaces or a
        // second token are refused.
        QTest::newRow("two spaces after the scheme") << QStringLiteral("Bearer  %AT");
        QTest::newRow("two tokens") << QStringLiteral("Bearer %AT %AT");
        QTest::newRow("refresh token") << QStringLiteral("Bearer %RT");
    }
    void me_unauthorized() {
        QFETCH(QString, authorization);

        const Reply signIn = login();
        // The token is valid, so each row's 401 comes from how the header is written, not from a
        // bad sign-in.
        QCOMPARE(me(signIn.string("access_token")).status, 200);
        // Placeholders are replaced only after login, since the tokens are not known while the
        // data rows are built.
        authorization.replace("%AT", signIn.string("access_token"))
            .replace("%RT", signIn.string("refresh_token"));
        httplib::Headers headers;
        // Checks null, not empty, so the "no header" row really omits the header while the others
        // send theirs.
        if (!authorization.isNull())
            headers.emplace("Authorization", authorization.toStdString());

        const Reply reply = get("/api/v1/me", headers);
        QCOMPARE(reply.status, 401);
        QCOMPARE(reply.errorCode(), QStringLiteral("unauthorized"));
        QCOMPARE(reply.errorMessage(), QStringLiteral("登录已失效，请重新登录"));
    }

    void expireAccessTokens_data() {
        QTest::addColumn<bool>("viaHttp");
        QTest::newRow("in-process") << false;
        QTest::newRow("over HTTP") << true;
    }
    void expireAccessTokens() {
        QFETCH(bool, viaHttp);
        const Reply first = login(kPhone);
        const Reply second = login(kOtherPhone);
        QCOMPARE(me(first.string("access_token")).status, 200);

        // The HTTP control takes an empty JSON object and answers 204.
        if (viaHttp)
            QCOMPARE(post("/__dev/expire-tokens", {}).status, 204);
        else
            m_server->expireAccessTokens();

        // Every access token issued so far is refused afterwards, not only the most recent one.
        for (const Reply *signIn : {&first, &second}) {
            const Reply refused = me(signIn->string("access_token"));
            QCOMPARE(refused.status, 401);
            QCOMPARE(refused.errorCode(), QStringLiteral("unauthorized"));
        }
        // Refresh tokens outlive the expiry, and what they grant works.
        const Reply renewed = refresh(first.string("refresh_token"));
        QCOMPARE(renewed.status, 200);
        const Reply account = me(renewed.string("access_token"));
        QCOMPARE(account.status, 200);
        QCOMPARE(account.json.value("user_id").toInteger(), first.json.value("user_id").toInteger());
        // A login after the expiry issues an access token that works.
        QCOMPARE(me(login(kPhone).string("access_token")).status, 200);
    }

    // --- logout ---

    void logout_endsTheWholeSignIn() {
        const Reply signIn = login();
        // Rotating once before the logout. The logout below uses the rotated refresh token.
        const Reply renewed = refresh(signIn.string("refresh_token"));
        const Reply otherSignIn = login(); // same user, another device
        QCOMPARE(me(signIn.string("access_token")).status, 200);

        const Reply reply = post("/api/v1/auth/logout", {{"refresh_token", renewed.string("refresh_token")}});
        // A successful logout answers 204 with an empty body.
        QCOMPARE(reply.status, 204);
        QVERIFY(reply.body.isEmpty());

        QCOMPARE(refresh(renewed.string("refresh_token")).status, 401);
        QCOMPARE(me(renewed.string("access_token")).status, 401);
        // The access token from before the rotation belongs to the same sign-in.
        QCOMPARE(me(signIn.string("access_token")).status, 401);
        // Another sign-in of the same user is untouched.
        QCOMPARE(me(otherSignIn.string("access_token")).status, 200);
        // A separate login of the same phone is a separate sign-in and keeps working.
        QCOMPARE(refresh(otherSignIn.string("refresh_token")).status, 200);
    }

    void logout_answersNoContentWhatever_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("unknown token") << json({{"refresh_token", "rt_0123456789abcdef0123456789abcdef"}});
        // A placeholder. The test first logs out with the real refresh token, then sends the same
        // body again.
        QTest::newRow("already revoked") << QByteArray("%RT");
        QTest::newRow("missing field") << json({});
        QTest::newRow("number") << json({{"refresh_token", 1}});
        QTest::newRow("not JSON") << QByteArray("bye");
        QTest::newRow("empty body") << QByteArray();
    }
    // Logout answers 204 with no body for any input: unknown or spent tokens, wrong types,
    // non-JSON and an empty body alike.
    void logout_answersNoContentWhatever() {
        QFETCH(QByteArray, body);
        const Reply signIn = login();
        if (body == "%RT") {
            const QByteArray logout = json({{"refresh_token", signIn.string("refresh_token")}});
            QCOMPARE(postRaw("/api/v1/auth/logout", logout).status, 204);
            body = logout;
        }
        const Reply reply = postRaw("/api/v1/auth/logout", body);
        QCOMPARE(reply.status, 204);
        QVERIFY(reply.body.isEmpty());
    }

    // --- routing ---

    void unknownRoute_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        // Unknown paths, the root, and a known path with the wrong method all answer 404 with
        // not_found. There is no separate answer for a wrong method.
        QTest::newRow("unknown path") << "GET"
                                      << "/api/v1/nowhere";
        QTest::newRow("root") << "GET"
                              << "/";
        QTest::newRow("wrong method on a route") << "POST"
                                                 << "/api/v1/me";
        QTest::newRow("GET of a POST route") << "GET"
                                             << "/api/v1/auth/login";
        QTest::newRow("DELETE") << "DELETE"
                                << "/api/v1/auth/logout";
    }
    void unknownRoute() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        const Reply reply = request(m_port, method.toStdString(), path.toStdString(), "{}");
        QCOMPARE(reply.status, 404);
        QCOMPARE(reply.errorCode(), QStringLiteral("not_found"));
        QVERIFY(!reply.errorMessage().isEmpty());
        // Even an unrouted request is counted under its path, so a test can tell it reached the
        // server.
        QCOMPARE(m_server->requestCount(path.toStdString()), 1);
    }

    // --- test controls ---

    void failNext_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("viaHttp");
        QTest::newRow("500 once") << 500 << 1 << false;
        QTest::newRow("401 twice") << 401 << 2 << false;
        QTest::newRow("503 three times over HTTP") << 503 << 3 << true;
        QTest::newRow("429 over HTTP") << 429 << 1 << true;
        // 300 is accepted as an injected status. controls_rejectBadArguments shows that 99 and 600
        // are refused.
        QTest::newRow("300") << 300 << 1 << false;
    }
    void failNext() {
        QFETCH(int, status);
        QFETCH(int, count);
        QFETCH(bool, viaHttp);
        const QString token = login().string("access_token");

        // count failures are queued for /me and used up one per request, in order.
        failNext(viaHttp, "/api/v1/me", status, count);
        for (int i = 0; i < count; ++i) {
            const Reply failed = me(token);
            QCOMPARE(failed.status, status);
            QVERIFY(!failed.errorCode().isEmpty());
            QVERIFY(!failed.errorMessage().isEmpty());
            // An injected failure carries an error code and message, but none of the real answer's
            // fields.
            QVERIFY(!failed.json.contains("user_id"));
        }
        QCOMPARE(me(token).status, 200);
        // Injected failures count as requests too: count failures plus the final success.
        QCOMPARE(m_server->requestCount("/api/v1/me"), count + 1);
        if (viaHttp) {
            // The query names the path whose count is wanted. The reply echoes the path and gives
            // the same count the in-process call sees.
            const Reply counted = get("/__dev/requests?path=/api/v1/me");
            QCOMPARE(counted.status, 200);
            QCOMPARE(counted.string("path"), QStringLiteral("/api/v1/me"));
            QCOMPARE(counted.json.value("count").toInteger(), count + 1);
        }
    }

    void failNext_queuesInOrderAndOnlyForItsPath() {
        const Reply signIn = login();
        m_server->failNext("/api/v1/me", 500);
        // Two entries on one path are served in the order they were queued: 500 first, then 401
        // twice.
        m_server->failNext("/api/v1/me", 401, 2);

        // A request to another path neither fails nor uses up the /me queue.
        QCOMPARE(refresh(signIn.string("refresh_token")).status, 200);
        QCOMPARE(me(signIn.string("access_token")).status, 500);
        QCOMPARE(me(signIn.string("access_token")).status, 401);
        QCOMPARE(me(signIn.string("access_token")).status, 401);
        QCOMPARE(me(signIn.string("access_token")).status, 200);
    }

    void failNext_failedRequestChangesNothing() {
        const Reply signIn = login();
        m_server->failNext("/api/v1/auth/refresh", 500);
        // An injected failure stands in for the route's work. The refresh token is not spent, so
        // the real renewal afterwards succeeds.
        QCOMPARE(refresh(signIn.string("refresh_token")).status, 500);
        // The refused renewal did not spend the refresh token.
        QCOMPARE(refresh(signIn.string("refresh_token")).status, 200);

        m_server->failNext("/api/v1/auth/logout", 503);
        const Reply other = login(kOtherPhone);
        // Likewise the logout behind the injected 503 never took place, so the access token still
        // works.
        QCOMPARE(post("/api/v1/auth/logout", {{"refresh_token", other.string("refresh_token")}}).status, 503);
        QCOMPARE(me(other.string("access_token")).status, 200);
    }

    void delayNext_data() {
        QTest::addColumn<bool>("viaHttp");
        QTest::newRow("in-process") << false;
        QTest::newRow("over HTTP") << true;
    }
    void delayNext() {
        QFETCH(bool, viaHttp);
        const QString token = login().string("access_token");
        // Two requests on /me, each held for 400 ms.
        delayNext(viaHttp, "/api/v1/me", 400, 2);

        qint64 quickestDelayed = std::numeric_limits<qint64>::max();
        for (int i = 0; i < 2; ++i) {
            const Reply delayed = me(token);
            QCOMPARE(delayed.status, 200);
            // elapsedMs is measured by the client around the whole request, so each delayed answer
            // takes at least the injected 400 ms.
            QVERIFY2(delayed.elapsedMs >= 400, qPrintable(QString::number(delayed.elapsedMs)));
            quickestDelayed = std::min(quickestDelayed, delayed.elapsedMs);
        }
        // The third goes undelayed: quicker than either delayed one, whatever the machine's load adds to all.
        const Reply prompt = me(token);
        QCOMPARE(prompt.status, 200);
        // Compared with the quickest delayed request instead of a fixed bound, so a slow or busy
        // machine that delays every request alike does not fail the test.
        QVERIFY2(prompt.elapsedMs < quickestDelayed,
                 qPrintable(QStringLiteral("%1 vs %2").arg(prompt.elapsedMs).arg(quickestDelayed)));
        QCOMPARE(m_server->requestCount("/api/v1/me"), 3);
    }

    void delayNext_thenFailNext() {
        const QString token = login().string("access_token");
        // A delay and a failure queued for the same path both apply to the same next request: it
        // waits first, then fails.
        m_server->delayNext("/api/v1/me", 300);
        m_server->failNext("/api/v1/me", 502);
        const Reply reply = me(token);
        QCOMPARE(reply.status, 502);
        QVERIFY(reply.elapsedMs >= 300);
    }

    void delayedRequest_doesNotHoldUpOthers() {
        const QString token = login().string("access_token");
        // One request held for 1500 ms while the test sends another request meanwhile.
        m_server->delayNext("/api/v1/me", 1500);
        Reply delayed;
        // Atomic because the client thread sets it while the test thread reads it before the join.
        std::atomic<bool> delayedAnswered = false;
        std::thread client([&delayed, &delayedAnswered, &token, port = m_port] {
            delayed = request(port, "GET", "/api/v1/me", {}, bearer(token));
            delayedAnswered = true;
        });
        // Waits until the delayed request is inside the server, so the login below really overlaps
        // its delay.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount("/api/v1/me"), 1, 5000);

        // Answered while the delayed one still waits.
        const Reply meanwhile = login(kOtherPhone);
        QCOMPARE(meanwhile.status, 200);
        // The login was answered while the delayed request was still waiting, so the server does
        // not handle requests one at a time.
        QVERIFY(!delayedAnswered);
        client.join();
        QCOMPARE(delayed.status, 200);
        QVERIFY(delayed.elapsedMs >= 1500);
    }

    void requestCount_countsPathsWhateverTheAnswer() {
        QCOMPARE(m_server->requestCount("/api/v1/me"), 0);
        get("/api/v1/me");                           // 401
        get("/api/v1/me?lang=zh");                   // the query is not part of the path
        request(m_port, "POST", "/api/v1/me", "{}"); // 404, wrong method
        get("/__dev/requests?path=/api/v1/me");      // the controls are not counted
        // Three requests: the 401, the one with a query counted under its bare path, and the 404
        // for the wrong method. The /__dev/ request is left out.
        QCOMPARE(m_server->requestCount("/api/v1/me"), 3);
        QCOMPARE(m_server->requestCount("/__dev/requests"), 0);
        QCOMPARE(m_server->requestCount("/api/v1/sms/code"), 0);
    }

    void controls_rejectBadArguments() {
        // Paths must be absolute and may not name a control under /__dev/. A relative path or a
        // control path throws invalid_argument.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_server->failNext("api/v1/me", 500));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_server->failNext("/__dev/fail-next", 500));
        // 99 and 600 are refused as statuses, while the failNext rows use values from 300 to 503.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_server->failNext("/api/v1/me", 99));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_server->failNext("/api/v1/me", 600));
        // A count of zero or below, a negative delay, and an empty status are refused too.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_server->failNext("/api/v1/me", 500, 0));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_server->delayNext("/api/v1/me", -1));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_server->delayNext("/api/v1/me", 100, -2));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_server->setNewUserStatus(""));
        // Nothing was queued by the refused calls.
        QCOMPARE(get("/api/v1/me").status, 401);
    }

    void httpControls_rejectBadInput_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("fail: no path") << "/__dev/fail-next" << json({{"status", 500}});
        QTest::newRow("fail: relative path")
            << "/__dev/fail-next" << json({{"path", "api/v1/me"}, {"status", 500}});
        QTest::newRow("fail: control path")
            << "/__dev/fail-next" << json({{"path", "/__dev/expire-tokens"}, {"status", 500}});
        QTest::newRow("fail: no status") << "/__dev/fail-next" << json({{"path", "/api/v1/me"}});
        // A status written as text, and a fractional status such as 500.5, are refused even though
        // their value would be in range.
        QTest::newRow("fail: status as text")
            << "/__dev/fail-next" << json({{"path", "/api/v1/me"}, {"status", "500"}});
        QTest::newRow("fail: status 600")
            << "/__dev/fail-next" << json({{"path", "/api/v1/me"}, {"status", 600}});
        QTest::newRow("fail: fractional status")
            << "/__dev/fail-next" << json({{"path", "/api/v1/me"}, {"status", 500.5}});
        QTest::newRow("fail: count 0")
            << "/__dev/fail-next" << json({{"path", "/api/v1/me"}, {"status", 500}, {"count", 0}});
        QTest::newRow("fail: not JSON") << "/__dev/fail-next" << QByteArray("path=/api/v1/me");
        QTest::newRow("delay: no ms") << "/__dev/delay-next" << json({{"path", "/api/v1/me"}});
        QTest::newRow("delay: negative ms")
            << "/__dev/delay-next" << json({{"path", "/api/v1/me"}, {"ms", -5}});
        QTest::newRow("delay: count -1")
            << "/__dev/delay-next" << json({{"path", "/api/v1/me"}, {"ms", 5}, {"count", -1}});
        // An empty or missing status for new accounts is refused, matching the in-process check on
        // an empty string.
        QTest::newRow("new-user-status: empty") << "/__dev/new-user-status" << json({{"status", ""}});
        QTest::newRow("new-user-status: missing") << "/__dev/new-user-status" << json({});
    }
    void httpControls_rejectBadInput() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        const Reply reply = postRaw(path.toStdString(), body);
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.errorCode(), QStringLiteral("invalid_request"));
        QVERIFY(!reply.errorMessage().isEmpty());
        // Nothing was queued.
        QCOMPARE(get("/api/v1/me").status, 401);
        // The new-user status stayed at its default, so a refused status control did not change
        // it.
        QCOMPARE(login().string("status"), QStringLiteral("PendingProfile"));
    }

    void httpControls_requestsNeedsPath() {
        // Without a path query there is no count to report, so the request is refused as
        // invalid_request.
        const Reply reply = get("/__dev/requests");
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.errorCode(), QStringLiteral("invalid_request"));
    }

    // The stream's status and headers leave before its pause, its event after it.
    void slowStream_sendsHeadersBeforeThePause() {
        httplib::Client client("127.0.0.1", m_port);
        // cpp-httplib takes this value in seconds. Ten seconds is well above the 1500 ms pause, so
        // the read does not time out during it.
        client.set_read_timeout(10);
        QElapsedTimer timer;
        timer.start();
        qint64 headersAt = -1;
        int status = 0;
        std::string body;
        const httplib::Result result = client.Get(
            "/__dev/slow-stream?pause_ms=1500", httplib::Headers{},
            [&](const httplib::Response &response) {
                headersAt = timer.elapsed();
                status = response.status;
                return true;
            },
            [&](const char *data, size_t length) {
                body.append(data, length);
                return true;
            });
        QVERIFY(result);
        QCOMPARE(status, 200);
        // Headers within 1000 ms, while the whole exchange takes at least 1400 ms, which leaves
        // 100 ms of slack on the 1500 ms pause.
        QVERIFY2(headersAt >= 0 && headersAt < 1000, qPrintable(QString::number(headersAt)));
        QVERIFY2(timer.elapsed() >= 1400, qPrintable(QString::number(timer.elapsed())));
        // Exactly one server-sent event, sent only after the pause.
        QCOMPARE(body, std::string("data: after the pause\n\n"));
        // A negative or non-numeric pause_ms is refused with 400.
        QCOMPARE(get("/__dev/slow-stream?pause_ms=-1").status, 400);
        QCOMPARE(get("/__dev/slow-stream?pause_ms=soon").status, 400);
    }

    // --- executable ---

    void executable_printsUrlAndStopsOnSignal_data() {
        QTest::addColumn<int>("signal");
        // The third row starts the child with SIGINT already ignored. It passes only if the
        // executable sets up its own handling of SIGINT instead of keeping the disposition it
        // inherited.
        QTest::addColumn<bool>("startedIgnoringSigint"); // as a shell starts a background job

        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGINT, started as a background job") << int(SIGINT) << true;
    }
    void executable_printsUrlAndStopsOnSignal() {
        QFETCH(int, signal);
        QFETCH(bool, startedIgnoringSigint);

        QProcess process;
        // The modifier runs in the child before exec, and an ignored signal stays ignored across
        // exec, so the server starts the way a background job of a shell would.
        if (startedIgnoringSigint)
            process.setChildProcessModifier([] { ::signal(SIGINT, SIG_IGN); });
        process.start(QStringLiteral(QVL_DEVSERVER_EXE), {QStringLiteral("--port"), QStringLiteral("0")});
        // Port 0 lets the executable pick a free port. The URL line is the only way to learn which
        // one it chose.
        QVERIFY(process.waitForStarted(5000));
        // Both lines must arrive while the server keeps running: a buffered stdout would hold them back.
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        // Reads until two full lines have arrived or ten seconds have passed. The process keeps
        // running, so waiting for it to finish is no way to get its output.
        while (output.count('\n') < 2 && timer.elapsed() < 10000) {
            process.waitForReadyRead(100);
            output += process.readAllStandardOutput();
        }
        const QList<QByteArray> lines = output.split('\n');
        // Splitting after two newlines yields a third, possibly empty, element. For example,
        // "A\nB\n" splits into "A", "B" and "".
        QVERIFY2(lines.size() >= 3, output.constData());

        const QString firstLine = QString::fromUtf8(lines[0]);
        // The first line must be exactly this key and URL, with nothing else on the line, so a
        // script can read the port from it.
        static const QRegularExpression urlLine(
            QStringLiteral("^QVL_DEVSERVER_URL=http://127\\.0\\.0\\.1:(\\d+)$"));
        const QRegularExpressionMatch match = urlLine.match(firstLine);
        QVERIFY2(match.hasMatch(), qPrintable(firstLine));
        const QString codeLine = QString::fromUtf8(lines[1]);
        // The second line states the fixed code, and it must contain both the code and the Chinese
        // word the pattern checks for.
        QVERIFY2(codeLine.contains(QStringLiteral("246810")) && codeLine.contains(QStringLiteral("验证码")),
                 qPrintable(codeLine));

        const int port = match.captured(1).toInt();
        QVERIFY(port > 0);
        // A real login against the printed port, with the code as printed, proves the line names
        // the listening server.
        const Reply reply = request(port, "POST", "/api/v1/auth/login",
                                    json({{"phone", kPhone}, {"code", "246810"}, {"device_id", kDeviceId}}));
        QCOMPARE(reply.status, 200);

        // The signal must end the process normally, with exit code 0, rather than kill it. The
        // three data rows cover SIGTERM, SIGINT, and SIGINT while ignored from the start.
        QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

    void executable_rejectsBadArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("port not a number") << QStringList{"--port", "http"};
        // 70000 is above the highest TCP port, 65535, so it is refused like a non-number.
        QTest::newRow("port too large") << QStringList{"--port", "70000"};
        QTest::newRow("unknown option") << QStringList{"--verbose"};
        QTest::newRow("port without value") << QStringList{"--port"};
        QTest::newRow("companion pace not a number") << QStringList{"--companion-pace", "fast"};
        // The companion pace must be a number that is not negative.
        QTest::newRow("companion pace negative") << QStringList{"--companion-pace", "-1"};
    }
    void executable_rejectsBadArguments() {
        QFETCH(QStringList, arguments);
        QProcess process;
        process.start(QStringLiteral(QVL_DEVSERVER_EXE), arguments);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // Exit code 2 marks bad arguments, apart from the 1 for a refused state file. The empty
        // standard output shows that no URL line was printed before the refusal.
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardOutput().isEmpty());
    }
};

// Runs the tests with a QCoreApplication and no GUI. The moc file included below is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestDevServer)
#include "tst_devserver.moc"
