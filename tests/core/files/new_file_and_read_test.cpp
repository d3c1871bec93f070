#include "core/files/files.h"

#include "file_test_support.h"

#include <set>

namespace
{

using file_tests::contents;
using file_tests::put;
using velmora::FileError;

class NewFileAndRead : public file_tests::ScratchFolder
{
};

std::string failure_of_new_file (const std::filesystem::path& path, const std::string& bytes)
{
    try
    {
        velmora::write_new_file (path, bytes.data(), bytes.size());
    }
    catch (const FileError& e)
    {
        return e.what();
    }
    return "";
}

std::string failure_of_read (const std::filesystem::path& path)
{
    try
    {
        (void) velmora::read_file (path);
    }
    catch (const FileError& e)
    {
        return e.what();
    }
    return "";
}

TEST_F (NewFileAndRead, BytesWrittenReadBackExactly)
{
    std::string every;
    for (int i = 0; i < 256; ++i)
        every += char (i);
    const std::string cases[] = { "", "one line\n", every, std::string (3 << 20, '\x5A') };
    int n = 0;
    for (const auto& bytes : cases)
    {
        const auto path = folder / ("file" + std::to_string (n++));
        velmora::write_new_file (path, bytes.data(), bytes.size());
        const auto back = velmora::read_file (path);
        EXPECT_EQ (std::string (back.begin(), back.end()), bytes) << path;
    }
}

TEST_F (NewFileAndRead, ANewFileRefusesAnythingAlreadyThere)
{
    put (folder / "existing", "keep me");
    std::filesystem::create_directory (folder / "a folder");
    std::filesystem::create_symlink (folder / "nowhere", folder / "dangling link");
    put (folder / "plain", "a file");

    struct Case { const char* name; std::filesystem::path path; std::string ending; };
    const Case cases[] = {
        { "existing file", folder / "existing", " is already there." },
        { "existing folder", folder / "a folder", " is already there." },
        { "dangling link", folder / "dangling link", " is already there." },
        { "missing folder", folder / "missing" / "file", " cannot be opened for writing." },
        { "folder is a file", folder / "plain" / "file", " cannot be opened for writing." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (failure_of_new_file (c.path, "new"), c.path.string() + c.ending) << c.name;

    EXPECT_EQ (contents (folder / "existing"), "keep me");
    EXPECT_FALSE (std::filesystem::exists (folder / "nowhere")) << "the link must not be followed";
}

TEST_F (NewFileAndRead, ANewFileThatCannotBeWrittenIsRemoved)
{
    const auto path = folder / "big";
    std::string message;
    {
        const file_tests::FileSizeLimit limit (10);
        message = failure_of_new_file (path, std::string (1000, 'x'));
    }
    EXPECT_EQ (message, path.string() + " could not be written.");
    EXPECT_TRUE (names().empty()) << "a half-written file must not stay";
}

TEST_F (NewFileAndRead, ReadingRefusesWhatIsNotAReadableFile)
{
    std::filesystem::create_directory (folder / "a folder");
    struct Case { const char* name; std::filesystem::path path; std::string ending; };
    const Case cases[] = {
        { "missing", folder / "missing.velmora", " was not found." },
        { "missing folder", folder / "no" / "file", " was not found." },
        { "a folder", folder / "a folder", " is a folder, not a file." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (failure_of_read (c.path), c.path.string() + c.ending) << c.name;
}

TEST (TempSuffix, IsEightLowerCaseHexDigitsThatVary)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
    {
        const std::string suffix = velmora::temp_suffix();
        ASSERT_EQ (suffix.size(), 8u) << suffix;
        for (const char c : suffix)
            ASSERT_TRUE ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << suffix;
        seen.insert (suffix);
    }
    EXPECT_GT (seen.size(), 190u);
}

} // namespace
