#pragma once
// One labelled input of a form: the label above a rounded box holding an optional prefix, the
// line edit and an optional trailing button, and under it the helper text or the field's message.

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace kiveta {

class FormField : public QWidget
{
    Q_OBJECT
public:
    explicit FormField(const QString &label, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    void setPrefix(const QString &prefix);
    void setHelper(const QString &helper);
    // The trailing button goes inside the box, after the text.
    void setTrailing(QWidget *button);
    void setMessage(const std::optional<QString> &message);
    std::optional<QString> message() const { return m_message; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showNote();
    QRect boxRect() const;

    QLabel *m_label;
    QWidget *m_box;
    QLabel *m_prefix;
    QLineEdit *m_edit;
    QLabel *m_note;
    QString m_helper;
    std::optional<QString> m_message;
};

} // namespace kiveta
