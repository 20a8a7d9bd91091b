/*
 * Splits a fingerprint into two lines of digit groups and shows them as rich text in a fixed-width
 * font. linesOf does the splitting; the constructor builds the markup and the accessible name from
 * its result.
 */
#include "app/ui/widgets/fingerprint_digits.h"

#include "app/ui/widgets/widgets_style.h"

#include <QFontDatabase>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets.fingerprint;

const QString kGroupGap = QStringLiteral("  ");

} // namespace

QStringList FingerprintDigits::linesOf(const QString &fingerprint)
{
    const QStringList groups = fingerprint.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The list has two entries whatever the input, and the constructor relies on that when it
    // indexes them. With three groups per line, a fingerprint of two groups leaves the second line
    // empty.
    return {groups.mid(0, st.groupsPerLine).join(kGroupGap),
            groups.mid(st.groupsPerLine).join(kGroupGap)};
}

FingerprintDigits::FingerprintDigits(const QString &fingerprint, QWidget *parent)
    : QLabel(parent)
    , m_lines(linesOf(fingerprint))
{
    // A fixed-width face: every figure takes the same width in it.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPixelSize(st.pixelSize);
    setFont(digits);
    setTextFormat(Qt::RichText);
    setAlignment(Qt::AlignCenter);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // HTML would fold the two blanks between groups into one without white-space:pre. A line
    // height of 1.5 becomes 150%.
    const QString html =
        QStringLiteral(
            "<p align=\"center\" style=\"white-space:pre; line-height:%1%\">%2<br>%3</p>")
            .arg(int(st.lineHeight * 100))
            .arg(m_lines[0].toHtmlEscaped(), m_lines[1].toHtmlEscaped());
    setText(html);
    setAccessibleName(m_lines.join(QLatin1Char('\n')));
}

} // namespace kiveta
