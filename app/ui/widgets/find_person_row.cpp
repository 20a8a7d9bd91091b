/*
 * Builds a card from a found person: avatar, two lines of text and, unless the person is the user,
 * a tonal button that runs the given action. The content is fixed in the constructor, and title
 * and subtitle read it back from the labels. The widget paints just the rounded background, and
 * its children lie on top of it.
 */
#include "app/ui/widgets/find_person_row.h"

#include "app/core/display_name.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/avatar/person_avatar.h"
#include "app/ui/widgets/filled_button.h"
#include "app/ui/widgets/widgets_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets;

} // namespace

FindPersonRow::FindPersonRow(const FoundPerson &person, AvatarCache *cache, bool isSelf,
                             bool addMode, std::function<void()> action, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(displayName(person.displayName), this))
    , m_subtitle(new QLabel(subtitleOf(person, isSelf), this))
    , m_action(std::move(action))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(st.personRow.padding, st.personRow.padding, st.personRow.padding,
                            st.personRow.padding);
    row->setSpacing(st.personRow.gap);
    auto *avatar = new PersonAvatar(cache, st.personRow.avatarRadius, false, this);
    avatar->setPerson(person.id, person.displayName, person.avatarUrl.value_or(QString()));
    row->addWidget(avatar);
    auto *names = new QVBoxLayout;
    names->setSpacing(st.personRow.lineGap);
    // The name is someone else's input; plain text shows a name such as <b>A</b> as typed instead
    // of as markup.
    m_title->setTextFormat(Qt::PlainText);
    QFont title = m_title->font();
    title.setWeight(QFont::DemiBold);
    m_title->setFont(title);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
    names->addWidget(m_title);
    names->addWidget(m_subtitle);
    // The stretch gives spare width to the names, which pushes the button to the far edge.
    row->addLayout(names, 1);
    if (!isSelf) {
        m_button = new FilledButton(
            addMode ? QStringLiteral("Добавить") : QStringLiteral("Написать"), this);
        m_button->setTonal(true);
        m_button->setEnabled(bool(m_action));
        // The label says what the button does but not to whom, so the name is added for assistive
        // tools.
        m_button->setAccessibleDescription(m_title->text());
        connect(m_button, &FilledButton::clicked, this, [this] {
            // The button is reachable through button() and can be enabled from outside; calling an
            // empty std::function would throw.
            if (m_action)
                m_action();
        });
        row->addWidget(m_button);
    }
}

QString FindPersonRow::subtitleOf(const FoundPerson &person, bool isSelf)
{
    if (isSelf)
        return QStringLiteral("Это вы");
    // A missing user name and an empty one are treated alike, and both give "@—".
    const bool named = person.username && !person.username->isEmpty();
    return QStringLiteral("@") + (named ? *person.username : QStringLiteral("—"));
}

QString FindPersonRow::title() const
{
    return m_title->text();
}

QString FindPersonRow::subtitle() const
{
    return m_subtitle->text();
}

void FindPersonRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppPalette::of(palette()).surface);
    painter.drawRoundedRect(QRectF(rect()), st.personRow.radius, st.personRow.radius);
}

} // namespace kiveta
