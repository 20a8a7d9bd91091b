/*
 * Builds a question from a title, a text and answers, and waits until it is answered or closed.
 * askQuestion hands showAppDialog a builder that fills the dialog; a pressed button passes its
 * value to popWith, and the awaited result is turned back into an int. The answers stand in the
 * order of the list.
 */
#include "app/ui/home/question_dialog.h"

#include "app/ui/home/home_style.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/filled_button.h"
#include "app/ui/widgets/text_button.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kHome;

QPushButton *buttonFor(const QuestionAnswer &answer, QWidget *parent)
{
    if (answer.look == QuestionAnswer::Look::filled)
        return new FilledButton(answer.label, parent);
    auto *button = new TextButton(answer.label, parent);
    // The text and warning looks share one button class and differ in this flag alone.
    button->setWarning(answer.look == QuestionAnswer::Look::warning);
    return button;
}

} // namespace

QCoro::Task<std::optional<int>> askQuestion(QWidget *context, QString title, QString text,
                                            QList<QuestionAnswer> answers)
{
    if (!context)
        co_return std::nullopt;
    // Captures copies, so the builder stays valid on its own once it is moved into showAppDialog.
    DialogBuilder builder = [title, text, answers](QDialog &dialog) -> QWidget * {
        auto *content = new QWidget(&dialog);
        auto *layout = new QVBoxLayout(content);
        layout->setSpacing(st.sessionPage.spacing);
        auto *heading = new QLabel(title, content);
        QFont font = heading->font();
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        heading->setWordWrap(true);
        auto *body = new QLabel(text, content);
        body->setWordWrap(true);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(st.sessionPage.actionSpacing);
        // The stretch comes before the buttons and takes the spare width, which pushes them to the
        // right end.
        buttons->addStretch(1);
        for (const QuestionAnswer &answer : answers) {
            QPushButton *button = buttonFor(answer, content);
            if (!answer.description.isEmpty())
                button->setAccessibleDescription(answer.description);
            // The click comes after the loop and the builder are done, so the handler keeps the
            // number and no reference to the answer.
            const int value = answer.value;
            QObject::connect(button, &QPushButton::clicked, content,
                             [content, value] { popWith(content, value); });
            // Put off to the next turn of the event loop, when the builder has returned its
            // content. The button is the timer's context, so nothing runs if it is destroyed
            // before that.
            if (answer.focused)
                QTimer::singleShot(0, button, [button] { button->setFocus(Qt::OtherFocusReason); });
            buttons->addWidget(button);
        }
        layout->addWidget(heading);
        layout->addWidget(body);
        layout->addLayout(buttons);
        content->setMinimumWidth(st.menuSheet.questionWidth);
        dialog.setAccessibleName(title);
        dialog.setAccessibleDescription(text);
        dialog.setWindowTitle(title);
        return content;
    };
    const std::optional<QVariant> answer = co_await showAppDialog(std::move(builder), context);
    // Without the type check toInt() would turn a result that isn't a number into 0, which can be
    // a real answer's value.
    if (!answer || answer->typeId() != QMetaType::Int)
        co_return std::nullopt;
    co_return answer->toInt();
}

} // namespace kiveta
