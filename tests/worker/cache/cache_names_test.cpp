/*
 * Pins down the names the cache gives to its files and keys, and the texts it makes out of errors.
 * The path and key tests compare with literal results, so a changed naming scheme, under which
 * entries already on disk would no longer be found, fails here. The error tests build exceptions
 * by hand and compare their descriptions with the system's text followed by the paths.
 */
#include "worker/cache/cache_errors.h"
#include "worker/cache/cache_layout.h"

#include "core/platform/error_codes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace
{

namespace fs = std::filesystem;

TEST (CacheNames, Paths)
{
    const fs::path root = "/cache";
    EXPECT_EQ (vm_worker::index_entry_path (root, "aa"), fs::path ("/cache/index/aa.json"));
    EXPECT_EQ (vm_worker::analysis_lock_path (root, "aa", "cfe3-cft5-0123abcd"), fs::path ("/cache/locks/aa-cfe3-cft5-0123abcd.lock"));
    EXPECT_EQ (vm_worker::cache_tmp_folder (root), fs::path ("/cache/tmp"));
}

TEST (CacheNames, VocalsKey)
{
    // The key takes at most the first eight characters of the hash: 89abcdef0123... gives
    // cvo1-89abcdef, while abc is shorter and goes in whole.
    struct Row { const char* name; const char* sha; const char* key; };
    const Row rows[] {
        { "a full hash", "89abcdef0123456789abcdef0123456789abcdef0123456789abcdef01234567", "cvo1-89abcdef" },
        { "a short text", "abc", "cvo1-abc" },
        { "nothing", "", "cvo1-" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (vm_worker::vocals_key (row.sha), row.key) << row.name;
}

std::string error_text (int error)
{
    // Asked for at run time rather than written out, so that the tests do not depend on the
    // system's wording.
    return velmora::windows_error_text (std::error_code (error, std::system_category()));
}

TEST (CacheErrors, Descriptions)
{
    const std::error_code missing (ENOENT, std::system_category());
    struct Row { const char* name; std::string text; std::string description; };
    // The operation's name, such as mkdir, must not show up in the text. The byte 0xff cannot
    // occur in UTF-8 and has to come through unchanged.
    const Row rows[] {
        { "two paths", vm_worker::describe_fs_error (fs::filesystem_error ("rename", "/a/b", "/c/d", missing)),
          error_text (ENOENT) + ": /a/b -> /c/d" },
        { "one path", vm_worker::describe_fs_error (fs::filesystem_error ("mkdir", "/a", missing)),
          error_text (ENOENT) + ": /a" },
        { "no path", vm_worker::describe_fs_error (fs::filesystem_error ("x", missing)), error_text (ENOENT) },
        { "a file-system error as exception", vm_worker::describe_exception (fs::filesystem_error ("mkdir", "/a", missing)),
          error_text (ENOENT) + ": /a" },
        { "another exception", vm_worker::describe_exception (std::runtime_error ("The lock file x could not be made: y.")),
          "The lock file x could not be made: y." },
        { "a name that is not UTF-8", vm_worker::describe_fs_error (fs::filesystem_error ("mkdir", "/a\xff", missing)),
          error_text (ENOENT) + ": /a\xff" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (row.text, row.description) << row.name;
}

} // namespace
