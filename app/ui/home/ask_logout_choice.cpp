#include "app/ui/home/ask_logout_choice.h"

#include "app/ui/home/home_style.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/filled_button.h"
#include "app/ui/widgets/text_button.h"

#include <QDialog>
#include <QHBoxLayout>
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
        auto *text = new QLabel(
            QStringLiteral("Сообщения останутся здесь зашифрованными и вернутся при входе.\n\n"
                           "Устройство чужое — выберите «Выйти и стереть»."),
            content);
        text->setWordWrap(true);
        auto *cancel = new TextButton(QStringLiteral("Отмена"), content);
        auto *keep = new FilledButton(QStringLiteral("Выйти"), content);
        auto *wipe = new TextButton(QStringLiteral("Выйти и стереть"), content);
        wipe->setWarning(true);
        keep->setAccessibleDescription(
            QStringLiteral("Данные аккаунта остаются на этом компьютере зашифрованными"));
        wipe->setAccessibleDescription(
            QStringLiteral("Стирает всё, что аккаунт хранит на этом компьютере"));
        QObject::connect(keep, &QPushButton::clicked, content,
                         [content] { popWith(content, int(LogoutChoice::keepData)); });
        QObject::connect(wipe, &QPushButton::clicked, content,
                         [content] { popWith(content, int(LogoutChoice::wipeData)); });
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(st.sessionPage.actionSpacing);
        buttons->addStretch(1);
        buttons->addWidget(cancel);
        buttons->addWidget(keep);
        buttons->addWidget(wipe);
        layout->addWidget(title);
        layout->addWidget(text);
        layout->addLayout(buttons);
        dialog.setAccessibleName(title->text());
        return content;
    };
    const std::optional<QVariant> answer = co_await showAppDialog(std::move(builder), context);
    if (!answer || !answer->canConvert<int>())
        co_return std::nullopt;
    co_return LogoutChoice(answer->toInt());
}

} // namespace kiveta
