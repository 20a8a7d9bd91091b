#pragma once
// One entry of an action sheet: an icon (or an application glyph) above its label, centred. The
// attachment menu uses the large form, the link menu the small one.

#include "app/core/app_enums.h"
#include "app/ui/widgets/menu_row.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace kiveta {

struct AttachmentMenuItemContent
{
    IconPainter icon{};
    // Drawn instead of the icon when given.
    std::optional<AppGlyph> glyph{};
    QString label{};
    std::function<void()> tap{};
    bool large = true;
};

class AttachmentMenuItem : public QAbstractButton
{
    Q_OBJECT
public:
    explicit AttachmentMenuItem(AttachmentMenuItemContent content, QWidget *parent = nullptr);

    bool isLarge() const { return m_content.large; }
    QSize sizeHint() const override;
    // The label is never cut: a layout gives the item at least its natural size.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int iconSize() const;
    int gap() const;
    QMargins insets() const;

    AttachmentMenuItemContent m_content;
};

} // namespace kiveta
