/*
 * Stands in for a real row provider in tests: it makes rows with predictable keys and heights and
 * records what the list asks of it. Measuring, painting and clicks each leave a trace in public
 * members that a test can read, and the rows themselves are public too.
 */
#pragma once

#include "app/ui/chat/message_list/message_row_provider.h"

#include <QList>
#include <QPainter>

#include <utility>

namespace kiveta {

// Rows of known heights that differ from their estimates, so a test sees whether the list
// measured a row. A row's height grows as the width shrinks, as wrapped text does.
class FakeRowProvider : public MessageRowProvider
{
public:
    struct FakeRow
    {
        QString key;
        int height{};
    };

    static constexpr int kEstimate = 50;
    static constexpr int kBaseWidth = 376;

    explicit FakeRowProvider(int count = 0) { append(count); }

    // Spreads heights over 30 to 90: serial 0 gives 30, 1 gives 67, 2 gives 30 + 74 % 61 = 43.
    static int heightFor(int serial) { return 30 + (serial * 37) % 61; }

    void append(int count)
    {
        for (int i = 0; i < count; ++i)
            rows.append(make());
    }
    void prepend(int count)
    {
        // Each new row goes on top of the one before: prepend(2) on a list holding m0 gives m2,
        // m1, m0.
        for (int i = 0; i < count; ++i)
            rows.insert(0, make());
    }

    int rowCount() const override { return int(rows.size()); }
    QString rowKey(int index) const override { return rows[index].key; }
    int estimatedHeight(int, int) const override { return kEstimate; }
    int measure(int index, int width) override
    {
        ++measured;
        // The stored height holds at kBaseWidth: a row of 67 measures 134 at width 188. The lower
        // bound of 1 keeps a zero width from dividing by zero.
        return rows[index].height * kBaseWidth / std::max(1, width);
    }
    void paint(QPainter &painter, const QRect &rect, int index,
               const MessageRowState &state) override
    {
        painted.append(index);
        if (state.highlighted)
            highlightedPaints.append(rows[index].key);
        painter.fillRect(rect, Qt::gray);
    }
    void click(int index, const QPoint &position, Qt::MouseButton) override
    {
        clicks.append({rows[index].key, position});
    }
    QString accessibleName(int index) const override
    {
        return QStringLiteral("Анна: сообщение ") + rows[index].key + QStringLiteral(", 12:00");
    }

    QList<FakeRow> rows;
    int measured{};
    QList<int> painted;
    QStringList highlightedPaints;
    QList<std::pair<QString, QPoint>> clicks;

private:
    FakeRow make()
    {
        // Serials are not reused, so keys stay unique even after rows are taken out.
        const int serial = m_next++;
        return {QStringLiteral("m%1").arg(serial), heightFor(serial)};
    }

    int m_next{};
};

} // namespace kiveta
