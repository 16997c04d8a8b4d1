/*
 * Runs the companion chat screen: it keeps the conversation as a list of ChatMessage rows whose
 * first row is always the greeting's place, sends each learner turn as a stream, and applies the
 * streamed events to that turn's reply row, found by the turn id. Every row carries a presentation
 * worked out here, recomputed on each append and edit, and for all rows when the language,
 * catalog, scene or streaming state changes. A single stream runs at a time; m_stream and m_turnId
 * name it, and a turn that ends late only ends itself. Robot mood, header, send button, prompts,
 * language notice and the pending confirm card are derived state kept in step through signals
 * wired in the constructor.
 */
#include "CompanionChatViewModel.h"

#include "Analytics.h"
#include "ApiError.h"
#include "AppSession.h"
#include "CompanionConfirmActions.h"
#include "CompanionLogging.h"
#include "CompanionSettingsSheetViewModel.h"
#include "ErrorText.h"
#include "RobotStore.h"
#include "SpeechPlayer.h"

#include <QScopedValueRollback>
#include <QTimer>

namespace {

// The length of `text` in UTF-8, without encoding it.
qsizetype utf8Size(QStringView text) {
    // Counts UTF-16 units: each unit of a surrogate pair counts 2, so a pair gives the 4 bytes of
    // its UTF-8 form. For "a中é" the total is 1 + 3 + 2 = 6.
    qsizetype size = 0;
    for (const QChar c : text)
        size += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : c.isSurrogate() ? 2 : 3;
    return size;
}

// The text `event` brings into the conversation, in bytes of UTF-8: what the reply's limit counts.
qsizetype shownBytes(const CompanionEvent &event) {
    using namespace CompanionEvents;
    // Only the text an event shows counts; an event of any other type, such as Done, adds 0 bytes.
    qsizetype bytes = 0;
    if (const auto *delta = event.as<Delta>()) {
        bytes = utf8Size(delta->text);
    } else if (const auto *confirm = event.as<Confirm>()) {
        bytes = utf8Size(confirm->skill) + utf8Size(confirm->title);
        for (auto it = confirm->args.begin(); it != confirm->args.end(); ++it)
            bytes += utf8Size(it.key()) + utf8Size(it.value());
    } else if (const auto *crisis = event.as<Crisis>()) {
        bytes = utf8Size(crisis->text);
        for (const Hotline &line : crisis->hotlines)
            bytes += utf8Size(line.name) + utf8Size(line.number);
    } else if (const auto *error = event.as<Error>()) {
        bytes = utf8Size(error->code) + utf8Size(error->message);
    } else if (const auto *hint = event.as<Hint>()) {
        bytes = utf8Size(hint->label);
    } else if (const auto *citations = event.as<Citations>()) {
        for (const Citation &citation : citations->items)
            bytes += utf8Size(citation.source) + utf8Size(citation.title) + utf8Size(citation.snippet);
    }
    return bytes;
}

// Whether `event` becomes an entry of its own rather than part of the reply's.
bool addsEntry(const CompanionEvent &event) {
    using namespace CompanionEvents;
    // Delta, Hint and Citations change the reply's own row instead; only these three are counted
    // against the entry limit.
    return event.as<Confirm>() || event.as<Crisis>() || event.as<Error>();
}

} // namespace

CompanionChatViewModel::CompanionChatViewModel(QObject *parent)
    : CompanionChatViewModel(Dependencies(), parent) {}

CompanionChatViewModel::CompanionChatViewModel(Dependencies dependencies, QObject *parent)
    : ScreenViewModel(parent), m_store(dependencies.store ? dependencies.store : &RobotStore::shared()),
      m_speech(dependencies.speech ? dependencies.speech : &SpeechPlayer::shared()),
      m_languageNoticeMs(dependencies.languageNoticeMs), m_messages(new ListModel<ChatMessage>(this)),
      m_prompts(new ListModel<PromptChip>(this)) {
    // The greeting's place: the screen shows the scene's greeting in it, and it is never sent.
    appendMessage(ChatMessage::text(ChatMessage::Role::Assistant, QString()));
    refreshPrompts();

    // A pending confirm card's wording depends on the language, so its dialog is told to reread
    // it.
    connect(m_store, &RobotStore::languageInEffectChanged, this, [this] {
        Q_EMIT stringsChanged();
        Q_EMIT sendButtonChanged();
        if (m_pendingConfirm)
            Q_EMIT pendingConfirmChanged(); // its message is worded in the language in effect
    });
    // Texts, greeting, robot and suggestions follow the language, the catalog in use and the scene.
    for (const auto changed : {&RobotStore::languageInEffectChanged, &RobotStore::catalogChanged,
                               &RobotStore::languageLabelChanged}) {
        // Each of the three store signals triggers the header, every row's presentation and the
        // prompt chips.
        connect(m_store, changed, this, &CompanionChatViewModel::headerChanged);
        connect(m_store, changed, this, &CompanionChatViewModel::refreshRows);
        connect(m_store, changed, this, &CompanionChatViewModel::refreshPrompts);
    }
    connect(this, &CompanionChatViewModel::sceneChanged, this, [this] {
        Q_EMIT headerChanged();
        refreshRows();
        refreshPrompts();
    });
    connect(this, &CompanionChatViewModel::settingsChanged, this, &CompanionChatViewModel::headerChanged);
    connect(this, &CompanionChatViewModel::robotMoodChanged, this, &CompanionChatViewModel::headerChanged);
    connect(this, &CompanionChatViewModel::inputChanged, this, &CompanionChatViewModel::sendButtonChanged);
    // Presentations depend on m_stream (readText and unlock offers), so every row is recomputed
    // when streaming starts or stops.
    connect(this, &CompanionChatViewModel::streamingChanged, this, [this] {
        Q_EMIT sendButtonChanged();
        refreshRows(); // hint unlocks are offered only while nothing streams
    });
    connect(m_messages, &QAbstractItemModel::rowsInserted, this, &CompanionChatViewModel::countChanged);
    connect(m_messages, &QAbstractItemModel::rowsRemoved, this, &CompanionChatViewModel::countChanged);
    // Any row added or removed makes the list follow the latest entry again, whatever the learner
    // scrolled to before.
    connect(this, &CompanionChatViewModel::countChanged, this, [this] { setFollowsLatest(true); });
    connect(m_speech, &SpeechPlayer::speakingIdChanged, this, &CompanionChatViewModel::refreshMood);
    connect(m_speech, &SpeechPlayer::speakingIdChanged, this, &CompanionChatViewModel::speakingIdChanged);
    connect(m_messages, &QAbstractItemModel::rowsInserted, this, &CompanionChatViewModel::refreshMood);
    connect(m_messages, &QAbstractItemModel::rowsRemoved, this, &CompanionChatViewModel::refreshMood);
    connect(m_messages, &QAbstractItemModel::dataChanged, this, &CompanionChatViewModel::refreshMood);
    connect(this, &CompanionChatViewModel::streamingChanged, this, &CompanionChatViewModel::refreshMood);
    // Seeds the cached mood so the first refreshMood only signals a real change.
    m_mood = robotMood();
}

CompanionChatViewModel::~CompanionChatViewModel() {
    // A turn still streaming is cancelled so its request does not outlive the screen.
    if (m_stream)
        m_stream->cancel();
}

void CompanionChatViewModel::setScene(const QString &scene) {
    if (m_scene == scene)
        return;
    m_scene = scene;
    Q_EMIT sceneChanged();
}

void CompanionChatViewModel::setInitialMessage(std::optional<QString> message) {
    if (m_initialMessage == message)
        return;
    m_initialMessage = std::move(message);
    Q_EMIT initialMessageChanged();
}

void CompanionChatViewModel::setInitialMessageText(const QString &message) {
    setInitialMessage(message.isEmpty() ? std::nullopt : std::optional(message));
}

void CompanionChatViewModel::setSubject(std::optional<QString> subject) {
    if (m_subject == subject)
        return;
    m_subject = std::move(subject);
    Q_EMIT subjectChanged();
}

void CompanionChatViewModel::setSubjectText(const QString &subject) {
    setSubject(subject.isEmpty() ? std::nullopt : std::optional(subject));
}

void CompanionChatViewModel::setInput(const QString &input) {
    if (m_input == input)
        return;
    m_input = input;
    Q_EMIT inputChanged();
}

void CompanionChatViewModel::setShowSettings(bool shown) {
    if (m_showSettings == shown)
        return;
    m_showSettings = shown;
    Q_EMIT showSettingsChanged();
}

void CompanionChatViewModel::setShowRobotSettings(bool shown) {
    if (m_showRobotSettings == shown)
        return;
    m_showRobotSettings = shown;
    Q_EMIT showRobotSettingsChanged();
}

void CompanionChatViewModel::setSettings(const CompanionSettings &settings) {
    if (m_settings == settings)
        return;
    m_settings = settings;
    Q_EMIT settingsChanged();
}

ChatStrings CompanionChatViewModel::strings() const {
    return ChatStrings::forLanguage(m_store->languageInEffect());
}

RobotMood CompanionChatViewModel::robotMood() const {
    // While streaming, the robot speaks once the last row is a text with words; while it is still
    // empty, or an entry such as a confirm card was appended after it, it thinks.
    const QList<ChatMessage> &rows = m_messages->rows();
    if (m_stream)
        return !rows.isEmpty() && rows.last().isText() && !rows.last().text().isEmpty() ? RobotMood::Speaking
                                                                                        : RobotMood::Thinking;
    if (m_speech->speakingId())
        return RobotMood::Speaking;
    // Only the greeting's place: the robot waves; any further row makes it idle.
    return rows.size() < 2 ? RobotMood::Waving : RobotMood::Idle;
}

void CompanionChatViewModel::refreshMood() {
    // Set by send() while it appends rows, so the mood changes once for the turn rather than once
    // per row.
    if (m_moodHeld)
        return;
    const RobotMood mood = robotMood();
    if (mood == m_mood)
        return;
    m_mood = mood;
    Q_EMIT robotMoodChanged();
}

QList<ChatHistoryEntry> CompanionChatViewModel::history() const {
    QList<ChatHistoryEntry> history;
    const QList<ChatMessage> &rows = m_messages->rows();
    // Starts at 1 to skip the greeting's place; empty texts and confirm, crisis and error entries
    // are left out of the history sent with a turn.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const ChatMessage &message = rows[i];
        if (!message.isText() || message.text().isEmpty())
            continue;
        history.append(
            {message.role() == ChatMessage::Role::User ? QStringLiteral("user") : QStringLiteral("assistant"),
             message.text()});
    }
    return history;
}

void CompanionChatViewModel::send(const QString &text, int hintLevel, std::optional<QString> question) {
    const QString trimmed = text.trimmed();
    // Blank text, or a turn already streaming, sends nothing.
    if (trimmed.isEmpty() || m_stream)
        return;
    if (!session()) {
        qCWarning(lcCompanion) << "send without a session ignored";
        return;
    }
    // A hint unlock passes its question and keeps whatever the learner has typed; a plain send
    // clears the input.
    if (!question)
        setInput(QString());
    // For an unlock, the turn asks the original question again, while the row shown carries the
    // unlock label.
    const QString turnQuestion = question.value_or(trimmed);
    // Taken before the new rows are appended, so the history holds only earlier turns.
    const QList<ChatHistoryEntry> earlier = history();
    // The mood follows the turn as a whole, not the entries it appends on the way.
    const QScopedValueRollback<bool> quiet(m_moodHeld, true);

    appendMessage(ChatMessage::text(ChatMessage::Role::User, trimmed));
    const std::optional<RobotCatalog::Scene> scene = m_store->catalog().scene(m_scene);
    // Analytics records whether the text is exactly one of the scene's suggested prompts.
    const bool quickPrompt = scene && scene->prompts.contains(trimmed);
    Analytics::shared().track(
        QStringLiteral("companion_send"),
        {{QStringLiteral("quick_prompt"), quickPrompt ? QStringLiteral("true") : QStringLiteral("false")}});
    const QUuid turnId = QUuid::createUuid();
    // The empty reply row the stream will fill, with the turn id as its id so events reach it even
    // after other rows are appended.
    appendMessage(ChatMessage::text(ChatMessage::Role::Assistant, QString(), turnId));

    CompanionTurn turn{turnQuestion, hintLevel,           earlier,  m_store->modelPref(),
                       m_scene,      m_store->language(), m_subject};
    m_stream = m_client.stream(*session(), std::move(turn));
    m_turnId = turnId;
    // Released before streamingChanged so the refreshMood it triggers sees the new turn; the
    // rollback restores the previous value when send returns.
    m_moodHeld = false;
    Q_EMIT streamingChanged();
    // Started without being awaited: the coroutine runs until it first waits and then goes on by
    // itself.
    runTurn(m_stream, turnId, turnQuestion);
}

void CompanionChatViewModel::sendInput() {
    send(m_input);
}

void CompanionChatViewModel::sendPrompt(const QString &text) {
    send(text);
}

QCoro::Task<void> CompanionChatViewModel::runTurn(std::shared_ptr<CompanionChatStream> stream, QUuid turnId,
                                                  QString question) {
    // Captured before the first wait so that, after it, a destroyed screen is noticed and nothing
    // is touched.
    const Appearance screen = appearance();
    QCoro::Task<ReplyRead> reading = readReply(stream, turnId, question, screen);
    Settled<ReplyRead> read = co_await settle(std::move(reading));
    if (!screen.alive())
        co_return;
    // A reply that sent more stream than a reply may is cut as one that showed too much: what it showed
    // stays.
    if ((read && read->cut) || stream->tooLarge()) {
        // A cut keeps the text already shown and appends an error entry after it.
        cutTurn();
    } else if (!read) {
        // The reply row shows the failure, or the stopped text for a cancellation nobody asked
        // for.
        failTurn(turnId, read.failure());
    } else if (read->decoded == 0 && !stream->isCancelled()) {
        // A success answer without a single event the chat understands (a web page, an empty body, events
        // whose every field is of another type) must not end as silence.
        failTurn(turnId, std::make_exception_ptr(ApiError::decoding()));
    } else {
        // finishTurn does its own cleanup and ends the turn, so the shared steps below are
        // skipped.
        co_await finishTurn(turnId, std::move(read->doneLanguage));
        co_return;
    }
    // Removes a reply that never got a word, then ends the turn if it is still the current one.
    dropEmptyReply(turnId);
    endTurn(turnId);
}

QCoro::Task<CompanionChatViewModel::ReplyRead>
CompanionChatViewModel::readReply(std::shared_ptr<CompanionChatStream> stream, QUuid turnId, QString question,
                                  Appearance screen) {
    ReplyRead read;
    qsizetype replyBytes = 0;
    int entries = 0;
    // One event at a time: each is applied before the next one is read.
    while (std::optional<CompanionEvent> event = co_await stream->next()) {
        if (!screen.alive())
            co_return read;
        // decoded counts events that parsed; runTurn treats a reply with none as a decoding
        // failure.
        if (event->wellFormed)
            ++read.decoded;
        if (const auto *done = event->as<CompanionEvents::Done>())
            read.doneLanguage = done->language;
        replyBytes += shownBytes(*event);
        if (addsEntry(*event))
            ++entries;
        if (replyBytes > kReplyTextLimit || entries > kReplyEntryLimit) {
            // Nothing more of this reply is read: the request ends here.
            stream->cancel();
            read.cut = true;
            break;
        }
        apply(*event, turnId, question);
    }
    co_return read;
}

QCoro::Task<void> CompanionChatViewModel::finishTurn(QUuid turnId, std::optional<QString> doneLanguage) {
    const Appearance screen = appearance();
    // A reply that a clear removed no longer speaks for the conversation: its language is not followed.
    if (m_messages->find(turnId)) {
        const bool switched = co_await m_store->followLanguage(doneLanguage, session());
        if (!screen.alive())
            co_return;
        if (switched)
            showLanguageNotice();
    }
    speakReply(turnId);
    if (const ChatMessage *reply = m_messages->find(turnId);
        reply && reply->isText() && !reply->text().isEmpty() && reply->text() != m_finishedReply) {
        m_finishedReply = reply->text();
        Q_EMIT finishedReplyChanged();
    }
    dropEmptyReply(turnId);
    endTurn(turnId);
}

void CompanionChatViewModel::apply(const CompanionEvent &event, const QUuid &turnId,
                                   const QString &question) {
    using namespace CompanionEvents;
    if (const auto *delta = event.as<Delta>()) {
        // Empty pieces skip editMessage, which would replace the row and recompute its
        // presentation for no change.
        if (delta->text.isEmpty())
            return; // nothing to show: the row and its bubble stay as they are
        editMessage(turnId, [&](ChatMessage &reply) {
            if (reply.isText())
                reply.appendText(delta->text);
        });
    } else if (const auto *confirm = event.as<Confirm>()) {
        appendMessage(
            ChatMessage::confirm({QUuid::createUuid(), confirm->skill, confirm->title, confirm->args}));
    } else if (const auto *crisis = event.as<Crisis>()) {
        appendMessage(ChatMessage::crisis(crisis->text, crisis->hotlines));
    } else if (const auto *error = event.as<Error>()) {
        appendMessage(ChatMessage::error(error->message));
    } else if (const auto *hint = event.as<Hint>()) {
        // The reply keeps the turn's question, so a later unlock can ask it again at the next
        // level.
        editMessage(turnId, [&](ChatMessage &reply) { reply.markHint(int(hint->level), question); });
    } else if (const auto *citations = event.as<Citations>()) {
        editMessage(turnId, [&](ChatMessage &reply) { reply.setCitations(citations->items); });
    }
}

void CompanionChatViewModel::editMessage(const QUuid &id, const std::function<void(ChatMessage &)> &edit) {
    // A reply removed by clear() is not found, and events still arriving for it change nothing.
    const qsizetype row = m_messages->indexOf(id);
    if (row < 0)
        return;
    ChatMessage changed = m_messages->at(row);
    edit(changed);
    // The presentation is recomputed with the row's own index, so row 0 keeps the greeting rule.
    changed.setPresentation(presentation(changed, row));
    m_messages->update(std::move(changed));
}

void CompanionChatViewModel::appendMessage(ChatMessage message) {
    // The row count before appending is the index the message will take; only the very first
    // append gets 0.
    message.setPresentation(presentation(message, m_messages->rowCount()));
    m_messages->append(std::move(message));
}

void CompanionChatViewModel::refreshRows() {
    // Rows are copied, re-presented and put back in one replaceAll, rather than updated one by
    // one.
    QList<ChatMessage> rows = m_messages->rows();
    for (qsizetype row = 0; row < rows.size(); ++row)
        rows[row].setPresentation(presentation(rows[row], row));
    m_messages->replaceAll(std::move(rows));
}

ChatMessagePresentation CompanionChatViewModel::presentation(const ChatMessage &message,
                                                             qsizetype row) const {
    const ChatStrings &texts = ChatStrings::forLanguage(m_store->languageInEffect());
    const bool assistant = message.role() == ChatMessage::Role::Assistant;
    ChatMessagePresentation shown;
    // Only an empty text in row 0 shows the scene's greeting; with no matching scene it shows
    // nothing and so counts as typing dots.
    if (row == 0 && message.isEmptyText()) {
        const std::optional<RobotCatalog::Scene> scene = m_store->catalog().scene(m_scene);
        shown.displayText = scene ? scene->greeting : QString();
    } else {
        shown.displayText = message.text();
    }
    if (assistant && message.hintLevel() >= 1)
        shown.hintTag = texts.hintTagText(message.hintLevel());
    shown.speakable = assistant && message.isText() && !shown.displayText.isEmpty();
    // The streaming reply, the row whose id is m_turnId, reads nothing until its turn ends and
    // refreshRows gives it its text.
    if (message.isText() && !(m_stream && message.id() == m_turnId))
        shown.readText = shown.displayText;
    shown.canUnlock = unlockOffered(message);
    // Level 1 offers the next hint, level 2 the full solution; unlockOffered admits only those two
    // levels.
    if (shown.canUnlock)
        shown.unlockLabel = message.hintLevel() == 1 ? texts.moreHint : texts.fullSolution;
    if (const std::optional<ConfirmCard> &card = message.card()) {
        // A skill with no title of its own in the language falls back to the title the server
        // sent.
        shown.cardTitle = texts.confirmTitles.value(card->skill, card->title);
        shown.cardSummary = CompanionConfirmActions::summary(*card, texts);
    }
    return shown;
}

void CompanionChatViewModel::failTurn(const QUuid &turnId, std::exception_ptr failure) {
    // errorText returns no text for a cancellation; any other failure is worded for the learner.
    const std::optional<QString> text = errorText(failure);
    qCInfo(lcCompanion) << "reply failed:" << failureSummary(failure);
    editMessage(turnId, [&](ChatMessage &reply) {
        if (!text) // a cancellation nobody asked for: the reply ends where it stopped
            reply.appendText(strings().stopped);
        else
            reply.turnIntoError(*text);
    });
}

void CompanionChatViewModel::cutTurn() {
    qCInfo(lcCompanion) << "reply cut: more than" << kReplyTextLimit << "bytes of text," << kReplyEntryLimit
                        << "entries or" << CompanionChatStream::kByteLimit << "bytes of stream";
    // Worded like a transport answer that was too large, so the learner sees the same message as
    // for an oversized response.
    const ApiError tooLarge = ApiError::transport(TransportError::fromKind(TransportError::Kind::TooLarge));
    appendMessage(ChatMessage::error(errorText(std::make_exception_ptr(tooLarge)).value_or(QString())));
}

void CompanionChatViewModel::speakReply(const QUuid &turnId) {
    // Only with automatic speech on, and only for a reply that ended with text.
    if (!m_store->autoSpeak())
        return;
    const ChatMessage *reply = m_messages->find(turnId);
    if (!reply || !reply->isText() || reply->text().isEmpty())
        return;
    // Reading it already (the learner pressed its speak button): toggling would stop it.
    if (m_speech->speakingId() == turnId)
        return;
    m_speech->toggleSpeech(reply->text(), turnId, session(), m_scene);
}

void CompanionChatViewModel::dropEmptyReply(const QUuid &turnId) {
    const ChatMessage *reply = m_messages->find(turnId);
    // The greeting's place has an id no turn uses, so only the turn's own reply can be removed
    // here.
    if (reply && reply->isEmptyText())
        m_messages->remove(turnId);
}

void CompanionChatViewModel::endTurn(const QUuid &turnId) {
    // A stopped turn that ends late must leave a newer turn streaming.
    if (!m_stream || m_turnId != turnId)
        return;
    m_stream.reset();
    m_turnId = QUuid();
    Q_EMIT streamingChanged();
}

void CompanionChatViewModel::stop() {
    if (!m_stream)
        return;
    // The stream is released at once; the turn's coroutine still holds it and ends on its own, its
    // endTurn then finding a different or empty turn id.
    m_stream->cancel();
    m_stream.reset();
    m_turnId = QUuid();
    Q_EMIT streamingChanged();
}

void CompanionChatViewModel::unlockHint(const QString &messageId) {
    // An id that does not parse, or a row without a question, offers nothing to unlock.
    const ChatMessage *reply = m_messages->find(QUuid::fromString(messageId));
    if (!reply || !reply->question())
        return;
    const int next = reply->hintLevel() + 1;
    const QString question = *reply->question();
    Analytics::shared().track(QStringLiteral("hint_unlock"),
                              {{QStringLiteral("level"), QString::number(next)}});
    const ChatStrings texts = strings();
    // From level 1 the next is 2 and the row shows the more-hint text; from level 2 the next is 3
    // and it shows the full-solution text.
    send(next == 2 ? texts.moreHint : texts.fullSolution, next, question);
}

bool CompanionChatViewModel::hintUnlockOffered(const QString &messageId) const {
    const ChatMessage *reply = m_messages->find(QUuid::fromString(messageId));
    return reply && unlockOffered(*reply);
}

bool CompanionChatViewModel::unlockOffered(const ChatMessage &reply) const {
    // While a reply streams no unlock is offered; send() would ignore it anyway.
    if (m_stream || reply.role() != ChatMessage::Role::Assistant || !reply.isText() ||
        reply.text().isEmpty() || !reply.question() || reply.hintLevel() < 1 || reply.hintLevel() > 2)
        return false;
    // Only the deepest hint of a question offers an unlock: with level 1 and level 2 replies to
    // the same question, only the level 2 row offers the full solution, and once a level 3 row
    // exists, neither does.
    for (const ChatMessage &other : m_messages->rows()) {
        if (other.question() == reply.question() && other.hintLevel() > reply.hintLevel())
            return false;
    }
    return true;
}

void CompanionChatViewModel::toggleSpeech(const QString &text, const QString &messageId,
                                          const QString &scene) {
    const QUuid id = QUuid::fromString(messageId);
    // An id that does not parse is null and nothing is spoken.
    if (!id.isNull())
        m_speech->toggleSpeech(text, id, session(), scene);
}

void CompanionChatViewModel::clear() {
    stop();
    m_speech->stop();
    const QList<ChatMessage> &rows = m_messages->rows();
    // Keeps only the greeting's place, and its id, so its presentation still shows the scene's
    // greeting after refreshRows.
    m_messages->replaceAll(rows.isEmpty() ? QList<ChatMessage>() : QList<ChatMessage>{rows.first()});
    // A language followed from replies is dropped along with the conversation.
    m_store->resetActiveLanguage();
    refreshRows();
    setLanguageNotice(std::nullopt);
}

void CompanionChatViewModel::showLanguageNotice() {
    const QString notice = ChatStrings::format(strings().switchedFormat, {m_store->languageLabel()});
    setLanguageNotice(notice);
    // Each notice has its own timer; an older timer never clears a newer text.
    QTimer::singleShot(m_languageNoticeMs, this, [this, notice] {
        if (m_languageNotice == notice)
            clearLanguageNotice();
    });
}

void CompanionChatViewModel::clearLanguageNotice() {
    setLanguageNotice(std::nullopt);
}

void CompanionChatViewModel::setLanguageNotice(std::optional<QString> notice) {
    if (m_languageNotice == notice)
        return;
    m_languageNotice = std::move(notice);
    Q_EMIT languageNoticeChanged();
}

void CompanionChatViewModel::dial(const QString &messageId, int line) {
    const ChatMessage *card = m_messages->find(QUuid::fromString(messageId));
    // A line with nothing dialable has no call button: nothing of it goes to the dialler.
    if (!card || line < 0 || line >= card->crisisNumbers().size() || card->crisisNumbers().at(line).isEmpty())
        return;
    // The entry is copied, given the fallback that LinkFallback::open returns for that line, and
    // written back by id.
    ChatMessage dialled = *card;
    dialled.setCrisisFallback(
        line, LinkFallback::open(QUrl(QStringLiteral("tel:") + card->crisisNumbers().at(line))));
    m_messages->update(std::move(dialled));
}

void CompanionChatViewModel::askConfirm(const QString &messageId) {
    const ChatMessage *entry = m_messages->find(QUuid::fromString(messageId));
    if (entry && entry->card())
        setPendingConfirm(entry->card());
}

void CompanionChatViewModel::cancelConfirm() {
    setPendingConfirm(std::nullopt);
}

QString CompanionChatViewModel::confirmMessage() const {
    return m_pendingConfirm ? CompanionConfirmActions::summary(*m_pendingConfirm, strings()) : QString();
}

void CompanionChatViewModel::performConfirm() {
    if (!m_pendingConfirm)
        return;
    ConfirmCard card = *m_pendingConfirm;
    // Cleared before the action runs, so the dialog closes and a second performConfirm finds
    // nothing pending.
    setPendingConfirm(std::nullopt);
    runConfirm(std::move(card));
}

QCoro::Task<void> CompanionChatViewModel::runConfirm(ConfirmCard card) {
    // The path and the analytics are kept whatever became of the screen; only a live screen shows the
    // outcome. A success the server said nothing about is no alert.
    co_await awaitWrite(
        CompanionConfirmActions::perform(std::move(card), session(), m_store),
        [this](const std::optional<QString> &outcome) {
            // An outcome that is missing or empty shows no message.
            if (outcome && !outcome->isEmpty())
                setMessage(*outcome);
        },
        lcCompanion, "confirm action failed:");
}

void CompanionChatViewModel::setPendingConfirm(std::optional<ConfirmCard> card) {
    if (m_pendingConfirm == card)
        return;
    m_pendingConfirm = std::move(card);
    Q_EMIT pendingConfirmChanged();
}

void CompanionChatViewModel::appear() {
    runAppearance();
}

void CompanionChatViewModel::disappear() {
    m_speech->stop();
}

QCoro::Task<void> CompanionChatViewModel::runAppearance() {
    const Appearance screen = appearance();
    // Held as a QPointer across the catalog load, so a session that went away meanwhile is seen as
    // null and the settings load is skipped.
    QPointer<AppSession> session = this->session();
    co_await m_store->loadCatalog(session, false);
    if (!screen.alive())
        co_return;
    if (session) {
        // Silent: the chat keeps the settings it has.
        co_await awaitLoad(
            screen, CompanionSettingsClient().load(*session),
            [this](const CompanionSettings &settings) { setSettings(settings); }, lcCompanion,
            "companion settings not loaded:", FailurePlace::Silent);
    }
    // The initial message is sent only after the catalog and settings, so its turn carries them.
    if (screen.alive())
        sendInitialMessage();
}

void CompanionChatViewModel::sendInitialMessage() {
    if (m_initialSent || !m_initialMessage || m_initialMessage->trimmed().isEmpty())
        return;
    // Marked before send runs, so the initial message goes out at most once per view model, even
    // if send ignores it.
    m_initialSent = true;
    send(*m_initialMessage);
}

QString PromptChip::symbolAt(int position) {
    static const QString symbols[] = {QStringLiteral("sparkles"), QStringLiteral("lightbulb"),
                                      QStringLiteral("book.closed"), QStringLiteral("questionmark.bubble")};
    // Positions cycle through the four symbols: position 5 gives "lightbulb".
    return symbols[position % 4];
}

void CompanionChatViewModel::refreshPrompts() {
    QList<PromptChip> chips;
    // Without a matching scene the prompt list is emptied.
    if (const std::optional<RobotCatalog::Scene> scene = m_store->catalog().scene(m_scene)) {
        for (qsizetype i = 0; i < scene->prompts.size(); ++i)
            chips.append({int(i), scene->prompts[i], PromptChip::symbolAt(int(i))});
    }
    m_prompts->replaceAll(std::move(chips));
}

RobotCharacter CompanionChatViewModel::robot() const {
    return m_store->robotFor(m_scene);
}

QColor CompanionChatViewModel::robotColor() const {
    return hexColor(robot().color);
}

QString CompanionChatViewModel::displayName() const {
    return m_settings.name ? *m_settings.name : robot().name;
}

QString CompanionChatViewModel::statusLine() const {
    const ChatStrings &texts = ChatStrings::forLanguage(m_store->languageInEffect());
    switch (robotMood()) {
    case RobotMood::Speaking:
        return texts.statusSpeaking;
    case RobotMood::Thinking:
        return texts.statusThinking;
    case RobotMood::Idle:
    case RobotMood::Waving:
        break;
    }
    // When idle or waving, a persona is shown only if its raw value parses; otherwise the plain
    // ready status.
    if (m_settings.persona && CompanionPersona::fromRaw(*m_settings.persona))
        return ChatStrings::format(texts.onlineFormat, {CompanionPersona::label(*m_settings.persona, texts)});
    return texts.statusReady;
}

QString CompanionChatViewModel::languageTag(const QString &code) {
    if (code == u"en-US")
        return QStringLiteral("EN");
    if (code == u"yue-HK")
        return QStringLiteral("粵");
    if (code == u"ja-JP")
        return QStringLiteral("日本語");
    // Every code but the three above, an empty one included, shows the Chinese tag.
    return QStringLiteral("中文");
}

QString CompanionChatViewModel::languageTag() const {
    return languageTag(m_store->languageInEffect());
}

QString CompanionChatViewModel::languageFull() const {
    return m_store->languageLabel();
}

QString CompanionChatViewModel::placeholderText() const {
    return ChatStrings::format(strings().placeholderFormat, {displayName()});
}

CompanionChatViewModel::SendButton CompanionChatViewModel::sendButton() const {
    // While streaming the button stops the reply; otherwise canSend() decides whether it can send.
    if (m_stream)
        return SendButton::Stop;
    return canSend() ? SendButton::Send : SendButton::SendDisabled;
}

QString CompanionChatViewModel::sendButtonLabel() const {
    const ChatStrings &texts = ChatStrings::forLanguage(m_store->languageInEffect());
    return m_stream ? texts.stopReply : texts.send;
}

void CompanionChatViewModel::sendOrStop() {
    // The same button stops a streaming reply or sends the input, matching sendButton().
    if (m_stream)
        stop();
    else
        sendInput();
}

QString CompanionChatViewModel::confirmTitle() const {
    const ChatStrings &texts = ChatStrings::forLanguage(m_store->languageInEffect());
    if (!m_pendingConfirm)
        return texts.confirm;
    return texts.confirmTitles.value(m_pendingConfirm->skill, m_pendingConfirm->title);
}

void CompanionChatViewModel::acceptSavedSettings(const CompanionSettings &settings) {
    setSettings(settings);
    // The sheet closes and a toast confirms the save, in the language in effect.
    setShowSettings(false);
    setMessage(strings().savedToast);
}

void CompanionChatViewModel::applySavedSettings(const QVariantMap &settings) {
    acceptSavedSettings(CompanionSettingsSheetViewModel::settingsFromMap(settings));
}

QVariantMap CompanionChatViewModel::settingsMap() const {
    return CompanionSettingsSheetViewModel::settingsToMap(m_settings);
}

QString CompanionChatViewModel::speakingId() const {
    return m_speech->speakingIdText();
}

void CompanionChatViewModel::listMoved(bool moving, bool atEnd) {
    // Following resumes only once the list rests at its end; any scroll in progress stops it.
    setFollowsLatest(!moving && atEnd);
}

void CompanionChatViewModel::setFollowsLatest(bool follows) {
    if (m_followsLatest == follows)
        return;
    m_followsLatest = follows;
    Q_EMIT followsLatestChanged();
}
