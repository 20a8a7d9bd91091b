#pragma once
// The card of a link's preview, painted: a bar in the accent colour, the site, the title and the
// description, and the page's picture below them (or, in the composer's compact form, a small
// thumbnail beside them and no description). A tap anywhere on the card is the caller's to handle.

#include "app/model/payload_kinds.h"
#include "app/ui/chat/markup/elided_text.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace kiveta {

struct LinkCardStyle
{
    QFont metaFont{};    // the site name
    QFont bodyFont{};    // the title
    QFont captionFont{}; // the description
    QColor titleColor{};
    QColor descriptionColor{};
    QColor accentColor{}; // the bar and the site name
};

class LinkPreviewCard
{
public:
    void setPreview(const LinkPreview &preview, bool compact);
    void setStyle(const LinkCardStyle &style);

    // The card's height at the width; the layout is kept for painting.
    qreal measure(qreal width);
    void paint(QPainter &painter, QPointF topLeft) const;
    // Site, title and description as one text, for screen readers.
    QString accessibleText() const;

    // Where the parts landed at the last measure, the card's top left at 0, 0.
    QRectF imageRect() const { return m_imageRect; }
    QRectF columnRect() const { return m_column; }
    const ElidedText &title() const { return m_title; }
    const ElidedText &description() const { return m_description; }

private:
    void setTexts();
    void paintImage(QPainter &painter, const QRectF &rect, qreal radius) const;

    LinkPreview m_preview;
    bool m_compact = false;
    LinkCardStyle m_style;
    QImage m_image; // null when there is none or it does not decode
    ElidedText m_site;
    ElidedText m_title;
    ElidedText m_description;

    qreal m_width = -1;
    qreal m_height = 0;
    QRectF m_column;
    QRectF m_imageRect;
    qreal m_siteTop = 0;
    qreal m_titleTop = 0;
    qreal m_descriptionTop = 0;
    mutable QPixmap m_scaled; // the picture fitted to its rectangle at the painter's scale
};

} // namespace kiveta
