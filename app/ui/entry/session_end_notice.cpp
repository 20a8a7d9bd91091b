/*
 * Maps the reason a session ended to a title, an explanation and an icon, and shows them as a card
 * with a close button. setReason stores the texts and passes them to the labels and the
 * accessibility properties, and paintEvent draws the icon from the same stored texts. The card
 * does not hide itself: a click on the button only emits dismissed.
 */
#include "app/ui/entry/session_end_notice.h"

#include "app/ui/entry/entry_style.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kEntry;

} // namespace

QString deviceWord()
{
    return QStringLiteral("компьютер");
}

// The signed-in-elsewhere texts are the fallback for every reason but expired, so it is up to the
// caller not to pass none.
SessionEndTexts sessionEndTexts(SessionEnd reason)
{
    if (reason == SessionEnd::expired)
        return {QStringLiteral("Сеанс закончился"),
                QStringLiteral("Сеанс закончился: так бывает, если ") + deviceWord() +
                    QStringLiteral(" долго был без сети или сменился пароль. Сообщения на месте — "
                                   "просто войдите снова."),
                LineIcon::lockClock};
    return {
        QStringLiteral("Вход с другого устройства"),
        QStringLiteral("Сеанс здесь закрылся: в аккаунт вошли с другого устройства вместо этого "
                       "или отключили его с телефона в «Мои устройства». Сообщения здесь "
                       "остались — войдёте снова и вернётесь к ним."),
        LineIcon::lockedPhone};
}

SessionEndNotice::SessionEndNotice(SessionEnd reason, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    // The icon is painted and not laid out, so the left margin keeps its place free: with a
    // padding of 16, an icon of 24 and a gap of 12 the text would start at 52.
    row->setContentsMargins(st.sessionEnd.padding + st.sessionEnd.iconSize + st.sessionEnd.gap,
                            st.sessionEnd.padding, st.sessionEnd.closeEdge, st.sessionEnd.padding);
    row->setSpacing(st.sessionEnd.gap);
    auto *column = new QVBoxLayout;
    column->setSpacing(st.sessionEnd.lineGap);
    m_title = new QLabel(this);
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setWordWrap(true);
    m_explanation = new QLabel(this);
    m_explanation->setWordWrap(true);
    // setReason wraps the explanation in HTML, so the format is fixed instead of being detected
    // from the text.
    m_explanation->setTextFormat(Qt::RichText);
    column->addWidget(m_title);
    column->addWidget(m_explanation);
    m_close = new IconButton(LineIcon::close, st.sessionEnd.closeIconSize,
                             QStringLiteral("Понятно"), this);
    row->addLayout(column, 1);
    row->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &IconButton::clicked, this, &SessionEndNotice::dismissed);
    // Comes last because it writes to both labels, which must exist by then.
    setReason(reason);
}

// The line height is a factor written as a percentage, so 1.4 becomes 140%. The text is escaped
// for the label's markup, while the accessible description gets it plain.
void SessionEndNotice::setReason(SessionEnd reason)
{
    m_texts = sessionEndTexts(reason);
    m_title->setText(m_texts.title);
    setAccessibleName(m_texts.title);
    setAccessibleDescription(m_texts.explanation);
    // The explanation reads better with room between its lines.
    m_explanation->setText(QStringLiteral("<div style=\"line-height:%1%\">%2</div>")
                               .arg(qRound(st.sessionEnd.lineHeight * 100))
                               .arg(m_texts.explanation.toHtmlEscaped()));
    // No child widget shows the icon, so a new reason needs a repaint of the card itself.
    update();
}

QString SessionEndNotice::title() const
{
    return m_texts.title;
}

QString SessionEndNotice::explanation() const
{
    return m_texts.explanation;
}

void SessionEndNotice::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), st.sessionEnd.radius, st.sessionEnd.radius);
    painter.fillPath(card, colours.raised);
    const QRectF icon(st.sessionEnd.padding, st.sessionEnd.padding, st.sessionEnd.iconSize,
                      st.sessionEnd.iconSize);
    paintLineIcon(painter, m_texts.icon, icon, colours.primary);
}

} // namespace kiveta
