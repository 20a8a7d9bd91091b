/*
 * Declares the states, choices and failure kinds shared across the application, one macro call per
 * type and no logic. The second macro form takes an extra text ahead of the members. Members can
 * end up in visible text through enumText, as in ImpostorDevice, so renaming one may change more
 * than the code.
 */
#pragma once
// The application's shared enumerations. Declared order matters where a member is stored by
// position (the native core's error enumerations) and is kept for all of them. A member written
// with a trailing "_" dodges a keyword; its name has no "_".

#include "app/core/enum_names.h"

namespace kiveta {

// "none" is also a member of RegistrationReset and DeliveryMark, so members are written with their
// type in front.
KIVETA_ENUM(SessionEnd, none, evictedByOtherDevice, expired);
KIVETA_ENUM(DeviceKind, desktop, mobile);
KIVETA_ENUM(LinkState, pending, confirmed, expired);
KIVETA_ENUM(RegistrationReset, none, newDevice, keysLost, signedInElsewhere);
KIVETA_ENUM(CrashSource, widget, async, push, death, native, realtime, delivery, decrypt, action,
            session, token, sync, composition, optional);
KIVETA_ENUM(FeedbackKind, broken, idea, dislike);
// The text is passed separately from the type name, so renaming the type does not change it.
KIVETA_ENUM_NAMED(DeliveryState, "_Delivery", waiting, taken, refused, done);
KIVETA_ENUM(IdentityVerdict, trusted, changed, forged, replayed, settled, silent);
KIVETA_ENUM(MemberProof, confirmed, unproven, broken);
KIVETA_ENUM(FormatStyle, bold, italic, strike, mono, spoiler, quote, code);
KIVETA_ENUM(TopicAction, create, edit, close, reopen, hide, unhide, sync, ask);
KIVETA_ENUM(DeliveryMark, none, sending, sent, read, failed);
KIVETA_ENUM(CourseSource, compass, movement);
KIVETA_ENUM(GpxRefusal, notGpx, noPoints, noTime);
KIVETA_ENUM(LocateFailure, serviceOff, denied, deniedForever, noFix);
KIVETA_ENUM(RecordingStatus, idle);
// CoreError takes unclassified when it is given no reason. Add new members at the end: one
// inserted after groupNotFound would move entryNotFound from position 2 to 3 and shift all that
// follow.
KIVETA_ENUM(CoreErrorReason, unclassified, groupNotFound, entryNotFound, malformedMessage,
            notApplicationMessage, noPastEpochData, wrongEpoch, tooDistantInThePast,
            tooDistantInTheFuture, generationOutOfBound, secretReuse, aeadFailure, invalidSignature,
            unknownMember, wrongGroupId, noMatchingKeyPackage, welcomeAlreadyUsed,
            signatureKeyDiffers);
// badKey occurs in this and the next two enumerations, which stay separate types; a handler has to
// know which one it holds.
KIVETA_ENUM(ArchiveError, badKey, badEntry);
KIVETA_ENUM(IdentityError, badKey);
KIVETA_ENUM(LocalRecordError, badKey, badRecord);
KIVETA_ENUM(PasswordKeyError, badParams, hashing, badEnvelope);
KIVETA_ENUM(AppGlyph, chats, map, tracks, person, info, settings);
KIVETA_ENUM(ArchiveNoticeChoice, keep, turnOff);
KIVETA_ENUM_NAMED(LoginMode, "_Mode", login, register_);
KIVETA_ENUM(AvatarAction, view, camera, gallery, remove);
// Not interchangeable with AppGlyph by position: without "person", info is 3 here and 4 there.
KIVETA_ENUM(AppTab, chats, map, tracks, info, settings);
KIVETA_ENUM(RunPlace, start, chats, chat, step);
KIVETA_ENUM(FeedNote, loading, offline);
KIVETA_ENUM(FeedLayout, full, center, left);
KIVETA_ENUM(FingerprintSource, pinned, server);
KIVETA_ENUM(LogoutChoice, keepData, wipeData);
KIVETA_ENUM(MapAction, record, area, layers, regions, reset);
KIVETA_ENUM(PasswordConfirmResult, confirmed, confirmedWeak, declined);
KIVETA_ENUM_NAMED(EmailStep, "_Step", address, code);
KIVETA_ENUM(ScanState, waiting, found, busy, rejected);
KIVETA_ENUM_NAMED(ThemeFamily, "_Family", standard, nord);
KIVETA_ENUM(AppTheme, system, light, dark, nordLight, nordDark);

} // namespace kiveta
