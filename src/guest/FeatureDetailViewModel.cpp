/*
 * Derives every sheet property on demand from the shown feature; only the feature and the link
 * fallback are stored. setFeature and trigger are the only writers of the fallback. setFeature
 * always clears it, and trigger sets it from LinkFallback::open for link and hotline actions.
 * setFallback emits fallbackChanged only when the value really differs.
 */
#include "FeatureDetailViewModel.h"

using Kind = GuestHomeFeature::Action::Kind;

FeatureDetailViewModel::FeatureDetailViewModel(QObject *parent) : QObject(parent) {}

void FeatureDetailViewModel::setFeature(const std::optional<GuestHomeFeature> &feature) {
    // Only presence and id are compared. No feature to a feature emits the signal, but feature A
    // replaced by another feature with the same id emits nothing, even though its fields are
    // stored.
    const bool same =
        feature.has_value() == m_feature.has_value() && (!feature || feature->id == m_feature->id);
    m_feature = feature;
    // Cleared even when the feature counts as the same, so showing it again hides an old fallback.
    setFallback(std::nullopt);
    if (!same)
        Q_EMIT featureChanged();
}

QUrl FeatureDetailViewModel::imageSource() const {
    return m_feature ? GuestHomeFeature::artworkURL(m_feature->image) : QUrl();
}

FeatureDetailViewModel::ActionKind FeatureDetailViewModel::actionKind() const {
    if (!m_feature)
        return NoAction;
    // Every kind is listed without a default, so a new kind draws a compiler warning here.
    switch (m_feature->action.kind) {
    case Kind::Login:
        return SignInButton;
    case Kind::Link:
    case Kind::Hotline:
        return LinkButton;
    case Kind::Catalog:
    case Kind::None:
        break;
    }
    return NoAction;
}

QString FeatureDetailViewModel::actionLabel() const {
    if (!m_feature)
        return {};
    switch (m_feature->action.kind) {
    case Kind::Login:
    case Kind::Link:
        return m_feature->action.text;
    case Kind::Hotline:
        // Always the hotline's own label, whatever the feature's texts say.
        return hotlineLabel;
    case Kind::Catalog:
    case Kind::None:
        break;
    }
    return {};
}

QUrl FeatureDetailViewModel::actionURL() const {
    if (!m_feature)
        return {};
    // Only link and hotline have an address; sign-in has a label but no URL.
    if (m_feature->action.kind == Kind::Link)
        return m_feature->action.url;
    if (m_feature->action.kind == Kind::Hotline)
        return GuestHomeFeature::hotlineURL();
    return {};
}

void FeatureDetailViewModel::trigger() {
    switch (actionKind()) {
    case SignInButton:
        Q_EMIT loginRequested();
        break;
    case LinkButton:
        // actionURL gives the hotline address for a hotline, and open's result replaces any
        // fallback.
        setFallback(LinkFallback::open(actionURL()));
        break;
    case NoAction:
        break;
    }
}

void FeatureDetailViewModel::close() {
    Q_EMIT closeRequested();
}

void FeatureDetailViewModel::setFallback(const std::optional<LinkFallback> &fallback) {
    // An equal value emits nothing, so repeated clears stay quiet.
    if (m_fallback == fallback)
        return;
    m_fallback = fallback;
    Q_EMIT fallbackChanged();
}
