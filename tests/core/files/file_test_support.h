#pragma once

// Scratch folders and helpers shared by the file tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace file_tests
{

/** A fresh, empty folder for one test, removed (made writable first) at its end. */
class ScratchFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::path (::testing::TempDir()) / "velmora-files-XXXXXX").string();
        ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
        folder = pattern;
    }

    void TearDown() override
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator (folder, ec))
            if (entry.is_directory (ec))
                std::filesystem::permissions (entry.path(), std::filesystem::perms::owner_all, ec);
        std::filesystem::permissions (folder, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all (folder, ec);
    }

    /** The names in `where` (the scratch folder by default), sorted. */
    std::vector<std::string> names (const std::filesystem::path& where = {}) const
    {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator (where.empty() ? folder : where))
            out.push_back (entry.path().filename().string());
        std::sort (out.begin(), out.end());
        return out;
    }

    std::filesystem::path folder;
};

inline std::string contents (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

inline void put (const std::filesystem::path& path, const std::string& text)
{
    std::ofstream (path, std::ios::binary) << text;
}

/** Whether a folder's permission bits stop this process from making files in it; they do not
    for root, so tests that rely on them are skipped there. */
inline bool permissions_stop_writes (const std::filesystem::path& read_only_folder)
{
    const auto probe = read_only_folder / "probe";
    const int fd = ::open (probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return true;
    ::close (fd);
    ::unlink (probe.c_str());
    return false;
}

/** Limits the size of any file this process writes, the way a full disk would stop it, for
    as long as the object lives. Works for root too. */
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &saved_);
        old_handler_ = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &saved_);
        std::signal (SIGXFSZ, old_handler_);
    }
    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit saved_ {};
    void (*old_handler_) (int) = nullptr;
};

} // namespace file_tests
