/*
 * Builds the sign-in and registration form once and afterwards only updates it from a
 * LoginScreenState. Edits and clicks go into the state, the state emits changed, and refresh()
 * copies labels, texts, messages, visibility and the busy flag back into the widgets. Both modes
 * share one set of fields, so a switch of mode hides or shows rows and rebuilds nothing. The
 * height of the scrolled content is computed by hand after a refresh or a resize. The failure box
 * brings its own accessible interface, which is registered while the form is built.
 */
#include "app/ui/entry/login_screen.h"

#include "app/core/guarded_task.h"
#include "app/ui/entry/entry_style.h"
#include "app/ui/entry/session_end_notice.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/accessible_button.h"
#include "app/ui/widgets/app_glyph_painter.h"
#include "app/ui/widgets/emoji_text.h"
#include "app/ui/widgets/filled_button.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/icon_button.h"
#include "app/ui/widgets/privacy_link.h"
#include "app/ui/widgets/text_button.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kEntry;

// The product's mark: the chats glyph on a rounded tile of the primary colour.
class LogoMark : public QWidget
{
public:
    explicit LogoMark(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(st.signIn.logo.size, st.signIn.logo.size);
        // The mark is painted and holds no text, so this name is what a screen reader can say for
        // it.
        setAccessibleName(QStringLiteral("Kiveta"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colours are looked up at each paint, so nothing has to be updated when the palette
        // changes.
        const AppPalette colours = AppPalette::of(palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), st.signIn.logo.radius, st.signIn.logo.radius);
        painter.fillPath(tile, colours.primary);
        // The glyph is centred by halving the space it leaves: a tile of 64 with a factor of 0.5
        // gives a box of 32 that starts at 16.
        const qreal glyph = st.signIn.logo.size * st.signIn.logo.glyphFactor;
        const QRectF box((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph);
        AppGlyphPainter{AppGlyph::chats, true, colours.onPrimary}.paint(painter, box);
    }
};

// The failure text on the theme's error container.
class ErrorBox : public QLabel
{
    Q_OBJECT
public:
    explicit ErrorBox(QWidget *parent)
        : QLabel(parent)
    {
        setWordWrap(true);
        // Rich text, because refresh() fills the box with the HTML that emojiHtml() returns.
        setTextFormat(Qt::RichText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The container is painted over the whole widget rectangle, so the margins are what keeps
        // the text off its rounded edge.
        setContentsMargins(st.signIn.errorBox.padding, st.signIn.errorBox.padding,
                           st.signIn.errorBox.padding, st.signIn.errorBox.padding);
        applyColours();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // The ink sits in the widget's own palette and no longer follows the theme by itself, so
        // it is computed again here.
        if (event->type() == QEvent::PaletteChange)
            applyColours();
    }

    void paintEvent(QPaintEvent *event) override
    {
        {
            // This painter has its own block so that it ends before QLabel opens another one; two
            // painters may not be active on one widget.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath box;
            box.addRoundedRect(QRectF(rect()), st.signIn.errorBox.radius,
                               st.signIn.errorBox.radius);
            painter.fillPath(box, AppPalette::of(palette()).errorContainer);
        }
        QLabel::paintEvent(event);
    }

private:
    void applyColours()
    {
        const QColor ink = AppPalette::of(palette()).onErrorContainer;
        // setPalette() below sends a PaletteChange, which leads back here through changeEvent().
        // The second pass finds the ink in place and stops, so this check is what ends the
        // recursion.
        if (palette().color(QPalette::WindowText) == ink)
            return;
        QPalette own = palette();
        // WindowText is the role QLabel draws its text with; no other role is overridden.
        own.setColor(QPalette::WindowText, ink);
        setPalette(own);
    }
};

// The failure is an alert, so a screen reader says it when it appears; it reads as plain text.
class AccessibleErrorBox : public QAccessibleWidget
{
public:
    explicit AccessibleErrorBox(ErrorBox *box)
        : QAccessibleWidget(box, QAccessible::AlertMessage)
    {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        // The document turns markup into words: "<b>a</b> &amp; b" is read as "a & b".
        QTextDocument shown;
        shown.setHtml(static_cast<const ErrorBox *>(widget())->text());
        return shown.toPlainText();
    }
};

// Qt calls this with a class name and an object. Null means "not mine" and lets Qt go on to its
// other factories.
QAccessibleInterface *accessibleErrorBox(const QString &key, QObject *object)
{
    // The match on the class name is what makes the cast below valid.
    if (key != QLatin1String(ErrorBox::staticMetaObject.className()))
        return nullptr;
    return new AccessibleErrorBox(static_cast<ErrorBox *>(object));
}

// Wraps plain text in a centred block whose line height is a percentage: 1.4 becomes 140%. The
// text is escaped, since a "<" in it would otherwise start a tag, and it is inserted last, so a
// "%1" inside it is left alone.
QString withLineHeight(const QString &text, double lineHeight)
{
    return QStringLiteral("<div align=\"center\" style=\"line-height:%1%\">%2</div>")
        .arg(qRound(lineHeight * 100))
        .arg(text.toHtmlEscaped());
}

// A row of the table from which build() creates the form fields.
struct FieldSpec
{
    LoginField field;
    QString label;
    bool secret;
};

} // namespace

// The state is a child object and goes away with the screen. The two references are kept by the
// state, so their objects must outlive it.
LoginScreen::LoginScreen(AccountAuth &auth, SessionStore &sessionStore, QWidget *parent)
    : QWidget(parent)
    , m_state(new LoginScreenState(auth, sessionStore, this))
{
    // The widgets have to exist before the signal is connected, because load() emits changed and
    // refresh() then touches them.
    build();
    connect(m_state, &LoginScreenState::changed, this, &LoginScreen::refresh);
    m_state->load();
    refresh();
}

void LoginScreen::build()
{
    auto *outer = new QVBoxLayout(this);
    // The scroll bar keeps clear of the card's rounded corners.
    outer->setContentsMargins(0, st.signIn.scrollInset, 0, st.signIn.scrollInset);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The content is resized to the viewport's width and its texts wrap, so there is no scrolling
    // sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    m_content = content;
    content->setAutoFillBackground(false);
    auto *centring = new QHBoxLayout(content);
    // The frame already keeps the card clear of the window's edges above and below.
    centring->setContentsMargins(st.signIn.pageMargin, st.signIn.columnInset, st.signIn.pageMargin,
                                 st.signIn.columnInset);
    auto *columnHolder = new QWidget(content);
    m_column = columnHolder;
    // A limit and not a fixed width: the column shrinks in a narrow window and stays centred in a
    // wide one.
    columnHolder->setMaximumWidth(st.signIn.cardWidth);
    centring->addWidget(columnHolder);
    // setWidget() switches autoFillBackground on again, so it has to be cleared after this call
    // too.
    scroll->setWidget(content);
    // The page shows the frame's card through it.
    content->setAutoFillBackground(false);

    auto *column = new QVBoxLayout(columnHolder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(st.signIn.fieldSpacing);
    // This stretch and the one at the end share the spare height, which centres the form
    // vertically.
    column->addStretch(1);
    column->addWidget(new LogoMark(columnHolder), 0, Qt::AlignHCenter);

    auto *title = new QLabel(QStringLiteral("Kiveta"), columnHolder);
    QFont titleFont = title->font();
    titleFont.setPointSize(st.signIn.titlePointSize);
    titleFont.setWeight(QFont::Bold);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);

    m_version = new QLabel(columnHolder);
    QFont small = m_version->font();
    small.setPointSize(st.signIn.versionPointSize);
    m_version->setFont(small);
    m_version->setAlignment(Qt::AlignCenter);
    // The line keeps its height while the version is unknown, so nothing moves when it comes.
    m_version->setFixedHeight(qRound(QFontInfo(small).pixelSize() * st.signIn.versionLineFactor));
    QPalette muted = m_version->palette();
    muted.setColor(QPalette::WindowText, AppPalette::of(palette()).secondaryText);
    m_version->setPalette(muted);
    column->addWidget(m_version);

    m_subtitle = new QLabel(columnHolder);
    m_subtitle->setWordWrap(true);
    m_subtitle->setTextFormat(Qt::RichText);
    column->addWidget(m_subtitle);

    // The reason given here is a starting value; refresh() sets the stored one when it shows the
    // notice.
    m_notice = new SessionEndNotice(SessionEnd::expired, columnHolder);
    m_notice->hide();
    connect(m_notice, &SessionEndNotice::dismissed, m_state, &LoginScreenState::dismissSessionEnd);
    column->addWidget(m_notice);

    // Each LoginField needs a row, whatever the mode. For a missing one m_fields[which] would
    // insert a null pointer, and the code that follows dereferences it.
    const FieldSpec specs[] = {
        {LoginField::email, QStringLiteral("Email"), false},
        {LoginField::password, QStringLiteral("Пароль"), true},
        {LoginField::repeatPassword, QStringLiteral("Повторите пароль"), true},
        {LoginField::displayName, QStringLiteral("Имя"), false},
        {LoginField::nick, QStringLiteral("Ник"), false},
    };
    for (const FieldSpec &spec : specs) {
        auto *field = new FormField(spec.label, columnHolder);
        QLineEdit *edit = field->lineEdit();
        // A copy, because the lambda outlives both the table and the loop variable.
        const LoginField which = spec.field;
        // Not only typed edits: assistive tools and password managers set the text whole.
        connect(edit, &QLineEdit::textChanged, m_state,
                [this, which](const QString &text) { m_state->setText(which, text); });
        connect(edit, &QLineEdit::returnPressed, this, &LoginScreen::submit);
        m_fields[which] = field;
        column->addWidget(field);
    }
    // The hints reach input methods and on-screen keyboards. They do not limit a paste or a
    // hardware keyboard, so the state validates the text all the same.
    m_fields[LoginField::email]->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_fields[LoginField::password]->lineEdit()->setInputMethodHints(Qt::ImhSensitiveData |
                                                                    Qt::ImhNoPredictiveText);
    m_fields[LoginField::nick]->lineEdit()->setInputMethodHints(Qt::ImhNoAutoUppercase |
                                                                Qt::ImhNoPredictiveText);
    m_fields[LoginField::nick]->setPrefix(QStringLiteral("@"));
    m_fields[LoginField::nick]->setHelper(QStringLiteral("По нему вас смогут найти"));
    m_visibility = new IconButton(LineIcon::eye, st.signIn.visibilityIconSize,
                                  QStringLiteral("Показать пароль"));
    // Kept out of the Tab chain, which runs through the fields to the button.
    m_visibility->setFocusPolicy(Qt::NoFocus);
    m_fields[LoginField::password]->setTrailing(m_visibility);
    connect(m_visibility, &IconButton::clicked, m_state, &LoginScreenState::togglePasswordShown);

    // Registered before the box exists, because Qt keeps the first interface it makes for an
    // object.
    installAccessibleFactory(&accessibleErrorBox);
    m_error = new ErrorBox(columnHolder);
    m_error->hide();
    column->addWidget(m_error);

    // The label depends on the mode, so it stays empty until refresh() sets it.
    m_submit = new FilledButton(QString(), columnHolder);
    connect(m_submit, &FilledButton::clicked, this, &LoginScreen::submit);
    column->addWidget(m_submit);

    auto *switchRow = new QHBoxLayout;
    switchRow->setSpacing(0);
    m_switchPrompt = new QLabel(columnHolder);
    m_switch = new TextButton(QString(), columnHolder);
    connect(m_switch, &TextButton::clicked, m_state, &LoginScreenState::toggleMode);
    switchRow->addStretch(1);
    switchRow->addWidget(m_switchPrompt);
    switchRow->addWidget(m_switch);
    switchRow->addStretch(1);
    column->addLayout(switchRow);
    column->addWidget(new PrivacyLink(columnHolder), 0, Qt::AlignHCenter);
    column->addStretch(1);

    // The chain is set pair by pair and holds all the fields. Qt passes over hidden widgets on
    // Tab, so sign-in mode needs no chain of its own.
    QWidget *previous = m_fields[LoginField::email]->lineEdit();
    for (LoginField which : {LoginField::password, LoginField::repeatPassword,
                             LoginField::displayName, LoginField::nick}) {
        setTabOrder(previous, m_fields[which]->lineEdit());
        previous = m_fields[which]->lineEdit();
    }
    setTabOrder(previous, m_submit);
    setTabOrder(m_submit, m_switch);
    // Focus given to the screen as a whole goes to the email field.
    setFocusProxy(m_fields[LoginField::email]);
}

void LoginScreen::refresh()
{
    const LoginScreenState &s = *m_state;
    m_version->setText(s.versionLine());
    m_subtitle->setText(withLineHeight(s.subtitle(), st.signIn.subtitleLineHeight));
    m_notice->setVisible(s.sessionEndReason() != SessionEnd::none);
    if (s.sessionEndReason() != SessionEnd::none)
        m_notice->setReason(s.sessionEndReason());
    const auto visible = s.visibleFields();
    for (auto [which, field] : m_fields) {
        field->setVisible(std::find(visible.begin(), visible.end(), which) != visible.end());
        field->setEnabled(!s.busy());
        // Writing an equal text would move the cursor to the end and drop the undo history while
        // the user types. A text that did differ comes back through textChanged, and the state
        // ignores it as equal.
        if (field->lineEdit()->text() != s.text(which))
            field->lineEdit()->setText(s.text(which));
        field->setMessage(s.message(which));
    }
    const auto echo = s.passwordShown() ? QLineEdit::Normal : QLineEdit::Password;
    // The single eye button sits in the first password field but governs both.
    m_fields[LoginField::password]->lineEdit()->setEchoMode(echo);
    m_fields[LoginField::repeatPassword]->lineEdit()->setEchoMode(echo);
    m_visibility->setIcon(s.passwordShown() ? LineIcon::eyeCrossed : LineIcon::eye,
                          s.passwordShown() ? QStringLiteral("Скрыть пароль")
                                            : QStringLiteral("Показать пароль"));
    m_visibility->setEnabled(!s.busy());
    m_error->setVisible(s.errorText().has_value());
    // Without a failure the box is hidden and its old text is emptied too.
    m_error->setText(emojiHtml(s.errorText().value_or(QString())));
    m_submit->setText(s.submitLabel());
    m_submit->setBusy(s.busy());
    m_switchPrompt->setText(s.switchPrompt());
    m_switch->setText(s.switchLabel());
    // Read alone, "Войти" or "Создать" would not say that it switches the form.
    if (m_switch->accessibleDescription() != s.switchPrompt())
        m_switch->setAccessibleDescription(s.switchPrompt());
    m_switch->setEnabled(!s.busy());
    // Disabling the form took the focus away; after a failure it goes back where the user retypes.
    if (m_wasBusy && !s.busy() && s.errorText())
        m_fields[LoginField::password]->setFocus();
    // The focus moves only on the step from busy to idle. Without this flag, each later edit made
    // while the error still shows would pull the cursor into the password field.
    m_wasBusy = s.busy();
    // Comes last, since messages, the notice and the error box all change the height the column
    // needs.
    fitContent();
}

void LoginScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width changes how the texts wrap, and with that the height.
    fitContent();
}

// Gives the content the height its column needs at the current width. A shorter window then
// scrolls, and in a taller one the stretches take the rest.
void LoginScreen::fitContent()
{
    // The margins come off both sides, and the result stays between zero and the card width. With
    // margins of 24 and a card of 420, a width of 400 gives 352, 1000 gives 420 and 30 gives 0.
    const int columnWidth =
        std::min(st.signIn.cardWidth, std::max(0, width() - 2 * st.signIn.pageMargin));
    QLayout *column = m_column->layout();
    // Applies pending changes, such as rows just shown or hidden, before the layout is measured.
    column->activate();
    const int columnHeight = column->hasHeightForWidth() ? column->heightForWidth(columnWidth)
                                                         : column->minimumSize().height();
    m_content->setMinimumHeight(columnHeight + 2 * st.signIn.columnInset);
}

// Starts a submission or, when validation stops it, focuses the first wrong field in form order.
// This relies on the task running inside the call up to its first wait, so the busy flag and the
// messages are already set when it returns.
void LoginScreen::submit()
{
    if (m_state->busy())
        return;
    spawnFor(this, m_state->submit(), {}, CrashSource::action);
    // Still busy means that the input passed and the work is under way. A submission that has
    // already ended leaves no field messages, so the loop below then moves nothing.
    if (m_state->busy())
        return;
    for (LoginField which : m_state->visibleFields()) {
        if (m_state->message(which)) {
            m_fields[which]->setFocus();
            return;
        }
    }
}

} // namespace kiveta

#include "login_screen.moc"
