/*
 * Turns the text of one form field into a message or an empty optional. Most checks are a single
 * comparison; the name is scanned by code unit, the nick is matched against a pattern after
 * normalising, and the code is measured in graphemes.
 */
#include "app/ui/entry/input_validation.h"

#include "app/server/account_auth.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace kiveta {

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder gives the position of the next boundary, or -1 past the end, so each positive
    // result closes one character and empty text counts as 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

FieldMessage validateEmail(const QString &text)
{
    if (text.contains(QLatin1Char('@')))
        return std::nullopt;
    return QStringLiteral("Похоже, это не адрес почты");
}

FieldMessage validateLoginPassword(const QString &text)
{
    if (!text.isEmpty())
        return std::nullopt;
    return QStringLiteral("Введите пароль");
}

FieldMessage validateRepeatPassword(const QString &text, const QString &password)
{
    if (text == password)
        return std::nullopt;
    return QStringLiteral("Пароли не совпадают");
}

FieldMessage validateDisplayName(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("Как к вам обращаться?");
    // The server refuses these, so the person learns it here, in words, before sending.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A proper surrogate pair, such as an emoji, is skipped whole. A half without its partner
        // falls through to the isSurrogate() test and is refused.
        const bool pairedHigh =
            c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pairedHigh) {
            ++i;
            continue;
        }
        if (c.category() == QChar::Other_Control || c.isSurrogate() || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return QStringLiteral("Уберите из имени служебные символы");
    }
    return std::nullopt;
}

FieldMessage validateUsername(const QString &text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z0-9_]{2,31}")));
    // The pattern sees the normalised copy, so " @ @Anna_K " passes. One letter plus 2 to 31 more
    // characters makes the 3 to 32 of the message.
    if (pattern.match(normalizeUsername(text)).hasMatch())
        return std::nullopt;
    return QStringLiteral("Латиница, цифры и _, 3–32 символа, начиная с буквы");
}

FieldMessage validateEmailCode(const QString &text)
{
    // Spaces around a pasted code do not count: "  123456 " is still six.
    if (graphemeCount(text.trimmed()) == 6)
        return std::nullopt;
    return QStringLiteral("Шесть цифр из письма");
}

FieldMessage validateAccountPassword(const QString &text)
{
    if (!text.isEmpty())
        return std::nullopt;
    return QStringLiteral("Введите пароль от аккаунта");
}

FieldMessage validateCurrentPassword(const QString &text)
{
    if (!text.isEmpty())
        return std::nullopt;
    return QStringLiteral("Введите нынешний пароль");
}

} // namespace kiveta
