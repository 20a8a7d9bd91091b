/*
 * Keeps the preferences as one JSON object in memory and saves it whole after a change. The first
 * read or change loads the file; getters then look the key up through find() and check the kind of
 * what they get. Setters and remove() meet in store(), which changes the object right away and
 * queues a rewrite of the file on the write chain. A returned task therefore stands for the write
 * to disk, not for the change becoming visible.
 */
#include "app/core/preferences.h"

#include "app/core/app_exceptions.h"
#include "app/core/app_folders.h"
#include "app/core/crash_log.h"
#include "app/core/private_files.h"

#include <QDir>
#include <QFile>

#include <map>
#include <memory>

namespace kiveta {

namespace {
[[noreturn]] void wrongKind(const QString &key)
{
    throw FormatException(QStringLiteral("preference %1 has an unexpected kind").arg(key));
}
} // namespace

Preferences::Preferences(QString path)
    : m_path(std::move(path))
{
}

Preferences &Preferences::shared()
{
    // One store per folder: tests point the folders elsewhere between cases.
    static std::map<QString, std::unique_ptr<Preferences>> stores;
    const QString path = QDir(supportFolder()).filePath(QStringLiteral("preferences.json"));
    auto &store = stores[path];
    if (!store)
        store = std::make_unique<Preferences>(path);
    // Stores stay in the static map, so a reference obtained earlier remains valid after the
    // folder changes.
    return *store;
}

void Preferences::load()
{
    if (m_loaded)
        return;
    // Set before reading, so a missing, unreadable or damaged file is tried only once and leaves
    // the empty object in place.
    m_loaded = true;
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        CrashLog().reportError(QStringLiteral("настройки не читаются: ") + file.errorString(),
                               CrashSource::optional);
        return;
    }
    const QByteArray bytes = file.readAll();
    // With exceptions off, bad JSON comes back as a discarded value; the object check also turns
    // away valid JSON such as [1], which has no keys.
    auto parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        CrashLog().reportError(QStringLiteral("файл настроек повреждён, взяты значения по умолчанию"),
                               CrashSource::optional);
        return;
    }
    m_values = std::move(parsed);
}

const nlohmann::json *Preferences::find(const QString &key)
{
    load();
    const auto it = m_values.find(key.toStdString());
    // A stored null counts as absent. The pointer leads into m_values, so use it before the next
    // change.
    return it == m_values.end() || it->is_null() ? nullptr : &*it;
}

std::optional<QString> Preferences::getString(const QString &key)
{
    const auto *value = find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongKind(key);
    return QString::fromStdString(value->get<std::string>());
}

std::optional<bool> Preferences::getBool(const QString &key)
{
    const auto *value = find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        wrongKind(key);
    return value->get<bool>();
}

std::optional<qint64> Preferences::getInt(const QString &key)
{
    const auto *value = find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_number_integer())
        wrongKind(key);
    return value->get<qint64>();
}

std::optional<double> Preferences::getDouble(const QString &key)
{
    const auto *value = find(key);
    if (!value)
        return std::nullopt;
    // Whole numbers pass too: a stored 2 reads as 2.0 here, while getInt() refuses 2.0.
    if (!value->is_number())
        wrongKind(key);
    return value->get<double>();
}

std::optional<QStringList> Preferences::getStringList(const QString &key)
{
    const auto *value = find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_array())
        wrongKind(key);
    QStringList texts;
    texts.reserve(qsizetype(value->size()));
    for (const auto &element : *value) {
        // One wrong element refuses the whole list: ["a", 1] throws instead of giving "a".
        if (!element.is_string())
            wrongKind(key);
        texts.append(QString::fromStdString(element.get<std::string>()));
    }
    return texts;
}

QCoro::Task<void> Preferences::setString(const QString &key, const QString &value)
{
    return store(key, nlohmann::json(value.toStdString()));
}

QCoro::Task<void> Preferences::setBool(const QString &key, bool value)
{
    return store(key, nlohmann::json(value));
}

QCoro::Task<void> Preferences::setInt(const QString &key, qint64 value)
{
    return store(key, nlohmann::json(value));
}

QCoro::Task<void> Preferences::setDouble(const QString &key, double value)
{
    return store(key, nlohmann::json(value));
}

QCoro::Task<void> Preferences::setStringList(const QString &key, const QStringList &values)
{
    nlohmann::json list = nlohmann::json::array();
    for (const QString &text : values)
        list.push_back(text.toStdString());
    return store(key, std::move(list));
}

QCoro::Task<void> Preferences::remove(const QString &key)
{
    return store(key, std::nullopt);
}

QCoro::Task<void> Preferences::store(const QString &key, std::optional<nlohmann::json> value)
{
    // Up to the co_await this runs within the caller's call, as QCoro tasks start at once; `key`
    // is a reference and must not be used after that point.
    load();
    // Readers see the new value at once; the file follows in call order.
    if (value)
        m_values[key.toStdString()] = std::move(*value);
    else
        m_values.erase(key.toStdString());
    WriteChain::Job job = [this]() -> QCoro::Task<void> {
        // The object is dumped when the job runs, not when it was queued, so a job that waited
        // also writes later changes. Invalid UTF-8 is replaced instead of making dump() throw.
        const std::string text =
            m_values.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
        writeFileAtomically(m_path, QByteArray::fromStdString(text));
        co_return;
    };
    co_await m_chain.run(std::move(job));
}

} // namespace kiveta
