/*
 * Shows dialogs as coroutines: showAppDialog opens a QDialog around the built content, suspends on
 * DialogClosed and hands back the value left on the dialog. popWith stores that value as a
 * property of the dialog and then closes it, so the property is the link between the closing
 * content and the awaiting caller. presentModal adds a scrolling frame with size limits and then
 * takes the same path.
 */
#include "app/ui/widgets/app_dialog.h"

#include "app/ui/widgets/widgets_style.h"

#include <QDialog>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <coroutine>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets;

const char *const kResultProperty = "kivetaDialogResult";

// Resumes the awaiting coroutine once the dialog has finished or is gone.
class DialogClosed
{
public:
    explicit DialogClosed(QDialog *dialog)
        : m_dialog(dialog)
    {}
    // A dialog that is already gone or hidden will not announce its end again, so the coroutine
    // goes on without suspending.
    bool await_ready() const { return !m_dialog || !m_dialog->isVisible(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // Both signals below can arrive for one dialog, and resuming a finished coroutine is
        // undefined behaviour; the flag, shared by the two copies of the lambda, lets only the
        // first through.
        auto resumed = std::make_shared<bool>(false);
        auto resume = [handle, resumed] {
            if (*resumed)
                return;
            *resumed = true;
            handle.resume();
        };
        QObject::connect(m_dialog, &QDialog::finished, m_dialog, resume, Qt::QueuedConnection);
        QObject::connect(m_dialog, &QObject::destroyed, m_dialog, resume);
    }
    void await_resume() const {}

private:
    QPointer<QDialog> m_dialog;
};

// The veil over the window while a dialog with a barrier colour is open.
class Barrier : public QWidget
{
public:
    Barrier(QWidget *window, QColor colour)
        : QWidget(window)
        , m_colour(colour)
    {
        setGeometry(window->rect());
        // A child added to a window already on screen stays hidden until it is shown.
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

QWidget *ownerOf(QWidget *context, bool rootNavigator)
{
    if (!context)
        return nullptr;
    return rootNavigator ? context->window() : context;
}

} // namespace

QCoro::Task<std::optional<QVariant>> showAppDialog(DialogBuilder builder, QWidget *context,
                                                   DialogOptions options)
{
    QWidget *owner = ownerOf(context, options.rootNavigator);
    QPointer<QDialog> dialog = new QDialog(owner ? owner->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(builder(*dialog));
    // The barrier is a child of the window and goes with it, so it may be gone after the wait, as
    // the dialog may.
    QPointer<Barrier> barrier;
    if (options.barrierColor && owner)
        barrier = new Barrier(owner->window(), *options.barrierColor);
    dialog->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->show();
    DialogClosed closed(dialog);
    co_await closed;
    if (barrier)
        barrier->deleteLater();
    if (!dialog)
        co_return std::nullopt;
    // An unset property reads as an invalid QVariant and gives none; a stored false is valid and
    // comes back as a value.
    const QVariant result = dialog->property(kResultProperty);
    co_return result.isValid() ? std::optional<QVariant>(result) : std::optional<QVariant>();
}

QCoro::Task<std::optional<QVariant>> presentModal(DialogBuilder builder, QWidget *context)
{
    const QScreen *screen = context ? context->screen() : nullptr;
    const int screenHeight = screen ? screen->availableGeometry().height() : 0;
    DialogBuilder framed = [builder, screenHeight](QDialog &dialog) -> QWidget * {
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, st.dialog.padding, 0, st.dialog.padding);
        column->addWidget(builder(dialog));
        scroll->setWidget(holder);
        dialog.setMaximumWidth(st.dialog.maxWidth);
        // Truncated to whole pixels: with a factor of 0.8, an available height of 901 gives 720. A
        // height of 0 means no screen is known and sets no limit.
        if (screenHeight > 0)
            dialog.setMaximumHeight(int(screenHeight * st.dialog.maxHeightFactor));
        return scroll;
    };
    DialogOptions options;
    options.rootNavigator = false;
    co_return co_await showAppDialog(std::move(framed), context, options);
}

void popWith(QWidget *inDialog, QVariant value)
{
    for (QWidget *widget = inDialog; widget; widget = widget->parentWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(widget)) {
            // Stored before accept, which sets off the finished signal. False is accepted too; the
            // caller reads the property, not the dialog's result code.
            dialog->setProperty(kResultProperty, value);
            dialog->accept();
            return;
        }
    }
}

void popWithTrue(QWidget *inDialog)
{
    popWith(inDialog, true);
}

void popWithFalse(QWidget *inDialog)
{
    popWith(inDialog, false);
}

} // namespace kiveta
