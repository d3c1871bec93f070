#pragma once

// Test support: a fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.

#include <filesystem>
#include <string>
#include <vector>

namespace document_test
{

class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return folder; }

    /** The names of the files in the folder, sorted. */
    [[nodiscard]] std::vector<std::string> names() const;

private:
    std::filesystem::path folder;
};

/** The whole file as text. */
std::string file_text (const std::filesystem::path& path);

/** Writes the bytes as the file's whole content. */
void write_text (const std::filesystem::path& path, const std::string& bytes);

} // namespace document_test
