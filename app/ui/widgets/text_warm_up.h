#pragma once
// Draws a sample in each font of the first screens into a throwaway image on the UI thread while
// the start-up waits for its tasks: font engines, their shaping tables and the glyph cache belong
// to the thread that draws, so the first frame then finds them loaded.

#include <QObject>

namespace kiveta {

class TextWarmUp : public QObject
{
public:
    explicit TextWarmUp(QObject *parent = nullptr);

    // Draws one font per turn of the event loop, never inside start() itself, so whatever the
    // loop has to do next waits for one font at most.
    void start();
    // No font is drawn after this; the start-up calls it once the first screen is built.
    void stop() { m_stopped = true; }

    int fontsDrawn() const { return m_next; }
    bool finished() const;
    static int fontCount();

private:
    void drawNext();

    int m_next = 0;
    bool m_stopped = false;
};

} // namespace kiveta
