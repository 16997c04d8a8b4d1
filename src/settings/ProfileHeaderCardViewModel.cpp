/*
 * Builds the profile card's texts from the learner's learning profile: a display name with its
 * initial, detail tags for grade, edition and region, and a goal line. `runLoad` fetches the
 * profile with a GET, and `setProfile` turns it into one `Texts` value through `textsOf`.
 * `profileChanged` is signalled only when that value differs from the one shown. Until a profile
 * arrives, the card shows the texts of no profile, which is also what it falls back to without a
 * session or after a failed latest load.
 */
#include "ProfileHeaderCardViewModel.h"

#include "ErrorText.h"
#include "Graphemes.h"
#include "LearningProfileForm.h"
#include "OnboardingAPIClient.h"
#include "SettingsLogging.h"

namespace {

// Absent and empty count alike, so an empty nickname or city is treated as missing.
bool present(const std::optional<QString> &text) {
    return text && !text->isEmpty();
}

} // namespace

ProfileHeaderCardViewModel::ProfileHeaderCardViewModel(QObject *parent)
    : ScreenViewModel(parent), m_texts(textsOf(std::nullopt)) {}

ProfileHeaderCardViewModel::~ProfileHeaderCardViewModel() = default;

// Without a profile or a nickname, the card greets with `genericName`.
QString ProfileHeaderCardViewModel::displayName(const std::optional<LearningProfile> &profile) {
    return profile && present(profile->nickname) ? *profile->nickname : genericName;
}

// The initial is the first grapheme as `Graphemes::leading` counts it, not the first UTF-16 unit.
QString ProfileHeaderCardViewModel::initial(const QString &name) {
    return Graphemes::leading(name, 1);
}

QStringList ProfileHeaderCardViewModel::details(const std::optional<LearningProfile> &profile) {
    QStringList details;
    if (!profile)
        return details;
    // The grade is a 64-bit number on the wire: compare it before narrowing, so 2^32 + 8 is no "初二".
    if (const auto grade = profile->grade; grade && *grade >= 1 && *grade <= 12)
        details << LearningProfileForm::gradeLabel(int(*grade));
    // The edition code is looked up among the form's options. The first match adds its label, and
    // a code with no option adds nothing.
    if (profile->edition) {
        for (const LearningProfileForm::EditionOption &option : LearningProfileForm::editionOptions()) {
            if (option.code == *profile->edition) {
                details << option.label;
                break;
            }
        }
    }
    // Province and city each count only when present and non-empty. When both are the same, as
    // with a province and city both named "北京", only one is kept. The parts left are joined with
    // `regionSeparator`.
    QStringList region;
    for (const std::optional<QString> &part : {profile->province, profile->city})
        if (present(part))
            region << *part;
    if (region.size() == 2 && region.first() == region.last())
        region.removeLast();
    if (!region.isEmpty())
        details << region.join(regionSeparator);
    return details;
}

QString ProfileHeaderCardViewModel::goalLine(const std::optional<LearningProfile> &profile) {
    // Only presence is tested, so 30 gives "每日目标 30 分钟 · 坚持就是进步", and 0 still gives a goal line.
    if (profile && profile->dailyMinutes)
        return QStringLiteral("每日目标 ") + QString::number(*profile->dailyMinutes) +
               QStringLiteral(" 分钟 · 坚持就是进步");
    return QStringLiteral("会员、隐私、学习记录都在这里管理");
}

ProfileHeaderCardViewModel::Texts
ProfileHeaderCardViewModel::textsOf(const std::optional<LearningProfile> &profile) {
    const QString name = displayName(profile);
    return {profile.has_value(), name, initial(name), details(profile), goalLine(profile)};
}

QString ProfileHeaderCardViewModel::accessibleLabel() const {
    // When there are no details, `hint()` takes their place. The spoken label is the name, then
    // the details or the hint, then the goal line, joined with a full-width comma.
    const QStringList middle = hasDetails() ? m_texts.details : QStringList{hint()};
    return (QStringList{m_texts.displayName} + middle + QStringList{m_texts.goalLine}).join(u'，');
}

void ProfileHeaderCardViewModel::load() {
    auto task = runLoad(); // runs on by itself; its outcome lands in the properties
}

void ProfileHeaderCardViewModel::disappear() {
    dropAppearance();
}

QCoro::Task<> ProfileHeaderCardViewModel::runLoad() {
    // Every load replaces the one under way: an answer counts only while it is still the latest.
    const Appearance appearance = renewAppearance();
    // Without a session, the card goes back to its generic texts.
    if (!session()) {
        setProfile(std::nullopt);
        co_return;
    }
    // The card is decoration: a failure is only logged, and the learner is greeted generically.
    const bool loaded = co_await awaitLoad(
        appearance, OnboardingAPIClient().sendLearningProfile("GET", std::nullopt, *session()),
        [this](LearningProfile profile) { setProfile(std::move(profile)); }, lcSettings,
        "learning profile not loaded:", FailurePlace::Silent);
    // Only the latest load may clear the card, so a stale failure never wipes a profile that a
    // newer load set.
    if (!loaded && appearance.current())
        setProfile(std::nullopt);
}

void ProfileHeaderCardViewModel::setProfile(std::optional<LearningProfile> profile) {
    m_profile = std::move(profile);
    Texts texts = textsOf(m_profile);
    if (texts == m_texts)
        return;
    m_texts = std::move(texts);
    Q_EMIT profileChanged();
}
