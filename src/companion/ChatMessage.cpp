#include "ChatMessage.h"

ChatMessage ChatMessage::text(Role role, QString text, QUuid id) {
    ChatMessage message;
    message.m_id = id;
    message.m_role = role;
    message.m_text = std::move(text);
    return message;
}

ChatMessage ChatMessage::confirm(ConfirmCard card) {
    ChatMessage message;
    message.m_kind = Kind::Confirm;
    message.m_card = std::move(card);
    return message;
}

ChatMessage ChatMessage::crisis(QString text, const QList<Hotline> &hotlines) {
    ChatMessage message;
    message.m_kind = Kind::Crisis;
    message.m_text = std::move(text);
    for (const Hotline &hotline : hotlines) {
        message.m_crisisLines.append(hotline.name + u' ' + hotline.number);
        message.m_crisisNumbers.append(numberToDial(hotline.number));
    }
    message.m_crisisFallbacks.resize(message.m_crisisLines.size());
    return message;
}

namespace {

// How a number written in Chinese text reads to a dialler: full-width digits, plus and brackets, the dashes
// and the spaces (the ideographic one included) as their ASCII forms.
QChar folded(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 0xFF10 && u <= 0xFF19)
        return QChar(u'0' + (u - 0xFF10));
    switch (u) {
    case 0xFF0B:
        return u'+';
    case 0xFF08:
        return u'(';
    case 0xFF09:
        return u')';
    case 0xFF0D: // full-width hyphen-minus
    case 0x2010: // hyphen
    case 0x2011: // non-breaking hyphen
    case 0x2012: // figure dash
    case 0x2013: // en dash
    case 0x2014: // em dash
    case 0x2212: // minus sign
        return u'-';
    default:
        break;
    }
    return c.isSpace() ? QChar(u' ') : c;
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// What may part a note from the number before it.
bool startsNote(QChar c) {
    return QStringView(u" ([【〔〈《,，;；、：").contains(c);
}

} // namespace

QString ChatMessage::numberToDial(const QString &written) {
    QString text;
    text.reserve(written.size());
    for (const QChar c : written)
        text += folded(c);
    const qsizetype end = text.size();
    qsizetype at = 0;
    while (at < end && text[at] == u' ')
        ++at;

    QString number;
    const auto readDigits = [&] {
        const qsizetype from = at;
        while (at < end && isDigit(text[at]))
            number += text[at++];
        return at > from;
    };
    const auto skipSeparators = [&] {
        while (at < end && (text[at] == u' ' || text[at] == u'-'))
            ++at;
    };

    if (at < end && text[at] == u'+') {
        number += u'+';
        ++at;
    } else if (at < end && text[at] == u'(') {
        // An area code in brackets: "(010) 8295 1332".
        ++at;
        if (!readDigits() || at == end || text[at] != u')')
            return {};
        ++at;
        skipSeparators();
    }
    // The digit groups and what parts them, as far as they go; the last digit read ends the number.
    qsizetype numberEnd = -1;
    while (readDigits()) {
        numberEnd = at;
        skipSeparators();
    }
    if (numberEnd < 0 || number.size() - number.count(u'+') > kMaxDialledDigits)
        return {};
    // The number ends the text (separators aside) or a note follows it. Letters or signs joined to it may be
    // part of it ("400-ABC-1234") and digits after spaces may be part of the note ("12356 24小时"): rather
    // than guess, nothing is dialled.
    if (numberEnd < end && at < end && !startsNote(text[numberEnd]))
        return {};
    return number;
}

QStringList ChatMessage::crisisFallbackHints() const {
    QStringList hints;
    for (const std::optional<LinkFallback> &fallback : m_crisisFallbacks)
        hints.append(fallback ? fallback->hint : QString());
    return hints;
}

QStringList ChatMessage::crisisFallbackValues() const {
    QStringList values;
    for (const std::optional<LinkFallback> &fallback : m_crisisFallbacks)
        values.append(fallback ? fallback->value : QString());
    return values;
}

void ChatMessage::setCrisisFallback(qsizetype line, const std::optional<LinkFallback> &fallback) {
    if (line >= 0 && line < m_crisisFallbacks.size())
        m_crisisFallbacks[line] = fallback;
}

ChatMessage ChatMessage::error(QString message) {
    ChatMessage entry;
    entry.m_kind = Kind::Error;
    entry.m_text = std::move(message);
    return entry;
}

QVariantList ChatMessage::citationList() const {
    QVariantList list;
    list.reserve(m_citations.size());
    for (const Citation &citation : m_citations)
        list.append(QVariant::fromValue(citation));
    return list;
}

void ChatMessage::turnIntoError(QString message) {
    m_kind = Kind::Error;
    m_text = std::move(message);
}

QString ChatMessage::kindName() const {
    switch (m_kind) {
    case Kind::Confirm:
        return QStringLiteral("confirm");
    case Kind::Crisis:
        return QStringLiteral("crisis");
    case Kind::Error:
        return QStringLiteral("error");
    case Kind::Text:
        break;
    }
    return QStringLiteral("text");
}
