/*
 * Shows a dialog for a topic's name and emoji and hands the result back through a coroutine.
 * showTopicEditDialog(), the editor widget and the name validator share one TopicEditState: the
 * widgets write the user's changes into it, and its save() decides whether the dialog may close. A
 * successful save closes the dialog with true, and the waiting coroutine then takes the result
 * from the state.
 */
#include "app/ui/topics/topic_edit_dialog.h"

#include "app/core/guarded_task.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/topics/topics_style.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/emoji_choice_button.h"
#include "app/ui/widgets/emoji_picker.h"
#include "app/ui/widgets/emoji_text.h"
#include "app/ui/widgets/filled_button.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/line_icon.h"
#include "app/ui/widgets/text_button.h"
#include "app/ui/widgets/widgets_style.h"

#include <QAbstractButton>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QValidator>

namespace kiveta {

namespace {

constexpr const auto &st = style::kTopics.dialog;

// Refuses an edit that makes the name longer than the field takes. The state holds the text as
// it was before the edit (the line edit already holds the new one while it asks).
class NameValidator : public QValidator
{
public:
    NameValidator(std::shared_ptr<const TopicEditState> state, QObject *parent)
        : QValidator(parent)
        , m_state(std::move(state))
    {}

    // The line edit undoes an edit that is judged Invalid, so a refused one leaves the text as it
    // was and the state hears nothing of it.
    State validate(QString &input, int &) const override
    {
        return TopicEditState::fieldTakes(m_state->name(), input) ? Acceptable : Invalid;
    }

private:
    // Shared, so the state lives as long as the validator may ask for it, and const, since the
    // validator only reads.
    std::shared_ptr<const TopicEditState> m_state;
};

} // namespace

TopicEditDialog::TopicEditDialog(std::shared_ptr<TopicEditState> state, QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(state))
{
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
    auto *emoji = new EmojiChoiceButton(
        {.side = st.emojiButton,
         .radius = st.emojiRadius,
         .emojiPixels = int(st.emojiPixels),
         .focusWidth = st.focusWidth,
         .iconSize = st.addIcon,
         .accentTint = true,
         .tint = st.emojiTint,
         .hoverTint = st.emojiHoverTint,
         .pressedTint = st.emojiPressedTint,
         .placeholder =
             [](QPainter &painter, const QRectF &box, const QColor &colour) {
                 paintLineIcon(painter, LineIcon::addReaction, box, colour);
             },
         .accentPlaceholder = true},
        this);
    m_emoji = emoji;
    emoji->setEmoji(m_state->emoji());
    m_name = new FormField(TopicEditState::kNameLabel, this);
    QLineEdit *edit = m_name->lineEdit();
    // Set before the validator and before textChanged is connected, so loading the name is neither
    // checked nor written back to the state.
    edit->setText(m_state->name());
    edit->setValidator(new NameValidator(m_state, edit));
    // The tile is centred on the field's box, below its label, whether a note shows under the
    // box or not.
    const auto &field = style::kWidgets.field;
    auto *emojiHolder = new QVBoxLayout;
    // The label's height, the gap below it, and half the difference between field and tile. With a
    // label of 16, a gap of 4, a field of 40 and a tile of 32 the tile starts at 16 + 4 + 4 = 24.
    emojiHolder->setContentsMargins(
        0, fontMetrics().height() + field.labelGap + (field.height - st.emojiButton) / 2, 0, 0);
    emojiHolder->addWidget(emoji);
    // Takes up the extra height when a note makes the row taller, so the tile stays where it is.
    emojiHolder->addStretch(1);
    row->addLayout(emojiHolder);
    row->addWidget(m_name, 1);
    column->addLayout(row);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(st.buttonGap);
    buttons->addStretch(1);
    auto *cancel = new TextButton(TopicEditState::kCancelText, this);
    auto *saveButton = new FilledButton(m_state->saveLabel(), this);
    // Enter in the field reaches the dialog, which presses its default button.
    saveButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton);
    column->addLayout(buttons);

    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Read before setName() changes it. The message goes away at the edit that brings the name
        // back within the limit, without waiting for another save.
        const bool wasTooLong = m_state->tooLong();
        m_state->setName(text);
        if (wasTooLong && !m_state->tooLong())
            m_name->setMessage(std::nullopt);
    });
    connect(saveButton, &QPushButton::clicked, this, &TopicEditDialog::save);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->reject();
    });
    connect(emoji, &QAbstractButton::clicked, this, &TopicEditDialog::pickEmoji);
    // Tab follows the order name, emoji, cancel, save, which differs from the layout, where the
    // emoji comes before the name.
    setTabOrder(edit, emoji);
    setTabOrder(emoji, cancel);
    setTabOrder(cancel, saveButton);
    edit->setFocus();
}

QLineEdit *TopicEditDialog::nameField() const
{
    return m_name->lineEdit();
}

void TopicEditDialog::pickEmoji()
{
    // One picker at a time: further clicks are ignored until the open one has answered.
    if (m_picking)
        return;
    m_picking = true;
    QPointer<TopicEditDialog> self(this);
    // The pointer is passed as a parameter, not captured. A coroutine keeps its parameters in its
    // own frame, while the captures of this temporary lambda would be gone by the time it resumes.
    spawnGuarded(
        [](QPointer<TopicEditDialog> self) -> QCoro::Task<void> {
            // The qualified name is needed because the member function pickEmoji hides the free
            // one here.
            const std::optional<QString> answer = co_await kiveta::pickEmoji(
                self, self->m_state->emoji(), QStringLiteral("Смайлик топика"));
            // The dialog may have been closed while the choice was open.
            if (!self)
                co_return;
            self->m_picking = false;
            self->m_state->takeEmojiAnswer(answer);
            // Shown from the state and not from the answer, so the button matches what would be
            // saved.
            self->m_emoji->setEmoji(self->m_state->emoji());
            self->m_name->lineEdit()->setFocus();
        }(self),
        CrashSource::widget);
}

// A refused save leaves the dialog open with the text untouched, and a message appears only when
// the name is too long.
void TopicEditDialog::save()
{
    if (m_state->save()) {
        popWithTrue(this);
        return;
    }
    if (m_state->tooLong())
        m_name->setMessage(TopicEditState::kTooLongText);
}

QCoro::Task<std::optional<TopicEditResult>> showTopicEditDialog(QWidget *context,
                                                                std::optional<TopicRecord> topic)
{
    auto state = std::make_shared<TopicEditState>(topic);
    // The builder holds its own share of the state, and the editor gets another, so both work on
    // the object that is read after the dialog closes.
    DialogBuilder builder = [state](QDialog &dialog) -> QWidget * {
        auto *editor = new TopicEditDialog(state, &dialog);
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
    // Closing without an answer and an answer of false both count as cancelling.
    if (!answer || !answer->toBool())
        co_return std::nullopt;
    // Runs save() once more on the same state, since the dialog passes on only true and not the
    // result itself.
    co_return state->save();
}

} // namespace kiveta
