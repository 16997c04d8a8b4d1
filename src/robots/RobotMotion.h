#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The moods of a robot figure, chosen by the screen that shows it.
namespace RobotMoodType {
Q_NAMESPACE
QML_NAMED_ELEMENT(RobotMood)
enum RobotMood { Idle, Thinking, Speaking, Waving };
Q_ENUM_NS(RobotMood)
} // namespace RobotMoodType
using RobotMood = RobotMoodType::RobotMood;

// How a robot moves at one moment. Everything is a pure function of the time t (seconds since
// 2001-01-01 00:00:00 UTC, so that every robot on screen moves in step), the mood and the reduce-motion
// setting; nothing keeps a phase of its own.
namespace RobotMotion {

// Seconds since 2001-01-01 00:00:00 UTC for a moment given in milliseconds since the Unix epoch.
double referenceSeconds(qint64 msecsSinceEpoch);

// The avatar's motion values. Lengths are in drawing units (a hundredth of the avatar's width), angles in
// degrees (positive turns clockwise on screen).
struct Values {
    double bob = 0;      // the whole body up and down
    double bounce = 0;   // the body jumps while speaking
    double mouth = 0;    // mouth opening, 0 closed to 1 open
    double headTilt = 0; // while thinking
    double wave = 0;     // the right arm's swing while waving
    bool blink = false;  // eyes closed
    double glow = 0.7;   // opacity of the antenna ball or star
    double starSpin = 0; // the star accessory's turn

    friend bool operator==(const Values &, const Values &) = default;
};

Values avatar(double t, RobotMood mood, bool reduceMotion);

// The waving arm is drawn at one of kWavePhases evenly spaced moments of its swing (a swing, sin(8t), lasts
// pi/4 s): the middle moment of the phase a frame falls in, a new phase about every wave frame
// (kWaveFrameMs). A swing is then a few pictures, each drawn once and shown again, rather than a new drawing
// on every frame, at half the frames of the full rate. Taken at the phases' middles, the two phases at each
// end of the swing hold the arm alike, so the arm rests there for two frames, as a sine slows at its ends,
// and the window redraws for 10 of every 12 phases.
constexpr int kWavePhases = 12;
static_assert(kWavePhases % 4 == 0, "each quarter of a swing has as many phases");
// The phase of the moment t, 0 to kWavePhases - 1.
int wavePhase(double t);
// The arm's pose at the moment t, 0 (the lowest swing value) to kWavePhases / 2 - 1 (the highest): the swing
// passes every pose twice (on the way up and on the way down).
int wavePose(double t);
// The middle moment of the phase of t (at most half a phase, 33 ms, away): the wave to draw for t.
double wavePhaseTime(double t);

// A turning star is drawn at one of kStarSteps evenly spaced turns of a fifth of a turn, the step the moment
// falls in: its five points look alike every 72 degrees, so a turn is then a few pictures, each drawn once
// and shown again. A step, 2.7 degrees, is about what the star turns in a wave frame (2.6).
constexpr int kStarSteps = 27;
// The step of the moment t, 0 to kStarSteps - 1.
int starStep(double t);
// The turn drawn for a step, in degrees.
double starStepTurn(int step);

// The robot stage's mood ring: whether it moves at all, and its pulse (0.3 at rest).
bool stageRingMoves(RobotMood mood, bool reduceMotion);
double stagePulse(double t, RobotMood mood, bool reduceMotion);

// How often a painted robot redraws. A frame costs a repaint of the item (and, on OpenGL, of the whole
// window), so the clock runs only as fast as the picture visibly changes, and not at all where nobody sees
// it.
enum class FrameDemand {
    Still,      // nothing changes over time
    BlinkEdges, // only the blink changes: a redraw as the eyes close and as they open
    Idle,       // slow motion (the bob, the star's turn): a reduced rate is enough
    Wave,       // a waving arm: a new pose of its swing at the wave rate
    Full,       // talking or thinking: the full rate
};

// What changes over time for an avatar in a mood: speaking and thinking move at the full rate (the mouth and
// the glow move also when motion is reduced), a waving arm at the wave rate; otherwise the idle bob, or with
// reduced motion (or a waving arm held still by it) only the blink.
FrameDemand avatarDemand(RobotMood mood, bool reduceMotion);

// Where the frame clock's item is.
struct FrameContext {
    bool pinned = false;       // a fixed frame time is drawn: a still picture
    bool itemVisible = false;  // the item is visible and in a window
    bool windowShown = false;  // the window is visible, not minimised, and exposed
    bool windowActive = false; // the window has the focus
};

// Milliseconds between redraws for a demand at the full, the wave and the idle rate. Each is a whole
// multiple of the full one, and the idle rate of the wave rate, so that motion at different rates on one
// screen redraws in the same frames (an idle robot beside a waving one adds no frames of its own). The idle
// motion, the bob, moves a figure by at most 0.8 u from one of its frames to the next, less than a pixel
// for every figure up to 125 px; the wave rate is one phase of the arm's swing (pi/4 s / kWavePhases,
// 65.4 ms).
constexpr int kFullFrameMs = 33;               // ~30 fps
constexpr int kWaveFrameMs = 2 * kFullFrameMs; // ~15 fps
constexpr int kIdleFrameMs = 4 * kFullFrameMs; // ~7.5 fps

// The next redraw: how many milliseconds after time t (seconds) the item should redraw, or -1 for never
// (until something it depends on changes). Stops while the window is inactive, hidden, minimised or not
// exposed; a blink-only picture wakes just after each edge of the blink.
int nextFrameDelayMs(FrameDemand demand, const FrameContext &context, double t);

// Seconds from t to the next edge of the blink (the eyes closing or opening); always > 0.
double secondsToBlinkEdge(double t);

} // namespace RobotMotion
