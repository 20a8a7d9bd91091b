// The reference program: a plain Qt application that shows the same kind of first screen as
// kiveta's sign-in page from stock widgets (Fusion style, the default font with the same title
// and small sizes, a title, a few labels, two line edits and a button) in a window of the same
// size. Like kiveta's host it keeps the window hidden until the first frame has been drawn off
// screen, then shows it and reports the frame.
#include "app/ui/entry/entry_style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace {

constexpr const auto &st = kiveta::style::kEntry;
constexpr const auto &widgets = kiveta::style::kWidgets;

QLabel *sizedLabel(const QString &text, int pointSize, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setWeight(weight);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

void addField(QVBoxLayout *column, const QString &label, bool secret, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setMinimumHeight(widgets.field.height);
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    auto *caption = new QLabel(label, parent);
    caption->setBuddy(edit);
    column->addWidget(caption);
    column->addWidget(edit);
}

QWidget *buildForm()
{
    auto *page = new QWidget;
    auto *centring = new QHBoxLayout(page);
    auto *holder = new QWidget(page);
    holder->setMaximumWidth(st.signIn.cardWidth);
    centring->addWidget(holder);
    auto *column = new QVBoxLayout(holder);
    column->setSpacing(st.signIn.fieldSpacing);
    column->addStretch(1);
    column->addWidget(
        sizedLabel(QStringLiteral("Kiveta"), st.signIn.titlePointSize, QFont::Bold, holder));
    column->addWidget(sizedLabel(QStringLiteral("Версия 1.17.0 (29)"), st.signIn.versionPointSize,
                                 QFont::Normal, holder));
    auto *subtitle =
        new QLabel(QStringLiteral("Сообщения, которые читаете только вы и собеседник"), holder);
    subtitle->setWordWrap(true);
    subtitle->setAlignment(Qt::AlignHCenter);
    column->addWidget(subtitle);
    addField(column, QStringLiteral("Email"), false, holder);
    addField(column, QStringLiteral("Пароль"), true, holder);
    auto *submit = new QPushButton(QStringLiteral("Войти"), holder);
    submit->setMinimumHeight(widgets.button.height);
    QFont label = submit->font();
    label.setWeight(QFont::DemiBold);
    submit->setFont(label);
    column->addWidget(submit);
    column->addWidget(sizedLabel(QStringLiteral("Ещё нет аккаунта? Зарегистрироваться"),
                                 kiveta::style::kBase.text.small, QFont::Normal, holder));
    column->addStretch(1);
    return page;
}

void drawHiddenFrame(QWidget *view)
{
    // The window's layout gives the form the size it has once shown.
    view->window()->layout()->activate();
    view->ensurePolished();
    view->layout()->activate();
    const qreal ratio = view->devicePixelRatioF();
    QImage frame(view->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    frame.fill(view->palette().color(QPalette::Window));
    view->render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kiveta"));
    window.setGeometry(10, 10, 1280, 720);
    QWidget *form = buildForm();
    window.setCentralWidget(form);
    QTimer::singleShot(0, &window, [&window, form] {
        drawHiddenFrame(form);
        window.showNormal();
        std::fputs("first-frame\n", stdout);
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    return app.exec();
}
