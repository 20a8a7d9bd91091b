/*
 * Prepares a person's or group's name for display by dropping characters that could disturb the
 * text around it, trimming what is left and wrapping it in an isolate.
 */
#include "app/core/display_name.h"

namespace kiveta {

namespace {

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

bool isBidiControl(char32_t code)
{
    return code == 0x061C                         // Arabic letter mark
           || code == 0x200E || code == 0x200F    // left-to-right and right-to-left marks
           || (code >= 0x202A && code <= 0x202E)  // embeddings, overrides, their pop
           || (code >= 0x2066 && code <= 0x2069); // isolates and their pop
}

// Works by Unicode category, plus a list for bidirectional controls. Those belong to the format
// category along with the joiners that emoji need, so the category cannot be refused as a whole.
bool isHidden(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return isBidiControl(code);
    }
}

QString visibleText(const QString &name)
{
    QString text;
    text.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar unit = name.at(i);
        // A valid pair is judged as one code point and kept or dropped whole; ++i steps over its
        // second half. A surrogate without its partner fails both branches and disappears.
        if (unit.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            const QChar low = name.at(++i);
            if (!isHidden(QChar::surrogateToUcs4(unit, low)))
                text.append(unit).append(low);
        } else if (!unit.isSurrogate() && !isHidden(unit.unicode())) {
            text.append(unit);
        }
    }
    // Trimming comes last, because removing a control can leave a space at the edge.
    return text.trimmed();
}

} // namespace

QString displayName(const QString &name)
{
    const QString text = visibleText(name);
    return QChar(kFirstStrongIsolate) + (text.isEmpty() ? kNamelessName : text) +
           QChar(kPopDirectionalIsolate);
}

} // namespace kiveta
