/*
 * Encrypts and decrypts files as a libsodium secretstream: four magic bytes, the stream header,
 * then sealed chunks, full-sized except possibly the last, which carries the final tag. Output
 * goes through PendingFile, so the target path is replaced only after the whole stream has been
 * accepted. decrypt takes a complete file in one call. decryptPart follows a file that is still
 * arriving and hands its position and stream state back as bytes for the next call. Failures it
 * detects are thrown as CoreFailure.
 */
#include "crypto/file_cipher.h"

#include "base/core_failure.h"
#include "crypto/secret_bytes.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

namespace kiveta::core {

namespace {

constexpr char kMagic[4] = {'K', 'V', 'F', '1'};
// Sealing adds a fixed 17 bytes to a chunk, so a full chunk has one known size on disk and chunk
// boundaries can be computed from an offset.
constexpr std::size_t kSealedChunkBytes =
    FileCipher::kChunkBytes + crypto_secretstream_xchacha20poly1305_ABYTES;

struct FileCloser
{
    // Drops the result of fclose, which is why commit and keep close a written file themselves.
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openFile(const std::string &path, const char *mode, const char *what)
{
    File file(std::fopen(path.c_str(), mode));
    if (!file)
        throw CoreFailure(std::string("cannot open the ") + what + " file");
    return file;
}

constexpr std::size_t kStartBytes =
    sizeof kMagic + crypto_secretstream_xchacha20poly1305_HEADERBYTES;
using StreamState = crypto_secretstream_xchacha20poly1305_state;

// Writes into "<target>.tmp"; the temporary is removed unless commit() renamed it or keep()
// leaves it for a later call to continue.
class PendingFile
{
public:
    explicit PendingFile(const std::string &target)
        : m_target(target)
        , m_temporary(target + ".tmp")
        , m_file(openFile(m_temporary, "wb", "target"))
    {}
    // Continues the temporary an earlier call kept, cut back to `length` bytes.
    PendingFile(const std::string &target, std::uintmax_t length)
        : m_target(target)
        , m_temporary(target + ".tmp")
    {
        // A call that ended abruptly may have written chunks past the last resume point; cutting
        // them off makes the output match the stream state again. A temporary that no longer
        // exists fails here too.
        std::error_code error;
        std::filesystem::resize_file(m_temporary, length, error);
        if (error)
            throw CoreFailure("cannot open the target file");
        // Append mode goes on after the kept bytes, where "wb" would empty the file.
        m_file = openFile(m_temporary, "ab", "target");
    }
    ~PendingFile()
    {
        // Closed before the removal, since some platforms refuse to delete an open file.
        m_file.reset();
        if (!m_committed) {
            std::error_code ignored;
            std::filesystem::remove(m_temporary, ignored);
        }
    }
    void write(const std::uint8_t *data, std::size_t size)
    {
        if (size > 0 && std::fwrite(data, 1, size, m_file.get()) != size)
            throw CoreFailure("cannot write the target file");
    }
    void commit()
    {
        // fclose flushes what is still buffered, so a full disk may show only here, and it must
        // show before the rename. release() gives up the pointer first, so the destructor cannot
        // close the file a second time.
        if (std::fclose(m_file.release()) != 0)
            throw CoreFailure("cannot write the target file");
        std::error_code error;
        std::filesystem::rename(m_temporary, m_target, error);
        if (error)
            throw CoreFailure("cannot move the target file into place");
        m_committed = true;
    }
    void keep()
    {
        if (std::fclose(m_file.release()) != 0)
            throw CoreFailure("cannot write the target file");
        // Here the flag only tells the destructor to leave the temporary alone; nothing has been
        // renamed.
        m_committed = true;
    }

private:
    std::string m_target;
    std::string m_temporary;
    File m_file;
    bool m_committed = false;
};

std::size_t readUpTo(std::FILE *file, std::uint8_t *buffer, std::size_t size)
{
    std::size_t total = std::fread(buffer, 1, size, file);
    // A short count is normal at the end of the file; ferror tells it from a failed read, so
    // callers may take a short count as the end.
    if (total < size && std::ferror(file))
        throw CoreFailure("cannot read the source file");
    return total;
}

// Where a part decryption stands: the offset in the encrypted file, then the stream state.
struct ResumePoint
{
    std::int64_t offset = 0;
    StreamState state{};

    static ResumePoint read(ByteView bytes)
    {
        ResumePoint point;
        // The bytes are a plain memory copy, so only their length can be checked here; decryptPart
        // checks the offset. They are usable only where the state has the same layout.
        if (bytes.size() != sizeof point.offset + sizeof point.state)
            throw CoreFailure("not a resume point of this file");
        std::memcpy(&point.offset, bytes.data(), sizeof point.offset);
        std::memcpy(&point.state, bytes.data() + sizeof point.offset, sizeof point.state);
        return point;
    }
    Bytes bytes() const
    {
        Bytes out(sizeof offset + sizeof state);
        std::memcpy(out.data(), &offset, sizeof offset);
        std::memcpy(out.data() + sizeof offset, &state, sizeof state);
        return out;
    }
    // The state contains the stream's key, so each copy of a point is wiped when it goes.
    ~ResumePoint() { sodium_memzero(&state, sizeof state); }
};

} // namespace

// The fresh random key is not stored in the target: the caller must keep the returned one, or the
// file can never be opened.
Bytes FileCipher::encrypt(const std::string &sourcePath, const std::string &targetPath)
{
    File source = openFile(sourcePath, "rb", "source");
    PendingFile target(targetPath);

    SecretBytes key(kKeyBytes);
    crypto_secretstream_xchacha20poly1305_keygen(key.data());
    crypto_secretstream_xchacha20poly1305_state state;
    std::uint8_t header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
    crypto_secretstream_xchacha20poly1305_init_push(&state, header, key.data());
    target.write(reinterpret_cast<const std::uint8_t *>(kMagic), sizeof kMagic);
    target.write(header, sizeof header);

    SecretBytes buffers(2 * kChunkBytes);
    std::uint8_t *current = buffers.data();
    std::uint8_t *ahead = buffers.data() + kChunkBytes;
    Bytes sealed(kSealedChunkBytes);
    // Reading one chunk ahead tells which chunk is the last, so it carries the final tag.
    std::size_t size = readUpTo(source.get(), current, kChunkBytes);
    for (;;) {
        // A short chunk already means the end, so nothing more is read. A source of exactly two
        // chunks reads both, then 0 bytes, and the full second chunk becomes the last. An empty
        // source still gives one sealed chunk, of 17 bytes.
        std::size_t aheadSize =
            size == kChunkBytes ? readUpTo(source.get(), ahead, kChunkBytes) : 0;
        bool last = aheadSize == 0;
        unsigned long long sealedSize = 0;
        crypto_secretstream_xchacha20poly1305_push(
            &state, sealed.data(), &sealedSize, current, size, nullptr, 0,
            last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
        target.write(sealed.data(), std::size_t(sealedSize));
        if (last)
            break;
        // The chunk read ahead becomes the current one without copying, and its old partner is
        // free for the next read.
        std::swap(current, ahead);
        size = aheadSize;
    }
    sodium_memzero(&state, sizeof state);
    target.commit();
    return key.copy();
}

void FileCipher::decrypt(const std::string &encryptedPath, const std::string &plainPath,
                         ByteView key)
{
    // The library gets a bare pointer and reads 32 bytes from it, so the length has to be checked
    // first.
    if (key.size() != kKeyBytes)
        throw CoreFailure("file key must be 32 bytes");
    File source = openFile(encryptedPath, "rb", "encrypted");
    std::uint8_t start[sizeof kMagic + crypto_secretstream_xchacha20poly1305_HEADERBYTES];
    if (readUpTo(source.get(), start, sizeof start) != sizeof start ||
        std::memcmp(start, kMagic, sizeof kMagic) != 0)
        throw CoreFailure("not an encrypted attachment file");

    PendingFile target(plainPath);
    crypto_secretstream_xchacha20poly1305_state state;
    if (crypto_secretstream_xchacha20poly1305_init_pull(&state, start + sizeof kMagic,
                                                        key.data()) != 0)
        throw CoreFailure("not an encrypted attachment file");

    Bytes sealed(kSealedChunkBytes);
    SecretBytes plain(kChunkBytes);
    bool finished = false;
    while (!finished) {
        std::size_t size = readUpTo(source.get(), sealed.data(), kSealedChunkBytes);
        unsigned long long plainSize = 0;
        unsigned char tag = 0;
        // Checks the chunk and its place in the stream, so changed, dropped or reordered chunks
        // fail here, as does a wrong key. A file cut exactly between two chunks gives an empty
        // read, which fails here as well and not as truncated.
        if (crypto_secretstream_xchacha20poly1305_pull(&state, plain.data(), &plainSize, &tag,
                                                       sealed.data(), size, nullptr, 0) != 0) {
            sodium_memzero(&state, sizeof state);
            throw CoreFailure("the attachment file does not open with this key or is damaged");
        }
        finished = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
        if (!finished && size < kSealedChunkBytes) {
            sodium_memzero(&state, sizeof state);
            throw CoreFailure("the attachment file is truncated");
        }
        target.write(plain.data(), std::size_t(plainSize));
    }
    sodium_memzero(&state, sizeof state);
    std::uint8_t extra;
    // Matters when the final chunk is full-sized, as bytes after it would go unread. After a
    // shorter final chunk, extra bytes are read along with it and fail the pull.
    if (std::fread(&extra, 1, 1, source.get()) != 0)
        throw CoreFailure("the attachment file has data after its end");
    target.commit();
}

std::int64_t FileCipher::encryptedSize(std::int64_t plainSize)
{
    const std::int64_t chunk = std::int64_t(kChunkBytes);
    // Rounds up, with at least one chunk because an empty file has one too. A plain size of
    // kChunkBytes + 1 gives 2 chunks, so 28 + 34 bytes are added; a size of 0 gives 45 in all.
    const std::int64_t chunks = std::max<std::int64_t>(1, (plainSize + chunk - 1) / chunk);
    return std::int64_t(kStartBytes) + plainSize +
           chunks * std::int64_t(crypto_secretstream_xchacha20poly1305_ABYTES);
}

// Returns empty bytes once the file is complete and in place, otherwise the resume point for the
// next call. `available` counts the bytes that have arrived from the start of the file without a
// gap, `total` its final size. A throw after the temporary is open removes it, so earlier resume
// points no longer work and the caller starts over with an empty one.
Bytes FileCipher::decryptPart(const std::string &encryptedPath, const std::string &plainPath,
                              ByteView key, ByteView resume, std::int64_t available,
                              std::int64_t total)
{
    if (key.size() != kKeyBytes)
        throw CoreFailure("file key must be 32 bytes");
    if (total < encryptedSize(0) || available < 0 || available > total)
        throw CoreFailure("the sizes do not describe an encrypted attachment file");
    const auto sealedSize = std::int64_t(kSealedChunkBytes);
    ResumePoint point = resume.empty() ? ResumePoint() : ResumePoint::read(resume);
    // A point past the start must lie on a chunk boundary before the end, so that the loop below
    // has at least one byte to open.
    if (point.offset != 0 && (point.offset < std::int64_t(kStartBytes) || point.offset >= total ||
                              (point.offset - std::int64_t(kStartBytes)) % sealedSize != 0))
        throw CoreFailure("not a resume point of this file");
    // Returns before either file is touched; a point with offset 0 makes the next call begin
    // afresh.
    if (point.offset == 0 && available < std::int64_t(kStartBytes))
        return point.bytes();

    File source = openFile(encryptedPath, "rb", "encrypted");
    std::optional<PendingFile> target;
    if (point.offset == 0) {
        std::uint8_t start[kStartBytes];
        if (readUpTo(source.get(), start, sizeof start) != sizeof start ||
            std::memcmp(start, kMagic, sizeof kMagic) != 0)
            throw CoreFailure("not an encrypted attachment file");
        target.emplace(plainPath);
        if (crypto_secretstream_xchacha20poly1305_init_pull(&point.state, start + sizeof kMagic,
                                                            key.data()) != 0)
            throw CoreFailure("not an encrypted attachment file");
        point.offset = std::int64_t(kStartBytes);
    } else {
        // After three opened chunks the offset is 28 + 3 * sealedSize, so the temporary is cut to
        // 3 * kChunkBytes.
        const std::int64_t chunksDone = (point.offset - std::int64_t(kStartBytes)) / sealedSize;
        if (fseeko(source.get(), off_t(point.offset), SEEK_SET) != 0)
            throw CoreFailure("the attachment file is truncated");
        target.emplace(plainPath, std::uintmax_t(chunksDone) * kChunkBytes);
    }

    Bytes sealed(kSealedChunkBytes);
    SecretBytes plain(kChunkBytes);
    for (;;) {
        // Near the end the chunk is whatever remains of the total: with 1000 bytes left, size is
        // 1000.
        const std::int64_t size = std::min(sealedSize, total - point.offset);
        // Only whole chunks: the last one is whole once everything has arrived.
        if (point.offset + size > available)
            break;
        if (readUpTo(source.get(), sealed.data(), std::size_t(size)) != std::size_t(size))
            throw CoreFailure("the attachment file is truncated");
        unsigned long long plainSize = 0;
        unsigned char tag = 0;
        if (crypto_secretstream_xchacha20poly1305_pull(&point.state, plain.data(), &plainSize, &tag,
                                                       sealed.data(), std::size_t(size), nullptr,
                                                       0) != 0)
            throw CoreFailure("the attachment file does not open with this key or is damaged");
        target->write(plain.data(), std::size_t(plainSize));
        point.offset += size;
        const bool final = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
        // The final tag and the last byte must come together. A tag before the total means
        // trailing data, and reaching the total without one means chunks are missing; this also
        // keeps the loop from going round with nothing left to read.
        if (final != (point.offset == total))
            throw CoreFailure(final ? "the attachment file has data after its end"
                                    : "the attachment file is truncated");
        if (final) {
            target->commit();
            return {};
        }
    }
    // Comes before the return, so that a failed flush throws and no resume point is handed out for
    // bytes that were not written.
    target->keep();
    return point.bytes();
}

} // namespace kiveta::core
