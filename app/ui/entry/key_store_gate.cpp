/*
 * Builds a page of a heading, an explanation and one button, and runs the store's opening again
 * when the button is pressed. While the attempt runs the button is disabled and renamed; when it
 * ends the button comes back whatever the outcome, as this page does not look at the result.
 */
#include "app/ui/entry/key_store_gate.h"

#include "app/core/guarded_task.h"
#include "app/server/session_store.h"
#include "app/ui/entry/entry_style.h"
#include "app/ui/widgets/filled_button.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kEntry;

} // namespace

KeyStoreGate::KeyStoreGate(SessionStore &sessionStore, QWidget *parent)
    : QWidget(parent)
    , m_sessionStore(sessionStore)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(st.messagePage.margin, st.messagePage.margin, st.messagePage.margin,
                               st.messagePage.margin);
    layout->setSpacing(st.messagePage.spacing);
    auto *heading = new QLabel(QStringLiteral("Хранилище ключей закрыто"), this);
    QFont headingFont = heading->font();
    headingFont.setPointSize(st.messagePage.headingPointSize);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    heading->setWordWrap(true);
    auto *text = new QLabel(
        QStringLiteral(
            "Не открылось хранилище ключей (KWallet или «Связка ключей») — скорее всего, "
            "закрыли окно с паролем. Нажмите «Повторить» и введите пароль кошелька. "
            "Сообщения никуда не делись."),
        this);
    text->setWordWrap(true);
    // Gives the page itself the heading and text, so an assistive tool can read them without
    // visiting the labels.
    setAccessibleName(heading->text());
    setAccessibleDescription(text->text());
    m_retry = new FilledButton(QStringLiteral("Повторить"), this);
    m_retry->setDefault(true);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addWidget(m_retry, 0, Qt::AlignLeft);
    layout->addStretch(1);
    connect(m_retry, &QPushButton::clicked, this, &KeyStoreGate::retry);
}

void KeyStoreGate::setBusy(bool busy)
{
    m_busy = busy;
    m_retry->setEnabled(!busy);
    m_retry->setText(busy ? QStringLiteral("Открываем…") : QStringLiteral("Повторить"));
}

void KeyStoreGate::retry()
{
    // retry() is public, so a disabled button alone would not stop a second attempt from starting
    // during the first.
    if (m_busy)
        return;
    setBusy(true);
    // The page may be destroyed while the store is opening; the pointer then turns null and the
    // callback does nothing.
    QPointer<KeyStoreGate> self(this);
    spawnFor(this, m_sessionStore.open(), [self] {
        if (self)
            self->setBusy(false);
    });
}

} // namespace kiveta
