#pragma once
// A small file of JSON lines holding the newest records of a ring, rewritten whole on every
// append through one write chain. Lines that do not decode are dropped, never fatal.

#include "app/core/private_files.h"
#include "app/core/write_chain.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <nlohmann/json.hpp>

#include <functional>
#include <vector>

namespace kiveta {

namespace detail {
// Splits the file into decoded JSON objects, replacing invalid UTF-8 and skipping bad lines.
std::vector<nlohmann::ordered_json> readJsonLines(const QString &path);
QByteArray joinJsonLines(const std::vector<nlohmann::ordered_json> &lines);
} // namespace detail

// Record needs: static Record fromJson(const nlohmann::ordered_json &) (throws when refused),
// nlohmann::ordered_json toJson() const, and a QString build member the writer stamps.
template <typename Record>
class JsonLinesRing
{
public:
    JsonLinesRing(std::function<QString()> locate, int capacity)
        : m_locate(std::move(locate))
        , m_capacity(capacity)
    {
    }

    // Appends after every earlier append; never fails.
    QCoro::Task<void> append(Record record, std::function<QString()> build)
    {
        // The job is named before it is awaited: a lambda temporary inside a co_await
        // expression is destroyed twice by this compiler.
        WriteChain::Job job = [this, record, build]() -> QCoro::Task<void> {
            appendNow(record, build);
            co_return;
        };
        try {
            co_await m_chain.run(std::move(job));
        } catch (...) {
            // A lost record must never hurt the code that reports a failure.
        }
    }

    // Deletes the file as a link of the chain, so an append in flight cannot bring cleared
    // records back.
    QCoro::Task<void> clear()
    {
        WriteChain::Job job = [this]() -> QCoro::Task<void> {
            QFile::remove(m_locate());
            co_return;
        };
        try {
            co_await m_chain.run(std::move(job));
        } catch (...) {
            // The ring cannot record its own failure; a file that stays keeps its records.
        }
    }

    std::vector<Record> readAll() const
    {
        try {
            return decode(detail::readJsonLines(m_locate()));
        } catch (...) {
            return {};
        }
    }

    QCoro::Task<void> drained() { return m_chain.drained(); }

private:
    static std::vector<Record> decode(const std::vector<nlohmann::ordered_json> &lines)
    {
        std::vector<Record> records;
        for (const auto &line : lines) {
            try {
                records.push_back(Record::fromJson(line));
            } catch (...) {
                // A damaged line is left out; the others still read.
            }
        }
        return records;
    }

    void appendNow(Record record, const std::function<QString()> &build)
    {
        const QString path = m_locate();
        std::vector<Record> records = decode(detail::readJsonLines(path));
        try {
            record.build = build();
        } catch (...) {
            record.build.clear();
        }
        records.push_back(std::move(record));
        if (records.size() > std::size_t(m_capacity))
            records.erase(records.begin(), records.end() - m_capacity);
        std::vector<nlohmann::ordered_json> lines;
        lines.reserve(records.size());
        for (const auto &kept : records)
            lines.push_back(kept.toJson());
        writeFileAtomically(path, detail::joinJsonLines(lines));
    }

    std::function<QString()> m_locate;
    int m_capacity;
    WriteChain m_chain;
};

} // namespace kiveta
