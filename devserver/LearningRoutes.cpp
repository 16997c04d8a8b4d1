/*
 * Registers the learning endpoints on the router and answers them from the shared `ServerState`.
 * Each handler first checks the sign-in and its input outside the lock, then takes `state.mutex`
 * only to read or change `state.learning`. A lesson's state (Completed, Generating, Ready, Locked)
 * is never stored: it is worked out on every answer from its `completed` flag, the path's
 * `unlockedOrder` and the lesson's `readyAt`. Question requests queued here wait in
 * `learning.questionRequests` until the inbox's `deliverQuestionSetsLocked` turns them into
 * notices on the learner's next inbox read.
 */
#include "Http.h"
#include "LearningContent.h"
#include "Routes.h"
#include "ServerState.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <chrono>

// Knowledge catalogue, learning paths and practice questions. The catalogue answers without credentials (the
// signed-out guest home lists it); everything else is the signed-in learner's own.
//
// A path teaches one lesson per knowledge point. Exactly one lesson is open at a time: the one at the path's
// unlocked position. Completing it opens the next, so lessons unlock one after another.
//
// Lesson content is prepared ahead of the learner, as many lessons ahead as the path's prefetch says, so with
// the prefetch the app asks for (1) an unlocked lesson is ready at once. A path made with prefetch 0 has each
// lesson prepared only when it unlocks: for kPreparationTime it is "Generating" with its progress, opens but
// answers that it is still being prepared, and cannot be completed.

namespace devserver {

namespace {

using namespace devserver::learning;

// These state and status strings go into the JSON answers exactly as written.
const QString kCompleted = QStringLiteral("Completed");
const QString kReady = QStringLiteral("Ready");
const QString kLocked = QStringLiteral("Locked");
const QString kGenerating = QStringLiteral("Generating");
const QString kPathActive = QStringLiteral("Active");
// createPath accepts 0..5 through requireInteger; within this file the value is only echoed back
// and checked for being zero.
constexpr std::int64_t kMaxPrefetch = 5;
constexpr std::int64_t kMaxQuestionCount = 20;
// Used only for the preview's estimate: lessons × 15 minutes.
constexpr std::int64_t kMinutesPerLesson = 15;
constexpr int kMaxTopicCandidates = 3;
// Used only by paths with prefetch 0, where each unlocked lesson stays Generating for this long
// after it unlocks.
constexpr std::chrono::seconds kPreparationTime{20};

// `matches` holds the route pattern's captures, so index 1 is the first parenthesised group (the
// path id, the chapter code).
QString pathParam(const httplib::Request &req, size_t index) {
    return QString::fromStdString(req.matches[index].str());
}

// The route regex only lets an optional minus and digits through, so this fails only when the
// number overflows 64 bits; callers then answer 404 as if the id were unknown.
std::optional<std::int64_t> idParam(const httplib::Request &req, size_t index) {
    bool ok = false;
    const qint64 id = pathParam(req, index).toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(id) : std::nullopt;
}

void sendPathNotFound(httplib::Response &res) {
    sendError(res, 404, "path_not_found", QStringLiteral("学习路径不存在"));
}

void sendItemNotFound(httplib::Response &res) {
    sendError(res, 404, "item_not_found", QStringLiteral("这一课不存在"));
}

QJsonObject chapterJson(const Chapter &chapter) {
    return {{QStringLiteral("code"), chapter.code},
            {QStringLiteral("subject"), chapter.subject},
            {QStringLiteral("stage"), chapter.stage},
            {QStringLiteral("grade"), chapter.grade},
            {QStringLiteral("name"), chapter.name}};
}

// A completed lesson stays open for review; besides those, only the lesson at `unlockedOrder` is
// open, so no later lesson can be opened early.
bool isOpen(const LearningPathRecord &path, const LearningItemRecord &item) {
    return item.completed || item.listOrder == path.unlockedOrder;
}

// The open lesson of a path whose content is still being made.
bool isPreparing(const LearningPathRecord &path, const LearningItemRecord &item) {
    // `readyAt` only moves into the future through startPreparing, so on paths that prefetch this
    // is false and the open lesson is Ready at once.
    return !item.completed && item.listOrder == path.unlockedOrder && Clock::now() < item.readyAt;
}

// Marks the lesson just unlocked as being prepared when the path prepares nothing ahead.
void startPreparing(const LearningPathRecord &path, LearningItemRecord &item) {
    // With prefetch above 0 `readyAt` is left untouched, so the lesson never shows as Generating.
    if (path.prefetch == 0)
        item.readyAt = Clock::now() + kPreparationTime;
}

// How far the preparation has come, 0..99.
std::int64_t preparationProgress(const LearningItemRecord &item) {
    using namespace std::chrono;
    // Both sides are in milliseconds; the progress is 100 minus the remaining share rounded up.
    // E.g. 15000 ms left of 20000: (1500000 + 19999) / 20000 = 75, giving 25; 100 ms left gives
    // 99, the full 20000 ms gives 0.
    const auto left = duration_cast<milliseconds>(item.readyAt - Clock::now());
    const auto total = duration_cast<milliseconds>(kPreparationTime);
    // The clamp keeps the value within 0..99, so 100 is never reported while a lesson is still
    // Generating.
    return std::clamp<std::int64_t>(100 - (left.count() * 100 + total.count() - 1) / total.count(), 0, 99);
}

// Completed is checked first, so a lesson that was completed is never reported as Generating,
// whatever its `readyAt` says.
QString stateOf(const LearningPathRecord &path, const LearningItemRecord &item) {
    if (item.completed)
        return kCompleted;
    if (isPreparing(path, item))
        return kGenerating;
    return item.listOrder == path.unlockedOrder ? kReady : kLocked;
}

void sendPreparing(httplib::Response &res) {
    sendError(res, 409, "item_generating", QStringLiteral("这一课还在准备中，请稍后再来"));
}

QString statusOf(const LearningPathRecord &path) {
    // all_of holds for an empty list, hence the emptiness check below: a path with no lessons
    // stays Active instead of counting as Completed.
    const bool done = std::all_of(path.items.begin(), path.items.end(),
                                  [](const LearningItemRecord &item) { return item.completed; });
    return done && !path.items.empty() ? kCompleted : kPathActive;
}

// Falls back to the code itself when the catalogue no longer has the point, so stored paths still
// render.
QString pointName(const QString &code) {
    const KnowledgePoint *point = findPoint(code);
    return point ? point->name : code;
}

QJsonObject pathJson(const LearningPathRecord &path) {
    QJsonArray items;
    for (const LearningItemRecord &item : path.items) {
        QJsonObject json{{QStringLiteral("item_id"), qint64(item.itemId)},
                         {QStringLiteral("list_order"), qint64(item.listOrder)},
                         {QStringLiteral("kp_code"), item.kpCode},
                         {QStringLiteral("kp_name"), pointName(item.kpCode)},
                         {QStringLiteral("state"), stateOf(path, item)},
                         {QStringLiteral("openable"), isOpen(path, item)}};
        // "progress" appears only while the lesson is being prepared; clients should treat it as
        // optional.
        if (isPreparing(path, item))
            json.insert(QStringLiteral("progress"), qint64(preparationProgress(item)));
        items.append(json);
    }
    return {{QStringLiteral("path_id"), qint64(path.pathId)},
            {QStringLiteral("goal_type"), path.goalType},
            {QStringLiteral("goal"), path.goal},
            {QStringLiteral("status"), statusOf(path)},
            {QStringLiteral("unlocked_order"), qint64(path.unlockedOrder)},
            {QStringLiteral("prefetch"), qint64(path.prefetch)},
            {QStringLiteral("items"), items}};
}

QJsonObject itemDetailJson(const LearningPathRecord &path, const LearningItemRecord &item) {
    QJsonObject detail{{QStringLiteral("item_id"), qint64(item.itemId)},
                       {QStringLiteral("list_order"), qint64(item.listOrder)},
                       {QStringLiteral("kp_code"), item.kpCode},
                       {QStringLiteral("kp_name"), pointName(item.kpCode)},
                       {QStringLiteral("state"), stateOf(path, item)}};
    const KnowledgePoint *point = findPoint(item.kpCode);
    // The asset links are built from the point code alone, so they are sent even when the point is
    // missing from the catalogue.
    const QString media = QStringLiteral("https://static.quorvel.cn/learning/") + item.kpCode;
    detail.insert(QStringLiteral("assets"),
                  QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("video")},
                                         {QStringLiteral("uri"), media + QStringLiteral("/lesson.mp4")}},
                             QJsonObject{{QStringLiteral("type"), QStringLiteral("pdf")},
                                         {QStringLiteral("uri"), media + QStringLiteral("/handout.pdf")}}});
    // An unknown point still answers 200, with the summary and assets but without "handout" and
    // "exercises".
    if (!point)
        return detail;

    QJsonArray sections;
    for (const HandoutSection &section : point->sections)
        sections.append(QJsonObject{{QStringLiteral("heading"), section.heading},
                                    {QStringLiteral("body"), section.body}});
    QJsonArray examples;
    for (const WorkedExample &example : point->examples)
        examples.append(QJsonObject{{QStringLiteral("stem"), example.stem},
                                    {QStringLiteral("steps"), QJsonArray::fromStringList(example.steps)}});
    detail.insert(QStringLiteral("handout"), QJsonObject{{QStringLiteral("title"), point->name},
                                                         {QStringLiteral("sections"), sections},
                                                         {QStringLiteral("examples"), examples}});
    QJsonArray questions;
    for (const SampleQuestion &question : point->questions)
        questions.append(toJson(question, false));
    detail.insert(QStringLiteral("exercises"), QJsonObject{{QStringLiteral("questions"), questions}});
    return detail;
}

// The path `pathId` when it belongs to `userId`; the state's lock must be held.
LearningPathRecord *ownPathLocked(ServerState &state, std::int64_t pathId, std::int64_t userId) {
    // A path that belongs to another learner is treated like one that does not exist, so both
    // answer the same 404.
    auto found = state.learning.paths.find(pathId);
    if (found == state.learning.paths.end() || found->second.userId != userId)
        return nullptr;
    return &found->second;
}

// Linear search: paths hold one lesson per point, so the lists are short.
LearningItemRecord *itemOf(LearningPathRecord &path, std::int64_t itemId) {
    for (LearningItemRecord &item : path.items) {
        if (item.itemId == itemId)
            return &item;
    }
    return nullptr;
}

// --- knowledge catalogue

void listChapters(httplib::Response &res) {
    // The catalogue needs neither the state nor a sign-in, which is why it takes no `ServerState`
    // and needs no lock.
    QJsonArray items;
    for (const Chapter &chapter : chapters())
        items.append(chapterJson(chapter));
    sendJson(res, 200, {{QStringLiteral("items"), items}});
}

void listChapterPoints(const httplib::Request &req, httplib::Response &res) {
    // The code is taken from the path as it stands (one segment, no slash); an unknown one answers
    // 404.
    const Chapter *chapter = findChapter(pathParam(req, 1));
    if (!chapter)
        return sendError(res, 404, "chapter_not_found", QStringLiteral("章节不存在"));
    QJsonArray items;
    for (const KnowledgePoint &point : chapter->points)
        items.append(QJsonObject{{QStringLiteral("code"), point.code}, {QStringLiteral("name"), point.name}});
    sendJson(res, 200, {{QStringLiteral("items"), items}});
}

// --- learning paths

QJsonObject candidateJson(const Chapter &chapter, const QList<const KnowledgePoint *> &points) {
    // `codes` and `names` keep the same order, so the two arrays line up index by index. E.g. four
    // points give "lessons" 4 and "estimated_minutes" 60.
    QStringList codes;
    QStringList names;
    for (const KnowledgePoint *point : points) {
        codes.append(point->code);
        names.append(point->name);
    }
    return {{QStringLiteral("chapter_code"), chapter.code},
            {QStringLiteral("chapter_name"), chapter.name},
            {QStringLiteral("kp_codes"), QJsonArray::fromStringList(codes)},
            {QStringLiteral("kp_names"), QJsonArray::fromStringList(names)},
            {QStringLiteral("lessons"), qint64(points.size())},
            {QStringLiteral("estimated_minutes"), qint64(points.size()) * kMinutesPerLesson}};
}

// Plain substring matching: a word matches anywhere inside the text, with no word boundaries.
bool mentionsAny(const QString &text, const QStringList &words) {
    return std::any_of(words.begin(), words.end(), [&](const QString &word) { return text.contains(word); });
}

// A typed topic becomes at most three candidates: a chapter named in the text gives the whole chapter;
// otherwise the points whose names or keywords occur in it, or the whole chapter when only one of the
// chapter's keywords does.
void topicPreview(ServerState &state, const httplib::Request &req, httplib::Response &res) {
    if (!requireSignedIn(state, req, res))
        return;
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    const auto text = requireString(*body, "text", res);
    if (!text)
        return;

    QJsonArray candidates;
    for (const Chapter &chapter : chapters()) {
        // Checked before each chapter, so the answer holds at most three candidates, taken in
        // catalogue order.
        if (candidates.size() >= kMaxTopicCandidates)
            break;
        QList<const KnowledgePoint *> all;
        QList<const KnowledgePoint *> named;
        for (const KnowledgePoint &point : chapter.points) {
            all.append(&point);
            if (text->contains(point.name) || mentionsAny(*text, point.keywords))
                named.append(&point);
        }
        // The branches are tried in order: a chapter name in the text wins over named points, even
        // when points are also named, and the chapter keywords are the last resort.
        if (text->contains(chapter.name))
            candidates.append(candidateJson(chapter, all));
        else if (!named.isEmpty())
            candidates.append(candidateJson(chapter, named));
        else if (mentionsAny(*text, chapter.keywords))
            candidates.append(candidateJson(chapter, all));
    }

    QJsonObject answer;
    // A topic that matches nothing still answers 200, with status "out_of_scope" and an empty
    // candidate list.
    if (candidates.isEmpty()) {
        answer.insert(QStringLiteral("status"), QStringLiteral("out_of_scope"));
        answer.insert(QStringLiteral("message"),
                      QStringLiteral("这个主题暂时不在初中数学的学习范围内，换个说法试试吧。"));
    } else {
        answer.insert(QStringLiteral("status"), QStringLiteral("ok"));
        answer.insert(QStringLiteral("message"),
                      QStringLiteral("为你找到 %1 条学习路径，选一条开始吧。").arg(candidates.size()));
    }
    answer.insert(QStringLiteral("candidates"), candidates);
    sendJson(res, 200, answer);
}

void createPath(ServerState &state, const httplib::Request &req, httplib::Response &res) {
    const auto who = requireSignedIn(state, req, res);
    if (!who)
        return;
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    const auto goalType = requireString(*body, "goal_type", res);
    if (!goalType)
        return;
    // Only the two goal types are accepted; anything else is a 400 before any other field is read.
    if (*goalType != QLatin1String("chapter") && *goalType != QLatin1String("topic"))
        return sendInvalidRequest(res, QStringLiteral("不支持的学习目标类型"));
    const auto chapterId = requireString(*body, "chapter_id", res);
    if (!chapterId)
        return;
    // "options" is required even for chapter goals, since the prefetch is read from it.
    const QJsonValue options = body->value(QStringLiteral("options"));
    if (!options.isObject())
        return sendInvalidRequest(res, QStringLiteral("缺少参数或参数类型不正确：options"));
    // Strict on purpose: a boolean here is a client fault the stand-in must not paper over.
    const auto prefetch = requireInteger(options.toObject(), "prefetch", 0, kMaxPrefetch, res);
    if (!prefetch)
        return;
    // Looked up only after every field has been checked, so malformed requests get a 400 before an
    // unknown chapter gets its 404.
    const Chapter *chapter = findChapter(*chapterId);
    if (!chapter)
        return sendError(res, 404, "chapter_not_found", QStringLiteral("章节不存在"));

    QList<const KnowledgePoint *> points;
    if (*goalType == QLatin1String("chapter")) {
        for (const KnowledgePoint &point : chapter->points)
            points.append(&point);
    } else {
        const QJsonValue codes = body->value(QStringLiteral("kp_codes"));
        // "kp_codes" is read only for topic goals; chapter goals ignore it.
        if (!codes.isArray())
            return sendInvalidRequest(res, QStringLiteral("缺少参数或参数类型不正确：kp_codes"));
        for (const QJsonValue &code : codes.toArray()) {
            const Chapter *owner = nullptr;
            const KnowledgePoint *point = code.isString() ? findPoint(code.toString(), &owner) : nullptr;
            // A non-string entry, an unknown code, a point from another chapter and a repeated
            // point all get the same 400. The accepted order becomes the lesson order.
            if (!point || owner != chapter || points.contains(point))
                return sendInvalidRequest(res, QStringLiteral("知识点不属于该章节"));
            points.append(point);
        }
        if (points.isEmpty())
            return sendInvalidRequest(res, QStringLiteral("请至少选择一个知识点"));
    }

    QStringList names;
    for (const KnowledgePoint *point : points)
        names.append(point->name);
    // A chapter goal names just the chapter; a topic goal names the chapter followed by its chosen
    // points, joined with the Chinese list comma.
    const QString goal =
        *goalType == QLatin1String("chapter")
            ? QStringLiteral("学完「%1」").arg(chapter->name)
            : QStringLiteral("「%1」：%2").arg(chapter->name, names.join(QStringLiteral("、")));

    // The lock is taken only once validation is done, so allocating ids and inserting the path
    // happen as one step.
    std::lock_guard lock(state.mutex);
    LearningState &learning = state.learning;
    LearningPathRecord path;
    path.pathId = learning.nextPathId++;
    path.userId = who->userId;
    path.goalType = *goalType;
    path.goal = goal;
    path.chapterCode = chapter->code;
    path.prefetch = *prefetch;
    path.unlockedOrder = 1;
    for (qsizetype i = 0; i < points.size(); ++i)
        path.items.push_back({learning.nextItemId++, std::int64_t(i + 1), points[i]->code, false, {}});
    // Only the first lesson is unlocked at creation, so only it may need preparing now.
    if (!path.items.empty())
        startPreparing(path, path.items.front());
    // The answer is built before `path` is moved into the map, since the local object is empty
    // after the move.
    const QJsonObject answer = pathJson(path);
    learning.paths.emplace(path.pathId, std::move(path));
    sendJson(res, 200, answer);
}

void fetchPath(ServerState &state, const httplib::Request &req, httplib::Response &res) {
    const auto who = requireSignedIn(state, req, res);
    if (!who)
        return;
    // Parsed before the lock, since it only reads the request.
    const auto pathId = idParam(req, 1);
    std::lock_guard lock(state.mutex);
    const LearningPathRecord *path = pathId ? ownPathLocked(state, *pathId, who->userId) : nullptr;
    if (!path)
        return sendPathNotFound(res);
    sendJson(res, 200, pathJson(*path));
}

void fetchItem(ServerState &state, const httplib::Request &req, httplib::Response &res) {
    const auto who = requireSignedIn(state, req, res);
    if (!who)
        return;
    const auto pathId = idParam(req, 1);
    const auto itemId = idParam(req, 2);
    std::lock_guard lock(state.mutex);
    LearningPathRecord *path = pathId ? ownPathLocked(state, *pathId, who->userId) : nullptr;
    if (!path)
        return sendPathNotFound(res);
    const LearningItemRecord *item = itemId ? itemOf(*path, *itemId) : nullptr;
    if (!item)
        return sendItemNotFound(res);
    // The lock check comes first, so a locked lesson answers 403 item_locked, never the 409 for a
    // lesson being prepared.
    if (!isOpen(*path, *item))
        return sendError(res, 403, "item_locked", QStringLiteral("完成前面的课程后才能打开这一课"));
    if (isPreparing(*path, *item))
        return sendPreparing(res);
    sendJson(res, 200, itemDetailJson(*path, *item));
}

void completeItem(ServerState &state, const httplib::Request &req, httplib::Response &res) {
    const auto who = requireSignedIn(state, req, res);
    if (!who)
        return;
    // The body must be a JSON object even though none of its fields are used.
    if (!readJsonObject(req, res))
        return;
    const auto pathId = idParam(req, 1);
    const auto itemId = idParam(req, 2);
    std::lock_guard lock(state.mutex);
    LearningPathRecord *path = pathId ? ownPathLocked(state, *pathId, who->userId) : nullptr;
    if (!path)
        return sendPathNotFound(res);
    LearningItemRecord *item = itemId ? itemOf(*path, *itemId) : nullptr;
    if (!item)
        return sendItemNotFound(res);
    // Here a locked lesson answers 409, unlike the 403 that fetchItem gives for the same case.
    if (!isOpen(*path, *item))
        return sendError(res, 409, "item_locked", QStringLiteral("请先完成前面的课程"));
    if (isPreparing(*path, *item))
        return sendPreparing(res);
    // Completing a completed lesson again changes nothing and answers the same.
    if (!item->completed) {
        item->completed = true;
        item->completedAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
        // `listOrder` is 1-based, so `items[listOrder]` is the next lesson. E.g. completing order
        // 2 of 3 sets `unlockedOrder` to 3 and prepares items[2]; completing the last lesson
        // leaves `unlockedOrder` where it was.
        if (item->listOrder < std::int64_t(path->items.size())) {
            path->unlockedOrder = item->listOrder + 1;
            startPreparing(*path, path->items[std::size_t(item->listOrder)]);
        }
    }
    sendJson(res, 200,
             {{QStringLiteral("item_id"), qint64(item->itemId)},
              {QStringLiteral("state"), kCompleted},
              {QStringLiteral("unlocked_order"), qint64(path->unlockedOrder)},
              {QStringLiteral("path_status"), statusOf(*path)}});
}

// The summary of the learner's newest path for the question-and-answer tab's plan card: lessons done out of
// all and the open lesson, none once every lesson is done. No path at all is 204 without a body.
void learningPlan(ServerState &state, const httplib::Request &req, httplib::Response &res) {
    const auto who = requireSignedIn(state, req, res);
    if (!who)
        return;
    std::lock_guard lock(state.mutex);
    // "Newest" means the highest path id among the learner's paths; ids come from the increasing
    // `nextPathId`.
    const LearningPathRecord *newest = nullptr;
    for (const auto &[pathId, path] : state.learning.paths) {
        if (path.userId == who->userId && (!newest || pathId > newest->pathId))
            newest = &path;
    }
    if (!newest) {
        res.status = 204;
        return;
    }
    const auto completed = std::count_if(newest->items.begin(), newest->items.end(),
                                         [](const LearningItemRecord &item) { return item.completed; });
    // The first lesson not yet completed, in list order. Since lessons unlock one after another,
    // this is the one at `unlockedOrder`.
    const auto current = std::find_if(newest->items.begin(), newest->items.end(),
                                      [](const LearningItemRecord &item) { return !item.completed; });
    // JSON null when every lesson is done, or when the path has no lessons.
    QJsonValue currentJson = QJsonValue::Null;
    if (current != newest->items.end())
        currentJson = QJsonObject{{QStringLiteral("order"), qint64(current->listOrder)},
                                  {QStringLiteral("kp_name"), pointName(current->kpCode)},
                                  {QStringLiteral("state"), stateOf(*newest, *current)}};
    sendJson(res, 200,
             {{QStringLiteral("path_id"), qint64(newest->pathId)},
              {QStringLiteral("goal"), newest->goal},
              {QStringLiteral("total"), qint64(newest->items.size())},
              {QStringLiteral("completed"), qint64(completed)},
              {QStringLiteral("unlocked_order"), qint64(newest->unlockedOrder)},
              {QStringLiteral("current"), currentJson}});
}

// --- practice questions

std::optional<std::int64_t> integerQuery(const httplib::Request &req, const char *key, std::int64_t min,
                                         std::int64_t max, httplib::Response &res) {
    // A missing parameter leaves `ok` false, so both difficulty and count are required, and text
    // that is not a number also gets the 400.
    bool ok = false;
    const qint64 value =
        req.has_param(key) ? QString::fromStdString(req.get_param_value(key)).toLongLong(&ok) : 0;
    if (!ok || value < min || value > max) {
        sendInvalidRequest(res, QStringLiteral("缺少参数或参数不正确：%1").arg(QLatin1String(key)));
        return std::nullopt;
    }
    return value;
}

// Questions of one point, of the asked difficulty first, leaving out the ids the learner has already seen.
void practiceQuestions(ServerState &state, const httplib::Request &req, httplib::Response &res) {
    if (!requireSignedIn(state, req, res))
        return;
    if (!req.has_param("kp"))
        return sendInvalidRequest(res, QStringLiteral("缺少参数：kp"));
    const QString kp = QString::fromStdString(req.get_param_value("kp"));
    const auto difficulty = integerQuery(req, "difficulty", 1, 5, res);
    if (!difficulty)
        return;
    const auto count = integerQuery(req, "count", 1, kMaxQuestionCount, res);
    if (!count)
        return;
    std::optional<QString> qtype;
    if (req.has_param("qtype"))
        qtype = QString::fromStdString(req.get_param_value("qtype"));
    QList<std::int64_t> exclude;
    // "exclude" may repeat in the query; one value that is not an integer rejects the whole
    // request.
    for (size_t i = 0; i < req.get_param_value_count("exclude"); ++i) {
        bool ok = false;
        exclude.append(QString::fromStdString(req.get_param_value("exclude", i)).toLongLong(&ok));
        if (!ok)
            return sendInvalidRequest(res, QStringLiteral("缺少参数或参数不正确：exclude"));
    }

    QList<const SampleQuestion *> picked;
    // An unknown point is not an error here: it answers 200 with an empty list.
    if (const KnowledgePoint *point = findPoint(kp)) {
        for (const SampleQuestion &question : point->questions) {
            if ((!qtype || qtype->isEmpty() || question.qtype == *qtype) && !exclude.contains(question.id))
                picked.append(&question);
        }
    }
    // A stable sort on the single key "has the asked difficulty": matching questions move to the
    // front and both groups keep their bank order. E.g. difficulties [1,3,2,3] with difficulty 3
    // come out as the two 3s, then 1, then 2.
    std::stable_sort(picked.begin(), picked.end(), [&](const SampleQuestion *a, const SampleQuestion *b) {
        return (a->difficulty == *difficulty) > (b->difficulty == *difficulty);
    });
    QJsonArray items;
    for (qsizetype i = 0; i < picked.size() && i < *count; ++i)
        items.append(toJson(*picked[i], true));
    sendJson(res, 200, {{QStringLiteral("items"), items}});
}

// A learner asking again for what is still queued is merged into the earlier request; once its set has been
// delivered to the inbox, asking again makes a new one.
void requestQuestions(ServerState &state, const httplib::Request &req, httplib::Response &res) {
    const auto who = requireSignedIn(state, req, res);
    if (!who)
        return;
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    const auto kp = requireString(*body, "kp", res);
    if (!kp)
        return;
    const auto difficulty = requireInteger(*body, "difficulty", 1, 5, res);
    if (!difficulty)
        return;
    std::optional<QString> qtype;
    // "qtype" is optional, but when present it must be a string; an empty string asks for every
    // type.
    if (body->contains(QStringLiteral("qtype"))) {
        qtype = requireString(*body, "qtype", res);
        if (!qtype)
            return;
    }
    // Checked before the lock against the catalogue, which needs no lock.
    if (!findPoint(*kp))
        return sendError(res, 404, "kp_not_found", QStringLiteral("知识点不存在"));

    std::lock_guard lock(state.mutex);
    LearningState &learning = state.learning;
    const auto earlier = std::find_if(learning.questionRequests.begin(), learning.questionRequests.end(),
                                      [&](const QuestionRequestRecord &r) {
                                          // Merged only when every field is equal; a missing qtype
                                          // and an empty one are different keys, so they queue
                                          // separately.
                                          return !r.delivered && r.userId == who->userId && r.kp == *kp &&
                                                 r.difficulty == *difficulty && r.qtype == qtype;
                                      });
    const bool merged = earlier != learning.questionRequests.end();
    std::int64_t requestId = 0;
    if (merged) {
        requestId = earlier->requestId;
    } else {
        requestId = learning.nextRequestId++;
        // `delivered` keeps its default here; deliverQuestionSetsLocked sets it when it posts the
        // notice, after which the same request makes a new entry.
        learning.questionRequests.push_back({requestId, who->userId, *kp, *difficulty, qtype});
    }
    sendJson(res, 200,
             {{QStringLiteral("request_id"), qint64(requestId)},
              {QStringLiteral("state"), QStringLiteral("Queued")},
              {QStringLiteral("merged"), merged},
              {QStringLiteral("message"),
               merged ? QStringLiteral("你已经请求过这类题目，已为你合并，出好后会在「学习通知」里告诉你。")
                      : QStringLiteral("已收到出题请求，题目准备好后会在「学习通知」里告诉你。")}});
}

} // namespace

void registerLearningRoutes(Router &router) {
    ServerState &state = router.state();
    using Req = const httplib::Request &;
    using Res = httplib::Response &;
    // Catalogue routes do not capture `state`, matching handlers that need no sign-in.
    router.get("/api/v1/knowledge/chapters", [](Req, Res res) { listChapters(res); });
    router.get(R"(/api/v1/knowledge/chapters/([^/]+)/points)",
               [](Req req, Res res) { listChapterPoints(req, res); });
    router.post("/api/v1/learning-paths/topic-preview",
                [&state](Req req, Res res) { topicPreview(state, req, res); });
    router.post("/api/v1/learning-paths", [&state](Req req, Res res) { createPath(state, req, res); });
    // `-?\d+` lets negative and oversized numbers reach the handler, where idParam and the
    // ownership lookup turn them into a 404 rather than an unmatched route.
    router.get(R"(/api/v1/learning-paths/(-?\d+))",
               [&state](Req req, Res res) { fetchPath(state, req, res); });
    router.get(R"(/api/v1/learning-paths/(-?\d+)/items/(-?\d+))",
               [&state](Req req, Res res) { fetchItem(state, req, res); });
    router.post(R"(/api/v1/learning-paths/(-?\d+)/items/(-?\d+)/complete)",
                [&state](Req req, Res res) { completeItem(state, req, res); });
    router.get("/api/v1/me/learning-plan", [&state](Req req, Res res) { learningPlan(state, req, res); });
    router.get("/api/v1/practice/questions",
               [&state](Req req, Res res) { practiceQuestions(state, req, res); });
    router.post("/api/v1/practice/question-requests",
                [&state](Req req, Res res) { requestQuestions(state, req, res); });
}

} // namespace devserver
