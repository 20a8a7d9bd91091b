// The program kiveta_secret_reader, which kiveta starts before anything else: reads every entry
// of one secure-storage service and writes the answer to descriptor 3. Run as
//   kiveta_secret_reader <parent pid> <service>
// It ends with its parent and writes nothing else anywhere.

#include "host/linux/secret_read_ahead.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

using kiveta::host::SecretAnswer;
using kiveta::host::SecretAnswerKind;
using kiveta::host::SecretEntry;

// libsecret's and GLib's types as their interfaces lay them out, so that no development headers
// are needed: libsecret is opened at run time, as the storage library itself opens it.
struct SchemaAttribute
{
    const char *name;
    int type;
};

struct Schema
{
    const char *name;
    int flags;
    SchemaAttribute attributes[32];
    int reserved;
    void *reserved1, *reserved2, *reserved3, *reserved4, *reserved5, *reserved6, *reserved7;
};

struct GlibError
{
    std::uint32_t domain;
    int code;
    char *message;
};

constexpr int kDontMatchName = 1 << 1; // SECRET_SCHEMA_DONT_MATCH_NAME
constexpr int kStringAttribute = 0;    // SECRET_SCHEMA_ATTRIBUTE_STRING
// SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS: every matching entry,
// unlocked and with its secret, as the storage library's own lookup takes one.
constexpr int kSearchFlags = (1 << 1) | (1 << 2) | (1 << 3);
constexpr int kIsLocked = 2; // SECRET_ERROR_IS_LOCKED

struct GlibList
{
    void *data;
    GlibList *next;
    GlibList *previous;
};

using SearchSync = GlibList *(*)(const Schema *schema, int flags, void *cancellable,
                                 GlibError **error, ...);
using Attributes = void *(*)(void *retrievable);
using RetrieveSecret = void *(*)(void *retrievable, void *cancellable, GlibError **error);
using ValueBytes = const char *(*)(void *value, std::size_t *length);
using UnrefValue = void (*)(void *value);
using ErrorQuark = std::uint32_t (*)();
using FreeError = void (*)(GlibError *error);
using TableLookup = const char *(*)(void *table, const void *key);
using UnrefTable = void (*)(void *table);
using FreeList = void (*)(GlibList *list, void (*freeItem)(void *item));
using UnrefObject = void (*)(void *object);
using DecodeBase64 = unsigned char *(*)(const char *text, std::size_t *length);
using FreeMemory = void (*)(void *memory);

template<typename Function>
Function bound(void *library, const char *name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

struct Secret
{
    void *library = nullptr;
    SearchSync search = nullptr;
    Attributes attributes = nullptr;
    RetrieveSecret retrieve = nullptr;
    ValueBytes valueBytes = nullptr;
    UnrefValue unrefValue = nullptr;
    ErrorQuark errorQuark = nullptr;
    FreeError freeError = nullptr;
    TableLookup lookup = nullptr;
    UnrefTable unrefTable = nullptr;
    FreeList freeList = nullptr;
    UnrefObject unrefObject = nullptr;
    DecodeBase64 decodeBase64 = nullptr;
    FreeMemory freeMemory = nullptr;

    bool load()
    {
        library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        search = bound<SearchSync>(library, "secret_password_search_sync");
        attributes = bound<Attributes>(library, "secret_retrievable_get_attributes");
        retrieve = bound<RetrieveSecret>(library, "secret_retrievable_retrieve_secret_sync");
        valueBytes = bound<ValueBytes>(library, "secret_value_get");
        unrefValue = bound<UnrefValue>(library, "secret_value_unref");
        errorQuark = bound<ErrorQuark>(library, "secret_error_get_quark");
        freeError = bound<FreeError>(library, "g_error_free");
        lookup = bound<TableLookup>(library, "g_hash_table_lookup");
        unrefTable = bound<UnrefTable>(library, "g_hash_table_unref");
        freeList = bound<FreeList>(library, "g_list_free_full");
        unrefObject = bound<UnrefObject>(library, "g_object_unref");
        decodeBase64 = bound<DecodeBase64>(library, "g_base64_decode");
        freeMemory = bound<FreeMemory>(library, "g_free");
        return search && attributes && retrieve && valueBytes && unrefValue && errorQuark &&
               freeError && lookup && unrefTable && freeList && unrefObject && decodeBase64 &&
               freeMemory;
    }

    SecretAnswer failure(GlibError *error) const
    {
        SecretAnswer answer;
        answer.kind = error->domain == errorQuark() && error->code == kIsLocked
                          ? SecretAnswerKind::locked
                          : SecretAnswerKind::failed;
        answer.message = error->message ? error->message : "";
        freeError(error);
        return answer;
    }
};

std::string attribute(const Secret &secret, void *table, const char *name)
{
    const char *value = secret.lookup(table, name);
    return value ? value : "";
}

// Every entry of `service` as the storage library reads them: an entry is a key ("user") with
// its text ("plaintext") or its bytes in base64 ("base64"), the text taken first.
SecretAnswer readService(const std::string &service)
{
    Secret secret;
    if (!secret.load())
        return {SecretAnswerKind::failed, {}, "libsecret-1.so.0 cannot be used"};
    Schema schema{};
    schema.name = "org.qt.keychain";
    schema.flags = kDontMatchName;
    schema.attributes[0] = {"user", kStringAttribute};
    schema.attributes[1] = {"server", kStringAttribute};
    schema.attributes[2] = {"type", kStringAttribute};
    GlibError *error = nullptr;
    GlibList *found = secret.search(&schema, kSearchFlags, nullptr, &error, "server",
                                    service.c_str(), static_cast<char *>(nullptr));
    if (error)
        return secret.failure(error);

    SecretAnswer answer{SecretAnswerKind::entries, {}, {}};
    // Binary forms go after every text form: the first entry under a key is the one read.
    SecretAnswer binary;
    for (GlibList *item = found; item; item = item->next) {
        void *table = secret.attributes(item->data);
        const std::string key = attribute(secret, table, "user");
        const std::string type = attribute(secret, table, "type");
        secret.unrefTable(table);
        if (type != "plaintext" && type != "base64")
            continue;
        void *value = secret.retrieve(item->data, nullptr, &error);
        // An entry that cannot be read (one left locked gives no secret and no error) fails the
        // whole read: an entry missing from the answer would read as absent.
        if (error || !value) {
            secret.freeList(found, secret.unrefObject);
            answer.wipe();
            binary.wipe();
            if (error)
                return secret.failure(error);
            return {SecretAnswerKind::locked, {}, "an entry of the service stays locked"};
        }
        std::size_t length = 0;
        const char *bytes = secret.valueBytes(value, &length);
        SecretEntry entry{key, std::string(bytes, length)};
        secret.unrefValue(value);
        if (type == "plaintext") {
            answer.entries.push_back(std::move(entry));
            continue;
        }
        unsigned char *decoded = secret.decodeBase64(entry.text.c_str(), &length);
        std::fill(entry.text.begin(), entry.text.end(), '\0');
        entry.text.assign(reinterpret_cast<const char *>(decoded), length);
        std::fill(decoded, decoded + length, 0);
        secret.freeMemory(decoded);
        binary.entries.push_back(std::move(entry));
    }
    secret.freeList(found, secret.unrefObject);
    std::move(binary.entries.begin(), binary.entries.end(), std::back_inserter(answer.entries));
    return answer;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    // Ends with the program that started it, whatever the lookup is waiting for.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != pid_t(std::atol(argv[1])))
        return 0;
    SecretAnswer answer = readService(argv[2]);
    std::string record = kiveta::host::encodeSecretAnswer(answer);
    answer.wipe();
    std::size_t written = 0;
    while (written < record.size()) {
        const ssize_t step = write(kiveta::host::kSecretAnswerFd, record.data() + written,
                                   record.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            break;
        written += std::size_t(step);
    }
    std::memset(record.data(), 0, record.size());
    return 0;
}
