#include "app/ui/home/ask_archive_notice.h"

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

QCoro::Task<std::optional<ArchiveNoticeChoice>> askArchiveNotice(QWidget *context)
{
    DialogBuilder builder = [](QDialog &dialog) -> QWidget * {
        auto *content = new QWidget(&dialog);
        auto *layout = new QVBoxLayout(content);
        layout->setSpacing(st.sessionPage.spacing);
        auto *title = new QLabel(QStringLiteral("Сообщения сохраняются"), content);
        QFont font = title->font();
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        auto *text = new QLabel(
            QStringLiteral("Зашифрованная копия лежит на сервере: на новом телефоне и на "
                           "компьютере история будет на месте.\n\nКлюч к ней — ваш пароль. "
                           "Сервер его не знает."),
            content);
        text->setWordWrap(true);
        auto *turnOff = new TextButton(QStringLiteral("Не сохранять"), content);
        auto *keep = new FilledButton(QStringLiteral("Понятно"), content);
        turnOff->setAccessibleDescription(
            QStringLiteral("Выключить архив и удалить сохранённое с сервера"));
        QObject::connect(turnOff, &QPushButton::clicked, content,
                         [content] { popWith(content, int(ArchiveNoticeChoice::turnOff)); });
        QObject::connect(keep, &QPushButton::clicked, content,
                         [content] { popWith(content, int(ArchiveNoticeChoice::keep)); });
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(turnOff);
        buttons->addWidget(keep);
        layout->addWidget(title);
        layout->addWidget(text);
        layout->addLayout(buttons);
        dialog.setAccessibleName(title->text());
        return content;
    };
    const std::optional<QVariant> answer = co_await showAppDialog(std::move(builder), context);
    if (!answer || !answer->canConvert<int>())
        co_return std::nullopt;
    co_return ArchiveNoticeChoice(answer->toInt());
}

} // namespace kiveta
