// The file layer on its own: the message table, the safe output writer,
// and pictures encoded into and decoded from memory.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "files/files.h"
#include "files/system.h"
#include "tests/cli/picture_fixtures.h"

namespace zuzuviz::testing {
namespace {

namespace fs = std::filesystem;
using namespace zuzuviz::files;

fs::path FreshFolder(const std::string& name) {
    const fs::path folder = fs::path(::testing::TempDir()) / ("zuzuviz_files_" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::size_t EntriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(Messages, DetailsAreCopiedInNeverReadAsFormats) {
    EXPECT_EQ(FormatMessage(Message::OutputClash, {"a%s{}.png", "b.png"}), "a%s{}.png is also the output of b.png");
    EXPECT_EQ(ErrorLine("in.png", MakeError(Message::MissingFile)), "zuzuviz: in.png: no such file");
}

TEST(Messages, ALibrarysLineBreaksLeaveOneLine) {
    EXPECT_EQ(OneLine("Invalid input: Unexpected end of file\n"), "Invalid input: Unexpected end of file");
    EXPECT_EQ(OneLine("first\r\nsecond\n\nthird"), "first; second; third");
    EXPECT_EQ(OneLine("\nplain"), "plain");
}

// Camera raw files go by their makers' names, in any case, and are never
// planned as outputs: not by name, not by --format.
TEST(FormatsByName, RawIsNamedButNeverAnOutput) {
    EXPECT_EQ(FormatOfName("IMG_0001.HEIC"), codecs::FileFormat::Heif);
    EXPECT_EQ(FormatOfName("shot.Nef"), codecs::FileFormat::Raw);
    EXPECT_FALSE(Writable(codecs::FileFormat::Raw));
    EXPECT_TRUE(Writable(codecs::FileFormat::Jxl));

    OutputOptions options;
    options.inputs = {"shot.nef", "shot.dng"};
    options.outDir = "out";
    std::vector<OutputTarget> targets;
    ASSERT_FALSE(PlanOutputs(options, targets));
    ASSERT_EQ(targets.size(), 2u);
    for (const OutputTarget& target : targets) {
        ASSERT_TRUE(target.error) << target.path;
        EXPECT_EQ(target.error->message, Message::ReadOnlyFormat);
    }
    options.format = "tif";
    ASSERT_FALSE(PlanOutputs(options, targets));
    EXPECT_FALSE(targets[0].error);
    EXPECT_EQ(targets[0].path, (fs::path("out") / "shot.tif").string());
    options.format = "dng";
    const std::optional<std::string> usage = PlanOutputs(options, targets);
    ASSERT_TRUE(usage);
    EXPECT_NE(usage->find("only read"), std::string::npos) << *usage;
}

// Both roads of the safe writer: through an unnamed file, and through a
// named hidden one where the file system refuses unnamed files.
class SafeOutput : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        RefuseUnnamedFilesForTesting(GetParam());
        // Each test a folder of its own: the suite's tests run at once.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_ = FreshFolder("safe_" + test.substr(0, test.find('/')) + (GetParam() ? "_named" : "_unnamed"));
        target_ = (folder_ / "out.bin").string();
    }
    void TearDown() override {
        RefuseUnnamedFilesForTesting(false);
        ClearInterruptForTesting();
    }
    bool Named() const { return GetParam(); }

    // A writer of `text` that checks what the folder holds meanwhile: the
    // hidden file on the named road, nothing new on the other.
    FileWriter WriteBytes(const std::string& text) {
        return [this, text](const std::string& temporary) -> std::optional<ToolError> {
            WriteFile(temporary, std::vector<std::uint8_t>(text.begin(), text.end()));
            std::size_t hidden = 0;
            for (const auto& entry : fs::directory_iterator(folder_)) {
                hidden += entry.path().filename().string().rfind(".out.bin.", 0) == 0 ? 1 : 0;
            }
            EXPECT_EQ(hidden, Named() ? 1u : 0u);
            if (Named()) {
                EXPECT_EQ(fs::path(temporary).parent_path(), folder_);
            }
            return std::nullopt;
        };
    }

    fs::path folder_;
    std::string target_;
};

TEST_P(SafeOutput, WritesWholeFilesAndLeavesNothingBehindOnFailure) {
    EXPECT_FALSE(WriteSafely(target_, false, WriteBytes("first")));
    EXPECT_EQ(ReadFile(target_), (std::vector<std::uint8_t>{'f', 'i', 'r', 's', 't'}));

    // An existing target stays as it was unless replacing is allowed.
    const std::optional<ToolError> refused = WriteSafely(target_, false, WriteBytes("second"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, Message::OutputExists);
    EXPECT_EQ(ReadFile(target_).size(), 5u);
    fs::permissions(target_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_FALSE(WriteSafely(target_, true, WriteBytes("second")));
    EXPECT_EQ(ReadFile(target_).size(), 6u);
    EXPECT_EQ(fs::status(target_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(EntriesIn(folder_), 1u);  // no hidden name left by the replacement

    // A writer that fails half way leaves the target and no temporary file.
    const std::optional<ToolError> failed =
        WriteSafely(target_, true, [](const std::string& temporary) -> std::optional<ToolError> {
            WriteFile(temporary, {1, 2, 3});
            return MakeError(Message::OutOfMemory);
        });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message, Message::OutOfMemory);
    EXPECT_EQ(ReadFile(target_).size(), 6u);
    EXPECT_EQ(EntriesIn(folder_), 1u);

    const std::optional<ToolError> noFolder = WriteSafely((folder_ / "missing" / "x").string(), true, WriteBytes("x"));
    ASSERT_TRUE(noFolder);
    EXPECT_EQ(noFolder->message, Message::NoFolder);
}

TEST_P(SafeOutput, AFileThatAppearsWhileWritingIsNotReplaced) {
    const std::optional<ToolError> result =
        WriteSafely(target_, false, [&](const std::string& temporary) -> std::optional<ToolError> {
            WriteFile(temporary, {1});
            WriteFile(target_, {9, 9});  // someone else got there first
            return std::nullopt;
        });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->message, Message::OutputExists);
    EXPECT_EQ(ReadFile(target_), (std::vector<std::uint8_t>{9, 9}));
    EXPECT_EQ(EntriesIn(folder_), 1u);
}

// A real signal half way through a file: the handler only notes it, the
// writer goes on, and the file is abandoned before it takes the name.
TEST_P(SafeOutput, AnInterruptAbandonsTheFileBeingWritten) {
    std::signal(SIGINT, SIG_DFL);  // in case the suite was started with it ignored
    CatchInterrupts();
    for (const bool replace : {false, true}) {
        if (replace) WriteFile(target_, {7});
        const std::optional<ToolError> result =
            WriteSafely(target_, replace, [](const std::string& temporary) -> std::optional<ToolError> {
                WriteFile(temporary, {1, 2});
                std::raise(SIGINT);
                WriteFile(temporary, {1, 2, 3, 4});
                return std::nullopt;
            });
        ASSERT_TRUE(result);
        EXPECT_EQ(result->message, Message::Interrupted);
        EXPECT_TRUE(InterruptRequested());
        if (replace) {
            EXPECT_EQ(ReadFile(target_), (std::vector<std::uint8_t>{7}));
        }
        EXPECT_EQ(EntriesIn(folder_), replace ? 1u : 0u);
        // Once interrupted, nothing new is started.
        EXPECT_EQ(WriteSafely((folder_ / "later.bin").string(), false, WriteBytes("x"))->message, Message::Interrupted);
        ClearInterruptForTesting();
        CatchInterrupts();  // the first signal gave SIGINT back its default action
    }
    std::signal(SIGINT, SIG_DFL);
}

// A writer only says that writing failed; the system's error it leaves
// says why.  /dev/full fails every write with ENOSPC.
TEST_P(SafeOutput, AFullDiskIsNamedAsSuch) {
    const std::optional<ToolError> result =
        WriteSafely(target_, false, [&](const std::string&) -> std::optional<ToolError> {
            std::FILE* full = std::fopen("/dev/full", "wb");
            if (full == nullptr) return MakeError(Message::OutOfMemory);
            std::fputs("bytes", full);
            const bool closed = std::fclose(full) == 0;
            EXPECT_FALSE(closed);
            return MakeError(Message::WriteFailed, {target_, "the file cannot be created or written"});
        });
    ASSERT_TRUE(result);
    if (result->message == Message::OutOfMemory) GTEST_SKIP() << "no /dev/full here";
    EXPECT_EQ(result->message, Message::DiskFull);
    EXPECT_EQ(result->reason, "cannot write " + target_ + ": the disk is full");
    EXPECT_EQ(EntriesIn(folder_), 0u);
}

INSTANTIATE_TEST_SUITE_P(Roads, SafeOutput, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "NamedFallback" : "UnnamedFile");
                         });

// Pictures in memory: the bytes a file would hold, and a file's bytes read
// as the file is, for every format, on both roads of the BMP writer's
// scratch file, which is never left behind.
std::uint32_t Ramp(std::uint32_t x, std::uint32_t y, unsigned c) { return (x * 17 + y * 5 + c * 60) % 256; }

class InMemory : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        RefuseUnnamedFilesForTesting(GetParam());
        folder_ = FreshFolder(GetParam() ? "memory_named" : "memory_unnamed");
        scratch_ = folder_ / "scratch";
        fs::create_directories(scratch_);
        const char* kept = std::getenv("TMPDIR");
        kept_ = kept == nullptr ? std::nullopt : std::optional<std::string>(kept);
        setenv("TMPDIR", scratch_.c_str(), 1);
    }
    void TearDown() override {
        RefuseUnnamedFilesForTesting(false);
        if (kept_) {
            setenv("TMPDIR", kept_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    fs::path folder_, scratch_;
    std::optional<std::string> kept_;
};

TEST_P(InMemory, EncodedBytesAreTheFilesAndDecodeAsTheFileReads) {
    codecs::Picture picture;
    FillSamples(picture, 13, 7, 3, 8, Ramp);
    for (const codecs::FileFormat format : {codecs::FileFormat::Bmp, codecs::FileFormat::Png, codecs::FileFormat::Jpeg,
                                            codecs::FileFormat::Tiff, codecs::FileFormat::Webp}) {
        const std::string path = (folder_ / ("p" + std::string(FormatExtension(format)))).string();
        ASSERT_FALSE(WritePicture(picture, format, path, path, EncoderSettings())) << path;
        std::vector<std::uint8_t> bytes;
        ASSERT_FALSE(EncodePicture(picture, format, "p", EncoderSettings(), bytes)) << path;
        EXPECT_EQ(bytes, ReadFile(path)) << path;
        EXPECT_EQ(EntriesIn(scratch_), 0u) << path;

        codecs::Picture fromFile, fromBytes;
        ASSERT_FALSE(ReadPicture(path, codecs::DecodeOptions(), fromFile)) << path;
        ASSERT_FALSE(DecodePicture(bytes.data(), bytes.size(), codecs::DecodeOptions(), fromBytes)) << path;
        ASSERT_EQ(fromBytes.ByteCount(), fromFile.ByteCount()) << path;
        EXPECT_EQ(std::memcmp(fromBytes.Data(), fromFile.Data(), fromFile.ByteCount()), 0) << path;
        EXPECT_EQ(fromBytes.info.sourceFormat, format) << path;
    }
}

TEST_P(InMemory, BytesThatAreNoPictureAreRefusedAsAFileIs) {
    const std::uint8_t junk[] = {'n', 'o', 't', ' ', 'a', 'n', 'y'};
    codecs::Picture picture;
    const std::optional<ToolError> none = DecodePicture(junk, 0, codecs::DecodeOptions(), picture);
    const std::optional<ToolError> text = DecodePicture(junk, sizeof junk, codecs::DecodeOptions(), picture);
    ASSERT_TRUE(none && text);
    EXPECT_EQ(none->message, Message::NotAnImage);
    EXPECT_EQ(text->message, Message::NotAnImage);
    FillSamples(picture, 20, 20, 3, 8, Ramp);
    const std::vector<std::uint8_t> cut = EncodePngBytes(picture);
    const std::optional<ToolError> damaged =
        DecodePicture(cut.data(), cut.size() / 2, codecs::DecodeOptions(), picture);
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->message, Message::Damaged);
}

INSTANTIATE_TEST_SUITE_P(Roads, InMemory, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "NamedFallback" : "UnnamedFile");
                         });

// The hidden names a killed writer can leave are swept by the next write
// into their folder; those a live writer holds, and names of other forms,
// are left alone.
TEST(SafeOutputFolders, NamesLeftByEndedWritersAreSweptOnTheNextWrite) {
    const fs::path folder = FreshFolder("sweep");
    const std::vector<std::string> left = {".photo.png.123.zuzuviz-tmp", ".a.9.zuzuviz-tmp"};
    const std::vector<std::string> kept = {".photo.png.zuzuviz-tmp",    "photo.png.1.zuzuviz-tmp",
                                           ".photo.png.1x.zuzuviz-tmp", "..1.zuzuviz-tmp",
                                           ".held.png.7.zuzuviz-tmp",   ".link.png.8.zuzuviz-tmp"};
    for (const std::string& name : left) WriteFile((folder / name).string(), {1});
    for (const std::string& name : kept) {
        if (name.rfind(".held", 0) != 0 && name.rfind(".link", 0) != 0) WriteFile((folder / name).string(), {1});
    }
    HeldNewFile live;  // a writer still at work
    ASSERT_FALSE(live.Create((folder / ".held.png.7.zuzuviz-tmp").string()));
    WriteFile((folder / "elsewhere.bin").string(), {5});
    fs::create_symlink(folder / "elsewhere.bin", folder / ".link.png.8.zuzuviz-tmp");

    EXPECT_FALSE(WriteTextSafely((folder / "out.txt").string(), "x", false));
    for (const std::string& name : left) EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(folder / name))) << name;
    EXPECT_TRUE(fs::exists(folder / "elsewhere.bin"));
}

TEST(SafeOutputFolders, AFolderThatCannotBeMadeGivesTheSystemsReason) {
    const fs::path folder = FreshFolder("folders");
    WriteFile((folder / "plain.txt").string(), {1});
    EXPECT_FALSE(CreateFolder((folder / "a" / "b").string()));
    EXPECT_TRUE(fs::is_directory(folder / "a" / "b"));
    EXPECT_FALSE(CreateFolder((folder / "a").string()));  // there already
    for (const char* name : {"plain.txt", "plain.txt/sub"}) {
        const std::optional<ToolError> failed = CreateFolder((folder / name).string());
        ASSERT_TRUE(failed) << name;
        EXPECT_EQ(failed->reason, "cannot create the folder: " + std::generic_category().message(ENOTDIR)) << name;
    }
}

}  // namespace
}  // namespace zuzuviz::testing
