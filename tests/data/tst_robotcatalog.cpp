/*
 * Checks RobotCatalog in four areas: decoding the service's catalog JSON, the built-in catalog, id
 * lookups with their fallbacks, and the hexColor parser along with equality and hashing. The
 * decoding tests start from wireCatalog, a complete valid answer, and change it with an Edit. Each
 * row must then either still decode or make decode throw JsonDecodeError for the whole catalog.
 * The lookup tests build small catalogs directly with catalogWith and the record helpers, without
 * any JSON. The hexColor rows pair an input text with its expected 24-bit RGB value.
 */
#include "RobotCatalog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

namespace {

// The helpers below build wire objects with the service's snake_case keys, such as tts_locale and
// default_voice.
QJsonObject language(const QString &code, const QString &label, const QString &ttsLocale) {
    return {{"code", code}, {"label", label}, {"tts_locale", ttsLocale}};
}

// pitch and rate default to 1.0. The label comes from the id, for example "v1 label", so
// decodesEveryField can check that each field was read.
QJsonObject voice(const QString &id, double pitch = 1.0, double rate = 1.0) {
    return {{"id", id}, {"label", id + QStringLiteral(" label")}, {"pitch", pitch}, {"rate", rate}};
}

// Every robot shares the same colours, shape and accessory; only the id, the name and the default
// voice differ.
QJsonObject robot(const QString &id, const QString &defaultVoice = QStringLiteral("v1")) {
    return {{"id", id},
            {"name", id + QStringLiteral(" name")},
            {"color", "#112233"},
            {"accent", "#445566"},
            {"shape", "round"},
            {"accessory", "antenna"},
            {"default_voice", defaultVoice}};
}

// The greeting and label come from the id, so a test can tell the decoded scenes apart.
QJsonObject scene(const QString &id, const QString &robotId) {
    return {{"id", id},
            {"label", id + QStringLiteral(" label")},
            {"robot", robotId},
            {"greeting", QStringLiteral("hello from ") + id},
            {"prompts", QJsonArray{"p1", "p2"}}};
}

// A complete catalog answer as the service sends it.
QJsonObject wireCatalog() {
    // Holds two entries in each list and a models object. default_scene names the second scene, so
    // a decoder that simply takes the first scene would not pass.
    return {
        {"default_scene", "companion"},
        {"languages", QJsonArray{language("en-US", "English", "en-US"), language("zh-CN", "中文", "zh-CN")}},
        {"voices", QJsonArray{voice("v1", 1.2, 0.9), voice("v2")}},
        {"robots", QJsonArray{robot("r1"), robot("r2", "v2")}},
        {"scenes", QJsonArray{scene("home", "r1"), scene("companion", "r2")}},
        {"models", QJsonObject{{"local", true}, {"cloud", false}}}};
}

// Compact JSON is enough, because decode is given only bytes.
QByteArray bytes(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

using Edit = std::function<void(QJsonObject &)>;

// Applies `edit` to the element `index` of the array under `key`.
Edit inArray(const QString &key, int index, std::function<void(QJsonObject &)> edit) {
    // Qt JSON containers are values, so the array and the element are edited as copies. They are
    // then written back with replace and insert; without both steps the edit would be lost.
    return [=](QJsonObject &root) {
        QJsonArray items = root.value(key).toArray();
        QJsonObject item = items.at(index).toObject();
        edit(item);
        items.replace(index, item);
        root.insert(key, items);
    };
}

// Languages, voices and models stay default-constructed; only scenes, robots and the default scene
// matter to the lookups.
RobotCatalog catalogWith(QList<RobotCatalog::Scene> scenes, QList<RobotCatalog::Robot> robots,
                         QString defaultScene = QStringLiteral("companion")) {
    RobotCatalog catalog;
    catalog.defaultScene = defaultScene;
    catalog.scenes = std::move(scenes);
    catalog.robots = std::move(robots);
    return catalog;
}

// The label equals the id, the greeting is "hi" and there are no prompts.
RobotCatalog::Scene sceneRecord(const QString &id, const QString &robotId) {
    return {id, id, robotId, QStringLiteral("hi"), {}};
}

RobotCatalog::Robot robotRecord(const QString &id) {
    return {id, id, "#000000", "#FFFFFF", "round", "antenna", "v"};
}

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestRobotCatalog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- decoding

    void decodesEveryField() {
        // Comparing one element from each list checks field order and types across all nested
        // records.
        const RobotCatalog catalog = RobotCatalog::decode(bytes(wireCatalog()));
        QCOMPARE(catalog.defaultScene, QStringLiteral("companion"));
        QCOMPARE(catalog.languages.size(), 2);
        QCOMPARE(catalog.languages[0], (RobotCatalog::Language{"en-US", "English", "en-US"}));
        // The field order is id, label, pitch, rate, so 1.2 is the pitch and 0.9 the rate.
        QCOMPARE(catalog.voices[0], (RobotCatalog::Voice{"v1", "v1 label", 1.2, 0.9}));
        QCOMPARE(catalog.robots[1],
                 (RobotCatalog::Robot{"r2", "r2 name", "#112233", "#445566", "round", "antenna", "v2"}));
        QCOMPARE(catalog.scenes[0].prompts, (QStringList{"p1", "p2"}));
        QCOMPARE(catalog.scenes[1].greeting, QStringLiteral("hello from companion"));
        QVERIFY(catalog.models.has_value());
        QCOMPARE(catalog.models->local, true);
        QCOMPARE(catalog.models->cloud, false);
    }

    void acceptedVariants_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("hasModels");
        // models is optional: a missing key and a null both decode as nullopt.
        QTest::newRow("no models key") << Edit([](QJsonObject &o) { o.remove("models"); }) << false;
        QTest::newRow("models null") << Edit([](QJsonObject &o) { o.insert("models", QJsonValue::Null); })
                                     << false;
        // Unknown keys are ignored both at the top level and inside list elements.
        QTest::newRow("unknown keys ignored") << Edit([](QJsonObject &o) {
            o.insert("extra", 1);
            inArray("robots", 0, [](QJsonObject &r) { r.insert("mood", "happy"); })(o);
        }) << true;
        // Empty robot and scene lists still decode, even though default_scene then names no scene.
        QTest::newRow("empty lists decode") << Edit([](QJsonObject &o) {
            o.insert("robots", QJsonArray{});
            o.insert("scenes", QJsonArray{});
        }) << true;
        // A whole-number pitch is accepted where a double is expected.
        QTest::newRow("whole-number pitch")
            << inArray("voices", 0, [](QJsonObject &v) { v.insert("pitch", 2); }) << true;
    }
    void acceptedVariants() {
        QFETCH(Edit, edit);
        QFETCH(bool, hasModels);
        QJsonObject body = wireCatalog();
        edit(body);
        const RobotCatalog catalog = RobotCatalog::decode(bytes(body));
        // Reaching this compare means the row decoded without throwing; models is the one field
        // the rows change on purpose.
        QCOMPARE(catalog.models.has_value(), hasModels);
    }

    void rejectsWholeCatalog_data() {
        QTest::addColumn<Edit>("edit");
        // default_scene is required, and a null counts as missing.
        QTest::newRow("no default_scene") << Edit([](QJsonObject &o) { o.remove("default_scene"); });
        QTest::newRow("default_scene null")
            << Edit([](QJsonObject &o) { o.insert("default_scene", QJsonValue::Null); });
        QTest::newRow("no voices") << Edit([](QJsonObject &o) { o.remove("voices"); });
        QTest::newRow("scenes not an array")
            << Edit([](QJsonObject &o) { o.insert("scenes", QJsonObject{}); });
        // Once models is present, both flags are required and must be JSON booleans; 1 does not
        // count as true.
        QTest::newRow("models without cloud") << Edit([](QJsonObject &o) {
            o.insert("models", QJsonObject{{"local", true}});
        });
        QTest::newRow("models local as 1") << Edit([](QJsonObject &o) {
            o.insert("models", QJsonObject{{"local", 1}, {"cloud", false}});
        });
        QTest::newRow("models as text") << Edit([](QJsonObject &o) { o.insert("models", "none"); });
        // A single bad element, here the second robot, rejects the whole catalog instead of being
        // skipped.
        QTest::newRow("robot without accessory")
            << inArray("robots", 1, [](QJsonObject &r) { r.remove("accessory"); });
        QTest::newRow("robot without default_voice")
            << inArray("robots", 0, [](QJsonObject &r) { r.remove("default_voice"); });
        // Only the snake_case wire key is read, so the same value under its camelCase name counts
        // as missing.
        QTest::newRow("camelCase key instead of the wire key") << inArray(
            "robots", 0, [](QJsonObject &r) { r.insert("defaultVoice", r.take("default_voice")); });
        QTest::newRow("pitch as text")
            << inArray("voices", 0, [](QJsonObject &v) { v.insert("pitch", "1.0"); });
        QTest::newRow("label as number")
            << inArray("languages", 0, [](QJsonObject &l) { l.insert("label", 5); });
        QTest::newRow("no tts_locale")
            << inArray("languages", 1, [](QJsonObject &l) { l.remove("tts_locale"); });
        // A list of strings fails if any single item is of another type.
        QTest::newRow("prompt as number") << inArray("scenes", 0, [](QJsonObject &s) {
            s.insert("prompts", QJsonArray{"a", 3});
        });
        QTest::newRow("scene element not an object")
            << Edit([](QJsonObject &o) { o.insert("scenes", QJsonArray{"home"}); });
    }
    void rejectsWholeCatalog() {
        QFETCH(Edit, edit);
        QJsonObject body = wireCatalog();
        edit(body);
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, RobotCatalog::decode(bytes(body)));
    }

    void rejectsBodiesThatAreNotObjects_data() {
        QTest::addColumn<QByteArray>("body");
        // An empty body, a top-level array and non-JSON text are all refused before any field is
        // read.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("html") << QByteArray("<html></html>");
    }
    void rejectsBodiesThatAreNotObjects() {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, RobotCatalog::decode(body));
    }

    // --- the built-in catalog

    void builtInIsMadeOnce() { QCOMPARE(&RobotCatalog::builtIn(), &RobotCatalog::builtIn()); }

    // The built-in catalog has no models value, unlike a decoded catalog that carries one.
    void builtInContents() {
        const RobotCatalog &c = RobotCatalog::builtIn();
        QCOMPARE(c.defaultScene, QStringLiteral("companion"));
        QVERIFY(!c.models.has_value());
        QStringList codes, locales, voices, robots, scenes, sceneRobots;
        for (const auto &l : c.languages) {
            codes << l.code;
            locales << l.ttsLocale;
        }
        for (const auto &v : c.voices)
            voices << v.id;
        for (const auto &r : c.robots)
            robots << r.id;
        for (const auto &s : c.scenes) {
            scenes << s.id;
            sceneRobots << s.robot;
        }
        // Language code and TTS locale match for every entry except yue-HK, whose locale is zh-HK.
        QCOMPARE(codes, (QStringList{"zh-CN", "en-US", "yue-HK", "ja-JP"}));
        QCOMPARE(locales, (QStringList{"zh-CN", "en-US", "zh-HK", "ja-JP"}));
        QCOMPARE(voices, (QStringList{"warm_girl", "bright_boy", "calm_teacher", "robot"}));
        QCOMPARE(robots, (QStringList{"lanlan", "suansuan", "fufu", "kaokao", "paipai"}));
        QCOMPARE(scenes, (QStringList{"home", "companion", "learning", "wrongbook", "practice", "photo"}));
        // The first two scenes share one robot, so robots and scenes do not line up one to one.
        QCOMPARE(sceneRobots, (QStringList{"lanlan", "lanlan", "suansuan", "fufu", "kaokao", "paipai"}));
        // A voice lists id, label, pitch and rate in that order; here the pitch is 1.25 and the
        // rate 1.05.
        QCOMPARE(c.voices[1], (RobotCatalog::Voice{"bright_boy", "活力男孩", 1.25, 1.05}));
        QCOMPARE(c.robots[3], (RobotCatalog::Robot{"kaokao", "考考", "#8E5BD9", "#E9DDFF", "capsule", "star",
                                                   "bright_boy"}));
        QCOMPARE(c.scenes[5].greeting,
                 QStringLiteral("我是拍拍，帮你看题的 AI 伙伴。把识别出的题目发给我吧。"));
        QCOMPARE(c.scenes[1].prompts,
                 (QStringList{"这道方程题我不会", "我想学 M7-3 这一章", "怎么复习错题", "你是真人吗"}));
    }

    // --- lookups

    void voiceLookup() {
        RobotCatalog catalog;
        // The list holds a voice with an empty id and two voices with the id "a", to test matching
        // on nullopt, on an empty string and on duplicates.
        catalog.voices = {{"", "unnamed", 1, 1}, {"a", "first a", 1, 1}, {"a", "second a", 2, 2}};
        // nullopt never matches anything, while an empty QString does match the voice with an
        // empty id, as the last check shows.
        QVERIFY(!catalog.voice(std::nullopt).has_value()); // no id, even with a voice of empty id
        QVERIFY(!catalog.voice(QStringLiteral("b")).has_value());
        // Ids are compared exactly, with case.
        QVERIFY(!catalog.voice(QStringLiteral("A")).has_value()); // exact comparison
        // Among duplicate ids the first voice in the list is returned.
        QCOMPARE(catalog.voice(QStringLiteral("a"))->label, QStringLiteral("first a"));
        QCOMPARE(catalog.voice(QString())->label, QStringLiteral("unnamed"));
    }

    void languageLookup() {
        const RobotCatalog &builtIn = RobotCatalog::builtIn();
        QCOMPARE(builtIn.language("yue-HK")->ttsLocale, QStringLiteral("zh-HK"));
        QVERIFY(!builtIn.language("fr-FR").has_value());
        // Language codes are case-sensitive too, so zh-cn does not find zh-CN.
        QVERIFY(!builtIn.language("zh-cn").has_value());
    }

    // robot takes a scene id and returns the robot of whichever scene that id resolves to,
    // fallbacks included, as the paired columns show.
    void sceneAndRobotFallbacks_data() {
        QTest::addColumn<RobotCatalog>("catalog");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("robot");
        const QList<RobotCatalog::Robot> robots{robotRecord("r1"), robotRecord("r2"), robotRecord("r3")};
        const RobotCatalog normal =
            catalogWith({sceneRecord("home", "r2"), sceneRecord("companion", "r3")}, robots);
        QTest::newRow("found") << normal << "home"
                               << "home"
                               << "r2";
        // An unknown scene id falls back first to the default scene, and to the first scene when
        // the default is missing as well.
        QTest::newRow("unknown id gives default scene") << normal << "photo"
                                                        << "companion"
                                                        << "r3";
        // Scene ids are case-sensitive, so "Home" takes the fallback path.
        QTest::newRow("case matters") << normal << "Home"
                                      << "companion"
                                      << "r3";
        QTest::newRow("no default scene either gives first")
            << catalogWith({sceneRecord("a", "r3"), sceneRecord("b", "r1")}, robots, "missing") << "x"
            << "a"
            << "r3";
        // When a scene names no known robot, the first robot in the list is used.
        QTest::newRow("unknown robot gives first robot")
            << catalogWith({sceneRecord("home", "nobody")}, robots) << "home"
            << "home"
            << "r1";
        QTest::newRow("duplicate scene ids: first wins")
            << catalogWith({sceneRecord("home", "r2"), sceneRecord("home", "r3")}, robots) << "home"
            << "home"
            << "r2";
    }
    void sceneAndRobotFallbacks() {
        QFETCH(RobotCatalog, catalog);
        QFETCH(QString, asked);
        QFETCH(QString, scene);
        QFETCH(QString, robot);
        // Every row has at least one scene, so dereferencing the lookup result is valid here.
        QCOMPARE(catalog.scene(asked)->id, scene);
        QCOMPARE(catalog.robot(asked)->id, robot);
    }

    // With no scenes, both lookups give nothing even though robots exist. With no robots, the
    // scene is still found but the robot lookup gives nothing.
    void lookupsOnEmptyListsGiveNothing() {
        const RobotCatalog noScenes = catalogWith({}, {robotRecord("r1")});
        QVERIFY(!noScenes.scene("home").has_value());
        QVERIFY(!noScenes.robot("home").has_value());
        const RobotCatalog noRobots = catalogWith({sceneRecord("home", "r1")}, {});
        QCOMPARE(noRobots.scene("home")->id, QStringLiteral("home"));
        QVERIFY(!noRobots.robot("home").has_value());
    }

    void equalityAndHashCoverEveryField() {
        RobotCatalog::Voice a{"v", "l", 1.0, 1.0};
        RobotCatalog::Voice b = a;
        QCOMPARE(qHash(a), qHash(b));
        // Changing only rate breaks equality, so rate takes part in the comparison.
        b.rate = 1.05;
        QVERIFY(!(a == b));
        RobotCatalog::Scene s1 = sceneRecord("home", "r1");
        RobotCatalog::Scene s2 = s1;
        // Prompts take part in both equality and the hash, so changing a list field changes the
        // hash.
        s2.prompts << "extra";
        QVERIFY(!(s1 == s2));
        QVERIFY(qHash(s1) != qHash(s2));
    }

    // --- hex colours

    void hexColorValues_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rgb");
        // The colour hexColor returns for text it cannot read.
        const int fallback = 0x14A098;
        QTest::newRow("six digits") << "#3B7BE0" << 0x3B7BE0;
        QTest::newRow("no number sign") << "3B7BE0" << 0x3B7BE0;
        // Runs of "#" are stripped from both ends, but blanks are not, so the blank rows below
        // give the fallback.
        QTest::newRow("signs at both ends") << "##3B7BE0##" << 0x3B7BE0;
        QTest::newRow("lower case") << "#3b7be0" << 0x3B7BE0;
        QTest::newRow("leading blank") << " #3B7BE0" << fallback;
        QTest::newRow("trailing blank") << "#3B7BE0 " << fallback;
        // Three digits are read as a plain number, not in CSS short form: "FA0" becomes 0x000FA0.
        QTest::newRow("three digits are not expanded") << "#FA0" << 0x000FA0;
        // Longer values keep their low 24 bits: "80FF0000" gives FF0000, and the leading 80 does
        // not become alpha.
        QTest::newRow("eight digits keep the last six") << "#80FF0000" << 0xFF0000;
        QTest::newRow("empty") << "" << fallback;
        QTest::newRow("lone number sign") << "#" << fallback;
        QTest::newRow("not hex") << "#G00000" << fallback;
        QTest::newRow("sign inside") << "#12#345" << fallback;
        // One leading sign is allowed, but minus only when the value is zero. So "-0" and "#-000#"
        // give black, while "-1" and "+-0" give the fallback.
        QTest::newRow("minus zero") << "-0" << 0x000000;
        QTest::newRow("minus zeros") << "#-000#" << 0x000000;
        QTest::newRow("minus non-zero") << "-1" << fallback;
        QTest::newRow("plus") << "+FF" << 0x0000FF;
        QTest::newRow("sign alone") << "+" << fallback;
        QTest::newRow("two signs") << "+-0" << fallback;
        // Sixteen hex digits fit in 64 bits, and the low 24 are kept. A seventeenth significant
        // digit overflows and gives the fallback, while leading zeros do not count.
        QTest::newRow("sixteen digits fit") << "FFFFFFFFFF123456" << 0x123456;
        QTest::newRow("seventeen digits overflow") << "1FFFFFFFFFF123456" << fallback;
        QTest::newRow("leading zeros do not overflow") << "00000000000000000000ABCDEF" << 0xABCDEF;
        // Only ASCII hex digits are read; full-width digits give the fallback.
        QTest::newRow("full-width digits") << "#１２３４５６" << fallback;
    }
    void hexColorValues() {
        QFETCH(QString, text);
        QFETCH(int, rgb);
        const QColor color = hexColor(text);
        // Only the low 24 bits are compared. Every result must also be fully opaque and use the
        // RGB spec.
        QCOMPARE(color.rgb() & 0xFFFFFF, QRgb(rgb));
        QCOMPARE(color.alphaF(), 1.0f);
        QCOMPARE(color.spec(), QColor::Rgb);
    }

    // Each component is its byte divided by 255. For "FA0", read as 0x000FA0, red is 0, green is
    // 0x0F = 15 and blue is 0xA0 = 160.
    void hexColorComponentsAreBytesOver255() {
        const QColor color = hexColor("#FA0");
        QCOMPARE(color.redF(), 0.0f);
        QCOMPARE(color.greenF(), 15.0f / 255.0f);
        QCOMPARE(color.blueF(), 160.0f / 255.0f);
    }
};

QTEST_GUILESS_MAIN(TestRobotCatalog)
#include "tst_robotcatalog.moc"
