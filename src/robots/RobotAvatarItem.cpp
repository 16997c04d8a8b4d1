#include "RobotAvatarItem.h"

#include "ChatStrings.h"
#include "RobotFigure.h"
#include "RobotStore.h"

#include <QPainter>
#include <QTransform>

#include <cmath>

RobotAvatarItem::RobotAvatarItem(QQuickItem *parent) : RobotFrameItem(parent) {
    RobotStore &store = RobotStore::shared();
    connect(&store, &RobotStore::languageInEffectChanged, this, &RobotAvatarItem::accessibleLabelChanged);
}

void RobotAvatarItem::setRobot(const RobotCharacter &robot) {
    if (robot == m_robot)
        return;
    m_robot = robot;
    m_partRectFor = {-1, -1, -1}; // the star sits on the head, whose height the robot's shape gives
    Q_EMIT robotChanged();
    Q_EMIT accessibleLabelChanged();
    update();
}

void RobotAvatarItem::setMood(RobotMood mood) {
    if (mood == m_mood)
        return;
    m_mood = mood;
    Q_EMIT moodChanged();
    Q_EMIT accessibleLabelChanged();
    updateClock();
    update();
}

void RobotAvatarItem::setFigureSize(double size) {
    if (size == m_figureSize)
        return;
    m_figureSize = size;
    Q_EMIT figureSizeChanged();
    update();
}

void RobotAvatarItem::setReduceMotion(bool on) {
    if (on == m_reduceMotion)
        return;
    m_reduceMotion = on;
    Q_EMIT reduceMotionChanged();
    updateClock();
    update();
}

QString RobotAvatarItem::accessibleLabel() const {
    return accessibleLabel(m_robot, m_mood, RobotStore::shared().languageInEffect());
}

QString RobotAvatarItem::accessibleLabel(const RobotCharacter &robot, RobotMood mood,
                                         const QString &languageCode) {
    const ChatStrings &texts = ChatStrings::forLanguage(languageCode);
    QStringList parts{robot.name, texts.robotTag};
    if (mood == RobotMood::Thinking)
        parts << texts.a11yThinking;
    else if (mood == RobotMood::Speaking)
        parts << texts.a11ySpeaking;
    return parts.join(QStringLiteral(", "));
}

RobotMotion::FrameDemand RobotAvatarItem::frameDemand() const {
    return RobotMotion::avatarDemand(m_mood, m_reduceMotion);
}

namespace {
bool armApart(RobotMood mood, bool reduceMotion) {
    return mood == RobotMood::Waving && !reduceMotion;
}

// A turning star is drawn apart from the rest of the figure while nothing else about the head moves: the
// head tilts while thinking, and while speaking the mouth changes on every frame anyway.
bool starApart(const RobotCharacter &robot, RobotMood mood, bool reduceMotion) {
    return robot.accessory == u"star" && !reduceMotion &&
           (mood == RobotMood::Idle || mood == RobotMood::Waving);
}

// The parts of the figure drawn apart from the rest.
RobotFigure::Parts partsApart(const RobotCharacter &robot, RobotMood mood, bool reduceMotion) {
    RobotFigure::Parts parts;
    if (armApart(mood, reduceMotion))
        parts |= RobotFigure::Part::RightArm;
    if (starApart(robot, mood, reduceMotion))
        parts |= RobotFigure::Part::Star;
    return parts;
}
} // namespace

QPointF RobotAvatarItem::figureOrigin() const {
    return {(width() - m_figureSize) / 2, (height() - 1.15 * m_figureSize) / 2};
}

RobotMotion::Values RobotAvatarItem::drawnMotion(double t, const QPointF &offset) const {
    RobotMotion::Values motion = RobotMotion::avatar(t, m_mood, m_reduceMotion);
    motion.bob = offset.y() / (m_figureSize / 100.0);
    return motion;
}

QPointF RobotAvatarItem::restOffset(qreal devicePixelRatio) const {
    if (m_figureSize <= 0 || devicePixelRatio <= 0)
        return {};
    const double bob = RobotMotion::avatar(now(), m_mood, m_reduceMotion).bob * m_figureSize / 100.0;
    return {0, std::round(bob * devicePixelRatio) / devicePixelRatio};
}

bool RobotAvatarItem::restLooksAsPainted() const {
    RobotMotion::Values painted = RobotMotion::avatar(m_restTime, m_mood, m_reduceMotion);
    RobotMotion::Values current = RobotMotion::avatar(now(), m_mood, m_reduceMotion);
    // The bob only moves the picture; a swinging arm and a turning star are parts of their own; only a star
    // shows its turn.
    painted.bob = current.bob = 0;
    if (armApart(m_mood, m_reduceMotion))
        painted.wave = current.wave = 0;
    if (m_robot.accessory != u"star" || starApart(m_robot, m_mood, m_reduceMotion))
        painted.starSpin = current.starSpin = 0;
    return painted == current;
}

QRect RobotAvatarItem::groundRect() const {
    if (m_figureSize <= 0)
        return {};
    const RobotFigure::Geometry g = RobotFigure::layout(m_robot, m_mood, {}, m_figureSize);
    // A pixel more for the antialiased edge.
    return RobotFigure::groundBounds(g).translated(figureOrigin()).adjusted(-1, -1, 1, 1).toAlignedRect();
}

void RobotAvatarItem::paintGround(QPainter *painter) {
    const double size = m_figureSize;
    if (size <= 0)
        return;
    painter->save();
    painter->translate(figureOrigin());
    RobotFigure::paint(*painter, m_robot,
                       RobotFigure::layout(m_robot, m_mood, drawnMotion(m_restTime, shownOffset()), size),
                       RobotFigure::Part::Ground);
    painter->restore();
}

void RobotAvatarItem::paint(QPainter *painter) {
    const double size = m_figureSize;
    if (size <= 0)
        return;
    m_restTime = now();
    // The body as it is before the bob moves it.
    painter->save();
    painter->translate(figureOrigin());
    RobotFigure::paint(*painter, m_robot,
                       RobotFigure::layout(m_robot, m_mood, drawnMotion(m_restTime, {}), size),
                       RobotFigure::kBody & ~partsApart(m_robot, m_mood, m_reduceMotion));
    painter->restore();
}

QRect RobotAvatarItem::partRect(int part) const {
    const double size = m_figureSize;
    const bool shown =
        part == kArm ? armApart(m_mood, m_reduceMotion) : starApart(m_robot, m_mood, m_reduceMotion);
    if (size <= 0 || !shown)
        return {};
    // Asked on every tick: worked out again only for another size or robot.
    const std::array<double, 3> key{size, width(), height()};
    if (key != m_partRectFor) {
        m_partRectFor = key;
        m_armRect = sweptArmRect();
        const RobotFigure::Geometry g = RobotFigure::layout(m_robot, m_mood, {}, size);
        // A pixel more for the antialiased edge.
        m_starRect =
            RobotFigure::starBounds(g).translated(figureOrigin()).adjusted(-1, -1, 1, 1).toAlignedRect();
    }
    return part == kArm ? m_armRect : m_starRect;
}

QRect RobotAvatarItem::sweptArmRect() const {
    const double size = m_figureSize;
    const RobotFigure::Geometry g = RobotFigure::layout(m_robot, m_mood, {}, size);
    // The arm's swing, from the wave's one end to the other (the arm hangs from its pivot, which moves with
    // the body: the part moves with the rest's offset): every degree of it, and a pixel more for the
    // antialiased edge and what lies between two degrees.
    const double kWave = RobotMotion::avatar(M_PI / 16, RobotMood::Waving, false).wave; // sin(8t) = 1
    const double from = -(20 + 4 * kWave), to = -(20 - 4 * kWave);
    const QRectF arm(-g.arm.width() / 2, 0, g.arm.width(), g.arm.height());
    QRectF swept;
    for (double angle = from; angle <= to + 0.5; angle += 1) {
        QTransform turn;
        turn.translate(RobotFigure::rightArmPivot(g).x(), RobotFigure::rightArmPivot(g).y());
        turn.rotate(angle);
        swept |= turn.mapRect(arm);
    }
    return swept.translated(figureOrigin()).adjusted(-1, -1, 1, 1).toAlignedRect();
}

int RobotAvatarItem::partKey(int part) const {
    // The arm's poses from the lowest, the star's steps of its turn.
    return part == kArm ? RobotMotion::wavePose(now()) : RobotMotion::starStep(now());
}

void RobotAvatarItem::paintPart(QPainter *painter, int part) {
    const double size = m_figureSize;
    if (size <= 0)
        return;
    // The arm's swing of now (the middle moment of its phase) or the star's turn of now (its step), on the
    // body where the rest of the figure was drawn, before the bob moves them all. Nothing but the swing moves
    // the arm, and nothing but the turn the star: each picture is its key's.
    RobotMotion::Values motion = drawnMotion(m_restTime, {});
    motion.wave = RobotMotion::avatar(RobotMotion::wavePhaseTime(now()), m_mood, m_reduceMotion).wave;
    motion.starSpin = RobotMotion::starStepTurn(RobotMotion::starStep(now()));
    painter->save();
    painter->translate(figureOrigin());
    RobotFigure::paint(*painter, m_robot, RobotFigure::layout(m_robot, m_mood, motion, size),
                       part == kArm ? RobotFigure::Part::RightArm : RobotFigure::Part::Star);
    painter->restore();
}
