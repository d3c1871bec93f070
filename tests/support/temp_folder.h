#pragma once

// Test support: a fresh folder under /tmp, removed with everything in it when the object goes.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace velmora::test
{

class TempFolder
{
public:
    explicit TempFolder (const std::string& prefix = "velmora-test")
    {
        std::string name = "/tmp/" + prefix + "-XXXXXX";
        if (::mkdtemp (name.data()) == nullptr)
            throw std::runtime_error ("mkdtemp failed");
        folder = name;
    }

    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return folder; }

private:
    std::filesystem::path folder;
};

} // namespace velmora::test
