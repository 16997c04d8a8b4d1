// Every screen against a local service that fails and slows down on command: a failed load shows the
// screen's failure (in place of what did not load with "重新加载", an alert, a fallback page, or the silent
// default where the screen is decoration), never its empty state; a retry brings the loaded state, a slow
// answer shows the loading state first. Then the learner's writes: a write that fails keeps what the learner
// entered, and sending it again saves it once.
#include "AccountAPIClient.h"
#include "CompanionChatViewModel.h"
#include "FakeSpeech.h"
#include "HomeInboxViewModel.h"
#include "HomeLayoutStore.h"
#include "InboxAPIClient.h"
#include "LearningContent.h"
#include "LearningHomeViewModel.h"
#include "LearningItemDetailViewModel.h"
#include "LearningProfileSheetViewModel.h"
#include "LearningStore.h"
#include "LocalService.h"
#include "MembershipViewModel.h"
#include "OnboardingAPIClient.h"
#include "PhotoMatchViewModel.h"
#include "PracticeViewModel.h"
#include "ProfileBirthViewModel.h"
#include "ProfileHeaderCardViewModel.h"
#include "QuestionBankViewModel.h"
#include "RobotStore.h"
#include "SettingsAPIClient.h"
#include "SettingsHostViewModel.h"
#include "SettingsStore.h"
#include "SpeechPlayer.h"
#include "StudyLimitsViewModel.h"
#include "StudyReportClient.h"
#include "StudyReportViewModel.h"
#include "WrongBookAPIClient.h"
#include "WrongBookViewModel.h"
#include "YouthModeGuard.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Each test builds a fresh LocalService for one account and runs one row of a table against it,
// while the service is told to fail or delay its next answer on the row's request path. Each row
// of the screens() table is a factory that returns a Screen: the objects it keeps alive, the path
// to fault, how to start and retry, and three predicates for the loading, failed and loaded faces.
// Rows with no property to watch hand their coroutine to track(), which counts it in a shared
// Running. The forms() table builds Form rows the same way for saves. The tests compare the
// server's request counts before and after to show that each load or save was sent exactly once.
// answerTimeout is the limit, in milliseconds, for every QTRY wait.
constexpr int answerTimeout = 30000;
// The account every LocalService is created for; the same string addresses that account's state on
// the server in forceUsage and inboxCounts.
const QString phone = QStringLiteral("13800138077");

// Coroutine entry points a screen has no property to watch for: counts the ones under way.
struct Running {
    // Raised when a tracked coroutine begins and lowered when it finishes, so a count above zero
    // is the loading face and zero means settled.
    int count = 0;
};

// The increment runs before the first suspension, so a row whose start calls this already reads as
// loading when start returns; slowAnswerShowsLoadingFirst checks this without spinning the event
// loop. The returned task is dropped by its callers; the decrement runs when the awaited task
// completes.
QCoro::Task<> track(std::shared_ptr<Running> running, QCoro::Task<> task) {
    ++running->count;
    co_await task;
    --running->count;
}

// What a row keeps alive, let go newest first: a view-model goes before the stores it was given.
struct Kept {
    // Type-erased owners, so one vector can hold stores, view-models and players of any type;
    // kept() appends to it in creation order.
    std::vector<std::shared_ptr<void>> objects;
    // Declaring the move members makes Screen and Form move-only, because the implicit copy
    // constructor is deleted. A factory's returned row moves its objects, and the emptied source
    // releases nothing.
    Kept() = default;
    Kept(Kept &&) = default;
    Kept &operator=(Kept &&) = default;
    // Popping from the back makes the release order explicit. Objects go in reverse of creation,
    // so a view-model kept after the store it was given is released while that store still exists.
    ~Kept() {
        while (!objects.empty())
            objects.pop_back();
    }
};

// One screen as the table drives it: its view-model (with whatever it needs kept alive beside it), the
// request path its load goes to, how it is started and retried, and its three faces.
struct Screen {
    // Owns everything the lambdas below point at through raw pointers, so those pointers stay
    // valid exactly as long as this Screen does.
    Kept keep;
    // Each Screen gets its own counter. Lambdas capture this shared_ptr by value, so they share
    // one count.
    std::shared_ptr<Running> running = std::make_shared<Running>();
    // The route that failNext, delayNext and requestCount are keyed on; it must match the request
    // the row's load sends, or the injected fault never reaches it.
    QString path;
    std::function<void()> start;
    std::function<void()> retry; // `start` when empty
    // Each test reads these faces only at settled points, where it expects exactly one of the
    // three to be true.
    std::function<bool()> isLoading;
    std::function<bool()> isFailed;
    std::function<bool()> isLoaded;
};

// Hands `object` to the row (a Screen or a Form) to keep alive.
template <typename Row, typename T>
T *kept(Row &row, std::shared_ptr<T> object) {
    row.keep.objects.push_back(object);
    return object.get();
}

// A learning path built from the first chapter; the session remembers it as the last one.
LearningPathView makePath(LocalService &service) {
    // A throwaway store whose only job is to create the path on the server. Await::result blocks
    // until the request finishes, so the path exists before any screen is built.
    LearningStore store;
    store.setSession(service.session.get());
    Await::result(store.createFromChapter(devserver::learning::chapters().at(0).code));
    // A setup failure stops the whole test binary with the store's message, rather than letting a
    // row fail in a misleading way.
    if (!store.path())
        qFatal("no learning path: %s", qPrintable(store.message()));
    // Returns the view by value, so the copy survives the local store.
    return *store.path();
}

// The first question of the first knowledge point of the first chapter. answerWrong submits it,
// and the photo-match row uses its stem.
const devserver::learning::SampleQuestion &firstQuestion() {
    return devserver::learning::chapters().at(0).points.at(0).questions.at(0);
}

// The learner answers the first sample question wrong: one entry in the wrong book.
void answerWrong(LocalService &service) {
    // Goes straight through the API client, not a screen, so the wrong book already holds one
    // entry before the wrong-book row loads.
    Await::result(WrongBookAPIClient().submitAnswer(qint64(firstQuestion().id), QStringLiteral("不会"),
                                                    QStringLiteral("practice"), *service.session));
}

// A request body with only the nickname set; the profile-card row PUTs it so that a successful
// load has a known name to show.
QJsonObject profileBody(const QString &nickname) {
    LearningProfileAnswers answers;
    answers.setNickname(nickname);
    return answers.requestBody();
}

using Factory = std::function<Screen(LocalService &)>;

// A function-local static, so the table is built once on first use. The tests address rows by
// index and use the names as row tags. Each test call runs a factory again, so every row gets
// fresh objects against a fresh service.
const std::vector<std::pair<const char *, Factory>> &screens() {
    static const std::vector<std::pair<const char *, Factory>> table{
        {"home layout",
         [](LocalService &service) {
             Screen s;
             // Has no retry, so the tests call start again to recover.
             auto *store = kept(s, std::make_shared<HomeLayoutStore>());
             store->setSession(service.session.get());
             s.path = HomeLayoutAPIClient::layoutPath;
             s.start = [store] { store->requestLoad(); };
             s.isLoading = [store] { return store->loading(); };
             // A failure is the fallback layout together with exactly the store's fallback
             // message. A fallback for any other reason does not count as this row's failure.
             s.isFailed = [store] {
                 return !store->loading() && store->usedFallback() &&
                        store->message() == HomeLayoutStore::fallbackMessage;
             };
             s.isLoaded = [store] {
                 return !store->loading() && store->hasLayout() && !store->usedFallback();
             };
             return s;
         }},
        {"inbox",
         [](LocalService &service) {
             Screen s;
             // Uses reload for the retry, not a second load.
             auto *inbox = kept(s, std::make_shared<HomeInboxViewModel>());
             inbox->setSession(service.session.get());
             s.path = InboxAPIClient::listPath;
             s.start = [inbox] { inbox->load(); };
             s.retry = [inbox] { inbox->reload(); };
             // showsLoading rather than loading, so the predicate follows what the screen
             // displays.
             s.isLoading = [inbox] { return inbox->showsLoading(); };
             // A failure must not fall through to the empty state or an alert: no message is
             // counted, showsEmpty is false and no alert is up, while hasError holds.
             s.isFailed = [inbox] {
                 return !inbox->loading() && inbox->hasError() && !inbox->alertVisible() &&
                        !inbox->showsEmpty() && inbox->total() == 0;
             };
             s.isLoaded = [inbox] {
                 return !inbox->loading() && !inbox->hasError() && !inbox->alertVisible() &&
                        inbox->total() > 0;
             };
             return s;
         }},
        {"study report",
         [](LocalService &service) {
             Screen s;
             auto *report = kept(s, std::make_shared<StudyReportViewModel>());
             // No retry here either, so start's load is sent again.
             report->setSession(service.session.get());
             s.path = StudyReportClient::path;
             s.start = [report] { report->load(); };
             s.isLoading = [report] { return report->state() == StudyReportViewModel::Loading; };
             s.isFailed = [report] {
                 // The Failed state alone is not enough: an error text must be present for the
                 // screen to show.
                 return report->state() == StudyReportViewModel::Failed && !report->error().isEmpty();
             };
             s.isLoaded = [report] { return report->state() == StudyReportViewModel::Shown; };
             return s;
         }},
        // The tab loads the remembered path each time it comes on screen; a failure stands where the path
        // would be, never as the chapter picker, and "重新加载" brings the path.
        {"learning tab",
         [](LocalService &service) {
             Screen s;
             // Runs before the view-model exists, so the session already remembers a path when
             // appear loads it.
             const LearningPathView path = makePath(service);
             auto *tab = kept(s, std::make_shared<LearningHomeViewModel>());
             tab->setSession(service.session.get());
             // The path id goes into the route. For example, pathId 7 faults learningPathsPath +
             // "/7".
             s.path = LearningAPIClient::learningPathsPath + u'/' + QString::number(path.pathId);
             s.start = [tab] { tab->appear(); };
             s.retry = [tab] { tab->reload(); };
             s.isLoading = [tab] { return tab->face() == LearningHomeViewModel::Loading; };
             s.isFailed = [tab] {
                 return tab->face() == LearningHomeViewModel::Failure && tab->hasError() &&
                        !tab->alertVisible();
             };
             // The loaded face is the path list, which also rules out the chapter picker.
             s.isLoaded = [tab] { return tab->face() == LearningHomeViewModel::PathList; };
             return s;
         }},
        // Fetching the path on show again: a failure is the tab's alert, the path stays; the learner closes
        // the alert and pulls again.
        {"learning path refresh",
         [](LocalService &service) {
             Screen s;
             makePath(service);
             auto *tab = kept(s, std::make_shared<LearningHomeViewModel>());
             tab->setSession(service.session.get());
             // Awaited here so the first fetch completes before any fault is armed; only the
             // refresh sent by start meets failNext. The extra request it made is covered by the
             // test's `before` count.
             Await::result(tab->runAppear());
             // Taken from the tab's store after appear, which makes the route this row faults the
             // one the tab actually fetches.
             const qint64 pathId = tab->store()->path()->pathId;
             s.path = LearningAPIClient::learningPathsPath + u'/' + QString::number(pathId);
             s.start = [tab, running = s.running] { track(running, tab->runRefresh()); };
             // Captures a copy of s.start, so it must be assigned after start. Assigned earlier,
             // it would hold an empty std::function and throw when called.
             s.retry = [tab, start = s.start] {
                 tab->dismissMessage();
                 start();
             };
             s.isLoading = [running = s.running] { return running->count > 0; };
             // The path list stays on screen under the alert; both faces require the tracked
             // refresh to have finished.
             s.isFailed = [tab, running = s.running] {
                 return running->count == 0 && tab->alertVisible() &&
                        tab->face() == LearningHomeViewModel::PathList;
             };
             s.isLoaded = [tab, running = s.running] {
                 return running->count == 0 && !tab->alertVisible() &&
                        tab->face() == LearningHomeViewModel::PathList;
             };
             return s;
         }},
        {"lesson",
         [](LocalService &service) {
             Screen s;
             const LearningPathView path = makePath(service);
             // The store is kept before the view-model, so Kept releases the lesson first.
             auto *store = kept(s, std::make_shared<LearningStore>());
             store->setSession(service.session.get());
             auto *lesson = kept(s, std::make_shared<LearningItemDetailViewModel>());
             lesson->setSession(service.session.get());
             lesson->setStore(store);
             lesson->setPathId(path.pathId);
             lesson->setItemId(path.items.at(0).itemId);
             // The route joins the path and item ids. For example, path 7 and item 12 give
             // learningPathsPath + "/7/items/12".
             s.path = LearningAPIClient::learningPathsPath + u'/' + QString::number(path.pathId) +
                      QStringLiteral("/items/") + QString::number(path.items.at(0).itemId);
             s.start = [lesson] { lesson->reload(); };
             // Both the flag and the face must agree, so a load that does not switch the face to
             // loading is not counted as loading.
             s.isLoading = [lesson] {
                 return lesson->loading() && lesson->face() == LearningItemDetailViewModel::LoadingFace;
             };
             s.isFailed = [lesson] {
                 // A failure is the not-ready face carrying an error text, rather than the content
                 // face or a blank page.
                 return !lesson->loading() && lesson->face() == LearningItemDetailViewModel::NotReadyFace &&
                        !lesson->error().isEmpty();
             };
             s.isLoaded = [lesson] {
                 return !lesson->loading() && lesson->face() == LearningItemDetailViewModel::ContentFace;
             };
             return s;
         }},
        // The batch of questions for a knowledge point (the chapter list itself loads silently).
        {"question bank",
         [](LocalService &service) {
             Screen s;
             auto *bank = kept(s, std::make_shared<QuestionBankViewModel>());
             bank->setSession(service.session.get());
             // Uses the first chapter's first knowledge point from the same sample data the
             // service serves, so pick asks for a point the service knows.
             const auto &point = devserver::learning::chapters().at(0).points.at(0);
             KnowledgePointItem item;
             item.code = point.code;
             item.name = point.name;
             bank->setPoint(item);
             s.path = LearningAPIClient::practiceQuestionsPath;
             s.start = [bank] { bank->pick(); };
             s.isLoading = [bank] { return bank->loading(); };
             // A failure must keep the question list hidden.
             s.isFailed = [bank] { return !bank->loading() && bank->hasError() && !bank->showsQuestions(); };
             s.isLoaded = [bank] {
                 // A loaded batch must actually contain questions; an empty list shown without
                 // error fails this.
                 return !bank->loading() && !bank->hasError() && bank->showsQuestions() &&
                        !bank->questions().isEmpty();
             };
             return s;
         }},
        // A failure stands in place of the list; the learner taps "重新加载".
        {"wrong book",
         [](LocalService &service) {
             Screen s;
             // Puts exactly one entry in the book before the view-model exists; isLoaded checks
             // for a count of exactly 1.
             answerWrong(service);
             auto *book = kept(s, std::make_shared<WrongBookViewModel>());
             book->setSession(service.session.get());
             s.path = WrongBookAPIClient::wrongBookPath;
             s.start = [book] { book->refresh(); };
             s.retry = [book] { book->reload(); };
             s.isLoading = [book] { return book->showsSpinner(); };
             // An empty emptyText keeps the failure from reading as "no wrong answers yet", and no
             // alert may stand in for it.
             s.isFailed = [book] {
                 return !book->loading() && book->hasError() && !book->alertVisible() &&
                        book->emptyText().isEmpty();
             };
             s.isLoaded = [book] {
                 return !book->loading() && !book->hasError() && book->message().isEmpty() &&
                        book->items().count() == 1;
             };
             return s;
         }},
        {"photo match",
         [](LocalService &service) {
             Screen s;
             // The second dependency is a coroutine that yields an empty QString for any image.
             auto *photo = kept(s, std::make_shared<PhotoMatchViewModel>(
                                       &PhotoMatchViewModel::matchOnServer,
                                       [](QImage) -> QCoro::Task<QString> { co_return QString(); }));
             photo->setSession(service.session.get());
             // The stem of a question the service holds, so a successful match has something to
             // find; isLoaded requires found().
             photo->setStem(firstQuestion().stem);
             s.path = QStringLiteral("/api/v1/practice/questions/match");
             s.start = [photo] { photo->match(); };
             // Clears the failure message before matching again, so the retried match starts from
             // the idle face.
             s.retry = [photo] {
                 photo->dismissMessage();
                 photo->match();
             };
             s.isLoading = [photo] { return photo->busy(); };
             s.isFailed = [photo] {
                 return !photo->busy() && !photo->message().isEmpty() && !photo->hasResult();
             };
             s.isLoaded = [photo] { return !photo->busy() && photo->hasResult() && photo->found(); };
             return s;
         }},
        {"membership",
         [](LocalService &service) {
             Screen s;
             auto *page = kept(s, std::make_shared<MembershipViewModel>());
             page->setSession(service.session.get());
             s.path = MembershipAPIClient::entitlementsPath;
             s.start = [page] { page->appear(); };
             s.retry = [page] { page->reload(); };
             s.isLoading = [page] { return page->loading(); };
             s.isFailed = [page] {
                 // A failure shows no membership status, and shows it inline rather than as an
                 // alert.
                 return !page->loading() && page->hasError() && !page->alertVisible() && !page->hasStatus();
             };
             s.isLoaded = [page] {
                 return !page->loading() && !page->hasError() && !page->alertVisible() && page->hasStatus();
             };
             return s;
         }},
        {"settings",
         [](LocalService &service) {
             Screen s;
             auto *host = kept(s, std::make_shared<SettingsHostViewModel>());
             // The root page id is used both for the page the host shows and for the faulted
             // route, pagePathPrefix + rootPageId.
             host->setPageId(SettingsStore::rootPageId);
             host->setSession(service.session.get());
             s.path = SettingsAPIClient::pagePathPrefix + SettingsStore::rootPageId;
             s.start = [host] { host->appear(); };
             s.isLoading = [host] { return host->content() == SettingsHostViewModel::Loading; };
             // Checks store() for null first, because the host may have no store before it
             // appears. isLoaded reaches store() only after content() is Page, thanks to &&
             // short-circuiting.
             s.isFailed = [host] {
                 return host->store() && !host->store()->loading() && host->store()->usedFallback() &&
                        host->store()->alertVisible();
             };
             s.isLoaded = [host] {
                 return host->content() == SettingsHostViewModel::Page && !host->store()->loading() &&
                        !host->store()->usedFallback();
             };
             return s;
         }},
        // The robots stay the built-in ones when the catalog cannot be had (silently: background work).
        {"robots",
         [](LocalService &service) {
             Screen s;
             auto *robots = kept(s, std::make_shared<RobotStore>());
             // The same language key that isLoaded looks for in catalogs().
             robots->setLanguage(QStringLiteral("zh-CN"));
             AppSession *session = service.session.get();
             s.path = QStringLiteral("/v1/robots");
             s.start = [robots, session, running = s.running] {
                 track(running, robots->loadCatalog(session, true));
             };
             s.isLoading = [running = s.running] { return running->count > 0; };
             s.isFailed = [robots, running = s.running] {
                 // Finished with no catalog means only the built-in robots remain; nothing else
                 // marks this failure.
                 return running->count == 0 && robots->catalogs().isEmpty();
             };
             s.isLoaded = [robots, running = s.running] {
                 return running->count == 0 && robots->catalogs().contains(QStringLiteral("zh-CN"));
             };
             return s;
         }},
        // The profile card greets the learner generically when the profile cannot be had (decoration).
        {"profile card",
         [](LocalService &service) {
             Screen s;
             // Stores a profile named 小岚 before the card exists, so a successful load has a name
             // to display and isLoaded can compare it.
             Await::result(OnboardingAPIClient().sendLearningProfile(
                 "PUT", profileBody(QStringLiteral("小岚")), *service.session));
             auto *card = kept(s, std::make_shared<ProfileHeaderCardViewModel>());
             card->setSession(service.session.get());
             s.path = OnboardingAPIClient::learningProfilePath;
             s.start = [card, running = s.running] { track(running, card->runLoad()); };
             s.isLoading = [running = s.running] { return running->count > 0; };
             // Failure is silent: the load has finished and the card simply has no profile.
             s.isFailed = [card, running = s.running] { return running->count == 0 && !card->hasProfile(); };
             s.isLoaded = [card, running = s.running] {
                 return running->count == 0 && card->displayName() == QStringLiteral("小岚");
             };
             return s;
         }},
        {"study limits",
         [](LocalService &service) {
             Screen s;
             auto *limits = kept(s, std::make_shared<StudyLimitsViewModel>());
             limits->setSession(service.session.get());
             s.path = AccountAPIClient::limitsPath;
             s.start = [limits] { limits->load(); };
             s.retry = [limits] { limits->reload(); };
             // Loading counts only while nothing has been loaded and no error is shown yet.
             s.isLoading = [limits] { return !limits->loaded() && !limits->hasError() && limits->loading(); };
             s.isFailed = [limits] {
                 return !limits->loaded() && limits->hasError() && !limits->alertVisible() &&
                        !limits->loading();
             };
             s.isLoaded = [limits] {
                 return limits->loaded() && !limits->hasError() && !limits->alertVisible();
             };
             return s;
         }},
        // The usage guard keeps what the server last said when a query fails (silently), and takes the rest
        // period the server now calls for at the next query.
        {"youth usage",
         [](LocalService &service) {
             Screen s;
             auto *guard = kept(s, std::make_shared<YouthModeGuard>());
             // A one-hour interval, far longer than any wait in the tests, so the guard's timer
             // does not add queries to the faulted route.
             guard->setInterval(std::chrono::hours(1));
             // The query that start sends is the one to wait for: a second one sent now could be
             // answered first, and the first would then reach the server during the test.
             guard->start(service.session.get());
             // Setup must end with a first snapshot in hand; otherwise isFailed, which requires a
             // snapshot, could never hold.
             if (!service.answered() || !guard->hasSnapshot())
                 qFatal("no usage state");
             // Forces the account into an enforced, blocked-now state. The next successful query
             // shows the overlay, while a failed one leaves the earlier unblocked snapshot in
             // place.
             DevServer::UsageOverride rest;
             rest.enforced = true;
             rest.blockedNow = true;
             service.server.forceUsage(phone.toStdString(), rest);
             s.path = OnboardingAPIClient::usagePath;
             s.start = [guard, running = s.running] { track(running, guard->refresh()); };
             s.isLoading = [running = s.running] { return running->count > 0; };
             s.isFailed = [guard, running = s.running] {
                 // Failure means the old snapshot stays and no overlay appears.
                 return running->count == 0 && guard->hasSnapshot() && !guard->overlayShown();
             };
             s.isLoaded = [guard, running = s.running] {
                 return running->count == 0 && guard->overlayShown();
             };
             return s;
         }},
        // A reply that fails is an error entry in the conversation; the learner asks again.
        {"chat send",
         [](LocalService &service) {
             Screen s;
             auto *robots = kept(s, std::make_shared<RobotStore>());
             robots->setLanguage(QStringLiteral("zh-CN"));
             // Automatic speaking is off, so sending a message does not start speech.
             robots->setAutoSpeak(false);
             SpeechPlayer::Dependencies speech;
             speech.store = robots;
             // Speech uses a fake synthesizer, a factory that returns a null audio player, and a
             // no-op tracker.
             speech.synthesizer = std::make_shared<FakeSpeechSynthesizer>();
             speech.makeAudioPlayer = [] { return std::shared_ptr<AudioPlayer>(); };
             speech.track = [](const QString &, const QHash<QString, QString> &) {};
             auto *player = kept(s, std::make_shared<SpeechPlayer>(std::move(speech)));
             auto *chat = kept(s, std::make_shared<CompanionChatViewModel>(
                                      CompanionChatViewModel::Dependencies{robots, player, 300}));
             chat->setSession(service.session.get());
             s.path = QStringLiteral("/v1/companion/chat:stream");
             s.start = [chat] { chat->send(QStringLiteral("一元一次方程怎么解？")); };
             // Returns a pointer into the message rows only when the last row is the assistant's,
             // and nullptr otherwise. The pointer is only used within the same predicate call,
             // before the rows can change.
             const auto lastReply = [chat]() -> const ChatMessage * {
                 const auto &rows = chat->messages().rows();
                 return rows.isEmpty() || rows.last().role() != ChatMessage::Role::Assistant ? nullptr
                                                                                             : &rows.last();
             };
             s.isLoading = [chat] { return chat->isStreaming(); };
             // The learner's question stays above the failed reply.
             s.isFailed = [chat, lastReply] {
                 const auto &rows = chat->messages().rows();
                 // Requires at least two rows, so that rows.size() - 2 is a valid index for the
                 // user's question.
                 return !chat->isStreaming() && lastReply() &&
                        lastReply()->kind() == ChatMessage::Kind::Error && rows.size() >= 2 &&
                        rows.at(rows.size() - 2).role() == ChatMessage::Role::User &&
                        rows.at(rows.size() - 2).text() == QStringLiteral("一元一次方程怎么解？");
             };
             s.isLoaded = [chat, lastReply] {
                 // A loaded reply is a text entry with some content; an error entry or an empty
                 // streamed reply does not count.
                 return !chat->isStreaming() && lastReply() &&
                        lastReply()->kind() == ChatMessage::Kind::Text && !lastReply()->text().isEmpty();
             };
             return s;
         }},
    };
    // Returned by reference to the static table, so screens().at(i) refers to the same rows across
    // calls.
    return table;
}

// The first sample question of a kind ("fill_blank", "single_choice", ...).
const devserver::learning::SampleQuestion &sampleOf(const QString &qtype) {
    // Searches chapters, then points, then questions in order and returns the first question whose
    // qtype matches.
    for (const auto &chapter : devserver::learning::chapters())
        for (const auto &point : chapter.points)
            for (const auto &question : point.questions)
                if (question.qtype == qtype)
                    return question;
    // qFatal does not return, so a missing kind ends the run here instead of falling off the end
    // of the function.
    qFatal("no sample question of type %s", qPrintable(qtype));
}

// Copies the sample's id, kind and stem into the shape PracticeViewModel takes.
VariantQuestion variantOf(const devserver::learning::SampleQuestion &sample) {
    VariantQuestion question;
    question.questionId = sample.id;
    question.qtype = sample.qtype;
    question.stem = QuestionSnapshot::Stem{sample.stem};
    // Options are filled only for choice questions. A typed question keeps the options member as
    // default-constructed.
    if (!sample.options.isEmpty()) {
        QList<QuestionSnapshot::Option> options;
        for (const auto &[label, text] : sample.options)
            options.append({label, text});
        question.options = options;
    }
    return question;
}

// The row of the first message the inbox lists as unread.
int firstUnreadRow(const HomeInboxViewModel &inbox) {
    // Returns -1 when every row is read. Both callers first check that more than one message is
    // unread.
    for (int row = 0; row < inbox.rows().count(); ++row)
        if (!inbox.rows().at(row).read)
            return row;
    return -1;
}

// A form as the write table drives it: the request path of its save, an edit that returns what the learner
// entered, the save, whether the failure is on show, what the form holds now, closing the alert, and what
// the service stores (read back by a new screen).
struct Form {
    Kept keep;
    QString path;
    // Returns a snapshot of what the learner entered, in the same QVariant form that current and
    // stored produce, so the three can be compared directly.
    std::function<QVariant()> edit;
    // Returns the save coroutine itself, so the test can await it with Await::result and check the
    // outcome without polling.
    std::function<QCoro::Task<>()> save;
    std::function<bool()> showsFailure;
    std::function<QVariant()> current;
    std::function<void()> dismiss;
    std::function<QVariant()> stored;
};

// The birth month that makes the learner a minor, so that study limits apply.
void giveBirthMonth(LocalService &service) {
    ProfileBirthViewModel birth;
    birth.setSession(service.session.get());
    // Twelve years before nowYear(), in January. For example, if nowYear() returns N, the
    // submitted birth month is January of N-12.
    birth.setYear(birth.nowYear() - 12);
    birth.setMonth(1);
    Await::result(birth.submit());
    // A setup failure stops the run with the server's message, so later rows never run against an
    // account without a birth month.
    if (birth.alertVisible())
        qFatal("birth month not given: %s", qPrintable(birth.message()));
}

using FormFactory = std::function<Form(LocalService &)>;

// A static table like screens(), built once. Each test call runs its factory against a new service
// created in the PendingProfile status.
const std::vector<std::pair<const char *, FormFactory>> &forms() {
    static const std::vector<std::pair<const char *, FormFactory>> table{
        // The editor stays open with the arranged cards after a failed save.
        {"home layout",
         [](LocalService &service) {
             Form f;
             // Gives the birth month first; study limits apply only once the learner is a minor.
             giveBirthMonth(service);
             auto *store = kept(f, std::make_shared<HomeLayoutStore>());
             store->setSession(service.session.get());
             // Loads before editing, so the draft starts from the service's layout.
             Await::result(store->load());
             // Turns the visible draft into "id:size" strings. For example, card "math" at size
             // "large" becomes "math:large", so both order and size changes show up.
             const auto arrangement = [](const HomeLayoutStore &layout) {
                 QStringList cards;
                 for (const HomeGridCard &card : layout.draftVisible())
                     cards.append(card.id + u':' + card.size);
                 return QVariant(cards);
             };
             f.path = HomeLayoutAPIClient::overridesPath;
             f.edit = [store, arrangement] {
                 store->beginEditing();
                 // Changes one card's size, then moves the first card to the end of the list, so
                 // the entered arrangement differs from the loaded one.
                 store->toggleSize(store->draftVisible().first().id);
                 store->moveCards({0}, int(store->draftVisible().size()));
                 return arrangement(*store);
             };
             f.save = [store] { return store->save(); };
             // The failure must show while the editor is still open.
             f.showsFailure = [store] { return store->alertVisible() && store->editing(); };
             f.current = [store, arrangement] { return arrangement(*store); };
             f.dismiss = [store] { store->dismissMessage(); };
             // Captures the service by reference; it is declared in the test before the Form, so
             // it outlives every call. A fresh store reads the layout the same way edit did,
             // through beginEditing and draftVisible.
             f.stored = [&service, arrangement] {
                 HomeLayoutStore fresh;
                 fresh.setSession(service.session.get());
                 Await::result(fresh.load());
                 fresh.beginEditing();
                 return arrangement(fresh);
             };
             return f;
         }},
        {"learning profile",
         [](LocalService &service) {
             Form f;
             giveBirthMonth(service);
             auto *sheet = kept(f, std::make_shared<LearningProfileSheetViewModel>());
             sheet->setSession(service.session.get());
             f.path = OnboardingAPIClient::learningProfilePath;
             f.edit = [sheet] {
                 sheet->answers()->setNickname(QStringLiteral("小帆"));
                 sheet->answers()->setDailyMinutes(45);
                 // This literal must match current()'s nickname, a space and the minutes, exactly.
                 return QVariant(QStringLiteral("小帆 45"));
             };
             f.save = [sheet] { return sheet->runSave(); };
             // The alert must be up and the sheet no longer busy.
             f.showsFailure = [sheet] { return sheet->alertVisible() && !sheet->busy(); };
             f.current = [sheet] {
                 return QVariant(sheet->answers()->nickname() + u' ' +
                                 QString::number(sheet->answers()->dailyMinutes()));
             };
             f.dismiss = [sheet] { sheet->dismissMessage(); };
             f.stored = [&service] {
                 const LearningProfile saved = Await::result(
                     OnboardingAPIClient().sendLearningProfile("GET", std::nullopt, *service.session));
                 // Reads back with a GET and formats like current(), with a missing nickname as
                 // empty and missing minutes as 0.
                 return QVariant(saved.nickname.value_or(QString()) + u' ' +
                                 QString::number(saved.dailyMinutes.value_or(0)));
             };
             return f;
         }},
        // Asked once of a new account: the picked month stays, and the account moves on when it is stored.
        {"birth month",
         [](LocalService &service) {
             Form f;
             // No giveBirthMonth here, so the account stays in the PendingProfile status the test
             // created it with.
             auto *birth = kept(f, std::make_shared<ProfileBirthViewModel>());
             birth->setSession(service.session.get());
             AppSession *session = service.session.get();
             f.path = QStringLiteral("/api/v1/me/profile");
             f.edit = [birth] {
                 // Thirteen years back, in February, which differs from the month giveBirthMonth
                 // uses.
                 birth->setYear(birth->nowYear() - 13);
                 birth->setMonth(2);
                 return QVariant(birth->birthYearMonth());
             };
             f.save = [birth] { return birth->submit(); };
             f.showsFailure = [birth, session] {
                 // A failed submit must leave the account pending as well as show the alert.
                 return birth->alertVisible() && session->statusText() == QStringLiteral("PendingProfile");
             };
             f.current = [birth] { return QVariant(birth->birthYearMonth()); };
             f.dismiss = [birth] { birth->dismissMessage(); };
             f.stored = [session] {
                 const MeResponse me = Await::result(ApiClient(*session).send<MeResponse>(
                     ApiClient(*session).request("GET", QStringLiteral("/api/v1/me"))));
                 // Returns the stored month only once the account is Active, so a save that stored
                 // the month without moving the account on does not match.
                 return QVariant(session->statusText() == QStringLiteral("Active")
                                     ? me.birthYearMonth.value_or(QString())
                                     : QString());
             };
             return f;
         }},
        {"study limits",
         [](LocalService &service) {
             Form f;
             giveBirthMonth(service);
             auto *limits = kept(f, std::make_shared<StudyLimitsViewModel>());
             limits->setSession(service.session.get());
             // Loads the current limit first, so increment starts from the service's value.
             Await::result(limits->runLoad());
             f.path = AccountAPIClient::limitsPath;
             f.edit = [limits] {
                 limits->increment();
                 return QVariant(limits->minutes());
             };
             f.save = [limits] { return limits->runSave(); };
             f.showsFailure = [limits] {
                 // The alert also shows the saved notice, so only an alert with any other message
                 // counts as a failure.
                 return limits->alertVisible() && limits->message() != StudyLimitsViewModel::savedText;
             };
             f.current = [limits] { return QVariant(limits->minutes()); };
             f.dismiss = [limits] { limits->dismissMessage(); };
             f.stored = [&service] {
                 // A new view-model that loads from the service, so the comparison reads what was
                 // stored rather than what is on screen.
                 StudyLimitsViewModel reopened;
                 reopened.setSession(service.session.get());
                 Await::result(reopened.runLoad());
                 return QVariant(reopened.minutes());
             };
             return f;
         }},
    };
    return table;
}

} // namespace

class TestFaultsE2E : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failedLoadShowsFailureAndRetryRecovers_data() {
        // Every screen runs twice, once for each status. Tags read like "inbox 503".
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("status");
        for (int i = 0; i < int(screens().size()); ++i)
            for (const int status : {500, 503})
                QTest::addRow("%s %d", screens().at(i).first, status) << i << status;
    }

    void failedLoadShowsFailureAndRetryRecovers() {
        QFETCH(int, screen);
        QFETCH(int, status);
        LocalService service(phone);
        Screen s = screens().at(screen).second(service);
        // Captured before the fault because some factories already call this route during setup,
        // such as the refresh row's runAppear and the usage guard's start.
        const std::string path = s.path.toStdString();
        const int before = service.server.requestCount(path);

        // Only the next request on this path fails. The retry below therefore gets a normal
        // answer.
        service.server.failNext(path, status);
        s.start();
        QTRY_VERIFY_WITH_TIMEOUT(s.isFailed(), answerTimeout);
        QVERIFY(!s.isLoaded());
        // Exactly one request per attempt: the failure caused no hidden retries.
        QCOMPARE(service.server.requestCount(path), before + 1);

        (s.retry ? s.retry : s.start)();
        QTRY_VERIFY_WITH_TIMEOUT(s.isLoaded(), answerTimeout);
        QVERIFY(!s.isFailed());
        // Two requests in total show that the loaded state came from the single retried request.
        QCOMPARE(service.server.requestCount(path), before + 2);
    }

    void slowAnswerShowsLoadingFirst_data() {
        QTest::addColumn<int>("screen");
        for (int i = 0; i < int(screens().size()); ++i)
            QTest::addRow("%s", screens().at(i).first) << i;
    }

    void slowAnswerShowsLoadingFirst() {
        QFETCH(int, screen);
        LocalService service(phone);
        Screen s = screens().at(screen).second(service);

        // Delays only the next answer on the path, by 250 milliseconds.
        service.server.delayNext(s.path.toStdString(), 250);
        s.start();
        // Checked right after start with no event loop run in between, so loading must be set
        // synchronously by start itself.
        QVERIFY(s.isLoading());
        QVERIFY(!s.isLoaded());
        QVERIFY(!s.isFailed());
        QTRY_VERIFY_WITH_TIMEOUT(s.isLoaded(), answerTimeout);
        QVERIFY(!s.isLoading());
    }

    // An answer the service did not take stays on the screen, can be sent again, and counts once.
    void answerKeptWhenItsPostFails_data() {
        QTest::addColumn<QString>("qtype");
        QTest::addColumn<int>("status");
        QTest::newRow("typed 500") << QStringLiteral("fill_blank") << 500;
        QTest::newRow("chosen 503") << QStringLiteral("single_choice") << 503;
    }

    void answerKeptWhenItsPostFails() {
        QFETCH(QString, qtype);
        QFETCH(int, status);
        LocalService service(phone);
        const auto &sample = sampleOf(qtype);
        PracticeViewModel practice;
        practice.setSession(service.session.get());
        practice.setQuestion(variantOf(sample), QStringLiteral("practice"));
        // A wrong answer: a typed one, or the first option that is not the key.
        QString wrong = QStringLiteral("不会");
        if (!sample.options.isEmpty()) {
            // compare returns zero on a match. If the first option's label is the key, ignoring
            // case, the second option is picked instead. For example, options A and B with key "a"
            // give position 1 and the answer "B".
            const int position =
                sample.options.at(0).first.compare(sample.answers.first(), Qt::CaseInsensitive) ? 0 : 1;
            practice.choose(position);
            wrong = sample.options.at(position).first;
        } else {
            practice.setAnswer(wrong);
        }
        QCOMPARE(practice.answer(), wrong);

        // The answer post is the only request made to fail.
        service.server.failNext(WrongBookAPIClient::answersPath.toStdString(), status);
        practice.submit();
        QTRY_VERIFY_WITH_TIMEOUT(!practice.message().isEmpty(), answerTimeout);
        QVERIFY(!practice.busy());
        // A failed post must leave the question ungraded, with the answer kept and still
        // submittable.
        QVERIFY(!practice.graded());
        QCOMPARE(practice.answer(), wrong);
        QVERIFY(practice.canSubmit());

        // Closes the message before sending again, as the learner would.
        practice.dismissMessage();
        practice.submit();
        QTRY_VERIFY_WITH_TIMEOUT(practice.graded(), answerTimeout);
        QVERIFY(!practice.correct());
        QVERIFY(practice.message().isEmpty());
        // Graded once: one attempt in the week, one entry in the wrong book.
        const StudyReport report = Await::result(StudyReportClient().fetch(*service.session));
        QCOMPARE(report.week.attempts, 1);
        QCOMPARE(Await::result(
                     WrongBookAPIClient().listWrongItems(QStringLiteral("active"), false, *service.session))
                     .items.size(),
                 1);
    }

    // A form whose save fails keeps what the learner entered, shows the failure, and the next save stores it.
    void formKeptWhenItsSaveFails_data() {
        QTest::addColumn<int>("form");
        for (int i = 0; i < int(forms().size()); ++i)
            QTest::addRow("%s", forms().at(i).first) << i;
    }

    void formKeptWhenItsSaveFails() {
        QFETCH(int, form);
        // Created in the PendingProfile status, which the birth-month row relies on; the other
        // rows give a birth month during setup.
        LocalService service(phone, "PendingProfile");
        Form f = forms().at(form).second(service);
        // Edits before the fault is armed, so only the save request meets it.
        const QVariant entered = f.edit();

        service.server.failNext(f.path.toStdString(), 500);
        // Awaited to completion, so the failure face can be checked at once without QTRY.
        Await::result(f.save());
        QVERIFY(f.showsFailure());
        QCOMPARE(f.current(), entered);

        f.dismiss();
        Await::result(f.save());
        QVERIFY(!f.showsFailure());
        // Compared with the snapshot taken at edit time, so both the kept form and the stored
        // value match what was entered.
        QCOMPARE(f.stored(), entered);
    }

    // A message whose read mark the service refused shows read until the next load, which shows it unread
    // again, as the service has it; opening it again marks it for good.
    void inboxReadMarkFollowsTheService() {
        LocalService service(phone);
        HomeInboxViewModel inbox;
        inbox.setSession(service.session.get());
        Await::result(inbox.runLoad());
        const int unread = service.server.inboxCounts(phone.toStdString()).unread;
        // More than one unread message is needed so that firstUnreadRow still finds a row after
        // the reload, and so that the final count of unread - 1 differs from zero.
        QVERIFY(unread > 1);
        QCOMPARE(inbox.unreadCount(), unread);
        const std::string readPath = InboxAPIClient::readPath.toStdString();

        service.server.failNext(readPath, 500);
        int row = firstUnreadRow(inbox);
        const qint64 id = inbox.rows().at(row).messageId;
        inbox.open(row);
        // Checked right after open, so the row turns read locally before the service answers.
        QVERIFY(inbox.rows().at(row).read);
        // Waits for the single failed read request, then confirms the service still counts the
        // message unread.
        QTRY_COMPARE_WITH_TIMEOUT(service.server.requestCount(readPath), 1, answerTimeout);
        QCOMPARE(service.server.inboxCounts(phone.toStdString()).unread, unread);

        // The reload takes the service's view, so the refused mark is undone on screen.
        Await::result(inbox.runLoad());
        QCOMPARE(inbox.unreadCount(), unread);
        row = firstUnreadRow(inbox);
        // The first unread row after the reload is the same message that was opened before.
        QCOMPARE(inbox.rows().at(row).messageId, id);
        inbox.open(row);
        // The second open is not faulted; the service's unread count drops by exactly one, and the
        // screen agrees.
        QTRY_COMPARE_WITH_TIMEOUT(service.server.inboxCounts(phone.toStdString()).unread, unread - 1,
                                  answerTimeout);
        QCOMPARE(inbox.unreadCount(), unread - 1);
    }

    // "全部已读" that the service refused leaves exactly what the service has unread, with the failure shown;
    // the learner tries again and everything is read on both sides.
    void inboxMarkAllFollowsTheService() {
        LocalService service(phone);
        HomeInboxViewModel inbox;
        inbox.setSession(service.session.get());
        Await::result(inbox.runLoad());
        QVERIFY(inbox.unreadCount() > 1);

        // The mark-all request fails with 503.
        service.server.failNext(InboxAPIClient::readPath.toStdString(), 503);
        Await::result(inbox.runMarkAllRead());
        QVERIFY(inbox.alertVisible());
        // After the refusal the screen shows the service's unread count, not zero and not a stale
        // guess.
        QCOMPARE(inbox.unreadCount(), service.server.inboxCounts(phone.toStdString()).unread);
        QVERIFY(inbox.unreadCount() > 0);

        inbox.dismissMessage();
        // Awaited after the alert is closed; both the screen and the service must now count zero
        // unread.
        Await::result(inbox.runMarkAllRead());
        QVERIFY(!inbox.alertVisible());
        QCOMPARE(inbox.unreadCount(), 0);
        QCOMPARE(service.server.inboxCounts(phone.toStdString()).unread, 0);
    }
};

// Creates the application object and runs the test slots in declaration order. The moc include is
// needed because this Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFaultsE2E)
#include "tst_faults_e2e.moc"
