#pragma once

#include "LearningContent.h"

#include <QString>

// Finds the bank's question behind a text read from a photo. Both sides are normalised first (white space,
// underscores, brackets and punctuation of either width dropped, full-width letters and digits made
// half-width), because recognition turns "（  ）" into "〈 )" and shortens "______". A photo holds more than
// the stem: a number or a heading before it, the options line after it. A text that holds a stem whole is an
// exact match (the longest such stem, so a stem inside another never wins over it); otherwise the closest
// stem to the whole text or to a few of its lines in a row, whose character bigrams overlap by at least
// `kSimilar` (Dice), is a similar one. (At 0.75 printed sample questions read back found themselves 86 % of
// the time, at 0.6 91 %.)
namespace devserver::learning {

constexpr double kSimilar = 0.6;
// A stem printed across more lines than this is rare; more lines in a row would take in the options.
constexpr int kMaxStemLines = 3;
// The lines of a text looked at one by one: a photo of one question, with room for its options and a
// heading, and a bound on the work a long text costs.
constexpr int kMaxMatchedLines = 40;

QString normalizedStem(const QString &text);
// Dice coefficient of the character bigrams of two normalised stems (1 for two equal ones).
double stemSimilarity(const QString &a, const QString &b);

struct StemMatch {
    const SampleQuestion *question = nullptr;
    bool exact = false;
};
StemMatch matchStem(const QString &text);

} // namespace devserver::learning
