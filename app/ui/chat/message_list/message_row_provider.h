#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;

namespace kiveta {

// What a row is painted with beyond its own content.
struct MessageRowState
{
    // The row a jump went to, for a moment.
    bool highlighted{};
};

// The rows of the message list, index 0 the oldest. The list asks only for the rows it lays out
// or paints, so a provider may build a row's content lazily; keys stay the same for a row's life.
class MessageRowProvider
{
public:
    virtual ~MessageRowProvider() = default;

    virtual int rowCount() const = 0;
    virtual QString rowKey(int index) const = 0;
    // A cheap guess used until the row is measured; it should not depend on text layout.
    virtual int estimatedHeight(int index, int width) const = 0;
    virtual int measure(int index, int width) = 0;
    virtual void paint(QPainter &painter, const QRect &rect, int index,
                       const MessageRowState &state) = 0;
    // A click inside the row, at a point relative to the row's top left corner; a row that
    // changes on it tells the list through its owner.
    virtual void click(int index, const QPoint &position, Qt::MouseButton button) = 0;
    // Read by screen readers: the author, the text or what the message holds, the time, the state.
    virtual QString accessibleName(int index) const = 0;
};

} // namespace kiveta
