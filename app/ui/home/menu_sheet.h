#pragma once
// A menu or sheet of the chat list shown as a modal page: the header, dividers and one MenuRow
// per entry, with the subtitle, the warning colour and the enabled state the model gives. Up and
// Down move between the entries that can be chosen, Enter chooses, Escape closes without a
// choice. Choosing an entry closes the sheet with the entry's index.

#include "app/ui/home/chat_menu_entries.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QWidget>

#include <optional>

namespace kiveta {

class MenuRow;

class MenuSheet : public QWidget
{
    Q_OBJECT
public:
    // The photo (already round) shows in a chat header instead of the initial.
    MenuSheet(MenuSheetModel model, QImage headerPhoto = {}, QWidget *parent = nullptr);

    const QList<MenuRow *> &rows() const { return m_rows; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void moveFocus(int step);

    MenuSheetModel m_model;
    QList<MenuRow *> m_rows;
};

// The chosen entry's index; none when the sheet was closed otherwise. The name is what assistive
// tools call the sheet.
QCoro::Task<std::optional<int>> showMenuSheet(MenuSheetModel model, QWidget *context,
                                              QString name, QImage headerPhoto = {});

} // namespace kiveta
