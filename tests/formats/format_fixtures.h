// What the suites of the newer formats share: whole-picture comparisons,
// and running a peer program.
#ifndef ZUZUVIZ_TESTS_FORMATS_FORMAT_FIXTURES_H
#define ZUZUVIZ_TESTS_FORMATS_FORMAT_FIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/picture.h"

namespace zuzuviz::testing {

// Whether both have the same shape and every sample is equal.
bool SameSamples(const codecs::Picture& a, const codecs::Picture& b);

// The largest difference between two samples of pictures of one shape.
std::uint32_t LargestDifference(const codecs::Picture& a, const codecs::Picture& b);

// A scratch file path of the suite's own.
std::string ScratchPath(const std::string& name);

// Runs the shell command; its exit status.
int RunCommand(const std::string& command);

// Whether `program` is on PATH.
bool HaveProgram(const std::string& program);

}  // namespace zuzuviz::testing

#endif
