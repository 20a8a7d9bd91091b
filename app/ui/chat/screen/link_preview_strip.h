#pragma once
// The strip above the composer that shows what the first link of the text will look like: a
// turning ring and "Смотрим, что по ссылке…" while the page is read, then the compact card;
// its button takes the card away.

#include "app/model/payload_kinds.h"
#include "app/ui/chat/markup/link_preview_card.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace kiveta {

class IconButton;
class ProgressRing;

class LinkPreviewStrip : public QWidget
{
    Q_OBJECT
public:
    explicit LinkPreviewStrip(QWidget *parent = nullptr);

    // None while loading.
    void setPreview(const std::optional<LinkPreview> &preview);
    bool isLoading() const { return !m_preview; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // "Убрать карточку".
    void hideRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyStyle();
    qreal cardWidth(int width) const;

    std::optional<LinkPreview> m_preview;
    mutable LinkPreviewCard m_card;
    IconButton *m_close;
    ProgressRing *m_ring;
    QLabel *m_loading;
};

} // namespace kiveta
