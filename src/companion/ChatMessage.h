#pragma once

#include "CompanionEvent.h"
#include "LinkFallback.h"

#include <QMap>
#include <QStringList>
#include <QUuid>
#include <QVariantList>

#include <optional>

// An action the server proposes; it runs only once the learner confirms it.
struct ConfirmCard {
    QUuid id;
    QString skill; // the action's dotted name, e.g. "path.create"
    QString title;
    QMap<QString, QString> args;
    bool operator==(const ConfirmCard &) const = default;
};

// How the chat screen shows one entry: worked out by the conversation from the entry, the texts in effect,
// the scene and whether a reply streams, so that the bubble only lays it out.
struct ChatMessagePresentation {
    QString displayText; // the entry's text; the scene's greeting in the greeting's place
    QString hintTag;     // empty: no tag
    bool speakable = false;
    bool canUnlock = false;
    QString unlockLabel;
    QString cardTitle;
    QString cardSummary;
    // What a screen reader reads of a text entry: its text, once no reply streams into it. A streaming reply
    // reads nothing until it is complete, so that it comes as one change with its whole text instead of one
    // per piece.
    QString readText;
    bool operator==(const ChatMessagePresentation &) const = default;
};

// One entry of the companion conversation, and a row of its list model (each property is a role).
//
// A text entry receives the streamed reply; confirm, crisis and error entries are appended whole. The reply
// of a turn is addressed by its id (the turn id), never by its position.
class ChatMessage {
    Q_GADGET
    Q_PROPERTY(QString messageId READ messageId)
    Q_PROPERTY(Role role READ role)
    Q_PROPERTY(Kind kind READ kind)
    Q_PROPERTY(QString kindName READ kindName)
    Q_PROPERTY(QString text READ text)
    Q_PROPERTY(int hintLevel READ hintLevel)
    Q_PROPERTY(bool hasQuestion READ hasQuestion)
    Q_PROPERTY(QVariantList citations READ citationList)
    Q_PROPERTY(QString cardSkill READ cardSkill)
    Q_PROPERTY(QString cardTitle READ cardTitle)
    Q_PROPERTY(QStringList crisisLines READ crisisLines)
    Q_PROPERTY(QStringList crisisNumbers READ crisisNumbers)
    Q_PROPERTY(QStringList crisisFallbackHints READ crisisFallbackHints)
    Q_PROPERTY(QStringList crisisFallbackValues READ crisisFallbackValues)
    Q_PROPERTY(bool fromLearner READ fromLearner)
    Q_PROPERTY(QString displayText READ displayText)
    Q_PROPERTY(QString readText READ readText)
    Q_PROPERTY(bool showsTypingDots READ showsTypingDots)
    Q_PROPERTY(QString hintTag READ hintTag)
    Q_PROPERTY(bool speakable READ speakable)
    Q_PROPERTY(bool canUnlock READ canUnlock)
    Q_PROPERTY(QString unlockLabel READ unlockLabel)
    Q_PROPERTY(QString cardDisplayTitle READ cardDisplayTitle)
    Q_PROPERTY(QString cardSummary READ cardSummary)

public:
    enum class Role { User, Assistant };
    Q_ENUM(Role)
    enum class Kind { Text, Confirm, Crisis, Error };
    Q_ENUM(Kind)

    ChatMessage() = default;
    static ChatMessage text(Role role, QString text, QUuid id = QUuid::createUuid());
    static ChatMessage confirm(ConfirmCard card);
    static ChatMessage crisis(QString text, const QList<Hotline> &hotlines);
    static ChatMessage error(QString message);

    QUuid id() const { return m_id; }
    QString messageId() const { return m_id.toString(QUuid::WithoutBraces); }
    Role role() const { return m_role; }
    Kind kind() const { return m_kind; }
    // The text of a text entry, the message of an error entry, the notice of a crisis entry.
    const QString &text() const { return m_text; }
    int hintLevel() const { return m_hintLevel; }
    const std::optional<QString> &question() const { return m_question; }
    bool hasQuestion() const { return m_question.has_value(); }
    const QList<Citation> &citations() const { return m_citations; }
    QVariantList citationList() const;
    const std::optional<ConfirmCard> &card() const { return m_card; }
    QString cardSkill() const { return m_card ? m_card->skill : QString(); }
    QString cardTitle() const { return m_card ? m_card->title : QString(); }
    // One line per hotline, in the order sent: its name, a space and its number as written, whatever the
    // number looks like. A learner in distress sees every help line the service gave.
    const QStringList &crisisLines() const { return m_crisisLines; }
    // What each line dials (numberToDial of its number), empty for a line with nothing dialable: that line
    // shows without a call button.
    const QStringList &crisisNumbers() const { return m_crisisNumbers; }
    // The number a help line's number as written begins with, as a dialler takes it: digits, with a leading
    // "+" kept; empty when it begins with nothing dialable. Full-width digits, "＋" and the dashes and spaces
    // of Chinese text read as their ASCII forms; a leading area code may stand in brackets. The number's
    // digits may be grouped by spaces and hyphens; a note may follow it after a space, a bracket or a comma
    // ("12355 转 1" dials 12355, "400-161-9995（24小时）" 4001619995). Anything else joined to it
    // ("400-ABC-1234", "12355转1") makes it unreadable, and so does more than kMaxDialledDigits digits: a
    // help line is better shown to be dialled by hand than dialled wrong. What comes back is always
    // LinkOpener::isDialable, so a "tel:" link is only ever built from a number.
    static QString numberToDial(const QString &written);
    static constexpr qsizetype kMaxDialledDigits = 20;
    // Per line, once the desktop could not dial it, what is shown under it instead: the hint and the number
    // to ring (empty texts for a line that has not failed).
    QStringList crisisFallbackHints() const;
    QStringList crisisFallbackValues() const;
    void setCrisisFallback(qsizetype line, const std::optional<LinkFallback> &fallback);

    bool fromLearner() const { return m_role == Role::User; }
    // "text", "confirm", "crisis" or "error", for the views.
    QString kindName() const;
    const ChatMessagePresentation &presentation() const { return m_presentation; }
    void setPresentation(ChatMessagePresentation presentation) { m_presentation = std::move(presentation); }
    const QString &displayText() const { return m_presentation.displayText; }
    const QString &readText() const { return m_presentation.readText; }
    bool showsTypingDots() const { return isText() && m_presentation.displayText.isEmpty(); }
    const QString &hintTag() const { return m_presentation.hintTag; }
    bool speakable() const { return m_presentation.speakable; }
    bool canUnlock() const { return m_presentation.canUnlock; }
    const QString &unlockLabel() const { return m_presentation.unlockLabel; }
    const QString &cardDisplayTitle() const { return m_presentation.cardTitle; }
    const QString &cardSummary() const { return m_presentation.cardSummary; }

    bool isText() const { return m_kind == Kind::Text; }
    // The entry of the greeting's place, and a reply that has not received a word yet.
    bool isEmptyText() const { return isText() && m_text.isEmpty(); }

    void appendText(const QString &piece) { m_text += piece; }
    void markHint(int level, QString question) {
        m_hintLevel = level;
        m_question = std::move(question);
    }
    void setCitations(QList<Citation> citations) { m_citations = std::move(citations); }
    // The reply failed: the entry shows the failure instead, whatever text it had.
    void turnIntoError(QString message);

    bool operator==(const ChatMessage &) const = default;

private:
    QUuid m_id = QUuid::createUuid();
    Role m_role = Role::Assistant;
    Kind m_kind = Kind::Text;
    QString m_text;
    int m_hintLevel = 0;
    std::optional<QString> m_question;
    QList<Citation> m_citations;
    std::optional<ConfirmCard> m_card;
    QStringList m_crisisLines;
    QStringList m_crisisNumbers;
    QList<std::optional<LinkFallback>> m_crisisFallbacks;
    ChatMessagePresentation m_presentation;
};
