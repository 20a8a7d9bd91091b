// The C exports of the library.
#include "kiveta_core.h"

#include "api/dispatcher.h"
#include "api/handle_registry.h"
#include "base/panic_log.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>

using kiveta::core::Dispatcher;
using kiveta::core::HandleRegistry;
using kiveta::core::HandleType;

namespace {

// Gives the same 64-bit number that HandleRegistry::add derives from the object's pointer, so an
// address from the host can be looked up without being dereferenced.
std::uint64_t addressOf(void *address)
{
    return std::uint64_t(reinterpret_cast<std::uintptr_t>(address));
}

// The exports built on this return void, so a refused retain cannot be reported to the host
// directly. It changes no count and leaves a text in the PanicLog instead.
void retain(HandleType type, void *address)
{
    if (!HandleRegistry::instance().retain(type, addressOf(address)))
        kiveta::core::PanicLog::instance().record(
            std::string("retain of an address that is not a live ") +
            kiveta::core::handleTypeName(type) + " handle");
}

void release(HandleType type, void *address)
{
    if (!HandleRegistry::instance().release(type, addressOf(address)))
        kiveta::core::PanicLog::instance().record(
            std::string("release of an address that is not a live ") +
            kiveta::core::handleTypeName(type) + " handle");
}

// The unused parameter is there to fit the KvcShutdownFunction type that kvc_shutdown_callback
// returns.
void shutdownCore(void *)
{
    Dispatcher::instance().shutdown();
}

} // namespace

extern "C" {

void kvc_dispatch(int32_t functionId, int64_t replyPort, uint8_t *arguments, int32_t capacity,
                  int32_t length)
{
    Dispatcher::instance().dispatch(functionId, replyPort, arguments, capacity, length);
}

uint8_t *kvc_buffer_alloc(int32_t capacity)
{
    if (capacity < 0)
        return nullptr;
    // malloc(0) may return null, which the host could not tell from a failed allocation, so a
    // capacity of 0 asks for 1 byte.
    return static_cast<uint8_t *>(std::malloc(capacity > 0 ? std::size_t(capacity) : 1));
}

uint8_t *kvc_buffer_resize(uint8_t *buffer, int32_t oldCapacity, int32_t newCapacity)
{
    // A null buffer is accepted only with an old capacity of 0 and then acts as a plain
    // allocation. Whenever null is returned, the old buffer is untouched and still belongs to the
    // caller.
    if (oldCapacity < 0 || newCapacity < 0 || (!buffer && oldCapacity > 0))
        return nullptr;
    // A fresh buffer rather than realloc, so the old contents can be wiped before release.
    auto *grown =
        static_cast<uint8_t *>(std::malloc(newCapacity > 0 ? std::size_t(newCapacity) : 1));
    if (!grown)
        return nullptr;
    if (buffer) {
        // The smaller capacity wins: both 16 to 64 and 64 to 16 copy 16 bytes. When growing, the
        // bytes after them are uninitialised.
        std::size_t kept = std::size_t(oldCapacity < newCapacity ? oldCapacity : newCapacity);
        std::memcpy(grown, buffer, kept);
        // Wipes the whole old capacity rather than the kept part, so the tail cut off by shrinking
        // is cleared too.
        sodium_memzero(buffer, std::size_t(oldCapacity));
        std::free(buffer);
    }
    return grown;
}

void kvc_set_post_function(KvcPostFunction post)
{
    Dispatcher::instance().setPostFunction(post);
}

intptr_t kvc_init_host_api(void *)
{
    return 0;
}

KvcShutdownFunction kvc_shutdown_callback(void)
{
    return &shutdownCore;
}

void kvc_mls_client_retain(void *address)
{
    retain(HandleType::MlsClient, address);
}

void kvc_mls_client_release(void *address)
{
    release(HandleType::MlsClient, address);
}

void kvc_outbox_retain(void *address)
{
    retain(HandleType::Outbox, address);
}

void kvc_outbox_release(void *address)
{
    release(HandleType::Outbox, address);
}

void kvc_message_log_retain(void *address)
{
    retain(HandleType::MessageLog, address);
}

void kvc_message_log_release(void *address)
{
    release(HandleType::MessageLog, address);
}

int32_t kvc_strong_count(void *address)
{
    return HandleRegistry::instance().strongCount(addressOf(address));
}

} // extern "C"
