/*
 * Checks JsonReader against tables of inputs: snake_case and camelCase key conversion, strict
 * typed getters that throw JsonDecodeError, optional and required fields, nested objects and lists
 * under key conversion, bodies that are not objects, and parseArray's bounded read of an array's
 * first rows. Each *_data slot fills a table, and QTest runs the slot of the same name once per
 * row, which reads that row's values with QFETCH. Every reader is built through parse.
 */
#include "JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

class TestJsonReader : public QObject {
    Q_OBJECT

private:
    // Defaults to JsonKeys::AsIs, so keys must match the body exactly; only the nested-object test
    // passes FromSnakeCase.
    static JsonReader reader(const QByteArray &body, JsonKeys keys = JsonKeys::AsIs) {
        return JsonReader::parse(body, keys);
    }

private Q_SLOTS:
    // Rows require that every word is lower-cased and each word after the first is capitalised, as
    // "USER_ID" gives "userId", while leading and trailing underscores are kept.
    void snakeCaseKeys_data() {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("field");
        QTest::newRow("two words") << "user_id"
                                   << "userId";
        QTest::newRow("three words") << "refresh_expires_in"
                                     << "refreshExpiresIn";
        QTest::newRow("already camel") << "userId"
                                       << "userId";
        QTest::newRow("one word") << "status"
                                  << "status";
        QTest::newRow("upper case words") << "USER_ID"
                                          << "userId";
        QTest::newRow("leading and trailing underscores stay") << "_user_id_"
                                                               << "_userId_";
        // The empty word between the two underscores disappears, and the next word is still
        // capitalised.
        QTest::newRow("doubled underscore") << "a__b"
                                            << "aB";
        QTest::newRow("only underscores") << "___"
                                          << "___";
        QTest::newRow("empty") << ""
                               << "";
    }
    void snakeCaseKeys() {
        QFETCH(QString, wire);
        QFETCH(QString, field);
        QCOMPARE(JsonReader::fromSnakeCase(wire), field);
    }

    // A row with ok false must throw; its value column is never read.
    void integers_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");
        QTest::newRow("whole") << QByteArray("42") << true << qint64(42);
        QTest::newRow("negative") << QByteArray("-7") << true << qint64(-7);
        QTest::newRow("whole written as double") << QByteArray("5.0") << true << qint64(5);
        // 9007199254740993 is 2^53 + 1, which a double rounds to ...992, so the expected exact
        // value rules out reading through double.
        QTest::newRow("beyond 2^53 keeps every digit")
            << QByteArray("9007199254740993") << true << qint64(9007199254740993LL);
        QTest::newRow("int64 max") << QByteArray("9223372036854775807") << true
                                   << std::numeric_limits<qint64>::max();
        QTest::newRow("int64 min") << QByteArray("-9223372036854775808") << true
                                   << std::numeric_limits<qint64>::min();
        QTest::newRow("just above int64 max") << QByteArray("9223372036854775808") << false << qint64(0);
        QTest::newRow("just below int64 min") << QByteArray("-9223372036854775809") << false << qint64(0);
        // As a double this rounds to -2^63, because doubles there are 2048 apart and it is only
        // 1000 away, so a double-based range check would wrongly accept it.
        QTest::newRow("1000 below int64 min") << QByteArray("-9223372036854776808") << false << qint64(0);
        QTest::newRow("fraction") << QByteArray("5.5") << false << qint64(0);
        QTest::newRow("beyond int64") << QByteArray("1e30") << false << qint64(0);
        QTest::newRow("far below int64") << QByteArray("-1e30") << false << qint64(0);
        QTest::newRow("numeric text") << QByteArray("\"5\"") << false << qint64(0);
        QTest::newRow("boolean") << QByteArray("true") << false << qint64(0);
        QTest::newRow("null") << QByteArray("null") << false << qint64(0);
    }
    void integers() {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        // Each row's text becomes the value of field "n", so one body template serves every row.
        const JsonReader json_ = reader("{\"n\":" + json + "}");
        if (ok) {
            QCOMPARE(json_.int64(QStringLiteral("n")), value);
        } else {
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json_.int64(QStringLiteral("n")));
        }
    }

    void typesAreExact_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("kind");
        QTest::newRow("number as bool") << QByteArray(R"({"v":1})") << "bool";
        QTest::newRow("text as bool") << QByteArray(R"({"v":"true"})") << "bool";
        QTest::newRow("number as text") << QByteArray(R"({"v":5})") << "string";
        QTest::newRow("text as number") << QByteArray(R"({"v":"1.5"})") << "number";
        QTest::newRow("array as object") << QByteArray(R"({"v":[]})") << "object";
        QTest::newRow("object as array") << QByteArray(R"({"v":{}})") << "array";
        // 2147483648 is 2^31, one above the int32 maximum, so int32 must refuse a number that
        // int64 would accept.
        QTest::newRow("int32 overflow") << QByteArray(R"({"v":2147483648})") << "int32";
    }
    void typesAreExact() {
        QFETCH(QByteArray, body);
        QFETCH(QString, kind);
        const JsonReader json = reader(body);
        const QString v = QStringLiteral("v");
        // Only the "int32" row reaches the final else, because every other kind is matched above
        // it.
        if (kind == u"bool")
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json.boolean(v));
        else if (kind == u"string")
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json.string(v));
        else if (kind == u"number")
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json.number(v));
        else if (kind == u"object")
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json.object(v));
        else if (kind == u"array")
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json.array(v));
        else
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json.int32(v));
    }

    void optionalFields() {
        // The body covers a present string, an explicit null and a wrongly typed value, while
        // "missing" is absent from the body altogether.
        const JsonReader json = reader(R"({"present":"x","nothing":null,"wrong":5})");
        QCOMPARE(json.optString(QStringLiteral("present")), std::optional<QString>(QStringLiteral("x")));
        QCOMPARE(json.optString(QStringLiteral("nothing")), std::nullopt);
        QCOMPARE(json.optString(QStringLiteral("missing")), std::nullopt);
        // Optional means "may be absent", not "may be anything".
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json.optString(QStringLiteral("wrong")));
        // Required fields refuse both absence and null.
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json.string(QStringLiteral("nothing")));
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, json.string(QStringLiteral("missing")));
    }

    void snakeCaseReaderFindsFieldsAndNestedObjects() {
        const JsonReader json =
            reader(R"({"user_id":7,"last_path":{"path_id":3,"items":[{"item_name":"a"}]}})",
                   JsonKeys::FromSnakeCase);
        QCOMPARE(json.int64(QStringLiteral("userId")), 7);
        // Under FromSnakeCase, only the converted name answers, and the wire spelling is no longer
        // found.
        QVERIFY(!json.has(QStringLiteral("user_id")));
        // The nested reader and each list element keep the parent's key conversion, as "pathId"
        // and "itemName" show.
        const JsonReader nested = json.object(QStringLiteral("lastPath"));
        QCOMPARE(nested.int64(QStringLiteral("pathId")), 3);
        // list hands each element to the lambda as a JsonReader and collects the results in array
        // order.
        const auto names = nested.list(QStringLiteral("items"), [](const JsonReader &item) {
            return item.string(QStringLiteral("itemName"));
        });
        QCOMPARE(names, QStringList{QStringLiteral("a")});
    }

    void listErrorsNameTheElement() {
        const JsonReader json = reader(R"({"items":[{"name":"a"},{"name":3}]})");
        try {
            json.list(QStringLiteral("items"),
                      [](const JsonReader &item) { return item.string(QStringLiteral("name")); });
            QFAIL("a wrongly typed element must fail the list");
        } catch (const JsonDecodeError &error) {
            // The path joins the array key, the element index in brackets and the inner key:
            // element 1's "name" is 3, giving "items[1].name".
            QCOMPARE(error.path(), QStringLiteral("items[1].name"));
        }
        // An element that is not an object cannot become a JsonReader, so list must throw whatever
        // the lambda returns.
        const JsonReader scalars = reader(R"({"items":[1]})");
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError,
                                 scalars.list(QStringLiteral("items"), [](const JsonReader &) { return 0; }));
    }

    void bodiesThatAreNotObjects_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not json") << QByteArray("<html>");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("scalar") << QByteArray("3");
    }
    void bodiesThatAreNotObjects() {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, JsonReader::parse(body, JsonKeys::AsIs));
    }

    // An array read no further than its first rows: what is read is what a whole read would give for them,
    // whatever the elements hold; the whole body must still be JSON, and an array.
    void arrayHead_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qsizetype>("maxRows");
        QTest::addColumn<QByteArray>("kept"); // compact JSON; "fails" for a JsonDecodeError
        // Three elements with two asked for keep the first two, and compact output drops the
        // spaces.
        QTest::newRow("cut") << QByteArray("[1, 2, 3]") << qsizetype(2) << QByteArray("[1,2]");
        QTest::newRow("exactly as many") << QByteArray("[1,2]") << qsizetype(2) << QByteArray("[1,2]");
        QTest::newRow("fewer") << QByteArray(" [ 1 ] ") << qsizetype(5) << QByteArray("[1]");
        // Zero rows asked still yields an empty array, not an error.
        QTest::newRow("none asked") << QByteArray("[1,2]") << qsizetype(0) << QByteArray("[]");
        QTest::newRow("empty") << QByteArray("[ ]") << qsizetype(1) << QByteArray("[]");
        // Strings hold commas, brackets, braces and an escaped quote that must not be taken for
        // structure, so exactly two elements are kept and "b" is dropped.
        QTest::newRow("commas and brackets in strings")
            << QByteArray("[\"a,]\\\"},[\", {\"k\":\"],\"}, \"b\"]") << qsizetype(2)
            << QByteArray("[\"a,]\\\"},[\",{\"k\":\"],\"}]");
        QTest::newRow("nested") << QByteArray(R"([[1,2],{"a":[3,{"b":4}]},5])") << qsizetype(2)
                                << QByteArray(R"([[1,2],{"a":[3,{"b":4}]}])");
        // Every other array is read no further than the longest list the app keeps.
        const QByteArray ones = QByteArray("1,").repeated(JsonReader::maxArrayRows) + "1";
        // ones holds maxArrayRows + 1 ones, and chopped(2) removes the last ",1", so the inner
        // array keeps maxArrayRows. For example, with a limit of 3 the body has "1,1,1,1" and the
        // kept array has "1,1,1", even though the outer cut is 1.
        QTest::newRow("an array inside, past the most read")
            << "[{\"a\":[" + ones + "]},2]" << qsizetype(1) << "[{\"a\":[" + ones.chopped(2) + "]}]";
        // "2." is malformed JSON in a row that is never kept, so the whole body is still checked.
        QTest::newRow("malformed past the cut")
            << QByteArray("[1, 2, 2.]") << qsizetype(1) << QByteArray("fails");
        QTest::newRow("unclosed") << QByteArray("[1, 2") << qsizetype(1) << QByteArray("fails");
        // A top-level object fails even though it contains an array.
        QTest::newRow("object") << QByteArray(R"({"a":[1,2]})") << qsizetype(1) << QByteArray("fails");
        QTest::newRow("scalar") << QByteArray("3") << qsizetype(1) << QByteArray("fails");
    }
    void arrayHead() {
        QFETCH(QByteArray, body);
        QFETCH(qsizetype, maxRows);
        QFETCH(QByteArray, kept);
        // "fails" is a marker in the kept column; no real compact array equals it.
        if (kept == "fails") {
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError,
                                     JsonReader::parseArray(body, maxRows, QStringLiteral("x")));
            return;
        }
        // Comparing compact serialisations makes the input's spacing irrelevant, as in the " [ 1 ]
        // " row.
        QCOMPARE(QJsonDocument(JsonReader::parseArray(body, maxRows, QStringLiteral("x")))
                     .toJson(QJsonDocument::Compact),
                 kept);
    }

    void snakeCaseWriting_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("wire");
        QTest::newRow("camel") << "refreshToken"
                               << "refresh_token";
        QTest::newRow("plain") << "phone"
                               << "phone";
        QTest::newRow("three words") << "accessExpiresAt"
                                     << "access_expires_at";
    }
    void snakeCaseWriting() {
        QFETCH(QString, field);
        QFETCH(QString, wire);
        QCOMPARE(JsonWriter::toSnakeCase(field), wire);
        // Each row must convert both ways, so toSnakeCase and fromSnakeCase invert each other on
        // these names.
        QCOMPARE(JsonReader::fromSnakeCase(wire), field);
    }
};

// Runs the tests without a GUI application; the moc include below is needed because Q_OBJECT is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestJsonReader)
#include "tst_jsonreader.moc"
