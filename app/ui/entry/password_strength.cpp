#include "app/ui/entry/password_strength.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace kiveta {

namespace {

constexpr int kSuffixRuleMinLetters = 4;

const QStringList &keyboardRows()
{
    static const QStringList rows = {
        QStringLiteral("1234567890qwertyuiopasdfghjklzxcvbnm"),
        QStringLiteral("1234567890йцукенгшщзхъфывапролджэячсмитьбю"),
        QStringLiteral("abcdefghijklmnopqrstuvwxyz"),
        QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюя"),
    };
    return rows;
}

// Well-known weak passwords and the words people pick as passwords, some typed on the Latin layout
// while meaning Russian ("ghbdtn" is "привет").
const QSet<QString> &commonPasswords()
{
    static const QSet<QString> set = {
        // Latin letters and digits.
        QStringLiteral("password"),
        QStringLiteral("passw0rd"),
        QStringLiteral("qwerty"),
        QStringLiteral("qwertyuiop"),
        QStringLiteral("iloveyou"),
        QStringLiteral("admin"),
        QStringLiteral("administrator"),
        QStringLiteral("welcome"),
        QStringLiteral("monkey"),
        QStringLiteral("dragon"),
        QStringLiteral("letmein"),
        QStringLiteral("football"),
        QStringLiteral("baseball"),
        QStringLiteral("sunshine"),
        QStringLiteral("princess"),
        QStringLiteral("master"),
        QStringLiteral("shadow"),
        QStringLiteral("superman"),
        QStringLiteral("batman"),
        QStringLiteral("trustno1"),
        QStringLiteral("starwars"),
        QStringLiteral("whatever"),
        QStringLiteral("freedom"),
        QStringLiteral("michael"),
        QStringLiteral("jennifer"),
        QStringLiteral("jordan"),
        QStringLiteral("hunter"),
        QStringLiteral("killer"),
        QStringLiteral("charlie"),
        QStringLiteral("andrew"),
        QStringLiteral("daniel"),
        QStringLiteral("thomas"),
        QStringLiteral("jessica"),
        QStringLiteral("natasha"),
        QStringLiteral("anastasia"),
        QStringLiteral("dmitry"),
        QStringLiteral("sergey"),
        QStringLiteral("alexander"),
        QStringLiteral("maria"),
        QStringLiteral("moscow"),
        QStringLiteral("london"),
        QStringLiteral("paris"),
        QStringLiteral("berlin"),
        QStringLiteral("russia"),
        QStringLiteral("spartak"),
        QStringLiteral("zenit"),
        QStringLiteral("dinamo"),
        QStringLiteral("chelsea"),
        QStringLiteral("arsenal"),
        QStringLiteral("liverpool"),
        QStringLiteral("barcelona"),
        QStringLiteral("juventus"),
        QStringLiteral("qazwsx"),
        QStringLiteral("asdfgh"),
        QStringLiteral("zxcvbn"),
        QStringLiteral("1q2w3e4r"),
        QStringLiteral("abc123"),
        QStringLiteral("123qwe"),
        QStringLiteral("privet"),
        QStringLiteral("parol"),
        QStringLiteral("ghbdtn"),
        QStringLiteral("gfhjkm"),
        QStringLiteral("vfrcbv"),
        QStringLiteral("ytpyfq"),
        // Cyrillic.
        QStringLiteral("пароль"),
        QStringLiteral("привет"),
        QStringLiteral("любовь"),
        QStringLiteral("наташа"),
        QStringLiteral("максим"),
        QStringLiteral("солнышко"),
        QStringLiteral("котенок"),
        QStringLiteral("зайка"),
        QStringLiteral("мама"),
        QStringLiteral("папа"),
        QStringLiteral("россия"),
        QStringLiteral("москва"),
        QStringLiteral("спартак"),
        QStringLiteral("зенит"),
        QStringLiteral("дракон"),
        QStringLiteral("марина"),
        QStringLiteral("андрей"),
        QStringLiteral("сергей"),
        QStringLiteral("светлана"),
        QStringLiteral("александр"),
        QStringLiteral("настя"),
    };
    return set;
}

} // namespace

bool isRepeatedChunk(const QString &text)
{
    const QList<uint> points = text.toUcs4();
    const qsizetype n = points.size();
    for (qsizetype period = 1; period <= n / 2; ++period) {
        if (n % period != 0)
            continue;
        bool repeats = true;
        for (qsizetype i = period; i < n && repeats; ++i)
            repeats = points[i] == points[i % period];
        if (repeats)
            return true;
    }
    return false;
}

bool isKeyboardRun(const QString &text)
{
    QList<uint> points = text.toUcs4();
    std::reverse(points.begin(), points.end());
    const QString reversed =
        QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size());
    return std::any_of(keyboardRows().begin(), keyboardRows().end(), [&](const QString &row) {
        return row.contains(text) || row.contains(reversed);
    });
}

bool isCommonPassword(const QString &text)
{
    if (commonPasswords().contains(text))
        return true;
    static const QRegularExpression trailingNonLetters(
        QStringLiteral("[^\\p{L}]+\\z"), QRegularExpression::UseUnicodePropertiesOption);
    QString stem = text;
    stem.remove(trailingNonLetters);
    if (stem.toUcs4().size() < kSuffixRuleMinLetters)
        return false;
    return commonPasswords().contains(stem);
}

FieldMessage passwordWeakness(const QString &text)
{
    if (graphemeCount(text) < kMinPasswordLength)
        return QStringLiteral("Минимум 12 символов");
    const QString lower = text.toLower();
    if (isRepeatedChunk(lower))
        return QStringLiteral("Это один кусок, повторённый несколько раз");
    if (isKeyboardRun(lower))
        return QStringLiteral("Это подряд идущие клавиши");
    if (isCommonPassword(lower))
        return QStringLiteral("Такой пароль встречается слишком часто");
    return std::nullopt;
}

} // namespace kiveta
