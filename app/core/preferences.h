#pragma once
// The key-value preferences store: one JSON file in the support folder, kept in memory and
// rewritten through "<path>.tmp" and a rename by one write chain. Keys are taken verbatim.

#include "app/core/write_chain.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <optional>

namespace kiveta {

class Preferences
{
public:
    explicit Preferences(QString path);

    // The store in the current support folder.
    static Preferences &shared();

    // Absent gives none; a stored value of another kind throws FormatException.
    std::optional<QString> getString(const QString &key);
    std::optional<bool> getBool(const QString &key);
    std::optional<qint64> getInt(const QString &key);
    std::optional<double> getDouble(const QString &key);
    // FormatException also when an element of the list is not a text.
    std::optional<QStringList> getStringList(const QString &key);

    QCoro::Task<void> setString(const QString &key, const QString &value);
    QCoro::Task<void> setBool(const QString &key, bool value);
    QCoro::Task<void> setInt(const QString &key, qint64 value);
    QCoro::Task<void> setDouble(const QString &key, double value);
    QCoro::Task<void> setStringList(const QString &key, const QStringList &values);
    QCoro::Task<void> remove(const QString &key);

    QCoro::Task<void> drained() { return m_chain.drained(); }
    QString path() const { return m_path; }

private:
    const nlohmann::json *find(const QString &key);
    QCoro::Task<void> store(const QString &key, std::optional<nlohmann::json> value);
    void load();

    QString m_path;
    bool m_loaded = false;
    nlohmann::json m_values = nlohmann::json::object();
    WriteChain m_chain;
};

} // namespace kiveta
