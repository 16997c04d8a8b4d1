/*
 * Holds the state of the signed-out landing page for QML. It keeps two card lists (the built-ins
 * unless setLists replaces them) and exposes them, the menu and the footer as variant lists. A
 * single window width drives every layout value. The sign-in cover, the catalogue sheet and the
 * detail sheet are each switched by a private setter that emits only on a real change. The child
 * detail-sheet model receives the current feature from setDetail, and its sign-in and close
 * signals are routed back here. QML passes menu indexes back, and triggerMenu rebuilds menuEntries
 * to resolve them, so menu() and triggerMenu must see the same list.
 */
#include "GuestHomeViewModel.h"

#include "Brand.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

// The sheet model is parented to this object, so Qt deletes it together with the page model.
GuestHomeViewModel::GuestHomeViewModel(QObject *parent)
    : QObject(parent), m_detailSheet(new FeatureDetailViewModel(this)) {
    connect(m_detailSheet, &FeatureDetailViewModel::loginRequested, this, &GuestHomeViewModel::detailLogin);
    connect(m_detailSheet, &FeatureDetailViewModel::closeRequested, this,
            &GuestHomeViewModel::detailDismissed);
}

// Examples: a 400-wide window gives 364; 1200 gives 1164, clamped to 924; 20 gives −16, clamped to
// 0.
qreal GuestHomeViewModel::contentWidth(qreal windowWidth) {
    return std::clamp(windowWidth - 2 * pagePadding, 0.0, maxPageWidth - 2 * pagePadding);
}

// Examples: width 364 gives 376/162 ≈ 2.32, so 2 columns. Width 312 gives exactly 2, which the
// epsilon protects from a 1.999… result. Width 0 gives 0, which is raised to 1, so cardWidth never
// divides by zero.
int GuestHomeViewModel::columnCount(qreal width) {
    // n columns need n × 150 + (n − 1) × 12; a hair of tolerance keeps an exact fit from being lost to
    // rounding.
    const int n = int(std::floor((width + gridSpacing) / (minCardWidth + gridSpacing) + 1e-9));
    return std::max(1, n);
}

// The one signal refreshes the features, safety and menu properties. The menu depends on it
// because its "自主学习" entry exists only while the safety list is non-empty. An open detail is left
// alone, since m_detail holds its own copy of the card.
void GuestHomeViewModel::setLists(QList<GuestHomeFeature> features, QList<GuestHomeFeature> safety) {
    m_features = std::move(features);
    m_safety = std::move(safety);
    Q_EMIT listsChanged();
}

// "index" is the position in this list, which is what tapCard expects back from QML.
QVariantList GuestHomeViewModel::cards(const QList<GuestHomeFeature> &list) {
    QVariantList result;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const GuestHomeFeature &feature = list[i];
        result.append(QVariantMap{{QStringLiteral("index"), int(i)},
                                  {QStringLiteral("image"), GuestHomeFeature::artworkURL(feature.image)},
                                  {QStringLiteral("title"), feature.title},
                                  {QStringLiteral("detail"), feature.detail}});
    }
    return result;
}

// Headers and separators carry OpenLogin only to fill the field; triggerMenu ignores them. With
// the built-in lists the indexes run: 0 header, 1–3 browse items, 4 "自主学习", 5 separator, 6 header,
// 7–10 links, 11 separator, 12 sign-in. With an empty safety list, everything after index 3 moves
// up by one.
QList<GuestHomeViewModel::MenuEntry> GuestHomeViewModel::menuEntries() const {
    using Kind = MenuEntry::Kind;
    const auto header = [](const QString &title) {
        return MenuEntry{Kind::Header, title, {}, OpenLogin, {}};
    };
    const auto item = [](const QString &title, const char *symbol, MenuAction action, QUrl url = {}) {
        return MenuEntry{Kind::Item, title, QString::fromLatin1(symbol), action, std::move(url)};
    };
    const MenuEntry separator{Kind::Separator, {}, {}, OpenLogin, {}};

    QList<MenuEntry> entries{
        header(QStringLiteral("浏览")),
        item(QStringLiteral("课程目录"), "books.vertical", OpenCatalog),
        item(QStringLiteral("核心功能"), "sparkles", ScrollToFeatures),
        item(QStringLiteral("安心学习"), "checkmark.shield", ScrollToSafety),
    };
    if (!m_safety.isEmpty())
        entries.append(
            item(QStringLiteral("自主学习"), "person.crop.circle.badge.checkmark", OpenLastSafety));
    entries << separator << header(QStringLiteral("帮助"))
            << item(QStringLiteral("心理援助热线 12356"), "phone", OpenLink, GuestHomeFeature::hotlineURL())
            << item(QStringLiteral("隐私政策"), "lock.doc", OpenLink, Brand::privacyPolicyURL())
            << item(QStringLiteral("用户协议"), "doc.text", OpenLink, Brand::userTermsURL())
            << item(QStringLiteral("儿童个人信息保护规则"), "person.2", OpenLink, Brand::childrenPrivacyURL())
            << separator << item(QStringLiteral("登录 / 注册"), "person.crop.circle", OpenLogin);
    return entries;
}

// Only kind, title and symbol reach QML. Actions and URLs stay here, which is why QML hands back
// an index.
QVariantList GuestHomeViewModel::menu() const {
    QVariantList result;
    for (const MenuEntry &entry : menuEntries()) {
        const char *kind = entry.kind == MenuEntry::Kind::Header      ? "header"
                           : entry.kind == MenuEntry::Kind::Separator ? "separator"
                                                                      : "item";
        result.append(QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(kind)},
                                  {QStringLiteral("title"), entry.title},
                                  {QStringLiteral("symbol"), entry.symbol}});
    }
    return result;
}

QVariantList GuestHomeViewModel::footerLinks() {
    const auto link = [](const QString &title, const QUrl &url) {
        return QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("url"), url}};
    };
    return {link(QStringLiteral("隐私政策"), Brand::privacyPolicyURL()),
            link(QStringLiteral("用户协议"), Brand::userTermsURL()),
            link(QStringLiteral("儿童个人信息保护规则"), Brand::childrenPrivacyURL())};
}

void GuestHomeViewModel::setWindowWidth(qreal width) {
    width = std::max<qreal>(0, width);
    // Adding 1 to both sides lets qFuzzyCompare work near zero, where its relative test would
    // otherwise fail between 0 and tiny widths.
    if (qFuzzyCompare(m_windowWidth + 1, width + 1))
        return;
    m_windowWidth = width;
    // This one signal refreshes all the derived layout properties.
    Q_EMIT layoutChanged();
}

qreal GuestHomeViewModel::columnOffset() const {
    // Example: a 1200 window gives (1200 − 960) / 2 = 120. Any window of 960 or less gives 0.
    return (m_windowWidth - std::min(m_windowWidth, maxPageWidth)) / 2;
}

qreal GuestHomeViewModel::heroColumnWidth() const {
    return std::min(m_windowWidth, maxPageWidth);
}

// Example: a 400 window gives a 364 column with 2 columns, so (364 − 12) / 2 = 176 per card.
qreal GuestHomeViewModel::cardWidth() const {
    const int n = gridColumns();
    return std::max<qreal>(0, (columnWidth() - (n - 1) * gridSpacing) / n);
}

void GuestHomeViewModel::tapCard(Section section, int index) {
    const QList<GuestHomeFeature> &list = section == Features ? m_features : m_safety;
    if (index < 0 || index >= list.size())
        return;
    const GuestHomeFeature &feature = list[index];
    // Opening the catalogue leaves any open detail sheet as it is.
    if (feature.action.kind == GuestHomeFeature::Action::Kind::Catalog)
        setShowCatalog(true);
    else
        setDetail(feature);
}

void GuestHomeViewModel::openLogin() {
    setShowLogin(true);
}

void GuestHomeViewModel::openCatalog() {
    setShowCatalog(true);
}

void GuestHomeViewModel::triggerMenu(int index) {
    // Rebuilt from the current lists, so an index matches what menu() last produced only if the
    // lists have not changed since.
    const QList<MenuEntry> entries = menuEntries();
    if (index < 0 || index >= entries.size() || entries[index].kind != MenuEntry::Kind::Item)
        return;
    const MenuEntry &entry = entries[index];
    switch (entry.action) {
    case OpenCatalog:
        setShowCatalog(true);
        break;
    case ScrollToFeatures:
        Q_EMIT scrollRequested(QStringLiteral("features"));
        break;
    case ScrollToSafety:
        Q_EMIT scrollRequested(QStringLiteral("safety"));
        break;
    case OpenLastSafety:
        if (!m_safety.isEmpty())
            setDetail(m_safety.last());
        break;
    case OpenLink:
        openLink(entry.url);
        break;
    case OpenLogin:
        setShowLogin(true);
        break;
    }
}

void GuestHomeViewModel::openLink(const QUrl &url) {
    // The result of LinkFallback::open is kept as is. A value shows the fallback hint and value to
    // the page, and nullopt hides them.
    setLinkFallback(LinkFallback::open(url));
}

void GuestHomeViewModel::dismissLinkFallback() {
    setLinkFallback(std::nullopt);
}

void GuestHomeViewModel::detailLogin() {
    // The sheet goes first; sign-in covers the page, not the sheet.
    setDetail(std::nullopt);
    // Raising sign-in only after the sheet is cleared keeps the rule that closing sign-in returns
    // to the page.
    setShowLogin(true);
}

void GuestHomeViewModel::detailDismissed() {
    setDetail(std::nullopt);
}

void GuestHomeViewModel::toggleDetailHeight() {
    setDetailLarge(!m_detailLarge);
}

// The same order as detailLogin: the catalogue closes first, then sign-in is raised.
void GuestHomeViewModel::catalogLogin() {
    setShowCatalog(false);
    setShowLogin(true);
}

void GuestHomeViewModel::catalogDismissed() {
    setShowCatalog(false);
}

void GuestHomeViewModel::loginClosed() {
    setShowLogin(false);
}

void GuestHomeViewModel::setShowLogin(bool show) {
    if (m_showLogin == show)
        return;
    m_showLogin = show;
    Q_EMIT showLoginChanged();
}

void GuestHomeViewModel::setShowCatalog(bool show) {
    if (m_showCatalog == show)
        return;
    m_showCatalog = show;
    Q_EMIT showCatalogChanged();
}

void GuestHomeViewModel::setDetail(const std::optional<GuestHomeFeature> &feature) {
    // Sameness is judged by id alone, so a card with the same id but changed text is not pushed
    // again.
    const bool same =
        feature.has_value() == m_detail.has_value() && (!feature || feature->id == m_detail->id);
    if (same)
        return;
    // Each opening starts at the medium height.
    if (feature && !m_detail)
        setDetailLarge(false);
    m_detail = feature;
    // The child sheet model gets the same optional, including nullopt when the sheet closes.
    m_detailSheet->setFeature(feature);
    Q_EMIT detailChanged();
}

void GuestHomeViewModel::setDetailLarge(bool large) {
    if (m_detailLarge == large)
        return;
    m_detailLarge = large;
    Q_EMIT detailLargeChanged();
}

void GuestHomeViewModel::setLinkFallback(const std::optional<LinkFallback> &fallback) {
    if (m_linkFallback == fallback)
        return;
    m_linkFallback = fallback;
    Q_EMIT linkFallbackChanged();
}
