#include "app/ui/widgets/text_warm_up.h"

#include "app/ui/style/base_style.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <array>

namespace kiveta {

namespace {

struct SampleFont
{
    int pointSize; // 0 keeps the application font's size
    QFont::Weight weight;
};

// What every first screen shares comes first (body text, button labels, notes and links), then
// the heading of the key-store gate and the home screen, then the sign-in title.
constexpr std::array kSampleFonts{
    SampleFont{0, QFont::Normal},
    SampleFont{0, QFont::DemiBold},
    SampleFont{style::kBase.text.small, QFont::Normal},
    SampleFont{style::kBase.text.heading, QFont::DemiBold},
    SampleFont{style::kBase.text.title, QFont::Bold},
};

constexpr int kScratchSize = 64;

QFont sampleFont(const SampleFont &sample)
{
    QFont font = QApplication::font();
    if (sample.pointSize > 0)
        font.setPointSize(sample.pointSize);
    font.setWeight(sample.weight);
    return font;
}

} // namespace

TextWarmUp::TextWarmUp(QObject *parent)
    : QObject(parent)
{}

int TextWarmUp::fontCount()
{
    return int(kSampleFonts.size());
}

bool TextWarmUp::finished() const
{
    return m_stopped || m_next >= fontCount();
}

void TextWarmUp::start()
{
    QTimer::singleShot(0, this, &TextWarmUp::drawNext);
}

void TextWarmUp::drawNext()
{
    if (finished())
        return;
    // One letter of each script the screens write in: a font's engine, shaping plans and size
    // set-up cost far more than its glyphs, which are left to the screens that show them.
    const QString sample = QStringLiteral("Яz");
    QImage scratch(kScratchSize, kScratchSize, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    painter.setFont(sampleFont(kSampleFonts[m_next++]));
    painter.drawText(QPointF(0, kScratchSize / 2), sample);
    painter.end();
    QTimer::singleShot(0, this, &TextWarmUp::drawNext);
}

} // namespace kiveta
