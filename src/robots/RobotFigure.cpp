/*
 * Lays out and paints a robot figure measured in units of size/100. layout turns a robot, a mood
 * and RobotMotion values into a Geometry of sizes, offsets and angles, and paint draws that
 * Geometry around the frame's centre. The Parts argument lets a caller paint the ground shadow,
 * the body, the right arm and the star as separate pictures. groundBounds and starBounds give the
 * frame rectangles those separate pictures can cover, and rightArmPivot gives the point the right
 * arm turns about.
 */
#include "RobotFigure.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace RobotFigure {

namespace {

QColor withOpacity(QColor color, double opacity) {
    // Scales the colour's own alpha instead of replacing it, with the opacity clamped to 0..1;
    // alpha 0.6 at opacity 0.5 gives 0.3.
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0) * color.alphaF()));
    return color;
}

QRectF centred(double x, double y, const QSizeF &size) {
    return QRectF(x - size.width() / 2, y - size.height() / 2, size.width(), size.height());
}

void fillRounded(QPainter &painter, const QRectF &rect, double radius, const QColor &color) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

void fillCapsule(QPainter &painter, const QRectF &rect, const QColor &color) {
    // A radius of half the shorter side turns the short ends into semicircles.
    fillRounded(painter, rect, std::min(rect.width(), rect.height()) / 2, color);
}

void strokeRounded(QPainter &painter, const QRectF &rect, double radius, const QColor &color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect, radius, radius);
    // The pen is cleared again because the other drawing here fills with no pen and would
    // otherwise get an outline.
    painter.setPen(Qt::NoPen);
}

// A five-pointed star of the given outer radius, centred on the origin, one point up.
QPainterPath star(double outer) {
    QPainterPath path;
    const double inner = outer * 0.48;
    // Ten vertices alternate between the outer and the inner radius every 36 degrees, starting at
    // -90 degrees so the first outer point is straight up.
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? outer : inner;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(radius * std::cos(angle), radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

// A soft halo standing in for a shadow of `radius` around a circle of `diameter`.
void halo(QPainter &painter, const QPointF &centre, double diameter, double radius, const QColor &color) {
    // A zero or negative radius, such as a glow of 0, draws no halo.
    if (radius <= 0)
        return;
    const double outer = diameter / 2 + radius;
    QRadialGradient gradient(centre, outer);
    gradient.setColorAt(0, withOpacity(color, 0.8));
    // The middle stop sits at the circle's edge as a fraction of the outer radius: diameter 10 and
    // radius 4 put it at 5/9.
    gradient.setColorAt(diameter / 2 / outer, withOpacity(color, 0.55));
    gradient.setColorAt(1, withOpacity(color, 0));
    painter.setBrush(gradient);
    painter.drawEllipse(centre, outer, outer);
    painter.setBrush(Qt::NoBrush);
}

const QColor kPink = QColor::fromRgbF(1.0f, 0.176f, 0.333f);
const QColor kYellow = QColor::fromRgbF(1.0f, 0.8f, 0.0f);

} // namespace

QColor faceColor() {
    return QColor::fromRgbF(0.07f, 0.13f, 0.20f);
}

// The corner radius depends on the shape: square gives 0.24 of the shorter side, capsule gives
// half (fully round ends), and any other name gives 0.46.
double outlineRadius(const QString &shape, double width, double height) {
    const double shorter = std::min(width, height);
    if (shape == u"square")
        return 0.24 * shorter;
    if (shape == u"capsule")
        return shorter / 2;
    return 0.46 * shorter;
}

Geometry layout(const RobotCharacter &robot, RobotMood mood, const RobotMotion::Values &motion, double size) {
    Geometry g;
    // Every length below is in units; a size of 100 makes one unit one pixel.
    const double u = size / 100.0;
    g.unit = u;
    g.frame = QSizeF(size, 1.15 * size);

    // The shadow narrows as the bob grows, so bob 3 gives a shadow 51 units wide; groundBounds
    // reserves 57 units, which covers a bob down to -3.
    g.shadow = QSizeF((54 - motion.bob) * u, 8 * u);
    g.shadowY = 52 * u;
    // Bob and bounce act against each other, and a positive offset moves the body down.
    g.bodyOffsetY = (motion.bob - motion.bounce) * u;

    g.arm = QSizeF(9 * u, 26 * u);
    g.leftArmAngle = 20;
    // The right arm swings about -20 degrees by 4 degrees per unit of wave: wave 1 gives -24 and
    // wave -1 gives -16.
    g.rightArmAngle = -(20 + 4 * motion.wave);
    g.torso = QSizeF(50 * u, 34 * u);
    g.torsoRadius = 16 * u;
    g.chestPanel = QSizeF(26 * u, 14 * u);
    g.chestPanelRadius = 8 * u;
    g.chestLight = 6 * u;
    g.chestLightOn = mood == RobotMood::Speaking;

    // Capsule heads are 52 units tall and the others 56; the face is 14 units shorter than the
    // head whatever its height.
    const double headHeight = (robot.shape == u"capsule" ? 52 : 56) * u;
    g.head = QSizeF(70 * u, headHeight);
    g.headRadius = outlineRadius(robot.shape, g.head.width(), g.head.height());
    g.face = QSizeF(58 * u, headHeight - 14 * u);
    g.faceRadius = outlineRadius(robot.shape, g.face.width(), g.face.height());
    g.headY = -12 * u;
    g.headTilt = motion.headTilt;

    g.lensEyes = robot.accessory == u"lens";
    // A blink flattens the eyes to 1.5 units in any mood, and thinking narrows them from 10 to 7.
    const double eyeHeight = motion.blink ? 1.5 : mood == RobotMood::Thinking ? 7 : 10;
    if (g.lensEyes) {
        g.lensRing = 14 * u;
        // Lens eyes ignore the mood: 7 units, or 1.5 while blinking.
        g.eye = QSizeF(7 * u, (motion.blink ? 1.5 : 7) * u);
    } else {
        g.eye = QSizeF(8 * u, eyeHeight * u);
    }
    g.eyeSpacing = 16 * u;
    g.glasses = robot.accessory == u"glasses";
    // The mouth grows with motion.mouth, and its height never falls below 2.5 units; mouth 0 gives
    // 12 by 3 units.
    g.mouth = QSizeF((12 + 6 * motion.mouth) * u, std::max(3 + 9 * motion.mouth, 2.5) * u);

    // A lens robot also gets the antenna, and an unknown or empty accessory name falls back to
    // ears.
    if (robot.accessory == u"antenna" || robot.accessory == u"lens")
        g.accessory = Accessory::Antenna;
    else if (robot.accessory == u"star")
        g.accessory = Accessory::Star;
    else if (robot.accessory == u"headband")
        g.accessory = Accessory::Headband;
    else
        g.accessory = Accessory::Ears;
    g.accessoryGlow = motion.glow;
    // fmod keeps the turn below 360 degrees in size, and a negative spin stays negative.
    g.starTurn = std::fmod(motion.starSpin, 360.0);
    return g;
}

QPointF rightArmPivot(const Geometry &g) {
    // Uses the same offsets paint gives the right arm (30u right, 26u down less half the arm),
    // measured from the frame's top-left, with no body offset added.
    return {g.frame.width() / 2 + 30 * g.unit, g.frame.height() / 2 + 26 * g.unit - g.arm.height() / 2};
}

double rightArmReach(const Geometry &g) {
    // The distance from the pivot to the arm's far corner: half its width across and its full
    // height down.
    return std::hypot(g.arm.width() / 2, g.arm.height());
}

QRectF groundBounds(const Geometry &g) {
    const QSizeF widest((54 + 3) * g.unit, g.shadow.height()); // the shadow is (54 - bob) units wide
    // Centred where paint puts the shadow, shadowY below the frame centre, whatever the body
    // offset.
    return centred(g.frame.width() / 2, g.frame.height() / 2 + g.shadowY, widest);
}

namespace {
// The top of the accessory columns (22u tall, centred 9u above the head's top), from the head's centre.
double columnTop(const Geometry &g) {
    // The column's top lies 9u above the head's top minus half of the 22u column.
    return -9 * g.unit - g.head.height() / 2 - 11 * g.unit;
}
// The star's outer radius, and how far below the column's top its centre lies, in units.
constexpr double kStarRadius = 6.2, kStarCentre = 6;
} // namespace

QRectF starBounds(const Geometry &g) {
    if (g.accessory != Accessory::Star)
        return {};
    // The star turns within its outer radius around its centre; the stem reaches down to the column's foot
    // (22u below its top).
    const double u = g.unit, top = g.frame.height() / 2 + g.headY + columnTop(g);
    // The star's top edge lies 0.2u above the column top, and the rectangle runs down to the
    // column's foot so it includes the stem.
    const double starTop = top + (kStarCentre - kStarRadius) * u;
    return QRectF(g.frame.width() / 2 - kStarRadius * u, starTop, 2 * kStarRadius * u,
                  top + 22 * u - starTop);
}

void paint(QPainter &painter, const RobotCharacter &robot, const Geometry &g, Parts parts) {
    const double u = g.unit;
    const QColor color = hexColor(robot.color);
    const QColor accent = hexColor(robot.accent);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // From here on, coordinates are offsets from the frame's centre.
    painter.translate(g.frame.width() / 2, g.frame.height() / 2);

    // Ground shadow.
    if (parts & Part::Ground) {
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.12f));
        painter.drawEllipse(centred(0, g.shadowY, g.shadow));
        painter.setBrush(Qt::NoBrush);
    }
    // A pass asking only for Ground stops here, before the body offset is applied.
    if (!(parts & kBody)) {
        painter.restore();
        return;
    }

    // The shadow was drawn before this translate, so it stays put while the body bobs.
    painter.translate(0, g.bodyOffsetY);

    // Arms hang from their top centre.
    const auto arm = [&](double x, double angle) {
        painter.save();
        // Moves to the arm's top centre, 26u below the body centre less half the arm's height.
        painter.translate(x, 26 * u - g.arm.height() / 2);
        painter.rotate(angle);
        fillCapsule(painter, QRectF(-g.arm.width() / 2, 0, g.arm.width(), g.arm.height()),
                    withOpacity(color, 0.9));
        painter.restore();
    };
    if (parts & Part::Rest)
        arm(-30 * u, g.leftArmAngle);
    if (parts & Part::RightArm)
        arm(30 * u, g.rightArmAngle);
    // A pass asking only for the right arm returns before the head transform is set up.
    if (!(parts & (Part::Rest | Part::Star))) {
        painter.restore();
        return;
    }

    if (parts & Part::Rest) {
        fillRounded(painter, centred(0, 30 * u, g.torso), g.torsoRadius, color);
        fillRounded(painter, centred(0, 30 * u, g.chestPanel), g.chestPanelRadius, accent);
        painter.setBrush(g.chestLightOn ? QColor(Qt::white) : withOpacity(color, 0.6));
        painter.drawEllipse(centred(0, 30 * u, QSizeF(g.chestLight, g.chestLight)));
        painter.setBrush(Qt::NoBrush);
    }

    // Head: tilted about its bottom centre; from here on the origin is the head's centre.
    const double h = g.head.height();
    painter.save();
    // Rotating about the head's bottom centre keeps the neck joint still while the head tilts.
    painter.translate(0, g.headY + h / 2);
    painter.rotate(g.headTilt);
    painter.translate(0, -h / 2);

    // Accessories behind the shell.
    const double top = columnTop(g);
    switch (g.accessory) {
    case Accessory::Antenna: {
        // The antenna belongs to the rest of the figure, so it is not drawn in a Star-only or
        // arm-only pass.
        if (!(parts & Part::Rest))
            break;
        const QPointF ball(0, top + 5 * u);
        fillRounded(painter, centred(0, top + 10 * u + 6 * u, QSizeF(3 * u, 12 * u)), 0, color);
        halo(painter, ball, 10 * u, 4 * u * g.accessoryGlow, withOpacity(accent, g.accessoryGlow));
        painter.setBrush(withOpacity(accent, g.accessoryGlow));
        painter.drawEllipse(ball, 5 * u, 5 * u);
        painter.setBrush(Qt::NoBrush);
        break;
    }
    case Accessory::Star: {
        // The star and its stem are drawn only in a pass that asks for Part::Star, so a star
        // painted separately is not drawn twice.
        if (!(parts & Part::Star))
            break;
        fillRounded(painter, centred(0, top + 12 * u + 5 * u, QSizeF(3 * u, 10 * u)), 0, color);
        painter.save();
        painter.translate(0, top + kStarCentre * u);
        painter.rotate(g.starTurn);
        painter.fillPath(star(kStarRadius * u), withOpacity(kYellow, g.accessoryGlow));
        painter.restore();
        break;
    }
    case Accessory::Ears:
        if (!(parts & Part::Rest))
            break;
        for (const double x : {-36.5 * u, 36.5 * u})
            fillRounded(painter, centred(x, 0, QSizeF(7 * u, 16 * u)), 3 * u, accent);
        break;
    case Accessory::Headband:
        break; // drawn above the face
    }
    // A Star-only pass stops after the accessory; both open saves, the head's and the outer one,
    // are restored.
    if (!(parts & Part::Rest)) {
        painter.restore();
        painter.restore();
        return;
    }

    // The accessories were drawn first so the shell covers the foot of the antenna or star column.
    fillRounded(painter, centred(0, 0, g.head), g.headRadius, color);
    fillRounded(painter, centred(0, 0, g.face), g.faceRadius, faceColor());

    // Eyes, 16u apart, 4u above the centre.
    const double eyeWidth = g.lensEyes ? g.lensRing : g.eye.width();
    for (const double side : {-1.0, 1.0}) {
        // Each eye's centre lies half the spacing plus half its width from the middle, so the
        // inner edges stay eyeSpacing apart: 16u spacing and 8u eyes put the centres at ±12u.
        const double x = side * (g.eyeSpacing / 2 + eyeWidth / 2);
        if (g.lensEyes) {
            QPen ring(accent, 2 * u);
            ring.setCapStyle(Qt::FlatCap);
            ring.setJoinStyle(Qt::MiterJoin);
            painter.setPen(ring);
            painter.drawEllipse(QPointF(x, -4 * u), g.lensRing / 2, g.lensRing / 2);
            painter.setPen(Qt::NoPen);
        }
        fillCapsule(painter, centred(x, -4 * u, g.eye), accent);
    }
    if (g.glasses) {
        for (const double side : {-1.0, 1.0})
            strokeRounded(painter, centred(side * 12 * u, -4 * u, QSizeF(18 * u, 15 * u)), 4 * u,
                          withOpacity(Qt::white, 0.9), 2 * u);
    }

    fillCapsule(painter, centred(0, 11 * u, g.mouth), accent);
    // The cheeks are translucent pink circles 20.5u to each side, drawn over the face.
    painter.setBrush(withOpacity(kPink, 0.35));
    for (const double x : {-20.5 * u, 20.5 * u})
        painter.drawEllipse(QPointF(x, 6 * u), 3.5 * u, 3.5 * u);
    painter.setBrush(Qt::NoBrush);

    // The headband comes after the face so it covers its top; its centre lies 10u below the head's
    // top.
    if (g.accessory == Accessory::Headband)
        fillCapsule(painter, centred(0, 10 * u - h / 2, QSizeF(74 * u, 9 * u)), accent);

    // Restores the head's tilted transform first, then the state saved when painting began.
    painter.restore();
    painter.restore();
}

} // namespace RobotFigure
