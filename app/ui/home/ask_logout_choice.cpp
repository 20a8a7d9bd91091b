#include "app/ui/home/ask_logout_choice.h"

#include "app/ui/home/home_style.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/filled_button.h"
#include "app/ui/widgets/text_button.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kHome;

} // namespace

QCoro::Task<std::optional<LogoutChoice>> askLogoutChoice(QWidget *context)
{
    DialogBuilder builder = [](QDialog &dialog) -> QWidget * {
        auto *content = new QWidget(&dialog);
        auto *layout = new QVBoxLayout(content);
        layout->setSpacing(st.sessionPage.spacing);
        auto *title = new QLabel(QStringLiteral("Выйти из аккаунта?"), content);
        QFont font = title->font();
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        auto *text = new QLabel(QStringLiteral("Чаты, история и ключи аккаунта можно оставить на "
                                               "этом компьютере до следующего входа или стереть."),
                                content);
        text->setWordWrap(true);
        auto *keep = new FilledButton(QStringLiteral("Выйти и сохранить данные"), content);
        auto *wipe = new TextButton(QStringLiteral("Выйти и стереть"), content);
        auto *cancel = new TextButton(QStringLiteral("Отмена"), content);
        wipe->setAccessibleDescription(
            QStringLiteral("Стирает всё, что аккаунт хранит на этом компьютере"));
        QObject::connect(keep, &QPushButton::clicked, content,
                         [content] { popWith(content, int(LogoutChoice::keepData)); });
        QObject::connect(wipe, &QPushButton::clicked, content,
                         [content] { popWith(content, int(LogoutChoice::wipeData)); });
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        layout->addWidget(title);
        layout->addWidget(text);
        layout->addWidget(keep);
        layout->addWidget(wipe);
        layout->addWidget(cancel);
        dialog.setAccessibleName(title->text());
        return content;
    };
    const std::optional<QVariant> answer = co_await showAppDialog(std::move(builder), context);
    if (!answer || !answer->canConvert<int>())
        co_return std::nullopt;
    co_return LogoutChoice(answer->toInt());
}

} // namespace kiveta
