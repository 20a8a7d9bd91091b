#pragma once
// The composer's text with its formatting: the editing value (text, selection, composing range)
// and the format spans beside it. Every change of the text, whatever made it, carries the spans
// from the old text to the new one, so they stay on the characters they formatted.

#include "app/model/format_span.h"

#include <QList>
#include <QObject>
#include <QString>

#include <algorithm>

namespace kiveta {

// Offsets in UTF-16 code units; -1 for none.
struct TextSelection
{
    int base = -1;
    int extent = -1;

    int start() const { return std::min(base, extent); }
    int end() const { return std::max(base, extent); }
    bool isCollapsed() const { return base == extent; }
    // "TextSelection(base: 2, extent: 5)".
    QString text() const;
    bool operator==(const TextSelection &) const = default;
};

// The stretch an input method is still composing; -1/-1 when none.
struct ComposingRange
{
    int start = -1;
    int end = -1;

    bool isSet() const { return start >= 0 && end >= 0; }
    bool operator==(const ComposingRange &) const = default;
};

struct ComposerEditingValue
{
    QString text{};
    TextSelection selection{};
    ComposingRange composing{};

    bool operator==(const ComposerEditingValue &) const = default;
};

class ComposerTextController : public QObject
{
    Q_OBJECT
public:
    explicit ComposerTextController(QObject *parent = nullptr);

    const ComposerEditingValue &value() const { return m_value; }
    const QString &text() const { return m_value.text; }
    const QList<FormatSpan> &spans() const { return m_spans; }
    TextSelection selection() const { return m_value.selection; }
    ComposingRange composing() const { return m_value.composing; }

    // A new text carries the spans over from the old one; a change of selection or composing
    // range alone leaves them as they are. Always notifies.
    void setValue(const ComposerEditingValue &value);
    // Throws std::out_of_range ("invalid text selection: ...") for an offset past the text;
    // a composing range the text no longer holds is dropped.
    void setSelection(const TextSelection &selection);
    void clearComposing();
    // The text and selection as they are, the spans replaced (a toolbar or a draft sets them).
    void setSpans(const QList<FormatSpan> &spans);
    // The text with the caret at its end and no composing range.
    void setText(const QString &text);
    // Empty text, caret at 0: the spans shrink away with the text.
    void clear();
    // No spans at all, then clear.
    void clearAll();

signals:
    void changed();

private:
    ComposerEditingValue m_value;
    QList<FormatSpan> m_spans;
};

} // namespace kiveta
