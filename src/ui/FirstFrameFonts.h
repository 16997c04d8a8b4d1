#pragma once

#include <QFont>
#include <QList>
#include <QString>

class QQuickItem;

// The fonts of the window's first frame, kept from one start to the next in a small file of the app's cache,
// each with a few of the characters the frame showed in it.
//
// The first text in a font costs a fraction of a millisecond on the thread that lays it out (the font
// configuration's match for the face, the face's tables, the shaper's plan, the glyphs' pictures), and a
// first screen shows a dozen fonts. While its window's files load, though, the main thread mostly waits for
// the engine's loader thread. So a start opens there the fonts the previous start's first frame showed, and
// once its own first frame is on screen keeps the fonts of that frame for the next start. The first start,
// with nothing kept, opens nothing.
class FirstFrameFonts {
public:
    // What is kept and read back: a first screen shows about fifteen fonts.
    static constexpr int kMaxFonts = 32;
    static constexpr int kMaxSample = 16; // characters of each font's sample

    struct Font {
        QFont font;
        QString sample; // distinct characters the frame showed in the font, in the order shown
    };

    // Reads what the file at `path` keeps: at most kMaxFonts fonts. A line that is not what this app writes
    // (a damaged one: another family, a size none of its texts has, a sample it would not keep) is skipped.
    explicit FirstFrameFonts(QString path);

    // The file in the app's cache folder.
    static QString defaultPath();

    const QList<Font> &remembered() const { return m_remembered; }

    // Lays out and draws the font's sample on the calling thread, as the first text shown in it would. The
    // first anti-aliased text drawn also makes the blending table every later one uses.
    static void open(const Font &font);

    // The fonts of the visible texts under `root` (every item with a `font` property and a `text`), each once
    // and in the order of the item tree, at most kMaxFonts.
    static QList<Font> shownIn(QQuickItem *root);

    // Keeps `fonts` for the next start, unless they are what was read. False when the file was to be
    // written and could not be.
    bool remember(const QList<Font> &fonts);

private:
    QString m_path;
    QList<Font> m_remembered;
};
