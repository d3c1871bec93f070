#pragma once

// Shared pieces of the cache tests: a temporary cache root, small files, result folders as an
// analysis would leave them, and running a check in a child process (optionally without root's
// rights, since root opens every file regardless of its permissions).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/hash/sha256.h"

#include <nlohmann/json.hpp>

namespace cache_test
{

/** A fresh folder under /tmp, open to every user, removed with everything in it at the end. */
class TempFolder
{
public:
    TempFolder()
    {
        char name[] = "/tmp/vm-worker-cache-XXXXXX";
        if (::mkdtemp (name) == nullptr)
            throw std::runtime_error ("mkdtemp failed");
        path_ = name;
        std::filesystem::permissions (path_, std::filesystem::perms::all);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        restore_permissions (path_);
        std::filesystem::remove_all (path_, ignored);
    }
    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    // A test may have closed folders to others; open them again so that they can be removed.
    static void restore_permissions (const std::filesystem::path& folder)
    {
        std::error_code ignored;
        std::filesystem::permissions (folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
        for (auto it = std::filesystem::recursive_directory_iterator (folder, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment (ignored))
            if (it->is_directory (ignored) && ! it->is_symlink (ignored))
                std::filesystem::permissions (it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    }

    std::filesystem::path path_;
};

inline void write_text (const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories (path.parent_path());
    std::ofstream (path, std::ios::binary) << text;
}

inline std::string read_text (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

/** A result folder: the files with their contents, and a manifest listing each with its size
    and SHA-256 under "files", naming `key` as its "analysisKey". */
inline void make_result (const std::filesystem::path& folder, const std::string& key,
                         const std::map<std::string, std::string>& files)
{
    std::filesystem::create_directories (folder);
    nlohmann::ordered_json listed = nlohmann::ordered_json::object();
    for (const auto& [name, content] : files)
    {
        write_text (folder / name, content);
        listed[name] = { { "size", content.size() }, { "sha256", velmora::sha256_hex (content) } };
    }
    nlohmann::ordered_json manifest = { { "protocol", 1 }, { "analysisKey", key }, { "files", listed } };
    write_text (folder / "manifest.json", manifest.dump (2));
}

/** Whether an unprivileged child can be had: always when not root, else by switching to the
    user and group "nobody" (65534). */
inline bool drop_root_rights()
{
    if (::geteuid() != 0)
        return true;
    return ::setgroups (0, nullptr) == 0 && ::setgid (65534) == 0 && ::setuid (65534) == 0;
}

/** Runs `body` in a child process, without root's rights when `unprivileged`, and gives the text
    it returned; nothing when the rights could not be dropped or the child failed. */
template <typename Body>
std::optional<std::string> text_from_child (bool unprivileged, Body body)
{
    int ends[2];
    if (::pipe (ends) != 0)
        return std::nullopt;
    std::fflush (stdout);
    std::fflush (stderr);
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close (ends[0]);
        if (unprivileged && ! drop_root_rights())
            ::_exit (3);
        std::string text;
        try
        {
            text = body();
        }
        catch (const std::exception& error)
        {
            text = std::string ("exception: ") + error.what();
        }
        const ssize_t written = ::write (ends[1], text.data(), text.size());
        ::_exit (written == static_cast<ssize_t> (text.size()) ? 0 : 4);
    }
    ::close (ends[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read (ends[0], buffer, sizeof buffer)) > 0;)
        text.append (buffer, static_cast<std::size_t> (got));
    ::close (ends[0]);
    int status = 0;
    ::waitpid (child, &status, 0);
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return std::nullopt;
    return text;
}

} // namespace cache_test
