/*
 * Checks how WrongItem, WrongBookList, VariantsResponse, AnswerResultResponse and
 * QuestionSnapshot::Option decode from snake_case JSON through JsonReader. fullEntry() and
 * fullAnswer() build complete samples, and patched() makes copies of them that differ by one key.
 * The presence test runs a decoder stored in a data column over each copy and records whether
 * JsonDecodeError was thrown. The other tests compare decoded fields with the samples, check that
 * absent nested records stay empty, and check that 64-bit ids keep all their digits.
 */
#include "WrongBookModels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

namespace {

// An undefined value. Passed to patched(), it removes the key. QJsonValue() instead stores an
// explicit null, so each field can be tested both ways.
const QJsonValue missing(QJsonValue::Undefined);

// QJsonDocument::fromJson yields a null document on a parse error, and object() of that is empty.
// A malformed literal would therefore show up as failed expectations, not as an error here.
QJsonObject object(const QByteArray &json) {
    return QJsonDocument::fromJson(json).object();
}

// An entry with every field, and keys the client must ignore.
QJsonObject fullEntry() {
    // Carries the nested error_layers and question records, so dotted paths given to patched()
    // have objects to descend into.
    return object(
        R"({"wrong_item_id":42,"question_id":900113,"kp_code":"math-g7a-c1-01","kp_name":"正数和负数",
        "state":"active","correct_streak":1,"next_review_at":"2026-03-02T08:00:00Z","due":true,
        "error_layers":{"knowledge":"概念","method":"方法","misconception":"误区","tags":["正数","负数"],
                        "corrected_by_user":false,"weight":3},
        "question":{"qtype":"single_choice","stem":{"text":"下列各数中，是负数的是（  ）"},
                    "options":[{"label":"A","text":"0"},{"label":"B","text":"-2"}]},
        "source":"practice","created_at":"2026-03-01T08:00:00Z","extra":"ignored"})");
}

// An answer with correct_answer, solution and a whole fullEntry() as wrong_item. Dotted paths such
// as wrong_item.state can then break one nested record at a time.
QJsonObject fullAnswer() {
    return QJsonObject{{"question_id", 7},
                       {"correct", false},
                       {"correct_answer", QJsonObject{{"value", "C"}}},
                       {"solution", QJsonObject{{"steps", QJsonArray{"第一步", "第二步"}}}},
                       {"wrong_item", fullEntry()}};
}

// Returns a copy of json with one key changed. For "question.stem" it splits at the first dot,
// recurses into the "question" object with "stem", and puts the result back. A head that is not an
// object reads as an empty one, so the path gets created. At the last key, an undefined value
// removes the key; any other value, null included, is stored.
QJsonObject patched(QJsonObject json, const QString &path, const QJsonValue &value) {
    const qsizetype dot = path.indexOf(u'.');
    if (dot >= 0) {
        const QString head = path.left(dot);
        json.insert(head, patched(json.value(head).toObject(), path.mid(dot + 1), value));
        return json;
    }
    if (value.isUndefined())
        json.remove(path);
    else
        json.insert(path, value);
    return json;
}

using Decode = std::function<void(const QJsonObject &)>;

template <typename T>
Decode decoderOf() {
    // Gives every record type the same callable signature, so rows for different types can share
    // one data column. The decoded value is dropped; only whether fromJson throws matters.
    return [](const QJsonObject &json) { T::fromJson(JsonReader(json, JsonKeys::FromSnakeCase)); };
}

// Decodes one WrongItem with snake_case keys. Any JsonDecodeError reaches the calling test
// uncaught.
WrongItem entry(const QJsonObject &json) {
    return WrongItem::fromJson(JsonReader(json, JsonKeys::FromSnakeCase));
}

} // namespace

// Registers the std::function type so that QTest::addColumn and QFETCH can carry a decoder.
Q_DECLARE_METATYPE(Decode)

class TestWrongBookModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Checks the key mapping field by field, including values inside the nested error_layers and
    // question records. Each nested record is dereferenced only after QVERIFY has confirmed it is
    // present.
    void fullEntryDecodesEveryField() {
        const WrongItem item = entry(fullEntry());
        QCOMPARE(item.wrongItemId, 42);
        QCOMPARE(item.questionId, std::optional<qint64>(900113));
        QCOMPARE(item.kpCode, QStringLiteral("math-g7a-c1-01"));
        QCOMPARE(item.kpName, QStringLiteral("正数和负数"));
        QCOMPARE(item.state, QStringLiteral("active"));
        QCOMPARE(item.correctStreak, 1);
        QCOMPARE(item.nextReviewAt, std::optional<QString>("2026-03-02T08:00:00Z"));
        QVERIFY(item.due);
        QVERIFY(item.errorLayers);
        QCOMPARE(item.errorLayers->misconception, std::optional<QString>("误区"));
        QCOMPARE(item.errorLayers->tags, std::optional<QStringList>({"正数", "负数"}));
        QCOMPARE(item.errorLayers->correctedByUser, std::optional<bool>(false));
        QVERIFY(item.question);
        QCOMPARE(item.question->qtype, std::optional<QString>("single_choice"));
        // The full sample has two options, so options is engaged and at(1) is the option with text
        // "-2".
        QCOMPARE(item.question->options->size(), 2);
        QCOMPARE(item.question->options->at(1).text, std::optional<QString>("-2"));
        QCOMPARE(item.source, std::optional<QString>("practice"));
        QCOMPARE(item.createdAt, std::optional<QString>("2026-03-01T08:00:00Z"));
    }

    // Which fields a record needs: one change to a valid record, and whether it still decodes.
    void presence_data() {
        QTest::addColumn<Decode>("decode");
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("decodes");

        const Decode item = decoderOf<WrongItem>();
        const QJsonObject full = fullEntry();
        QTest::newRow("entry, full") << item << full << true;
        // Required fields: both a removed key and an explicit null must fail, so null never counts
        // as present.
        for (const char *field : {"wrong_item_id", "kp_code", "kp_name", "state", "correct_streak", "due"}) {
            QTest::addRow("entry without %s", field) << item << patched(full, field, missing) << false;
            QTest::addRow("entry with null %s", field) << item << patched(full, field, QJsonValue()) << false;
        }
        // Optional fields: both a removed key and an explicit null decode.
        for (const char *field :
             {"question_id", "next_review_at", "error_layers", "question", "source", "created_at"}) {
            QTest::addRow("entry without %s", field) << item << patched(full, field, missing) << true;
            QTest::addRow("entry with null %s", field) << item << patched(full, field, QJsonValue()) << true;
        }
        // Types are strict. A number written as text, a fractional streak and a number for a
        // boolean are all refused rather than converted.
        QTest::newRow("streak as text") << item << patched(full, "correct_streak", "1") << false;
        QTest::newRow("streak with a fraction") << item << patched(full, "correct_streak", 1.5) << false;
        QTest::newRow("due as number") << item << patched(full, "due", 1) << false;
        QTest::newRow("id as text") << item << patched(full, "wrong_item_id", "42") << false;
        // An optional field may be absent, but when present it must still have its type.
        QTest::newRow("optional of the wrong type") << item << patched(full, "source", 3) << false;
        QTest::newRow("question as text") << item << patched(full, "question", "题") << false;
        // Every part of the question record is optional, down to a question that is an empty
        // object.
        QTest::newRow("question without stem") << item << patched(full, "question.stem", missing) << true;
        QTest::newRow("stem without text") << item << patched(full, "question.stem", QJsonObject{}) << true;
        QTest::newRow("question, empty object") << item << patched(full, "question", QJsonObject{}) << true;
        // An array field given as an object fails rather than reading as absent.
        QTest::newRow("options as object")
            << item << patched(full, "question.options", QJsonObject{}) << false;
        QTest::newRow("layers, empty object") << item << patched(full, "error_layers", QJsonObject{}) << true;
        // Element types inside arrays are checked as well as the array itself.
        QTest::newRow("tag not text") << item << patched(full, "error_layers.tags", QJsonArray{1}) << false;
        QTest::newRow("corrected as text")
            << item << patched(full, "error_layers.corrected_by_user", "false") << false;

        // A list needs its items key, and one bad entry fails the whole list instead of being
        // skipped.
        const Decode list = decoderOf<WrongBookList>();
        QTest::newRow("list, empty") << list << object(R"({"items":[]})") << true;
        QTest::newRow("list without items") << list << QJsonObject{} << false;
        QTest::newRow("list, one entry lacks kp_name")
            << list << QJsonObject{{"items", QJsonArray{full, patched(full, "kp_name", missing)}}} << false;

        // Variant items are light records: question_id alone is enough, and extra keys such as
        // options are decoded. An item without question_id fails.
        const Decode variants = decoderOf<VariantsResponse>();
        const QJsonObject someVariants = object(
            R"({"wrong_item_id":5,"items":[{"question_id":1},{"question_id":2,"options":[{"text":"x"}]}],)"
            R"("insufficient":true})");
        QTest::newRow("variants") << variants << someVariants << true;
        for (const char *field : {"wrong_item_id", "items", "insufficient"})
            QTest::addRow("variants without %s", field)
                << variants << patched(someVariants, field, missing) << false;
        QTest::newRow("variant without id")
            << variants << patched(someVariants, "items", QJsonArray{QJsonObject{{"qtype", "x"}}}) << false;

        const Decode answer = decoderOf<AnswerResultResponse>();
        // The bare answer has only the two required keys. A broken wrong_item inside an otherwise
        // full answer fails the whole answer.
        QTest::newRow("answer, full") << answer << fullAnswer() << true;
        QTest::newRow("answer, bare") << answer << object(R"({"question_id":7,"correct":true})") << true;
        for (const char *field : {"question_id", "correct"})
            QTest::addRow("answer without %s", field)
                << answer << patched(fullAnswer(), field, missing) << false;
        QTest::newRow("answer with a broken entry")
            << answer << patched(fullAnswer(), "wrong_item.state", missing) << false;
        QTest::newRow("answer value not text")
            << answer << patched(fullAnswer(), "correct_answer.value", 3) << false;
        QTest::newRow("answer, empty solution")
            << answer << patched(fullAnswer(), "solution", QJsonObject{}) << true;
        QTest::newRow("step not text")
            << answer << patched(fullAnswer(), "solution.steps", QJsonArray{"一", QJsonValue()}) << false;
    }
    // Only JsonDecodeError counts as a refusal. Any other exception escapes the slot and fails the
    // row outright.
    void presence() {
        QFETCH(Decode, decode);
        QFETCH(QJsonObject, json);
        QFETCH(bool, decodes);
        bool decoded = true;
        try {
            decode(json);
        } catch (const JsonDecodeError &) {
            decoded = false;
        }
        QCOMPARE(decoded, decodes);
    }

    // An option may carry either field alone; the other reads as absent.
    void optionWithOneField_data() {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<std::optional<QString>>("label");
        QTest::addColumn<std::optional<QString>>("text");
        QTest::newRow("label only") << QJsonObject{{"label", "A"}} << std::optional<QString>("A")
                                    << std::optional<QString>();
        QTest::newRow("text only") << QJsonObject{{"text", "-2"}} << std::optional<QString>()
                                   << std::optional<QString>("-2");
        // An explicit null label reads the same as a missing one.
        QTest::newRow("null label") << QJsonObject{{"label", QJsonValue()}, {"text", "1"}}
                                    << std::optional<QString>() << std::optional<QString>("1");
    }
    // Decodes the nested option type directly, with no enclosing question record.
    void optionWithOneField() {
        QFETCH(QJsonObject, json);
        QFETCH(std::optional<QString>, label);
        QFETCH(std::optional<QString>, text);
        const QuestionSnapshot::Option option =
            QuestionSnapshot::Option::fromJson(JsonReader(json, JsonKeys::FromSnakeCase));
        QCOMPARE(option.label, label);
        QCOMPARE(option.text, text);
    }

    // The snake_case keys of the nested records reach their fields; absent parts stay absent.
    void answerFieldsAndAbsentParts() {
        const AnswerResultResponse full =
            AnswerResultResponse::fromJson(JsonReader(fullAnswer(), JsonKeys::FromSnakeCase));
        QCOMPARE(full.questionId, 7);
        QVERIFY(!full.correct);
        QCOMPARE(full.correctAnswer->value, std::optional<QString>("C"));
        QCOMPARE(full.solution->steps, std::optional<QStringList>({"第一步", "第二步"}));
        QVERIFY(full.wrongItem);
        // Compares with an entry decoded on its own, so WrongItem's equality covers the whole
        // nested record the answer carries.
        QCOMPARE(*full.wrongItem, entry(fullEntry()));

        const AnswerResultResponse bare = AnswerResultResponse::fromJson(
            JsonReader(object(R"({"question_id":7,"correct":true})"), JsonKeys::FromSnakeCase));
        QVERIFY(bare.correct);
        // Absent nested records leave their optionals disengaged rather than holding
        // default-constructed records.
        QVERIFY(!bare.correctAnswer && !bare.solution && !bare.wrongItem);
    }

    // Ids beyond 2^53 arrive exactly: a double would read 9007199254740993 as ...992.
    void idsAreExact64BitIntegers() {
        const QByteArray body =
            R"({"wrong_item_id":9007199254740993,"items":[{"question_id":-9007199254740993}],)"
            R"("insufficient":false})";
        // Reads the raw bytes with JsonReader::parse instead of going through a QJsonObject. Both
        // the positive id and the negative one are compared with exact 64-bit literals.
        const VariantsResponse variants =
            VariantsResponse::fromJson(JsonReader::parse(body, JsonKeys::FromSnakeCase));
        QCOMPARE(variants.wrongItemId, Q_INT64_C(9007199254740993));
        QCOMPARE(variants.items.first().questionId, Q_INT64_C(-9007199254740993));
    }
};

// Runs the test class without creating a GUI application object.
QTEST_GUILESS_MAIN(TestWrongBookModels)
#include "tst_wrongbookmodels.moc"
