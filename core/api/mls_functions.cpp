// Native functions of the MLS client. Each one decodes its arguments, calls the MlsClient behind
// the handle (which serialises calls per client and makes a change durable before it returns,
// a decrypt's with the next durable call or shortly after) and answers the MLS layer's failures
// with their reasons and texts, which never quote key or message bytes.
#include "api/function_table.h"
#include "api/mls_records.h"
#include "api/state_file_claim.h"
#include "mls/errors.h"
#include "mls/mls_client.h"
#include "wire/records.h"

#include <string>
#include <vector>

namespace kiveta::core {

namespace {

using F = iface::FunctionId;

// The object behind an MlsClient handle. The claim is the first base, so it is taken before the
// state file is read and given up only after the client is gone.
class NativeMlsClient : private StateFileClaim, public mls::MlsClient
{
public:
    // The same type that openMlsClient registers under and that the retain and release exports
    // pass. The registry treats an address under another type as unknown.
    static constexpr HandleType kHandleType = HandleType::MlsClient;

    // If the MlsClient constructor throws, the claim base that was already built is destroyed, so
    // a failed open does not keep the state file claimed and a later open can succeed.
    NativeMlsClient(const mls::Bytes &identitySeed, const std::string &statePath,
                    const mls::Bytes &stateKey)
        : StateFileClaim(statePath)
        , MlsClient(identitySeed, statePath, stateKey)
    {}
};

using Client = Handle<NativeMlsClient>;

// Makes a deep copy, for the MLS layer takes its own byte type and not a view into the call's
// arguments.
mls::Bytes owned(ByteView bytes)
{
    return mls::Bytes(bytes.begin(), bytes.end());
}

// Borrows the bytes without extending their life, so the source must stay alive and unchanged
// until the reply has been made.
ByteView view(const mls::Bytes &bytes)
{
    return ByteView(bytes.data(), bytes.size());
}

// Only the outer vector is new. Its entries point into the given list, which has to outlive them.
std::vector<ByteView> views(const std::vector<mls::Bytes> &list)
{
    std::vector<ByteView> out;
    out.reserve(list.size());
    for (const auto &bytes : list)
        out.push_back(view(bytes));
    return out;
}

// The counterpart of views(): every entry is copied, in the same order and with duplicates kept.
std::vector<mls::Bytes> ownedList(const std::vector<ByteView> &list)
{
    std::vector<mls::Bytes> out;
    out.reserve(list.size());
    for (ByteView bytes : list)
        out.push_back(owned(bytes));
    return out;
}

// Keeps "absent" and "present but empty" apart: an empty view becomes empty bytes, not nullopt.
std::optional<mls::Bytes> ownedOptional(const std::optional<ByteView> &bytes)
{
    if (!bytes)
        return std::nullopt;
    return owned(*bytes);
}

// The commit in the record is a view into the result, so the result must live until the reply is
// made. A temporary passed inside the reply expression does, as it lasts to the end of that full
// expression.
CommitResultRecord<ByteView> record(const mls::CommitResult &result)
{
    return {view(result.commit), result.epoch};
}

void openMlsClient(Call &call)
{
    // The template types are the wire order of the arguments: seed, path, key. Swapping two of
    // them would decode the wrong bytes.
    auto [seed, path, key] = call.arguments<ByteView, std::string, ByteView>();
    auto client = std::make_shared<NativeMlsClient>(owned(seed), path, owned(key));
    // The registry now shares ownership, and once the local pointer goes at the end of the
    // function its entry alone keeps the client alive. A constructor that throws never gets here,
    // so no handle exists for a failed open.
    std::uint64_t address = HandleRegistry::instance().add(HandleType::MlsClient, client);
    // The size is the fixed sizeof of the object, the same for every client, and leaves out the
    // heap memory it holds.
    call.reply(HandleResult{address, std::int32_t(sizeof(NativeMlsClient))});
}

void dropHeldKeys(Call &call)
{
    auto [client, keys] = call.arguments<Client, std::vector<std::string>>();
    // With no reply value, the host sees a success with an empty payload, as for the other
    // handlers here that do not call reply.
    client->dropHeldKeys(keys);
}

// The group's own tree is the authority on who is a member, so the members' keys the server
// lists are not needed to build the commit.
void commitAdd(Call &call)
{
    // The unused list must still be decoded, because argument bytes left over at the end are
    // refused as malformed.
    auto [client, groupId, devices, memberKeys] =
        call.arguments<Client, ByteView, std::vector<KeyPackageInputRecord<ByteView>>,
                       std::vector<ByteView>>();
    (void)memberKeys;
    std::vector<mls::KeyPackageInput> inputs;
    inputs.reserve(devices.size());
    for (const auto &device : devices)
        inputs.push_back({owned(device.keyPackage), owned(device.signatureKey)});
    // Held in a local because the reply needs three fields of one result and two of them are views
    // into it. The new commit stays pending, and the client's epoch does not move until
    // mergePendingCommit.
    auto added = client->commitAdd(owned(groupId), inputs);
    call.reply(
        NewMembersCommitRecord<ByteView>{view(added.commit), view(added.welcome), added.epoch});
}

void applyCommit(Call &call)
{
    auto [client, groupId, commit] = call.arguments<Client, ByteView, ByteView>();
    client->applyCommit(owned(groupId), owned(commit));
}

void createGroup(Call &call)
{
    auto [client] = call.arguments<Client>();
    // The returned bytes are a temporary that lives until the end of this statement, so the view
    // stays valid while reply runs. Storing the view in a variable first would leave it dangling.
    call.reply(view(client->createGroup()));
}

void newKeyPackage(Call &call)
{
    auto [client] = call.arguments<Client>();
    call.reply(view(client->newKeyPackage()));
}

void newLastResortKeyPackage(Call &call)
{
    auto [client] = call.arguments<Client>();
    call.reply(view(client->newLastResortKeyPackage()));
}

void decrypt(Call &call)
{
    // The last argument labels the message for holding: under a label such as "g1|7" the message
    // shows up in heldKeys and can be decrypted again until dropHeldKeys names it.
    auto [client, groupId, ciphertext, holdKey] =
        call.arguments<Client, ByteView, ByteView, std::string>();
    auto message = client->decrypt(owned(groupId), owned(ciphertext), holdKey);
    std::optional<ByteView> senderKey;
    // An empty sender key is sent as an absent optional, so the host gets a clear "no sender" and
    // not a key of length 0.
    if (!message.senderKey.empty())
        senderKey = view(message.senderKey);
    call.reply(DecryptedMessageRecord<ByteView>{view(message.plaintext), senderKey, message.epoch});
}

void forgetGroup(Call &call)
{
    auto [client, groupId] = call.arguments<Client, ByteView>();
    client->forgetGroup(owned(groupId));
}

void clearPendingCommit(Call &call)
{
    auto [client, groupId] = call.arguments<Client, ByteView>();
    client->clearPendingCommit(owned(groupId));
}

void encrypt(Call &call)
{
    auto [client, groupId, plaintext] = call.arguments<Client, ByteView, ByteView>();
    auto message = client->encrypt(owned(groupId), owned(plaintext));
    call.reply(EncryptedMessageRecord<ByteView>{view(message.ciphertext), message.epoch,
                                                message.generation});
}

void epochOf(Call &call)
{
    auto [client, groupId] = call.arguments<Client, ByteView>();
    call.reply(client->epochOf(owned(groupId)));
}

void groupIds(Call &call)
{
    auto [client] = call.arguments<Client>();
    // The list returned by groupIds is a temporary as well. It outlives the views made from it
    // because all of this is one full expression.
    call.reply(views(client->groupIds()));
}

void joinFromWelcome(Call &call)
{
    auto [client, welcome] = call.arguments<Client, ByteView>();
    call.reply(view(client->joinFromWelcome(owned(welcome))));
}

void leavesOf(Call &call)
{
    auto [client, groupId] = call.arguments<Client, ByteView>();
    call.reply(views(client->leavesOf(owned(groupId))));
}

void mergePendingCommit(Call &call)
{
    auto [client, groupId] = call.arguments<Client, ByteView>();
    client->mergePendingCommit(owned(groupId));
}

void openSealedPlace(Call &call)
{
    // Takes no extra key, unlike openSealedReceipt. The sender key must be that of the device that
    // sealed the item, otherwise the call is refused with an invalid signature.
    auto [client, groupId, senderKey, sealEpoch, sealed] =
        call.arguments<Client, ByteView, ByteView, std::uint64_t, ByteView>();
    call.reply(
        view(client->openSealedPlace(owned(groupId), owned(senderKey), sealEpoch, owned(sealed))));
}

void openSealedReceipt(Call &call)
{
    // The extra key has to be the one given to sealReceipt. An item sealed with an extra key and
    // opened with none fails authentication.
    auto [client, groupId, senderKey, sealEpoch, sealed, extraKey] =
        call.arguments<Client, ByteView, ByteView, std::uint64_t, ByteView,
                       std::optional<ByteView>>();
    call.reply(view(client->openSealedReceipt(owned(groupId), owned(senderKey), sealEpoch,
                                              owned(sealed), ownedOptional(extraKey))));
}

void pendingCommit(Call &call)
{
    auto [client, groupId] = call.arguments<Client, ByteView>();
    // This local must stay in scope until the reply is made, since the record built below points
    // into its commit bytes.
    const auto pending = client->pendingCommit(owned(groupId));
    // Nothing pending is a success with an absent optional, encoded as a single 0 byte. An unknown
    // group throws instead, so the host can tell the two apart.
    std::optional<CommitResultRecord<ByteView>> reply;
    if (pending)
        reply = record(*pending);
    call.reply(reply);
}

void heldKeys(Call &call)
{
    auto [client] = call.arguments<Client>();
    call.reply(client->heldKeys());
}

void rejoinFromWelcome(Call &call)
{
    // The host names the group here as well as passing the welcome, whereas joinFromWelcome learns
    // the group from the welcome and answers with its id.
    auto [client, groupId, welcome] = call.arguments<Client, ByteView, ByteView>();
    call.reply(view(client->rejoinFromWelcome(owned(groupId), owned(welcome))));
}

void commitRemove(Call &call)
{
    // The members to remove are named by their signature public keys, not by leaf numbers.
    auto [client, groupId, leaves] = call.arguments<Client, ByteView, std::vector<ByteView>>();
    call.reply(record(client->commitRemove(owned(groupId), ownedList(leaves))));
}

void lastSelfUpdateAt(Call &call)
{
    auto [client, groupId] = call.arguments<Client, ByteView>();
    // Answers in milliseconds since the Unix epoch, with 0 for a member that has joined but has
    // not yet merged an update of its own.
    call.reply(client->lastSelfUpdateAt(owned(groupId)));
}

void sealReceipt(Call &call)
{
    auto [client, groupId, plaintext, extraKey] =
        call.arguments<Client, ByteView, ByteView, std::optional<ByteView>>();
    // The seal epoch in the reply has to travel with the sealed bytes, because both opening
    // functions ask for it.
    auto item = client->sealReceipt(owned(groupId), owned(plaintext), ownedOptional(extraKey));
    call.reply(SealedItemRecord<ByteView>{view(item.sealed), item.sealEpoch});
}

void selfUpdateCommit(Call &call)
{
    auto [client, groupId] = call.arguments<Client, ByteView>();
    // Like the other commits made here, this one stays pending until mergePendingCommit moves the
    // epoch or clearPendingCommit drops it.
    call.reply(record(client->selfUpdateCommit(owned(groupId))));
}

void signaturePublicKey(Call &call)
{
    auto [client] = call.arguments<Client>();
    call.reply(view(client->signaturePublicKey()));
}

// The switch has no default, so compilers that check enum switches can warn when a new refusal is
// added without a reason here.
iface::CoreErrorReason reasonOf(mls::Refusal refusal)
{
    using R = iface::CoreErrorReason;
    switch (refusal) {
    case mls::Refusal::Unclassified:
        return R::Unclassified;
    case mls::Refusal::GroupNotFound:
        return R::GroupNotFound;
    case mls::Refusal::MalformedMessage:
        return R::MalformedMessage;
    case mls::Refusal::NotApplicationMessage:
        return R::NotApplicationMessage;
    case mls::Refusal::NoPastEpochData:
        return R::NoPastEpochData;
    case mls::Refusal::WrongEpoch:
        return R::WrongEpoch;
    case mls::Refusal::TooDistantInThePast:
        return R::TooDistantInThePast;
    case mls::Refusal::TooDistantInTheFuture:
        return R::TooDistantInTheFuture;
    case mls::Refusal::GenerationOutOfBound:
        return R::GenerationOutOfBound;
    case mls::Refusal::SecretReuse:
        return R::SecretReuse;
    case mls::Refusal::AeadFailure:
        return R::AeadFailure;
    case mls::Refusal::InvalidSignature:
        return R::InvalidSignature;
    case mls::Refusal::UnknownMember:
        return R::UnknownMember;
    case mls::Refusal::WrongGroupId:
        return R::WrongGroupId;
    case mls::Refusal::NoMatchingKeyPackage:
        return R::NoMatchingKeyPackage;
    case mls::Refusal::WelcomeAlreadyUsed:
        return R::WelcomeAlreadyUsed;
    case mls::Refusal::SignatureKeyDiffers:
        return R::SignatureKeyDiffers;
    }
    // Reached only for a value outside the listed enumerators, where running off the end of the
    // function would be undefined behaviour.
    return R::Unclassified;
}

// The MLS layer's failures become CoreErrors with their texts and reasons (panics for the
// functions that declare no error kind); anything else stays a panic.
template<Handler function>
void guarded(Call &call)
{
    // The handler is a template argument, so guarded<encrypt> is itself an ordinary function that
    // fits the Handler pointer and needs no stored state.
    try {
        function(call);
    } catch (const mls::MlsError &error) {
        // Only MlsError is translated. Exceptions of other types, including those raised while
        // decoding arguments, pass through unchanged.
        throw CoreFailure(error.what(), reasonOf(error.refusal()));
    }
}

} // namespace

// Runs from the FunctionTable constructor. Each handler is wrapped in guarded; a bare one would
// compile too, but its MlsError would leave without a reason. A function left out keeps a null
// handler, and adding an id twice keeps the later one.
void addMlsFunctions(FunctionTable &table)
{
    table.add(F::MlsClientDropHeldKeys, guarded<dropHeldKeys>);
    table.add(F::MlsClientCommitAdd, guarded<commitAdd>);
    table.add(F::MlsClientApplyCommit, guarded<applyCommit>);
    table.add(F::MlsClientCreateGroup, guarded<createGroup>);
    table.add(F::MlsClientNewKeyPackage, guarded<newKeyPackage>);
    table.add(F::MlsClientNewLastResortKeyPackage, guarded<newLastResortKeyPackage>);
    table.add(F::MlsClientDecrypt, guarded<decrypt>);
    table.add(F::MlsClientForgetGroup, guarded<forgetGroup>);
    table.add(F::MlsClientClearPendingCommit, guarded<clearPendingCommit>);
    table.add(F::MlsClientEncrypt, guarded<encrypt>);
    table.add(F::MlsClientEpochOf, guarded<epochOf>);
    table.add(F::MlsClientGroupIds, guarded<groupIds>);
    table.add(F::MlsClientJoinFromWelcome, guarded<joinFromWelcome>);
    table.add(F::MlsClientLeavesOf, guarded<leavesOf>);
    table.add(F::MlsClientMergePendingCommit, guarded<mergePendingCommit>);
    table.add(F::OpenMlsClient, guarded<openMlsClient>);
    table.add(F::MlsClientOpenSealedPlace, guarded<openSealedPlace>);
    table.add(F::MlsClientOpenSealedReceipt, guarded<openSealedReceipt>);
    table.add(F::MlsClientPendingCommit, guarded<pendingCommit>);
    table.add(F::MlsClientHeldKeys, guarded<heldKeys>);
    table.add(F::MlsClientRejoinFromWelcome, guarded<rejoinFromWelcome>);
    table.add(F::MlsClientCommitRemove, guarded<commitRemove>);
    table.add(F::MlsClientLastSelfUpdateAt, guarded<lastSelfUpdateAt>);
    table.add(F::MlsClientSealReceipt, guarded<sealReceipt>);
    table.add(F::MlsClientSelfUpdateCommit, guarded<selfUpdateCommit>);
    table.add(F::MlsClientSignaturePublicKey, guarded<signaturePublicKey>);
}

} // namespace kiveta::core
