#include "app/ui/chat/composer/composer_row.h"

#include "app/core/guarded_task.h"
#include "app/ui/chat/composer/composer_field.h"
#include "app/ui/chat/screen/chat_screen_style.h"
#include "app/ui/chat/state/chat_screen_state.h"

#include <QHBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kChatScreen.composer;

} // namespace

ComposerActionButton::Mode composerActionMode(bool sending, bool editing, bool hasText)
{
    using Mode = ComposerActionButton::Mode;
    if (sending)
        return Mode::busy;
    if (editing)
        return Mode::save;
    if (hasText)
        return Mode::send;
    return Mode::add;
}

ComposerRow::ComposerRow(ChatScreenState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    ComposerFieldActions actions;
    actions.send = [this] { send(); };
    actions.editLastOwn = [this] { return m_state.editLastOwnMessage(); };
    actions.cancelReplyOrEdit = [this] { return m_state.cancelReplyOrEdit(); };
    m_field = new ComposerField(&m_state.composer(), std::move(actions), this);
    m_button = new ComposerActionButton(this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(st.paddingX, st.paddingY, st.paddingX, st.paddingY);
    row->setSpacing(st.buttonGap);
    row->addWidget(m_field, 1);
    row->addWidget(m_button, 0, Qt::AlignBottom);

    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_button->mode() == ComposerActionButton::Mode::add)
            emit attachmentMenuRequested();
        else
            send();
    });
    connect(m_button, &ComposerActionButton::attachmentMenuRequested, this,
            &ComposerRow::attachmentMenuRequested);
    connect(&m_state, &ChatScreenState::changed, this, &ComposerRow::follow);
    follow();
}

void ComposerRow::send()
{
    spawnGuarded(m_state.sendComposer(), CrashSource::action);
    // The button sends too; typing goes on in the field.
    m_field->setFocus();
}

void ComposerRow::follow()
{
    const bool hasText = !m_state.composer().text().trimmed().isEmpty();
    m_button->setMode(
        composerActionMode(m_state.sending(), m_state.editTarget().has_value(), hasText));
}

} // namespace kiveta
