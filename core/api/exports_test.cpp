/*
 * Loads the built shared library with dlopen, as a host process would, and checks what it exports.
 * The interface hash is computed afresh from the interface file, compared with the constant in the
 * header and then with the value the library reports. A second library, built as a mismatch
 * variant, has to report a different hash.
 */
#include "kiveta_core.h"
#include "kiveta_core_interface.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sodium.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace iface = kiveta::core_interface;

// The content hash the bridge compares: SHA-256 over the interface file with LF line ends, its
// first 4 bytes read as a little-endian int32.
std::int32_t hashOfInterfaceFile()
{
    // Binary mode keeps the line ends as they are stored, so the loop below is the only place that
    // changes them.
    std::ifstream in(KIVETA_CORE_INTERFACE_FILE, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    // Erasing one character at the match removes the CR and keeps the LF, so "a\r\nb" becomes
    // "a\nb".
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 1);
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(text.data()), text.size());
    // Digest bytes 01 02 03 04 give 0x04030201. Each byte is widened to unsigned first, because
    // shifting a promoted int left by 24 could reach the sign bit.
    return std::int32_t(std::uint32_t(digest[0]) | std::uint32_t(digest[1]) << 8 |
                        std::uint32_t(digest[2]) << 16 | std::uint32_t(digest[3]) << 24);
}

class SharedLibrary
{
public:
    // RTLD_NOW resolves undefined functions at load time, so a missing one fails the loaded()
    // check and not some later call.
    explicit SharedLibrary(const char *path)
        : m_handle(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {}
    ~SharedLibrary()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    bool loaded() const { return m_handle != nullptr; }
    void *symbol(const char *name) const { return dlsym(m_handle, name); }
    std::int32_t contentHash() const
    {
        // A missing export yields 0, so 0 stands for "no hash" in the tests.
        auto hash = reinterpret_cast<KvcContentHashExport>(symbol("kvc_content_hash"));
        return hash ? hash() : 0;
    }

private:
    void *m_handle;
};

TEST(SharedLibraryTest, ExportsEveryEntryPointAndTheInterfaceHash)
{
    // Checked first, since every later hash comparison relies on this constant.
    ASSERT_EQ(iface::kContentHash, hashOfInterfaceFile());
    SharedLibrary library(KIVETA_CORE_LIBRARY);
    ASSERT_TRUE(library.loaded()) << dlerror();
    for (const char *name : {"kvc_dispatch", "kvc_buffer_alloc", "kvc_buffer_resize",
                             "kvc_content_hash", "kvc_set_post_function", "kvc_init_host_api",
                             "kvc_shutdown_callback", "kvc_strong_count"})
        EXPECT_NE(library.symbol(name), nullptr) << name;
    for (const auto &type : iface::kHandleTypes) {
        EXPECT_NE(library.symbol(type.retainExport), nullptr) << type.retainExport;
        EXPECT_NE(library.symbol(type.releaseExport), nullptr) << type.releaseExport;
    }
    // Only the C interface is exported.
    EXPECT_EQ(library.symbol("_ZN6kiveta4core10Dispatcher8instanceEv"), nullptr);
    EXPECT_EQ(library.contentHash(), iface::kContentHash);
}

TEST(SharedLibraryTest, MismatchVariantHasAnotherHash)
{
    SharedLibrary mismatch(KIVETA_CORE_MISMATCH_LIBRARY);
    ASSERT_TRUE(mismatch.loaded()) << dlerror();
    EXPECT_NE(mismatch.contentHash(), iface::kContentHash);
    // Without this check a library lacking the export would pass the inequality above with its 0.
    EXPECT_NE(mismatch.contentHash(), 0);
}

} // namespace
