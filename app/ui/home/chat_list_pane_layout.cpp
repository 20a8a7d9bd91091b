/*
 * Reduces the session's state to two decisions, the notices and a single body, without touching a
 * widget. The e-mail notice is settled first because it needs no bundle. A failed start or an
 * absent bundle then fixes the body and returns early; otherwise the session notices are added and
 * the body follows from the chats, the search and the cache, in that order.
 */
#include "app/ui/home/chat_list_pane_layout.h"

namespace kiveta {

namespace {

// Reads the bundle without a null check, so the caller must rule out a null one first. The order
// of the checks is the order of the notices.
void addSessionNotices(const ChatListPaneInput &in, QList<ChatListNoticeItem> &notices)
{
    const SessionBundle &bundle = *in.bundle;
    if (bundle.fromCache)
        notices.append({ChatListNoticeKind::offline, offlineStatusText(bundle.lastSynced, in.now),
                        false, false});
    if (in.registrationReset != RegistrationReset::none)
        notices.append({ChatListNoticeKind::registrationReset,
                        registrationResetText(in.registrationReset),
                        in.registrationReset != RegistrationReset::newDevice, true});
    if (in.unparsedInvites > 0)
        notices.append({ChatListNoticeKind::unparsedInvites, unparsedInvitesText(in.unparsedInvites),
                        true, false});
    if (in.catchUps.count > 0)
        notices.append({ChatListNoticeKind::catchUps,
                        catchUpFailuresText(in.catchUps.count, in.catchUps.firstText), true, false});
    if (in.logReport)
        notices.append(
            {ChatListNoticeKind::logReport, logOpenReportText(*in.logReport), true, false});
    if (in.keyUpdateFailures > 0)
        notices.append({ChatListNoticeKind::keyUpdates,
                        keyUpdateFailuresText(in.keyUpdateFailures), true, false});
}

} // namespace

ChatListPaneLayout chatListPaneLayout(const ChatListPaneInput &in)
{
    ChatListPaneLayout layout;
    // An unknown verification compares unequal to false, so a missing answer raises no notice;
    // writing this as a negation of the optional would raise one.
    if (in.ownUser && in.ownUser->emailVerified == false && !in.emailNoticeHidden)
        layout.notices.append({ChatListNoticeKind::email, kEmailNoticeText, false, true});

    // A new start keeps showing what the previous one brought until it ends, and the first
    // one the chats this computer keeps: a start shows progress only while there is nothing.
    if (in.phase == SessionPhase::failed || !in.bundle) {
        // The failed phase wins even when an earlier bundle is still there. Within it, being
        // unlinked is tested before the failure is looked at.
        if (in.phase != SessionPhase::failed)
            layout.body = in.hasChats ? ChatListBody::list : ChatListBody::progress;
        else if (in.unlinked)
            layout.body = ChatListBody::nothing;
        else if (isStateLost(in.failure))
            layout.body = ChatListBody::stateLost;
        else {
            layout.body = ChatListBody::error;
            layout.error = chatListErrorTexts(in.failure, in.failureText);
        }
        return layout;
    }

    addSessionNotices(in, layout.notices);
    const bool fromCache = in.bundle->fromCache;
    if (in.hasChats) {
        layout.body = ChatListBody::list;
    } else if (in.searchActive) {
        layout.body = ChatListBody::noMatch;
        // A search in cached data finds no one new, so the offer to find a person is withheld.
        layout.findPerson = !fromCache;
    } else if (!fromCache) {
        layout.body = ChatListBody::ready;
        layout.findPerson = true;
        if (in.bundle->keyPackages)
            layout.keyPackages = in.bundle->keyPackages->available;
    } else {
        layout.body = ChatListBody::offline;
    }
    return layout;
}

} // namespace kiveta
