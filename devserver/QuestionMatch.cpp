/*
 * Matches OCR text against the sample-question bank. normalizedStem strips layout noise and
 * stemSimilarity scores two normalised stems by shared character bigrams. matchStem walks every
 * sample question of every chapter and knowledge point. It first looks for stems contained whole
 * in the normalised text, and failing that scores each stem against the whole text and against
 * each short run of its lines.
 */
#include "QuestionMatch.h"

#include <QHash>

namespace devserver::learning {

QString normalizedStem(const QString &text) {
    const QString folded = text.normalized(QString::NormalizationForm_KC); // full width to half width
    QString kept;
    kept.reserve(folded.size());
    for (const QChar c : folded) {
        if (c.isSpace() || c == u'_')
            continue;
        if (c.isPunct() && c != u'-') // brackets, stops, commas, quotes; a minus sign says something
            continue;
        kept.append(c);
    }
    return kept;
}

double stemSimilarity(const QString &a, const QString &b) {
    if (a == b)
        return 1;
    // A string under two characters has no bigram, so unequal short strings such as "a" and "ab"
    // score 0 and the division below never sees zero.
    if (a.size() < 2 || b.size() < 2)
        return 0;
    QHash<QStringView, int> bigrams;
    for (qsizetype i = 0; i + 1 < a.size(); ++i)
        ++bigrams[QStringView(a).mid(i, 2)];
    int shared = 0;
    for (qsizetype i = 0; i + 1 < b.size(); ++i) {
        auto found = bigrams.find(QStringView(b).mid(i, 2));
        // Each bigram of `a` is used up once matched, so repeats count only as often as `a` holds
        // them: "aaa" against "aa" shares 1, giving 2*1/(2+1) ≈ 0.67.
        if (found != bigrams.end() && *found > 0) {
            --*found;
            ++shared;
        }
    }
    return 2.0 * shared / double(a.size() - 1 + b.size() - 1);
}

namespace {

// The whole text and every run of up to kMaxStemLines non-empty lines of it, normalised: a stem misread here
// and there is compared with the lines that hold it, not with its options as well.
QStringList stemCandidates(const QString &text) {
    QStringList lines;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QString kept = normalizedStem(line.toString());
        if (!kept.isEmpty())
            lines.append(kept);
        // The cap counts only non-empty lines; blank lines are skipped without using it up.
        if (lines.size() == kMaxMatchedLines)
            break;
    }
    // The whole text comes first, and removeDuplicates keeps first occurrences, so matchStem's
    // constFirst is always the whole text.
    QStringList candidates{normalizedStem(text)};
    for (qsizetype first = 0; first < lines.size(); ++first) {
        QString run;
        for (qsizetype last = first; last < lines.size() && last < first + kMaxStemLines; ++last) {
            // Lines join with no separator, like normalised stems, which have their whitespace
            // dropped.
            run += lines.at(last);
            candidates.append(run);
        }
    }
    candidates.removeDuplicates();
    return candidates;
}

} // namespace

StemMatch matchStem(const QString &text) {
    const QStringList read = stemCandidates(text);
    const QString &whole = read.constFirst();
    StemMatch held;
    qsizetype heldSize = 0;
    StemMatch best;
    double bestScore = kSimilar;
    for (const Chapter &chapter : chapters()) {
        for (const KnowledgePoint &point : chapter.points) {
            for (const SampleQuestion &question : point.questions) {
                const QString stem = normalizedStem(question.stem);
                // The strict comparison means that, of equally long contained stems, the first in
                // bank order is kept.
                if (stem.size() > heldSize && whole.contains(stem)) {
                    held = {&question, true};
                    heldSize = stem.size();
                }
                for (const QString &candidate : read) {
                    const double score = stemSimilarity(candidate, stem);
                    // A score of exactly kSimilar is taken only while nothing is chosen; later
                    // ties keep the earlier question.
                    if (score > bestScore || (score == bestScore && !best.question)) {
                        bestScore = score;
                        best = {&question, false};
                    }
                }
            }
        }
    }
    // An exact hit wins even over a similar stem that scored higher.
    return held.question ? held : best;
}

} // namespace devserver::learning
