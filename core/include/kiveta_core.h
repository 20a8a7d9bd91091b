/* C interface of the native core library kiveta_core.
 * Every call goes through kvc_dispatch and answers with one reply posted through the hook set
 * by kvc_set_post_function; kiveta_core.json describes the functions and their encodings. */
#ifndef KIVETA_CORE_H
#define KIVETA_CORE_H

#include <stdbool.h>
#include <stdint.h>

#if defined(_WIN32)
#define KVC_EXPORT __declspec(dllexport)
#else
#define KVC_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The message handed to the post function: valid only during that call, the host copies it. */
typedef struct KvcReply
{
    const uint8_t *data;
    int64_t length;
} KvcReply;

/* Returns true when the port took the reply, false for an unknown or closed port. */
typedef bool (*KvcPostFunction)(int64_t port, void *reply);
typedef void (*KvcShutdownFunction)(void *unused);

KVC_EXPORT void kvc_dispatch(int32_t functionId, int64_t replyPort, uint8_t *arguments,
                             int32_t capacity, int32_t length);
KVC_EXPORT uint8_t *kvc_buffer_alloc(int32_t capacity);
KVC_EXPORT uint8_t *kvc_buffer_resize(uint8_t *buffer, int32_t oldCapacity, int32_t newCapacity);
KVC_EXPORT int32_t kvc_content_hash(void);
KVC_EXPORT void kvc_set_post_function(KvcPostFunction post);
KVC_EXPORT intptr_t kvc_init_host_api(void *hostData);
KVC_EXPORT KvcShutdownFunction kvc_shutdown_callback(void);

KVC_EXPORT void kvc_mls_client_retain(void *address);
KVC_EXPORT void kvc_mls_client_release(void *address);
KVC_EXPORT void kvc_outbox_retain(void *address);
KVC_EXPORT void kvc_outbox_release(void *address);
KVC_EXPORT void kvc_message_log_retain(void *address);
KVC_EXPORT void kvc_message_log_release(void *address);

/* For tests: the strong count of a live handle of any type, 0 for an address that is not one. */
KVC_EXPORT int32_t kvc_strong_count(void *address);

/* The exports' types, for a host that looks them up by name. */
typedef void (*KvcDispatchExport)(int32_t, int64_t, uint8_t *, int32_t, int32_t);
typedef uint8_t *(*KvcBufferAllocExport)(int32_t);
typedef uint8_t *(*KvcBufferResizeExport)(uint8_t *, int32_t, int32_t);
typedef int32_t (*KvcContentHashExport)(void);
typedef void (*KvcSetPostFunctionExport)(KvcPostFunction);
typedef intptr_t (*KvcInitHostApiExport)(void *);
typedef KvcShutdownFunction (*KvcShutdownCallbackExport)(void);
typedef void (*KvcHandleCountExport)(void *);
typedef int32_t (*KvcStrongCountExport)(void *);

#ifdef __cplusplus
}
#endif

#endif
