/*
 * Drives a check function over the cases of a JSON vector file inside a running GoogleTest test.
 * Each case ends as passed, skipped or failed, judged by the text the check returns and by how
 * many failures GoogleTest recorded meanwhile. Failures have no counter of their own and show up
 * as a gap in the final sum.
 */
#include "test_vectors.h"

#include "cipher_suite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>

namespace kiveta::mls::testing {

namespace {
int failedParts()
{
    // GoogleTest has a current test only while one runs, so this and runVectors must be called
    // from within a test.
    const auto *result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        failed += result->GetTestPartResult(i).failed() ? 1 : 0;
    return failed;
}
} // namespace

nlohmann::json loadVectors(const std::string &file)
{
    const std::string path = std::string(KIVETA_MLS_VECTORS_DIR) + "/" + file;
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return nlohmann::json::parse(in);
}

Bytes hex(const nlohmann::json &value)
{
    // A JSON null becomes empty bytes, so checks can pass optional fields straight in.
    return value.is_null() ? Bytes{} : fromHex(value.get<std::string>());
}

void runVectors(const std::string &file,
                const std::function<std::string(const nlohmann::json &)> &check)
{
    const auto cases = loadVectors(file);
    int passed = 0;
    int skippedSuite = 0;
    int skippedFeature = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto &c = cases[i];
        // Cases without a cipher_suite field are run, whatever suite they use inside.
        if (c.contains("cipher_suite") &&
            !CipherSuite::supported(c["cipher_suite"].get<std::uint16_t>())) {
            ++skippedSuite;
            continue;
        }
        SCOPED_TRACE(file + " case " + std::to_string(i));
        // EXPECT macros neither throw nor return a value, so a rise in this count is how a failed
        // check is noticed.
        const int failuresBefore = failedParts();
        std::string reason;
        try {
            reason = check(c);
        } catch (const std::exception &e) {
            // An exception fails this case and lets the loop go on; reason stays empty, so the
            // case is not counted as skipped.
            ADD_FAILURE() << "exception: " << e.what();
        }
        if (!reason.empty()) {
            ++skippedFeature;
            std::cout << "[ SKIPPED  ] " << file << " case " << i << ": " << reason << "\n";
        } else if (failedParts() == failuresBefore) {
            ++passed;
        }
    }
    std::cout << "[ VECTORS  ] " << file << ": " << passed << " passed, " << skippedSuite
              << " skipped (other cipher suites), " << skippedFeature
              << " skipped (unused features), of " << cases.size() << "\n";
    // With 10 cases, 6 passed and 3 skipped, the sum is 9 and the mismatch fails the test.
    EXPECT_EQ(passed + skippedSuite + skippedFeature, static_cast<int>(cases.size()));
}

} // namespace kiveta::mls::testing
