/*
 * Holds the composer's text, selection, composing range and format spans, and keeps them in step.
 * Edits and selection changes all end in setValue, which moves the spans when the text differs and
 * then signals. Only setSpans and clearAll touch the spans directly.
 */
#include "app/ui/chat/composer/composer_text_controller.h"

#include "app/ui/chat/composer/composer_spans.h"

#include <stdexcept>

namespace kiveta {

QString TextSelection::text() const
{
    return QStringLiteral("TextSelection(base: %1, extent: %2)").arg(base).arg(extent);
}

ComposerTextController::ComposerTextController(QObject *parent)
    : QObject(parent)
{}

void ComposerTextController::setValue(const ComposerEditingValue &value)
{
    // Must run before m_value is overwritten, since the shift needs the old text.
    if (value.text != m_value.text)
        m_spans = shiftFormatSpans(m_spans, value.text, m_value.text);
    m_value = value;
    emit changed();
}

void ComposerTextController::setSelection(const TextSelection &selection)
{
    const int length = int(m_value.text.size());
    // An offset equal to the length is a caret at the end and passes. Throwing before anything is
    // stored leaves the state unchanged.
    if (selection.start() > length || selection.end() > length)
        throw std::out_of_range(
            QStringLiteral("invalid text selection: %1").arg(selection.text()).toStdString());
    ComposerEditingValue next = m_value;
    next.selection = selection;
    const ComposingRange composing = next.composing;
    if (!(composing.isSet() && composing.start <= composing.end && composing.end <= length))
        next.composing = {};
    setValue(next);
}

void ComposerTextController::clearComposing()
{
    ComposerEditingValue next = m_value;
    next.composing = {};
    setValue(next);
}

void ComposerTextController::setSpans(const QList<FormatSpan> &spans)
{
    // Stored as given; set the text first, because a later text change shifts these spans.
    m_spans = spans;
    emit changed();
}

void ComposerTextController::setText(const QString &text)
{
    const int end = int(text.size());
    setValue({text, {end, end}, {}});
}

void ComposerTextController::clear()
{
    setValue({QString(), {0, 0}, {}});
}

void ComposerTextController::clearAll()
{
    // Cleared first, so the one signal from clear() already shows no spans.
    m_spans.clear();
    clear();
}

} // namespace kiveta
