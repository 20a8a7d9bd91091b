/*
 * Shows the island editor and turns the way it was closed into a result. showIslandEditor creates
 * a state object, shares it with the dialog's content and waits. Typing and the emoji menu write
 * into that state, and saving closes the dialog with true only when the state has something to
 * save. The coroutine then reads the result from the state, not from the widgets, which may be
 * gone by that time. Cancelling or any other way of closing ends without true and gives no result.
 */
#include "app/ui/islands/island_editor_dialog.h"

#include "app/core/guarded_task.h"
#include "app/ui/islands/islands_style.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/emoji_choice_button.h"
#include "app/ui/widgets/emoji_picker.h"
#include "app/ui/widgets/emoji_text.h"
#include "app/ui/widgets/filled_button.h"
#include "app/ui/widgets/text_button.h"

#include <QAbstractButton>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QValidator>
#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kIslands.editor;

// An outlined folder on the 24-unit glyph grid: the emoji button while no emoji is chosen.
void paintFolder(QPainter &painter, const QRectF &box, const QColor &colour)
{
    // The transform, pen and brush set below must not leak into what the caller paints next, so
    // they are undone by the restore at the end.
    painter.save();
    painter.translate(box.topLeft());
    // Maps the grid to the box: in a 48-pixel box the scale is 2, so x = 3.5 lands 7 pixels from
    // the left edge.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    QPainterPath folder;
    folder.moveTo(3.5, 7);
    // Each quadTo has its control point in the corner itself, which rounds that corner.
    folder.quadTo(3.5, 5, 5.5, 5);
    folder.lineTo(9.2, 5);
    folder.lineTo(11.2, 7.2);
    folder.lineTo(18.5, 7.2);
    folder.quadTo(20.5, 7.2, 20.5, 9.2);
    folder.lineTo(20.5, 17);
    folder.quadTo(20.5, 19, 18.5, 19);
    folder.lineTo(5.5, 19);
    folder.quadTo(3.5, 19, 3.5, 17);
    folder.closeSubpath();
    // The width is in grid units and is scaled too: 1.7 pixels in a 24-pixel box, 3.4 in a
    // 48-pixel one.
    QPen pen(colour, 1.7);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(folder);
    painter.drawLine(QPointF(3.5, 10), QPointF(20.5, 10));
    painter.restore();
}

// Refuses an edit that would make the name longer than its limit.
class NameValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // A line edit drops a change that its validator calls Invalid, so the 21st character never
    // appears. An empty or blank text is Acceptable on purpose here: it can be typed, Return still
    // emits returnPressed, and save() is what turns it down.
    State validate(QString &input, int &) const override
    {
        return IslandEditorDialogState::fitsName(input) ? Acceptable : Invalid;
    }
};

// arg() fills the lowest-numbered markers first, so the calls must keep the order of %1 to %6. The
// minimum height leaves room for the 1px border above and below: an emoji button of 48 gives 46 +
// 2 = 48. With focus, 2px border and 11px padding add up to the same 13 as 1 and 12, so the text
// does not move sideways.
QString fieldSheet(const AppPalette &colours)
{
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                          " border-radius: %4px; padding: 0 12px; min-height: %5px;"
                          " selection-background-color: %6; }"
                          "QLineEdit:focus { border: 2px solid %6; padding: 0 11px; }")
        .arg(colours.surface.name(), colours.text.name(), colours.outline.name())
        .arg(st.fieldRadius)
        .arg(st.emojiButton - 2)
        .arg(colours.primary.name());
}

} // namespace

IslandEditorDialog::IslandEditorDialog(std::shared_ptr<IslandEditorDialogState> state,
                                       QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(state))
{
    const AppPalette colours = AppPalette::of(palette());
    setMinimumWidth(st.width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(st.padding, st.padding, st.padding, st.padding - st.spacing / 2);
    column->setSpacing(st.spacing);

    auto *title = new QLabel(m_state->title(), this);
    QFont heading = title->font();
    heading.setPointSize(st.titlePointSize);
    heading.setWeight(QFont::DemiBold);
    title->setFont(heading);
    column->addWidget(title);

    auto *row = new QHBoxLayout;
    row->setSpacing(st.rowGap);
    auto *emoji = new EmojiChoiceButton({.side = st.emojiButton,
                                         .radius = st.emojiRadius,
                                         .emojiPixels = st.emojiPixelSize,
                                         .focusWidth = style::kBase.focusWidth,
                                         .iconSize = st.folderIcon,
                                         .placeholder = paintFolder},
                                        this);
    m_emoji = emoji;
    emoji->setEmoji(m_state->emoji());
    auto *emojiHolder = new QVBoxLayout;
    emojiHolder->setContentsMargins(0, st.emojiTopMargin, 0, 0);
    emojiHolder->addWidget(emoji);
    row->addLayout(emojiHolder);
    m_name = new QLineEdit(m_state->name(), this);
    m_name->setPlaceholderText(IslandEditorDialogState::kNameHint);
    m_name->setAccessibleName(IslandEditorDialogState::kNameHint);
    // The line edit does not take ownership of a validator; making the field its parent ties their
    // lifetimes.
    m_name->setValidator(new NameValidator(m_name));
    m_name->setStyleSheet(fieldSheet(colours));
    new EmojiLineFormatter(m_name);
    auto *nameHolder = new QVBoxLayout;
    nameHolder->setContentsMargins(0, st.emojiTopMargin, 0, 0);
    nameHolder->addWidget(m_name);
    row->addLayout(nameHolder, 1);
    column->addLayout(row);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(st.rowGap / 2);
    buttons->addStretch(1);
    auto *cancel = new TextButton(IslandEditorDialogState::kCancelText, this);
    m_save = new FilledButton(m_state->saveLabel(), this);
    m_save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // The text goes into the state untrimmed, so spaces can be typed freely; they are cut off when
    // saving.
    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_state->setName(text); });
    connect(m_name, &QLineEdit::returnPressed, this, &IslandEditorDialog::save);
    connect(m_save, &QPushButton::clicked, this, &IslandEditorDialog::save);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // The content can also stand in a window that is no dialog; then the cast gives null and
        // the button does nothing.
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->reject();
    });
    connect(emoji, &QAbstractButton::clicked, this, &IslandEditorDialog::pickEmoji);
    // The emoji button is created first and stands left of the name, so without this it would come
    // first. The chain makes the order name, emoji, cancel, save.
    setTabOrder(m_name, emoji);
    setTabOrder(emoji, cancel);
    setTabOrder(cancel, m_save);
    m_name->setFocus();
}

void IslandEditorDialog::pickEmoji()
{
    // A click while the menu is open is ignored. The flag is cleared only when the menu has
    // answered.
    if (m_picking)
        return;
    m_picking = true;
    QPointer<IslandEditorDialog> self(this);
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures would live in this temporary lambda, which is gone before the menu answers.
    spawnGuarded([](QPointer<IslandEditorDialog> self) -> QCoro::Task<void> {
        const std::optional<QString> answer =
            co_await kiveta::pickEmoji(self, self->m_state->emoji(),
                                       QStringLiteral("Смайлик острова"));
        // The editor may have been destroyed while the menu was open; none of its members may be
        // touched then.
        if (!self)
            co_return;
        self->m_picking = false;
        self->m_state->takeEmojiAnswer(answer);
        self->showEmoji();
        self->m_name->setFocus();
    }(self), CrashSource::widget);
}

void IslandEditorDialog::showEmoji()
{
    m_emoji->setEmoji(m_state->emoji());
}

void IslandEditorDialog::save()
{
    // Used only as a check: a blank name gives no result and the dialog stays open. The value is
    // dropped here and made again by showIslandEditor.
    if (!m_state->save())
        return;
    popWithTrue(this);
}

QCoro::Task<std::optional<IslandEdit>> showIslandEditor(QWidget *context,
                                                        std::optional<Island> current,
                                                        std::optional<QString> dialogTitle)
{
    // Shared ownership keeps the typed values alive after the dialog and its content are gone.
    auto state = std::make_shared<IslandEditorDialogState>(std::move(current),
                                                           std::move(dialogTitle));
    DialogBuilder builder = [state](QDialog &dialog) -> QWidget * {
        auto *editor = new IslandEditorDialog(state, &dialog);
        dialog.setWindowTitle(state->title());
        dialog.setAccessibleName(state->title());
        // The editor brings its own padding. The dialog must already have a layout when the
        // builder runs.
        dialog.layout()->setContentsMargins(0, 0, 0, 0);
        return editor;
    };
    DialogOptions options;
    // Without a context there is no palette to read, and the options keep their default barrier
    // colour.
    if (context)
        options.barrierColor = AppPalette::of(context->palette()).barrier;
    const std::optional<QVariant> answer =
        co_await showAppDialog(std::move(builder), context, options);
    // Both a missing answer and one that is not true mean that nothing was saved.
    if (!answer || !answer->toBool())
        co_return std::nullopt;
    co_return state->save();
}

} // namespace kiveta
