// Sealing and opening records with the core against raw libsodium doing the same construction
// (random 24-byte nonce, XChaCha20-Poly1305 with associated data).
#include "bench_report.h"
#include "crypto/sealer.h"

#include <sodium.h>

using kiveta::bench::BenchReport;
using kiveta::core::Bytes;
using kiveta::core::Sealer;

namespace {

// 32 bytes, the key size of XChaCha20-Poly1305. Core and raw variants share it, so openRaw can
// decrypt what Sealer::seal made.
const Bytes kKey(32, 0x61);

void sealCore(benchmark::State &state, std::size_t size)
{
    Bytes plain(size, 0x5A);
    for (auto _ : state) {
        Bytes sealed = Sealer::seal(kKey, Sealer::label(Sealer::kLocalRecord), plain);
        benchmark::DoNotOptimize(sealed.data());
    }
    // Gives the console a throughput figure; BenchReport itself collects only times.
    state.SetBytesProcessed(std::int64_t(state.iterations() * size));
}

void sealRaw(benchmark::State &state, std::size_t size)
{
    Bytes plain(size, 0x5A);
    auto ad = Sealer::label(Sealer::kLocalRecord);
    for (auto _ : state) {
        // Allocated in each iteration, as Sealer::seal also hands back a new buffer each time.
        Bytes sealed(plain.size() + Sealer::kOverhead);
        // The record is the nonce, then the ciphertext, then the 16-byte tag: 65,536 bytes of
        // plaintext become 24 + 65,536 + 16 = 65,576. The nonce has to be drawn first, because the
        // encryption reads it from the front of the same buffer.
        randombytes_buf(sealed.data(), Sealer::kNonceBytes);
        crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + Sealer::kNonceBytes, nullptr,
                                                   plain.data(), plain.size(), ad.data(), ad.size(),
                                                   nullptr, sealed.data(), kKey.data());
        benchmark::DoNotOptimize(sealed.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * size));
}

void openCore(benchmark::State &state, std::size_t size)
{
    // Sealed once outside the clock, with the key and label used for opening, so the loop times
    // opening alone.
    Bytes sealed = Sealer::seal(kKey, Sealer::label(Sealer::kLocalRecord), Bytes(size, 0x5A));
    for (auto _ : state) {
        auto plain = Sealer::open(kKey, Sealer::label(Sealer::kLocalRecord), sealed);
        benchmark::DoNotOptimize(plain->data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * size));
}

void openRaw(benchmark::State &state, std::size_t size)
{
    Bytes sealed = Sealer::seal(kKey, Sealer::label(Sealer::kLocalRecord), Bytes(size, 0x5A));
    auto ad = Sealer::label(Sealer::kLocalRecord);
    for (auto _ : state) {
        Bytes plain(sealed.size() - Sealer::kOverhead);
        // The length passed in leaves out the nonce but includes the tag, which the call checks
        // before it gives any plaintext.
        int status = crypto_aead_xchacha20poly1305_ietf_decrypt(
            plain.data(), nullptr, nullptr, sealed.data() + Sealer::kNonceBytes,
            sealed.size() - Sealer::kNonceBytes, ad.data(), ad.size(), sealed.data(), kKey.data());
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * size));
}

} // namespace

int main(int argc, char **argv)
{
    if (sodium_init() < 0)
        return 1;
    struct Size
    {
        const char *name;
        std::size_t bytes;
    };
    const Size sizes[] = {{"64k", 64 * 1024}, {"1m", 1024 * 1024}};
    struct Kind
    {
        const char *name;
        void (*run)(benchmark::State &, std::size_t);
    };
    // The names matter: the report loop below rebuilds them from the operation, "_core" or "_raw",
    // and the size, and a name that differs would be looked up as a run that never happened.
    const Kind kinds[] = {{"seal_core", sealCore},
                          {"seal_raw", sealRaw},
                          {"open_core", openCore},
                          {"open_raw", openRaw}};
    // Five rounds of two sizes and four kinds register 40 runs. Within a round the core and raw
    // runs of one operation and size are neighbours, so they meet much the same load.
    for (int round = 0; round < BenchReport::kRounds; ++round) {
        for (const Size &size : sizes) {
            for (const auto &[kind, fn] : kinds) {
                // The extra argument is passed on to the function as its size parameter.
                benchmark::RegisterBenchmark((std::string(kind) + "/" + size.name).c_str(), fn,
                                             size.bytes)
                    ->MinTime(0.1);
            }
        }
    }
    BenchReport report;
    kiveta::bench::runBenchmarks(argc, argv, report);
    for (const Size &size : sizes) {
        for (const char *operation : {"seal", "open"}) {
            std::string suffix = std::string("/") + size.name;
            // For "seal" and "64k" this looks up "seal_core/64k" and "seal_raw/64k" and prints the
            // result as "seal_64k_vs_libsodium".
            double core = report.seconds(std::string(operation) + "_core" + suffix);
            double raw = report.seconds(std::string(operation) + "_raw" + suffix);
            std::string name = std::string(operation) + "_" + size.name + "_vs_libsodium";
            // The raw time is on top, so a slower core lowers the figure: 17 us raw against 20 us
            // core gives 0.850, just on the target.
            BenchReport::line(name.c_str(), core > 0 ? raw / core : 0, "ratio", ">=", 0.85);
        }
    }
    return 0;
}
