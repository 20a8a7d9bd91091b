/*
 * Runs the archive notice and the password prompt as two coroutines over one shared State. Each
 * gets the session first, then reads its due mark from the status, and shows its dialog only if
 * the mark is set. After a confirmed password the prompt flow may set the notice's mark and await
 * the notice flow itself, then starts the catch-up of the chats. A session that can't be had ends
 * a flow quietly; an error after a flow has raised its running flag is rethrown once the flag is
 * down.
 */
#include "app/ui/home/archive_notices.h"

#include "app/server/api_failure.h"
#include "app/session/account_stores.h"
#include "app/session/session_status.h"

#include <exception>

namespace kiveta {

struct ArchiveNotices::State
{
    ArchiveNoticesSetup setup;
    ArchiveNoticeUi ui;
    // Two separate flags, because the prompt flow awaits the notice flow while its own flag is
    // still up.
    bool noticeShowing = false;
    bool promptRunning = false;

    // Without a callback the screen counts as shown. Snacks and repaints pass through this test,
    // so a flow that ends after the screen is hidden changes nothing on it.
    bool shown() const { return !setup.shown || setup.shown(); }
    void snack(const QString &text) const
    {
        if (ui.showSnack && shown())
            ui.showSnack(text);
    }
    void repaint() const
    {
        if (setup.repaint && shown())
            setup.repaint();
    }
};

namespace {

// A failure becomes a null bundle, and the due marks stay set for a later run. The setup is a
// reference held across an await: both callers pass a part of the State that their own frame keeps
// alive.
QCoro::Task<SessionBundlePtr> bundleOf(const ArchiveNoticesSetup &setup)
{
    try {
        SessionBundlePtr bundle = co_await setup.sessionBundle();
        co_return bundle;
    } catch (...) {
        // No session: nothing is due.
    }
    co_return SessionBundlePtr();
}

// Takes its arguments by value, since the work goes on after the prompt flow that started it may
// have ended. The step returns true just to give runOptionalCall a value.
QCoro::Task<void> catchUpQuietly(ArchiveController archive, QStringList chatIds)
{
    std::function<QCoro::Task<bool>()> catchUp = [archive, chatIds]() mutable -> QCoro::Task<bool> {
        co_await archive.catchUp(chatIds);
        co_return true;
    };
    co_await runOptionalCall<bool>(ArchiveNotices::kCatchUpStep, std::move(catchUp));
}

} // namespace

ArchiveNotices::ArchiveNotices(ArchiveNoticesSetup setup)
    : m_state(std::make_shared<State>())
{
    m_state->setup = std::move(setup);
}

void ArchiveNotices::setUi(ArchiveNoticeUi ui)
{
    m_state->ui = std::move(ui);
}

QCoro::Task<void> ArchiveNotices::turnArchiveOffFromNotice()
{
    return noticeFlow(m_state);
}

QCoro::Task<void> ArchiveNotices::afterArchivePasswordConfirmed()
{
    return promptFlow(m_state);
}

QCoro::Task<void> ArchiveNotices::noticeFlow(std::shared_ptr<State> state)
{
    if (state->noticeShowing)
        co_return;
    const SessionBundlePtr bundle = co_await bundleOf(state->setup);
    if (!bundle || !state->shown() || !state->setup.status->archiveOffer() || !state->ui.askNotice)
        co_return;
    // Another run may have shown it while this one waited for the session.
    if (state->noticeShowing)
        co_return;
    // No await stands between the last check and this line, so of two runs that waited for the
    // session together, one gets past.
    state->noticeShowing = true;
    // The error is kept until the flag is cleared; if it left the function directly, noticeShowing
    // would stay true and later runs would return at the first check.
    std::exception_ptr failure;
    try {
        // A copy: the screen may give new dialogs while this one is shown.
        const auto ask = state->ui.askNotice;
        const std::optional<ArchiveNoticeChoice> choice = co_await ask();
        if (choice) {
            // Cleared for both choices and before the awaits, so this status no longer reports the
            // notice due even if markTold() throws.
            state->setup.status->setArchiveOffer(false);
            ArchiveController archive = bundle->stores->archive;
            co_await archive.markTold();
            if (*choice == ArchiveNoticeChoice::turnOff) {
                // A refusal by the server becomes a snack, the prefix plus its message. Other
                // exceptions go to the outer catch and reach the caller.
                std::optional<QString> refused;
                try {
                    co_await archive.setEnabled(false);
                } catch (const ApiException &error) {
                    refused = error.message;
                }
                if (refused) {
                    state->snack(kTurnOffFailed + *refused);
                } else {
                    state->repaint();
                    state->snack(kTurnedOff);
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    state->noticeShowing = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> ArchiveNotices::promptFlow(std::shared_ptr<State> state)
{
    if (state->promptRunning)
        co_return;
    const SessionBundlePtr bundle = co_await bundleOf(state->setup);
    if (!bundle || !state->shown() || !state->setup.status->archivePasswordPrompt() ||
        !state->ui.askPassword || !state->setup.email)
        co_return;
    const auto emailOf = state->setup.email;
    const std::optional<QString> email = co_await emailOf();
    // The screen and the running flag are tested again because both can change during the e-mail
    // wait. A missing or empty e-mail ends the flow with the prompt still due.
    if (!email || email->isEmpty() || !state->shown() || state->promptRunning)
        co_return;
    state->promptRunning = true;
    std::exception_ptr failure;
    try {
        ArchiveController archive = bundle->stores->archive;
        const auto ask = state->ui.askPassword;
        const PasswordConfirmResult result = co_await ask(*email);
        // Reached for each result, declined included. If the dialog itself throws, this line is
        // skipped and the prompt stays due.
        state->setup.status->setArchivePasswordPrompt(false);
        co_await archive.markAsked();
        if (result != PasswordConfirmResult::declined && state->shown()) {
            state->repaint();
            state->snack(kSaving);
            const bool offer = co_await archive.needsOffer();
            if (offer) {
                // noticeFlow() reads this mark and would return without a dialog if it were not
                // set. It is awaited, so the catch-up below does not start while the notice it
                // opened is still waiting for an answer.
                state->setup.status->setArchiveOffer(true);
                co_await noticeFlow(state);
            }
            const QStringList chatIds =
                state->setup.chatIds ? state->setup.chatIds(*bundle) : QStringList();
            // The work is handed over as a function holding copies of the controller and the chat
            // list, so it needs nothing from this frame.
            if (state->setup.spawnWork)
                state->setup.spawnWork(
                    [archive, chatIds] { return catchUpQuietly(archive, chatIds); });
            const auto tellShort = state->ui.shortPasswordNotice;
            // Comes last and tests the screen again after the waits above. For confirmedWeak the
            // order is the saving snack, the archive notice if it is due, then this dialog.
            if (result == PasswordConfirmResult::confirmedWeak && state->shown() && tellShort)
                co_await tellShort(*email);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    state->promptRunning = false;
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kiveta
