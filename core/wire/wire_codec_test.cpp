/*
 * Pins the wire format with hex strings. Encoding cases pair a closure with its expected text:
 * running the closure encodes a value, checks that it decodes back to an equal one in most cases,
 * and returns the hex to compare. Refusal cases go the other way, turning hex into bytes and
 * expecting the decoder to throw WireError. A separate test covers the reader's leniency about
 * boolean bytes.
 */
#include "base/core_failure.h"
#include "wire/records.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace kiveta::core {
namespace {

std::string hex(const Bytes &bytes)
{
    static const char *kDigits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t byte : bytes) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

// Takes two digits at a time, so "0c00" gives 0x0C, 0x00; empty text gives an empty buffer, and an
// odd last digit is ignored.
Bytes unhex(const std::string &text)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(std::uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

template<typename T>
std::function<std::string()> roundTrip(T value)
{
    // The value is captured by copy because the closure runs later, in the test's loop, when the
    // parameter is gone.
    return [value] {
        Bytes encoded = encodeToBytes(value);
        // EXPECT_EQ rather than ASSERT_EQ: the fatal form returns void, which a lambda returning a
        // string cannot do.
        EXPECT_EQ(decodeFromBytes<T>(encoded), value);
        return hex(encoded);
    };
}

struct EncodeCase
{
    const char *name;
    std::function<std::string()> encode;
    const char *expected;
};

TEST(WireCodec, EncodesEveryValueKindByteForByte)
{
    LogEntry entry{"g", 7, "", true, -1, false, Bytes{0x7B, 0x7D}, false};
    OutboxRecord record{"ab", "g", 1, 0x80000000u, 2, {}, {0xCC}, 0, true};
    // Numbers are little-endian, so 2^31 ends in 80. Lengths and counts are four bytes and count
    // bytes, not characters: the six Cyrillic letters take two bytes each, giving 0c. Records are
    // their fields in order, with no tag or padding between them.
    const EncodeCase cases[] = {
        {"int32 -2", roundTrip(std::int32_t(-2)), "feffffff"},
        {"uint32 2^31", roundTrip(std::uint32_t(0x80000000u)), "00000080"},
        {"int64 -1", roundTrip(std::int64_t(-1)), "ffffffffffffffff"},
        {"uint64 max", roundTrip(std::numeric_limits<std::uint64_t>::max()), "ffffffffffffffff"},
        {"uint64 5", roundTrip(std::uint64_t(5)), "0500000000000000"},
        {"bool true", roundTrip(true), "01"},
        {"bool false", roundTrip(false), "00"},
        {"empty bytes", roundTrip(Bytes{}), "00000000"},
        {"bytes", roundTrip(Bytes{0xAA, 0xBB}), "02000000aabb"},
        {"empty text", roundTrip(std::string()), "00000000"},
        {"text", roundTrip(std::string("группа")), "0c000000d0b3d180d183d0bfd0bfd0b0"},
        {"empty list", roundTrip(std::vector<std::uint64_t>{}), "00000000"},
        {"list", roundTrip(std::vector<std::uint64_t>{1, 2}),
         "0200000001000000000000000200000000000000"},
        {"text list", roundTrip(std::vector<std::string>{"a", ""}), "02000000010000006100000000"},
        {"absent optional", roundTrip(std::optional<Bytes>{}), "00"},
        {"present optional", roundTrip(std::optional<Bytes>{Bytes{0x01}}), "010100000001"},
        {"error member", roundTrip(iface::PasswordKeyError::BadEnvelope), "02000000"},
        {"LogEntry", roundTrip(entry),
         "0100000067"
         "0700000000000000"
         "00000000"
         "01"
         "ffffffffffffffff"
         "00"
         "020000007b7d"
         "00"},
        {"OutboxRecord", roundTrip(record),
         "020000006162"
         "0100000067"
         "0100000000000000"
         "00000080"
         "0200000000000000"
         "00000000"
         "01000000cc"
         "00000000"
         "01"},
        {"handle result",
         [] {
             // Only the encoding is checked here: eight bytes of handle, then 64 as four bytes
             // (40000000). The expected text is split in the middle of a byte, which joining the
             // literals undoes.
             return hex(encodeToBytes(HandleResult{0x00007F0012345678, 64}));
         },
         "785634120"
         "07f0000"
         "40000000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.encode(), c.expected) << c.name;
}

TEST(WireCodec, ReaderTakesAnyNonZeroByteAsTrue)
{
    EXPECT_TRUE(decodeFromBytes<bool>(Bytes{0x02}));
    // ff is the presence flag, and 07000000 is the uint32 that follows it.
    EXPECT_TRUE(decodeFromBytes<std::optional<std::uint32_t>>(unhex("ff07000000")).has_value());
}

struct DecodeFailure
{
    const char *name;
    std::function<void(ByteView)> decode;
    const char *input;
};

template<typename T>
std::function<void(ByteView)> decoder()
{
    // The decoded value is dropped, since only the exception matters to the caller.
    return [](ByteView bytes) { decodeFromBytes<T>(bytes); };
}

TEST(WireCodec, RefusesMalformedInput)
{
    // Each input breaks one rule. For instance, 03000000 01 promises three bytes and brings one;
    // c0af would decode to 0x2F, which fits in one byte; f4908080 would give 0x110000. The cut
    // record holds "g" and then two of the eight bytes of its next number.
    const DecodeFailure cases[] = {
        {"truncated uint64", decoder<std::uint64_t>(), "01020304050607"},
        {"empty bool", decoder<bool>(), ""},
        {"negative length", decoder<Bytes>(), "ffffffff"},
        {"length past the end", decoder<Bytes>(), "0300000001"},
        {"huge list count", decoder<std::vector<std::uint64_t>>(), "ffffff7f"},
        {"negative list count", decoder<std::vector<std::string>>(), "feffffff"},
        {"list past the end", decoder<std::vector<std::uint64_t>>(), "020000000100000000000000"},
        {"lone continuation byte", decoder<std::string>(), "0100000080"},
        {"overlong slash", decoder<std::string>(), "02000000c0af"},
        {"surrogate", decoder<std::string>(), "03000000eda080"},
        {"above U+10FFFF", decoder<std::string>(), "04000000f4908080"},
        {"cut multibyte", decoder<std::string>(), "01000000d0"},
        {"enum index past members", decoder<iface::ArchiveError>(), "02000000"},
        {"negative enum index", decoder<iface::IdentityError>(), "ffffffff"},
        {"trailing bytes", decoder<std::uint32_t>(), "0100000000"},
        {"record cut in a field", decoder<LogEntry>(), "01000000670700"},
    };
    // The temporary buffer from unhex lives until the full expression ends, so the view passed to
    // the decoder stays valid throughout the call.
    for (const auto &c : cases)
        EXPECT_THROW(c.decode(unhex(c.input)), WireError) << c.name;
}

} // namespace
} // namespace kiveta::core
