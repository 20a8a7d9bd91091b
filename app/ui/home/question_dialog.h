#pragma once
// A question over the window: a title, a text and a row of answers at its right end. Every
// question of the home screen is one of these, so they look and read alike.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace kiveta {

struct QuestionAnswer
{
    enum class Look { text, filled, warning };

    QString label;
    int value = 0;
    Look look = Look::text;
    QString description{};
    // Has the keyboard once the question shows: the safe answer, so Enter alone changes nothing.
    bool focused = false;
};

// The value of the answer pressed; none when the question is closed another way.
QCoro::Task<std::optional<int>> askQuestion(QWidget *context, QString title, QString text,
                                            QList<QuestionAnswer> answers);

} // namespace kiveta
