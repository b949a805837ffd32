#include "tests/formats/format_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/cli/picture_fixtures.h"

namespace zuzuviz::testing {

bool SameSamples(const codecs::Picture& a, const codecs::Picture& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() && a.Channels() == b.Channels() &&
           a.BitsPerSample() == b.BitsPerSample() && std::memcmp(a.Data(), b.Data(), a.ByteCount()) == 0;
}

std::uint32_t LargestDifference(const codecs::Picture& a, const codecs::Picture& b) {
    std::uint32_t largest = 0;
    for (std::uint32_t y = 0; y < a.Height(); ++y) {
        for (std::uint32_t x = 0; x < a.Width(); ++x) {
            for (unsigned c = 0; c < a.Channels(); ++c) {
                const std::uint32_t p = SampleAt(a, x, y, c);
                const std::uint32_t q = SampleAt(b, x, y, c);
                largest = std::max(largest, p > q ? p - q : q - p);
            }
        }
    }
    return largest;
}

std::string ScratchPath(const std::string& name) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string prefix = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() + "." : "";
    return ::testing::TempDir() + prefix + name;
}

int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveProgram(const std::string& program) { return RunCommand("command -v " + program + " >/dev/null 2>&1") == 0; }

}  // namespace zuzuviz::testing
