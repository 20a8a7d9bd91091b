#pragma once
// The argument bytes of one call, written straight into memory of the native core's allocator
// so handing them to the dispatcher copies nothing. Starts at 8 bytes and grows by doubling.

#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace kiveta {

struct NativeCoreExports;

// What the dispatcher receives; from then on the memory is the library's.
struct FinishedArguments
{
    std::uint8_t *data = nullptr;
    std::int32_t capacity = 0;
    std::int32_t length = 0;
};

class CoreArgumentBuffer
{
public:
    static constexpr std::int32_t kInitialCapacity = 8;

    // Allocates through the library. Callers check the arguments' size first (WireSizer), so no
    // write can fail once the buffer exists: the library offers no way to free an unsent buffer.
    explicit CoreArgumentBuffer(const NativeCoreExports &exports);
    CoreArgumentBuffer(const CoreArgumentBuffer &) = delete;
    CoreArgumentBuffer &operator=(const CoreArgumentBuffer &) = delete;

    void writeInt32(std::int32_t value);
    void writeUint32(std::uint32_t value);
    void writeInt64(std::int64_t value);
    void writeUint64(std::uint64_t value);
    void writeBool(bool value);
    void writeBytes(QByteArrayView bytes);
    void writeText(const QString &text);
    void writeCount(qsizetype count);

    const std::uint8_t *data() const { return m_data; }
    std::int32_t capacity() const { return m_capacity; }
    std::int32_t length() const { return m_length; }
    // Hands the memory over and forgets it; a second finish is a NativeStateError.
    FinishedArguments finish();

private:
    void writeFixed(const void *bytes, std::int32_t size);
    void reserve(std::int64_t size);
    void resize(std::int64_t capacity);

    const NativeCoreExports &m_exports;
    std::uint8_t *m_data = nullptr;
    std::int32_t m_capacity = 0;
    std::int32_t m_length = 0;
    bool m_finished = false;
};

// Walks the arguments before anything is allocated and refuses what the int32 lengths and
// positions of the wire cannot carry. Text is counted at its largest UTF-8 size (3 bytes per
// UTF-16 code unit), so the real write never comes out longer.
class WireSizer
{
public:
    void writeInt32(std::int32_t) { add(4); }
    void writeUint32(std::uint32_t) { add(4); }
    void writeInt64(std::int64_t) { add(8); }
    void writeUint64(std::uint64_t) { add(8); }
    void writeBool(bool) { add(1); }
    void writeBytes(QByteArrayView bytes);
    void writeText(const QString &text);
    void writeCount(qsizetype count);

    std::int64_t total() const { return m_total; }

private:
    void add(std::int64_t size);

    std::int64_t m_total = 0;
};

} // namespace kiveta
