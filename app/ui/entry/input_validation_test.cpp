/*
 * Checks the field validators and the password strength rules through tables of inputs and
 * expected messages. The messages are written out again here, so a change of wording in the code
 * fails these tests until both sides agree. An empty optional stands for a text that passes.
 */
#include "app/ui/entry/input_validation.h"
#include "app/ui/entry/password_strength.h"

#include <gtest/gtest.h>

using namespace kiveta;

namespace {

// One row of the validator table; the name is printed when the row fails, since several inputs are
// blank or hold invisible characters.
struct Case
{
    const char *name;
    // Holds validators that take only the field's text; the repeated password needs a second
    // argument and has its own test.
    std::function<FieldMessage(const QString &)> check;
    QString input;
    std::optional<QString> expected;
};

const QString kNotEmail = QStringLiteral("Похоже, это не адрес почты");
const QString kControls = QStringLiteral("Уберите из имени служебные символы");
const QString kNick = QStringLiteral("Латиница, цифры и _, 3–32 символа, начиная с буквы");
const QString kShort = QStringLiteral("Минимум 12 символов");
const QString kRepeated = QStringLiteral("Это один кусок, повторённый несколько раз");
const QString kKeyboard = QStringLiteral("Это подряд идущие клавиши");
const QString kCommon = QStringLiteral("Такой пароль встречается слишком часто");

QString repeat(const QString &chunk, int times)
{
    return chunk.repeated(times);
}

} // namespace

// The rows sit on both sides of each limit: a nick of 3 or 32 characters passes while 2 or 33
// fails, and a code of 5 or 7 fails.
TEST(InputValidationTest, EveryValidatorGivesItsMessageForItsInput)
{
    const std::optional<QString> pass;
    // The NUL and the lone surrogate are appended as single QChars, because neither can be typed
    // plainly inside the literal. The emoji in the accepted name contains a zero-width joiner,
    // which shows that the name check lets such format characters through.
    const std::vector<Case> cases = {
        {"e-mail without @", validateEmail, QStringLiteral("anna.example.com"), kNotEmail},
        {"empty e-mail", validateEmail, QString(), kNotEmail},
        {"anything with @", validateEmail, QStringLiteral(" a @ b "), pass},
        {"bare @", validateEmail, QStringLiteral("@"), pass},
        {"empty password", validateLoginPassword, QString(), QStringLiteral("Введите пароль")},
        {"blank password is a password", validateLoginPassword, QStringLiteral(" "), pass},
        {"blank name", validateDisplayName, QStringLiteral(" \t "),
         QStringLiteral("Как к вам обращаться?")},
        {"name", validateDisplayName, QStringLiteral(" Анна "), pass},
        {"name with emoji", validateDisplayName, QStringLiteral("Анна 👩‍💻"), pass},
        {"name with NUL", validateDisplayName,
         QStringLiteral("Ан") + QChar(0) + QStringLiteral("на"), kControls},
        {"name with a line break", validateDisplayName, QStringLiteral("Анна\nБорис"), kControls},
        {"name with C1 control", validateDisplayName, QStringLiteral("Анна\u0085"), kControls},
        {"name with a line separator", validateDisplayName, QStringLiteral("Анна\u2028"),
         kControls},
        {"name with a lone surrogate", validateDisplayName, QStringLiteral("Анна") + QChar(0xD83D),
         kControls},
        {"nick", validateUsername, QStringLiteral("anna_01"), pass},
        {"nick with @ and capitals", validateUsername, QStringLiteral(" @ @Anna_K "), pass},
        {"nick of 3", validateUsername, QStringLiteral("abc"), pass},
        {"nick of 32", validateUsername, QStringLiteral("a") + QString(31, QLatin1Char('b')), pass},
        {"nick of 2", validateUsername, QStringLiteral("ab"), kNick},
        {"nick of 33", validateUsername, QStringLiteral("a") + QString(32, QLatin1Char('b')),
         kNick},
        {"nick from a digit", validateUsername, QStringLiteral("1anna"), kNick},
        {"nick from _", validateUsername, QStringLiteral("_anna"), kNick},
        {"nick with a dot", validateUsername, QStringLiteral("an.na"), kNick},
        {"nick in Cyrillic", validateUsername, QStringLiteral("анна"), kNick},
        {"nick with a line break", validateUsername, QStringLiteral("anna\nb"), kNick},
        {"absent nick", validateUsername, QString(), kNick},
        {"code in spaces", validateEmailCode, QStringLiteral("  123456 "), pass},
        {"code of 5", validateEmailCode, QStringLiteral("12345"),
         QStringLiteral("Шесть цифр из письма")},
        {"code of 7", validateEmailCode, QStringLiteral("1234567"),
         QStringLiteral("Шесть цифр из письма")},
        {"account password", validateAccountPassword, QString(),
         QStringLiteral("Введите пароль от аккаунта")},
        {"current password", validateCurrentPassword, QString(),
         QStringLiteral("Введите нынешний пароль")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.check(c.input), c.expected) << c.name;
}

// The comparison neither trims nor folds case, unlike the nick check, so a changed capital or one
// trailing space is a mismatch.
TEST(InputValidationTest, RepeatedPasswordMustMatchExactly)
{
    const QString password = QStringLiteral("Горы и море 2026");
    EXPECT_EQ(validateRepeatPassword(password, password), std::nullopt);
    // An empty repeat is a mismatch too, and gets the same message rather than one of its own.
    for (const QString &other : {password.toLower(), password + QLatin1Char(' '), QString()})
        EXPECT_EQ(validateRepeatPassword(other, password), QStringLiteral("Пароли не совпадают"))
            << other.toStdString();
}

TEST(InputValidationTest, LengthsAreCountedInVisibleCharacters)
{
    // One family emoji is seven code units and five code points but one character on screen.
    const QString family = QStringLiteral("👨‍👩‍👧");
    // The joiners bind the three faces into one cluster, and in the next check the accent joins
    // its letter.
    EXPECT_EQ(graphemeCount(family), 1);
    EXPECT_EQ(graphemeCount(QStringLiteral("e\u0301")), 1);
    EXPECT_EQ(graphemeCount(QString()), 0);
    // A code of six emoji passes the length check; six UTF-16 units of three emoji do not.
    EXPECT_EQ(validateEmailCode(QStringLiteral("😀😀😀")), QStringLiteral("Шесть цифр из письма"));
    // Six emoji take twelve UTF-16 units, so a check based on size() would refuse this input.
    EXPECT_EQ(validateEmailCode(repeat(QStringLiteral("😀"), 6)), std::nullopt);
}

// The order of the checks shows where a password breaks several rules: a text that is both too
// short and otherwise weak gets the length message.
TEST(PasswordStrengthTest, EachLevelOfWeaknessIsFoundFirstOneWins)
{
    const std::optional<QString> pass;
    // The repetition rows need the chunk to fill the whole text: "xYz" four times is refused,
    // while "abcde" twice plus "ab" passes. The keyboard rows cover the alphabet as well as key
    // rows, in both directions, in capitals and in Cyrillic, and "1234567890qw" runs from one row
    // into the next. A run inside a longer text is accepted, as "cat123456789!" shows. For common
    // words, digits and marks after the word do not help, yet the final letter in "password2024x"
    // makes it pass.
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {QStringLiteral("Tr0pa-v-g0ry"), pass},
        {QStringLiteral("Горы и море 2026"), pass},
        {QStringLiteral("Tr0pa-v-g0r"), kShort},
        // Twelve characters outside the basic plane are twelve, not twenty-four.
        {repeat(QStringLiteral("🏔🌊🌲"), 4), kRepeated},
        {repeat(QStringLiteral("🏔🌊🌲"), 3) + QStringLiteral("🏕🌋"), kShort},
        {repeat(QStringLiteral("🏔🌊🌲"), 3) + QStringLiteral("🏕🌋🛶"), pass},
        // Combining accents make no character of their own.
        {repeat(QStringLiteral("e\u0301"), 10) + QStringLiteral("x"), kShort},
        {repeat(QStringLiteral("a"), 12), kRepeated},
        {repeat(QStringLiteral("Ab"), 6), kRepeated},
        {repeat(QStringLiteral("xYz"), 4), kRepeated},
        {repeat(QStringLiteral("abcde"), 2) + QStringLiteral("ab"), pass},
        {QStringLiteral("abcdefghijkl"), kKeyboard},
        {QStringLiteral("LKJIHGFEDCBA"), kKeyboard},
        {QStringLiteral("1234567890qw"), kKeyboard},
        {QStringLiteral("йцукенгшщзхъ"), kKeyboard},
        {QStringLiteral("яюэьыъщшчцхф"), kKeyboard},
        {QStringLiteral("administrator"), kCommon},
        {QStringLiteral("Password2024!"), kCommon},
        {QStringLiteral("Спартак!!1989"), kCommon},
        {QStringLiteral("zenit 1925 !!"), kCommon},
        {QStringLiteral("cat123456789!"), pass},
        {QStringLiteral("password2024x"), pass},
    };
    // The input itself is printed on failure, as these rows carry no names.
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(passwordWeakness(input), expected) << input.toStdString();
}
