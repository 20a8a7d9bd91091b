/*
 * Draws one hidden topic as a custom button with a real child button at its right end, both of
 * which emit the same restore request. The row has no layout: titleWidth() reserves the room for
 * the circle, gaps and button, heightForWidth() and paintEvent() both wrap the title to that
 * width, and resizeEvent() places the button in the space left. These have to change together, or
 * the title would be cut or run under the button.
 */
#include "app/ui/topics/hidden_topic_row.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/topics/topic_text.h"
#include "app/ui/topics/topics_style.h"
#include "app/ui/widgets/click_on_enter.h"
#include "app/ui/widgets/emoji_text.h"
#include "app/ui/widgets/text_button.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kTopics.hidden;

} // namespace

HiddenTopicRow::HiddenTopicRow(TopicRecord topic, QWidget *parent)
    : QAbstractButton(parent)
    , m_topic(std::move(topic))
    , m_restore(new TextButton(QStringLiteral("Вернуть"), this))
{
    // The parameter has been moved from by now, so everything below reads m_topic.
    setObjectName(QStringLiteral("hidden-") + m_topic.id);
    setText(m_topic.title);
    setAccessibleName(m_topic.title);
    setAccessibleDescription(QStringLiteral("Убранный топик"));
    // The button has the same name in every row; the title as description tells them apart.
    m_restore->setAccessibleName(QStringLiteral("Вернуть"));
    m_restore->setAccessibleDescription(m_topic.title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint the row when the pointer enters or leaves, which the hover tint in
    // paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(this, &QAbstractButton::clicked, this, [this] { emit restoreRequested(m_topic); });
    connect(m_restore, &QPushButton::clicked, this, [this] { emit restoreRequested(m_topic); });
}

QFont HiddenTopicRow::titleFont() const
{
    // Starts from the widget's own font so the family is inherited; the size becomes 11 + 1 = 12
    // points.
    QFont title = font();
    title.setPointSize(style::kBase.text.body + 1);
    title.setWeight(QFont::Medium);
    return title;
}

qreal HiddenTopicRow::titleWidth(int width) const
{
    // Takes off the padding at both edges, the circle, a gap on each side of the title, and the
    // button. With a padding of 16, a circle of 40, gaps of 12 and a button of 90, a row of 360
    // would leave 174. The floor of 1 keeps the width positive in a very narrow row.
    return std::max<qreal>(1, width - 2 * st.padding - st.leading - 2 * st.leadingGap -
                                  m_restore->sizeHint().width());
}

QSize HiddenTopicRow::sizeHint() const
{
    return QSize(st.sampleWidth, heightForWidth(st.sampleWidth));
}

int HiddenTopicRow::heightForWidth(int width) const
{
    const qreal title =
        topicTextSize(m_topic.title, titleFont(), titleWidth(width), st.titleLines).size.height();
    // The tallest of circle, wrapped title and button decides, so a short title cannot make the
    // row too low for the other two.
    const qreal content =
        std::max<qreal>({qreal(st.leading), title, qreal(m_restore->sizeHint().height())});
    // Rounded up so that a fractional text height is not clipped: 57.2 becomes 58.
    return int(std::ceil(content + 2 * st.rowPaddingY));
}

void HiddenTopicRow::resizeEvent(QResizeEvent *)
{
    const QSize button = m_restore->sizeHint();
    m_restore->setGeometry(width() - st.padding - button.width(), (height() - button.height()) / 2,
                           button.width(), button.height());
}

void HiddenTopicRow::paintEvent(QPaintEvent *)
{
    // Looked up on each paint, so the row follows a change of palette.
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (underMouse() || isDown()) {
        QColor hover = colours.text;
        // The tints are percentages, and pressed wins over hover.
        hover.setAlphaF((isDown() ? st.pressedTint : st.hoverTint) / 100.0);
        painter.fillRect(box, hover);
    }
    if (hasFocus()) {
        // A pen is centred on its path, so the outline is inset by half its width plus one: a
        // width of 2 is inset by 2 and covers pixels 1 to 3 from the edge.
        const qreal half = st.focusWidth / 2.0;
        painter.setPen(QPen(colours.primary, st.focusWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(half + 1, half + 1, -half - 1, -half - 1),
                                st.focusRadius, st.focusRadius);
    }
    const qreal centreY = box.center().y();
    const QRectF circle(st.padding, centreY - st.leading / 2.0, st.leading, st.leading);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.container);
    painter.drawEllipse(circle);
    // A missing emoji and an empty one both fall back to "#"; the first test also guards the
    // dereference below.
    const bool hasEmoji = m_topic.emoji && !m_topic.emoji->isEmpty();
    QFont icon = topicFont(font(), st.leadingPixels, hasEmoji ? QFont::Normal : QFont::DemiBold);
    if (hasEmoji)
        icon.setFamilies({kEmojiFontFamily});
    painter.setFont(icon);
    painter.setPen(hasEmoji ? colours.text : colours.secondaryText);
    painter.drawText(circle, Qt::AlignCenter, hasEmoji ? *m_topic.emoji : QStringLiteral("#"));

    const QFont title = titleFont();
    // The local name hides the widget's width(), hence this->width() here.
    const qreal width = titleWidth(this->width());
    const qreal height = topicTextSize(m_topic.title, title, width, st.titleLines).size.height();
    paintTopicText(painter, m_topic.title, title, colours.text,
                   QRectF(circle.right() + st.leadingGap, centreY - height / 2, width, height),
                   st.titleLines);
}

void HiddenTopicRow::keyPressEvent(QKeyEvent *event)
{
    // Enter is offered to the helper first; keys it does not take, such as Space, keep the usual
    // button behaviour.
    if (!clickOnEnter(*this, *event))
        QAbstractButton::keyPressEvent(event);
}

} // namespace kiveta
