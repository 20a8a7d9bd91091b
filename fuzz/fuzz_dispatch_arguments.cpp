// Feeds arbitrary argument buffers to every native function through the dispatcher's call path.
// First byte: which function; second byte, bit 0: put a live handle of the function's type in
// front (as the host would), so the store and MLS functions get past the handle. Functions that
// take paths from their arguments or run argon2id are left out: they would touch arbitrary files
// or spend seconds per input. So are the MLS functions that always save the client's state: the
// client holds no group or key package, so every other MLS call is refused before it saves.
#include "api/dispatcher.h"
#include "api/handle_registry.h"
#include "kiveta_core_interface.h"
#include "wire/wire_reader.h"
#include "wire/wire_writer.h"

#include <sodium.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace iface = kiveta::core_interface;
using kiveta::core::Bytes;
using kiveta::core::Dispatcher;
using kiveta::core::HandleRegistry;
using kiveta::core::HandleType;
using kiveta::core::WireReader;
using kiveta::core::WireWriter;
using F = iface::FunctionId;

bool excluded(std::int32_t id)
{
    switch (F(id)) {
    case F::OpenMessageLog:
    case F::OpenOutbox:
    case F::EncryptFile:
    case F::DecryptFile:
    case F::CheckFile:
    case F::DeriveArgon2Keys:
    case F::OpenMlsClient:
    case F::MlsClientCreateGroup:
    case F::MlsClientNewKeyPackage:
    case F::MlsClientNewLastResortKeyPackage:
    case F::MlsClientDropHeldKeys:
        return true;
    default:
        return false;
    }
}

std::uint64_t handleOf(F function, const Bytes &args)
{
    Bytes reply = Dispatcher::run(std::int32_t(function), args);
    if (reply.empty() || reply[0] != 0)
        abort();
    WireReader reader(kiveta::core::ByteView(reply).subspan(1));
    return reader.readUint64();
}

std::uint64_t open(F function, const std::string &path)
{
    WireWriter args;
    args.writeText(path);
    args.writeBytes(Bytes(32, 0x42));
    return handleOf(function, args.bytes());
}

std::uint64_t openMlsClient(const std::string &path)
{
    WireWriter args;
    args.writeBytes(Bytes(16, 0x5A));
    args.writeText(path);
    args.writeBytes(Bytes(32, 0x42));
    return handleOf(F::OpenMlsClient, args.bytes());
}

struct Handles
{
    Handles()
    {
        folder = std::filesystem::temp_directory_path() /
                 ("kiveta_fuzz_" + std::to_string(randombytes_random()));
        std::filesystem::create_directories(folder);
        log = open(F::OpenMessageLog, (folder / "history_f.bin").string());
        outbox = open(F::OpenOutbox, (folder / "outbox_f.bin").string());
        client = openMlsClient((folder / "mls_state_f.bin").string());
    }
    ~Handles()
    {
        HandleRegistry::instance().release(HandleType::MessageLog, log);
        HandleRegistry::instance().release(HandleType::Outbox, outbox);
        HandleRegistry::instance().release(HandleType::MlsClient, client);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    std::uint64_t log;
    std::uint64_t outbox;
    std::uint64_t client;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Handles handles;
    if (size < 2)
        return 0;
    constexpr std::size_t kCount = std::size(iface::kFunctions);
    const iface::FunctionInfo &function = iface::kFunctions[data[0] % kCount];
    if (excluded(function.id))
        return 0;
    Bytes args;
    std::string_view kinds(function.arguments);
    if (data[1] & 1) {
        HandleType type = HandleType::MessageLog;
        std::uint64_t address = 0;
        if (kinds.starts_with("handle MessageLog")) {
            type = HandleType::MessageLog;
            address = handles.log;
        } else if (kinds.starts_with("handle Outbox")) {
            type = HandleType::Outbox;
            address = handles.outbox;
        } else if (kinds.starts_with("handle MlsClient")) {
            type = HandleType::MlsClient;
            address = handles.client;
        }
        if (address) {
            HandleRegistry::instance().retain(type, address);
            for (int i = 0; i < 8; ++i)
                args.push_back(std::uint8_t(address >> (8 * i)));
        }
    }
    args.insert(args.end(), data + 2, data + size);
    Dispatcher::run(function.id, args);
    return 0;
}
