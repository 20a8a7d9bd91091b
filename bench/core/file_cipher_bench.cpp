// Attachment file encryption with the core against a raw secretstream loop over the same files
// and chunk size, and the memory taken by encrypting a 1 GiB file.
#include "bench_report.h"
#include "crypto/file_cipher.h"

#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

using kiveta::bench::BenchReport;
using kiveta::core::Bytes;
using kiveta::core::FileCipher;
namespace fs = std::filesystem;

namespace {

// Set once in main before the benchmarks run. The benchmark functions are handed only a State, so
// they find their files through it.
fs::path gFolder;

// Writes one pseudo-random 1 MiB block over and over, so even the 1 GiB source needs no larger
// buffer here. The fixed seed gives the same content on each run.
void writeSource(const fs::path &path, std::size_t size)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    Bytes chunk(1 << 20);
    std::mt19937 random(7);
    for (auto &byte : chunk)
        byte = std::uint8_t(random());
    // The last write is cut to what remains: a size of 2.5 MiB would give two full blocks and one
    // of 512 KiB.
    for (std::size_t written = 0; written < size; written += chunk.size())
        std::fwrite(chunk.data(), 1, std::min(chunk.size(), size - written), file);
    std::fclose(file);
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long statusKiB(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon makes the match cover the whole field name. For "VmRSS:   5120 kB", stol skips
        // the blanks, stops at the unit and gives 5120. A field that is not found gives 0.
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    }
    return 0;
}

// Resets the peak resident size, so the next VmHWM is the peak of what follows.
void resetPeak()
{
    // The temporary stream is flushed and closed at the end of this statement, so the reset is
    // written before the caller goes on.
    std::ofstream("/proc/self/clear_refs") << "5";
}

void encryptCore(benchmark::State &state)
{
    for (auto _ : state) {
        // Reading the source and writing the result both fall inside the clock, as they do in
        // encryptRaw.
        Bytes key = FileCipher::encrypt(gFolder / "source", gFolder / "enc-core");
        benchmark::DoNotOptimize(key.data());
    }
}

// The same format by hand: header, then 64 KiB chunks, the last tagged final, via a .tmp file.
void encryptRaw(benchmark::State &state)
{
    Bytes plain(FileCipher::kChunkBytes);
    Bytes sealed(FileCipher::kChunkBytes + crypto_secretstream_xchacha20poly1305_ABYTES);
    for (auto _ : state) {
        std::uint8_t key[crypto_secretstream_xchacha20poly1305_KEYBYTES];
        crypto_secretstream_xchacha20poly1305_keygen(key);
        crypto_secretstream_xchacha20poly1305_state stream;
        std::uint8_t header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
        crypto_secretstream_xchacha20poly1305_init_push(&stream, header, key);
        std::FILE *in = std::fopen((gFolder / "source").c_str(), "rb");
        std::FILE *out = std::fopen((gFolder / "enc-raw.tmp").c_str(), "wb");
        std::fwrite("KVF1", 1, 4, out);
        std::fwrite(header, 1, sizeof header, out);
        std::size_t size = std::fread(plain.data(), 1, plain.size(), in);
        for (;;) {
            // The final tag has to be chosen when a chunk is sealed, so this looks one byte ahead.
            // The 100 MiB source is exactly 1600 chunks of 64 KiB: the last read fills the buffer
            // without meeting the end, and only this peek shows that nothing follows. An empty
            // source would still give one final chunk, with no plaintext.
            int next = std::fgetc(in);
            bool last = next == EOF;
            // The peeked byte belongs to the next chunk, which would otherwise start one byte
            // late.
            if (!last)
                std::ungetc(next, in);
            unsigned long long sealedSize = 0;
            crypto_secretstream_xchacha20poly1305_push(
                &stream, sealed.data(), &sealedSize, plain.data(), size, nullptr, 0,
                last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
            std::fwrite(sealed.data(), 1, std::size_t(sealedSize), out);
            if (last)
                break;
            size = std::fread(plain.data(), 1, plain.size(), in);
        }
        std::fclose(in);
        std::fclose(out);
        // The rename comes after fclose has flushed the output, and it replaces the result of the
        // previous iteration.
        fs::rename(gFolder / "enc-raw.tmp", gFolder / "enc-raw");
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (sodium_init() < 0)
        return 1;
    gFolder = fs::temp_directory_path() / ("kiveta_bench_files_" + std::to_string(getpid()));
    fs::create_directories(gFolder);

    // Memory first, while the process is still small.
    constexpr std::size_t kGiB = std::size_t(1) << 30;
    writeSource(gFolder / "large", kGiB);
    // Taken after the source is written, so memory that writeSource leaves resident counts in the
    // baseline and not as growth.
    long before = statusKiB("VmRSS");
    resetPeak();
    FileCipher::encrypt(gFolder / "large", gFolder / "enc-large");
    long grown = statusKiB("VmHWM") - before;
    fs::remove(gFolder / "large");
    fs::remove(gFolder / "enc-large");

    writeSource(gFolder / "source", 100 << 20);
    // Registering both in each round makes their runs alternate, and the report gathers the rounds
    // under the shared names.
    for (int round = 0; round < BenchReport::kRounds; ++round) {
        benchmark::RegisterBenchmark("encrypt_file_core/100m", encryptCore)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
        benchmark::RegisterBenchmark("encrypt_file_raw/100m", encryptRaw)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    }
    BenchReport report;
    kiveta::bench::runBenchmarks(argc, argv, report);
    double core = report.seconds("encrypt_file_core/100m");
    double raw = report.seconds("encrypt_file_raw/100m");
    // Raw time over core time, so higher is better for the core: 90 ms raw against 100 ms core
    // prints 0.900.
    BenchReport::line("encrypt_file_100m_vs_secretstream", core > 0 ? raw / core : 0, "ratio",
                      ">=", 0.85);
    BenchReport::line("encrypt_file_1g_peak_memory_growth", double(grown) / 1024.0, "MiB", "<=", 8);
    fs::remove_all(gFolder);
    return 0;
}
