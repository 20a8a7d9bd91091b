#pragma once
// A preference holding one JSON map keyed by chat id: read tolerantly (what does not read is the
// empty map), written with failures left out, and changed by read-modify-write steps that run
// one after another through the preference's write chain.

#include "app/core/chained_result.h"
#include "app/core/preference_chain.h"
#include "app/core/preferences.h"
#include "app/messaging/cursors/cursor_json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>

#include <functional>
#include <utility>

namespace kiveta {

template <typename Map>
class ChatMapPreference
{
public:
    using Reader = std::function<Map(Preferences &, const QString &)>;
    using Writer = std::function<nlohmann::json(const Map &)>;
    // Changes the stored map in place; false leaves the preference as it is.
    using Edit = std::function<bool(Map &)>;

    ChatMapPreference(QString key, Preferences &preferences, Reader read, Writer write)
        : m_key(std::move(key))
        , m_preferences(&preferences)
        , m_read(std::move(read))
        , m_write(std::move(write))
    {}

    const QString &key() const { return m_key; }
    Map load() const { return m_read(*m_preferences, m_key); }

    // Written at once, apart from the chain.
    QCoro::Task<void> write(Map map) const
    {
        return writeCursorJson(*m_preferences, m_key, m_write(map));
    }

    // Written after the steps already in the chain.
    QCoro::Task<void> save(Map map) const
    {
        Preferences *preferences = m_preferences;
        QString key = m_key;
        Writer write = m_write;
        WriteChain::Job job = [preferences, key, write, map]() -> QCoro::Task<void> {
            nlohmann::json stored = write(map);
            co_await writeCursorJson(*preferences, key, std::move(stored));
        };
        return preferenceChain(m_key).run(std::move(job));
    }

    // The result is taken from the map as the step left it, before the next step runs.
    template <typename T>
    QCoro::Task<T> change(Edit edit, std::function<T(const Map &)> result) const
    {
        Preferences *preferences = m_preferences;
        QString key = m_key;
        Reader read = m_read;
        Writer write = m_write;
        std::function<QCoro::Task<T>()> job = [preferences, key, read, write, edit,
                                               result]() -> QCoro::Task<T> {
            Map map = read(*preferences, key);
            if (edit(map)) {
                nlohmann::json stored = write(map);
                co_await writeCursorJson(*preferences, key, std::move(stored));
            }
            co_return result(map);
        };
        return runChained(preferenceChain(m_key), std::move(job));
    }

    QCoro::Task<void> change(Edit edit) const
    {
        std::function<bool(const Map &)> nothing = [](const Map &) { return true; };
        co_await change<bool>(std::move(edit), std::move(nothing));
    }

    // Gives the map as the step left it.
    QCoro::Task<Map> changeMap(Edit edit) const
    {
        std::function<Map(const Map &)> whole = [](const Map &map) { return map; };
        return change<Map>(std::move(edit), std::move(whole));
    }

    // Gives the map that is left.
    QCoro::Task<Map> forgetChat(QString chatId) const
    {
        Edit forget = [chatId](Map &map) { return map.remove(chatId) != 0; };
        return changeMap(std::move(forget));
    }

    QCoro::Task<void> clearAll() const { return removePreferenceChained(*m_preferences, m_key); }

private:
    QString m_key;
    Preferences *m_preferences;
    Reader m_read;
    Writer m_write;
};

} // namespace kiveta
