#pragma once

// Scratch folders and helpers shared by the file tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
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

/** Reads the descriptor to its end and closes it. */
inline std::string read_all (int fd)
{
    std::string text;
    char chunk[512];
    for (ssize_t n; (n = ::read (fd, chunk, sizeof chunk)) > 0;)
        text.append (chunk, static_cast<std::size_t> (n));
    ::close (fd);
    return text;
}

/** The names in a folder, sorted, each followed by a space. */
inline std::string listing (const std::filesystem::path& where)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (where))
        names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    std::string text;
    for (const auto& name : names)
        text += name + " ";
    return text;
}

/** How a small disk of its own (on_small_disk) makes a write fail, and the end of the sentence
    that then says so after the path. */
struct DiskFailure
{
    const char* name;
    const char* options;
    bool read_only;
    std::size_t size;
    std::string ending;
};

inline std::vector<DiskFailure> disk_failures()
{
    return {
        { "fills up while writing", "size=64k", false, 200000, " cannot be written: the disk is full." },
        { "no file left to make", "size=1m,nr_inodes=2", false, 10,
          " cannot be written: no file can be made in its folder (the disk is full)." },
        { "read-only", "size=1m", true, 10, " cannot be written: no file can be made in its folder (the disk is read-only)." },
    };
}

/** Runs `action` in a child process that has a small disk of its own: a tmpfs mounted with
    `options` (such as "size=64k") on `where`, made here, in a mount namespace only the child
    sees. Returns what the action returned, or nothing when this system lets no test mount one.
    The action may make the disk read-only with make_read_only. */
template <typename Action>
std::optional<std::string> on_small_disk (const std::filesystem::path& where, const char* options, Action&& action)
{
    std::filesystem::create_directories (where);
    int report[2];
    if (::pipe (report) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0)
    {
        ::close (report[0]);
        if (::unshare (CLONE_NEWNS) != 0 || ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount ("tmpfs", where.c_str(), "tmpfs", 0, options) != 0)
            ::_exit (3);
        const std::string result = action();
        (void) ! ::write (report[1], result.data(), result.size());
        ::_exit (0);
    }
    ::close (report[1]);
    const std::string result = read_all (report[0]);
    int status = 0;
    if (::waitpid (child, &status, 0) != child || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return std::nullopt;
    return result;
}

inline bool make_read_only (const std::filesystem::path& mounted)
{
    return ::mount (nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

} // namespace file_tests
