/*
 * Pins the wire format byte for byte, in both directions, without the native library. The encoding
 * helper writes into a real CoreArgumentBuffer backed by malloc and realloc, and the decoding side
 * reads bytes given as hex. The resize log is shared by all tests, so a test that checks it clears
 * it before each measured encoding.
 */
#include "app/bridge/core_call.h"
#include "app/bridge/message_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace kiveta;

namespace {

// A stand-in for the library's allocator that records every resize.
std::vector<std::pair<std::int32_t, std::int32_t>> g_resizes;

std::uint8_t *testAlloc(std::int32_t capacity)
{
    return static_cast<std::uint8_t *>(std::malloc(std::size_t(capacity)));
}

std::uint8_t *testResize(std::uint8_t *buffer, std::int32_t oldCapacity, std::int32_t newCapacity)
{
    // The log shows when the buffer grows and to what size, which the finished bytes alone cannot
    // show.
    g_resizes.emplace_back(oldCapacity, newCapacity);
    return static_cast<std::uint8_t *>(std::realloc(buffer, std::size_t(newCapacity)));
}

NativeCoreExports testExports()
{
    // Only the two buffer functions are set, as encoding calls no others here.
    NativeCoreExports exports;
    exports.bufferAlloc = &testAlloc;
    exports.bufferResize = &testResize;
    return exports;
}

QByteArray fromHex(const char *hex)
{
    // fromHex skips characters that are not hex digits, so the bars between fields in the expected
    // strings are ignored as well.
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// Writes the values into an argument buffer and returns its bytes.
template<typename... T>
QByteArray encoded(const T &...values)
{
    const NativeCoreExports exports = testExports();
    CoreArgumentBuffer buffer(exports);
    (encodeValue(buffer, values), ...);
    const FinishedArguments finished = buffer.finish();
    QByteArray bytes(reinterpret_cast<const char *>(finished.data), finished.length);
    // finish hands the memory to the caller; free matches the malloc and realloc above.
    std::free(finished.data);
    return bytes;
}

template<typename T>
void expectWire(const T &value, const char *hex)
{
    SCOPED_TRACE(hex);
    EXPECT_EQ(encoded(value).toHex(), fromHex(hex).toHex());
    CoreReplyReader reader(fromHex(hex));
    EXPECT_EQ(decodeValue<T>(reader), value);
    // Nothing may be left over: a decoder that read too little would otherwise pass with the right
    // value.
    EXPECT_EQ(reader.remaining(), 0);
}

HandleArgument<MessageLog> handleAt(std::uint64_t address)
{
    // Encoding uses only the address, so the second member can stay empty.
    return {address, {}};
}

} // namespace

TEST(CoreWireCodecTest, EncodesAndDecodesEveryKindByteForByte)
{
    expectWire(std::int32_t(-2), "feffffff");
    // 2147483648 is 0x80000000, one above the largest int32, so it would show a signed conversion;
    // its lowest byte comes first.
    expectWire(std::uint32_t(2147483648u), "00000080");
    expectWire(std::int64_t(-1), "ffffffffffffffff");
    expectWire(std::uint64_t(18446744073709551615ull), "ffffffffffffffff");
    expectWire(std::uint64_t(5), "0500000000000000");
    expectWire(true, "01");
    expectWire(false, "00");
    expectWire(QByteArray(), "00000000");
    expectWire(QByteArray("\xaa\xbb"), "02000000 aabb");
    expectWire(QString(), "00000000");
    // The length counts UTF-8 bytes, not characters: 2 for the first and 4 for the second make 6.
    expectWire(QStringLiteral("é😀"), "06000000 c3a9 f09f9880");
    expectWire(QList<std::uint64_t>(), "00000000");
    expectWire(QList<std::uint64_t>{7, 9}, "02000000 0700000000000000 0900000000000000");
    expectWire(QStringList{QStringLiteral("g1|7")}, "01000000 04000000 67317c37");
    expectWire(std::optional<QByteArray>(), "00");
    expectWire(std::optional<QByteArray>(QByteArray("\x01")), "01 01000000 01");

    // Neighbouring fields get different values where possible, so two fields swapped in the
    // WireRecord order change the bytes.
    LogEntry entry{QStringLiteral("g"), 3, QString(), true, -1, false, QByteArray("{}"), true};
    expectWire(entry, "01000000 67 | 0300000000000000 | 00000000 | 01 | ffffffffffffffff | 00 |"
                      " 02000000 7b7d | 01");
    OutboxRecord record{QStringLiteral("i"), QStringLiteral("g"), 2, 2147483648u, 10,
                        QByteArray("p"),     QByteArray("c"),     0, false};
    expectWire(record, "01000000 69 | 01000000 67 | 0200000000000000 | 00000080 |"
                       " 0a00000000000000 | 01000000 70 | 01000000 63 | 00000000 | 00");
    LogPage page{QByteArray("\x09"), 1, {}};
    expectWire(page, "01000000 09 | 0100000000000000 | 00000000");
    expectWire(KeyEnvelopeContents{QByteArray("k"), std::nullopt}, "01000000 6b | 00");
    expectWire(QList<KeyPackageInput>{{QByteArray("a"), QByteArray("b")}},
               "01000000 | 01000000 61 | 01000000 62");
}

TEST(CoreWireCodecTest, GrowsTheLibraryBufferByTheWireRule)
{
    // The whole message is 8 + 4 + 2 = 14 bytes, so after growing to 16 no second resize may
    // appear.
    g_resizes.clear();
    // The worked example of MlsClient.epochOf: a handle, then the group id AA BB.
    EXPECT_EQ(encoded(handleAt(0x00007F0012345678ull), QByteArray("\xaa\xbb")).toHex(' '),
              QByteArray("78 56 34 12 00 7f 00 00 02 00 00 00 aa bb"));
    // The 8-byte write reaches the capacity of 8, so the buffer grows to 16 first.
    EXPECT_EQ(g_resizes, (std::vector<std::pair<std::int32_t, std::int32_t>>{{8, 16}}));

    g_resizes.clear();
    // Single bytes fill the buffer exactly; only the ninth needs room.
    encoded(true, true, true, true, true, true, true, true);
    EXPECT_TRUE(g_resizes.empty());
    encoded(true, true, true, true, true, true, true, true, true);
    EXPECT_EQ(g_resizes, (std::vector<std::pair<std::int32_t, std::int32_t>>{{8, 16}}));

    g_resizes.clear();
    // A write larger than twice the capacity grows to exactly what it needs.
    encoded(QByteArray(40, 'x'));
    // The 4-byte length fits the first 8 bytes; the data then needs 4 + 40 = 44, more than the
    // doubled 16.
    EXPECT_EQ(g_resizes, (std::vector<std::pair<std::int32_t, std::int32_t>>{{8, 44}}));

    const NativeCoreExports exports = testExports();
    CoreArgumentBuffer buffer(exports);
    // The first finish gives the buffer away, so a second one has nothing to hand out and must
    // throw.
    std::free(buffer.finish().data);
    EXPECT_THROW(buffer.finish(), NativeStateError);
}

TEST(CoreWireCodecTest, RefusesMalformedRepliesWithoutAPartialValue)
{
    // The second argument serves only to name the type to decode; its value is not used.
    const auto refuses = [](const char *hex, auto type) {
        SCOPED_TRACE(hex);
        CoreReplyReader reader(fromHex(hex));
        EXPECT_THROW(decodeValue<decltype(type)>(reader), CoreWireError);
    };
    refuses("010203", std::int32_t());
    refuses("01000000000000", std::uint64_t());
    refuses("", bool());
    refuses("ffffffff", QByteArray());
    refuses("05000000 aabb", QByteArray());
    refuses("02000000 c328", QString());         // a broken two-byte sequence
    refuses("03000000 eda080", QString());       // an encoded surrogate
    refuses("02000000 c0af", QString());         // an overlong form
    refuses("ffffffff", QList<std::uint64_t>()); // a negative count
    // The count is 2147483647 with one byte left. readCount refuses it before decodeValue reserves
    // room for the list.
    refuses("ffffff7f 00", QList<std::uint64_t>());
    refuses("01", std::optional<QByteArray>());
    // The bytes end after groupId and seq, so the error comes in the middle of a record and the
    // fields already read are dropped.
    refuses("01000000 67 0300000000000000", LogEntry());

    CoreReplyReader bom(fromHex("03000000 efbbbf 02"));
    EXPECT_EQ(decodeValue<QString>(bom), QString(QChar(0xFEFF))) << "a leading mark is text";
    EXPECT_TRUE(decodeValue<bool>(bom)) << "any non-zero byte is true";
}

TEST(CoreWireCodecTest, RefusesArgumentsTheWireCannotCarryBeforeAllocating)
{
    WireSizer sizer;
    encodeValue(sizer, QByteArray(16, 'x'));
    // 4 bytes of length plus 16 of data.
    EXPECT_EQ(sizer.total(), 20);
    // Eight shares of one 256 MiB array: 2 GiB on the wire, a quarter of it in memory.
    const QList<QByteArray> chunks(8, QByteArray(1 << 28, 'x'));
    WireSizer tooLarge;
    // The total would be 4 + 8 × (4 + 268435456) = 2147483684, above the int32 limit of
    // 2147483647. The sizer only adds up, so the refusal comes before a buffer exists.
    EXPECT_THROW(encodeValue(tooLarge, chunks), CoreBridgeError);
}
