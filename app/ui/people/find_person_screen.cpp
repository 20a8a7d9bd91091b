/*
 * Puts the nick field, the search button and one result on a page and keeps them in step with a
 * FindPersonScreenState. Input goes down to that state; its changed signal comes back to
 * refresh(), which updates the field and the button and lets showResult() swap the result widget.
 * A started chat, a picked person, the back button and dispose() all end in finish(), which fixes
 * the outcome once. closed() waits for that through ScreenClosed, which also copes with a screen
 * destroyed before it finished.
 */
#include "app/ui/people/find_person_screen.h"

#include "app/core/guarded_task.h"
#include "app/ui/people/people_style.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/filled_button.h"
#include "app/ui/widgets/find_person_row.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/icon_button.h"
#include "app/ui/widgets/snack_bar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <coroutine>
#include <memory>
#include <utility>

namespace kiveta {

namespace {

constexpr const auto &st = style::kPeople.findPerson;

// Resumes the awaiting coroutine once the screen has finished or is gone, always from the event
// loop: never inside the emission that finished the screen, nor inside its destruction.
class ScreenClosed
{
    // Shared by the awaiter, both connections and the queued call, so it outlives whichever of
    // them goes first.
    struct Wait
    {
        std::optional<FindPersonOutcome> outcome;
        std::coroutine_handle<> handle;
        bool resumed = false;
    };

public:
    explicit ScreenClosed(FindPersonScreen *screen)
        : m_screen(screen)
        , m_wait(std::make_shared<Wait>())
    {
        if (screen)
            m_wait->outcome = screen->outcome();
    }
    // A screen that has already finished must not suspend: its signal has passed, and the wait
    // would last until the screen is destroyed. A null screen answers at once with neither chat
    // nor person.
    bool await_ready() const { return !m_screen || m_wait->outcome; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_wait->handle = handle;
        FindPersonScreen *screen = m_screen;
        const std::shared_ptr<Wait> wait = m_wait;
        QObject::connect(screen, &FindPersonScreen::finished, screen, [wait, screen] {
            wait->outcome = screen->outcome();
            resumeLater(wait);
        });
        // Covers a screen deleted while still open: no outcome was stored, so await_resume() falls
        // back to an empty one.
        QObject::connect(screen, &QObject::destroyed, QCoreApplication::instance(),
                         [wait] { resumeLater(wait); });
    }
    FindPersonOutcome await_resume() const { return m_wait->outcome.value_or(FindPersonOutcome{}); }

private:
    static void resumeLater(const std::shared_ptr<Wait> &wait)
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [wait] {
                // A screen that finishes and is then deleted queues two calls. The second must
                // stop here, since resuming the same handle again is undefined behaviour.
                if (std::exchange(wait->resumed, true))
                    return;
                wait->handle.resume();
            },
            Qt::QueuedConnection);
    }

    QPointer<FindPersonScreen> m_screen;
    std::shared_ptr<Wait> m_wait;
};

// Changes the text colour on a copy of the widget's palette, so its other colours stay. An equal
// colour returns early and causes no palette change event.
void setInk(QWidget *widget, const QColor &ink)
{
    if (widget->palette().color(QPalette::WindowText) == ink)
        return;
    QPalette own = widget->palette();
    own.setColor(QPalette::WindowText, ink);
    widget->setPalette(own);
}

} // namespace

FindPersonScreen::FindPersonScreen(FindPersonSetup setup, AvatarCache *avatars, QWidget *parent)
    : QWidget(parent)
    , m_avatars(avatars)
{
    // A caller's own notice function is kept. The default one holds a guarded pointer, so a notice
    // asked for after the screen is gone shows nothing.
    if (!setup.showSnack) {
        const QPointer<FindPersonScreen> self(this);
        setup.showSnack = [self](QString text) {
            if (self)
                showSnackText(self, text);
        };
    }
    // The state comes before build(), which reads its title and connects the field to it. As a
    // child it is deleted with the screen.
    m_state = new FindPersonScreenState(std::move(setup), this);
    build();
    connect(m_state, &FindPersonScreenState::changed, this, &FindPersonScreen::refresh);
    connect(m_state, &FindPersonScreenState::chatStarted, this,
            [this](const GroupRecord &chat) { finish({.chat = chat}); });
    connect(m_state, &FindPersonScreenState::personPicked, this,
            [this](const UserRecord &person) { finish({.person = person}); });
    // Called by hand because start() emits nothing when the setup has no user id. It also has to
    // follow build(), whose widgets it updates.
    refresh();
    spawnGuarded(m_state->start(), CrashSource::action);
}

FindPersonScreen::~FindPersonScreen() = default;

void FindPersonScreen::build()
{
    setAccessibleName(m_state->title());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setFixedHeight(st.barHeight);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(st.barPadding, 0, st.barPadding, 0);
    barRow->setSpacing(st.barGap);
    m_back = new IconButton(LineIcon::arrowBack, st.iconSize, QStringLiteral("Назад"), bar);
    connect(m_back, &IconButton::clicked, this, [this] { finish({}); });
    barRow->addWidget(m_back);
    auto *title = new QLabel(m_state->title(), bar);
    QFont titleFont = title->font();
    titleFont.setPointSize(st.titlePointSize);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    barRow->addWidget(title, 1);
    outer->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto *centring = new QHBoxLayout(content);
    centring->setContentsMargins(st.margin, st.margin, st.margin, st.margin);
    auto *columnHolder = new QWidget(content);
    // In a wider window the column stops growing here and the layout centres it.
    columnHolder->setMaximumWidth(st.columnWidth);
    centring->addWidget(columnHolder);
    scroll->setWidget(content);

    auto *column = new QVBoxLayout(columnHolder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(st.spacing);

    m_nick = new FormField(QStringLiteral("Ник"), columnHolder);
    m_nick->setPrefix(QStringLiteral("@"));
    m_nick->setHelper(QStringLiteral("Нужно точное совпадение"));
    QLineEdit *edit = m_nick->lineEdit();
    edit->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    // Not only typed edits: assistive tools set the text whole.
    connect(edit, &QLineEdit::textChanged, m_state, &FindPersonScreenState::setNick);
    connect(edit, &QLineEdit::returnPressed, this, &FindPersonScreen::search);
    column->addWidget(m_nick);

    m_search = new FilledButton(QStringLiteral("Найти"), columnHolder);
    connect(m_search, &FilledButton::clicked, this, &FindPersonScreen::search);
    column->addWidget(m_search);

    m_resultBox = new QVBoxLayout;
    m_resultBox->setContentsMargins(0, st.resultGap, 0, 0);
    column->addLayout(m_resultBox);
    column->addStretch(1);

    setTabOrder(m_back, edit);
    setTabOrder(edit, m_search);
    // Focus given to the screen as a whole lands in the nick field.
    setFocusProxy(edit);
}

void FindPersonScreen::search()
{
    spawnGuarded(m_state->search(), CrashSource::action);
}

void FindPersonScreen::refresh()
{
    const FindPersonScreenState &s = *m_state;
    QLineEdit *edit = m_nick->lineEdit();
    // Read before setEnabled(), which takes the focus away. The old value is kept with "or"
    // because refresh() can run again while busy, when the disabled field no longer has focus and
    // would turn true into false.
    if (s.busy())
        m_fieldHadFocus = m_fieldHadFocus || edit->hasFocus();
    m_nick->setEnabled(!s.busy());
    // Setting the text only when it differs leaves the cursor alone while the user types.
    // setText() calls back into setNick(), which ignores an equal nick, so the two do not loop.
    if (edit->text() != s.nick())
        edit->setText(s.nick());
    m_search->setBusy(s.busy());
    showResult();
    // Disabling the field took the focus away; it goes back where the user types again.
    if (!s.busy() && std::exchange(m_fieldHadFocus, false))
        edit->setFocus(Qt::OtherFocusReason);
}

// Rebuilds the result only when its key changes. Id "7" with the name "Anna" gives
// "person:7:Anna"; typing another letter emits changed() but leaves that key alone, so the row
// stays with its focus.
void FindPersonScreen::showResult()
{
    const FindPersonScreenState &s = *m_state;
    QString key;
    // The error is tested first because a failed startDirectChat() leaves the found person set;
    // the other order would hide the reason behind the row.
    if (s.errorText())
        key = QStringLiteral("error:") + *s.errorText();
    else if (s.found())
        key = QStringLiteral("person:") + s.found()->id + QLatin1Char(':') + s.found()->displayName;
    else if (s.searched())
        key = QStringLiteral("nobody");
    if (key != m_resultKey) {
        m_resultKey = key;
        // Later: the row's own button may be what changed the result.
        if (m_result) {
            m_resultBox->removeWidget(m_result);
            m_result->hide();
            m_result->deleteLater();
            m_result = nullptr;
        }
        const AppPalette colours = AppPalette::of(palette());
        if (s.errorText()) {
            auto *error = new QLabel(*s.errorText());
            error->setWordWrap(true);
            // Messages can come from the server; as plain text, anything in them that looks like
            // markup is shown as written.
            error->setTextFormat(Qt::PlainText);
            error->setTextInteractionFlags(Qt::TextSelectableByMouse);
            setInk(error, colours.error);
            m_result = error;
        } else if (s.found()) {
            const UserRecord &person = *s.found();
            auto *row = new FindPersonRow(
                FoundPerson{person.id, person.username, person.displayName, person.avatarUrl},
                m_avatars, s.foundSelf(), s.picking(), [this] {
                    spawnGuarded(m_state->startDirectChat(), CrashSource::action);
                });
            m_result = row;
        } else if (s.searched()) {
            auto *nobody = new QLabel(FindPersonScreenState::kNotFound);
            nobody->setWordWrap(true);
            setInk(nobody, colours.secondaryText);
            m_result = nobody;
        }
        if (m_result) {
            m_resultBox->addWidget(m_result);
            // At once, not from the event loop: assistive tools read the result as it comes.
            if (isVisible())
                m_result->show();
            setTabOrder(m_search, m_result);
        }
    }
    // Outside the key test, since the same row stays while busy goes on and off. A label, no
    // result at all and a row without a button are passed over.
    if (auto *row = qobject_cast<FindPersonRow *>(m_result); row && row->button())
        row->button()->setEnabled(!s.busy());
}

// The first outcome wins: after the back button, a later dispose() changes nothing. The outcome is
// stored before the signal because ScreenClosed reads it in its handler.
void FindPersonScreen::finish(FindPersonOutcome outcome)
{
    if (m_outcome)
        return;
    m_outcome = std::move(outcome);
    m_state->dispose();
    emit finished();
}

void FindPersonScreen::dispose()
{
    finish({});
}

QCoro::Task<FindPersonOutcome> FindPersonScreen::closed()
{
    // The wait may end because the screen was destroyed, so nothing after it touches a member.
    const FindPersonOutcome outcome = co_await ScreenClosed(this);
    co_return outcome;
}

void FindPersonScreen::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.fillRect(rect(), colours.window);
    painter.fillRect(QRect(0, 0, width(), st.barHeight), colours.surface);
    painter.fillRect(QRect(0, st.barHeight - 1, width(), 1), colours.outline);
}

// The labels carry a text colour of their own, and a new palette does not change the result key,
// so showResult() would not recolour them. Before the first result there is nothing to do.
void FindPersonScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_result) {
        const AppPalette colours = AppPalette::of(palette());
        if (m_state->errorText())
            setInk(m_result, colours.error);
        else if (m_state->nobodyFound())
            setInk(m_result, colours.secondaryText);
    }
}

} // namespace kiveta
