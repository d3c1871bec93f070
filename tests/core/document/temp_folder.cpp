/*
 * Gives tests a folder of their own with a random name, removes it when the object goes, and adds
 * helpers that read and write whole files in binary mode.
 */
#include "temp_folder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace document_test
{

TempFolder::TempFolder()
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        auto candidate = std::filesystem::temp_directory_path() / ("velmora-doc-test-" + std::to_string (random()));
        // False means the folder already exists, so only one made by this call is adopted; the
        // destructor deletes everything in it.
        if (std::filesystem::create_directory (candidate))
        {
            folder = candidate;
            return;
        }
    }
    throw std::runtime_error ("no temporary folder could be made");
}

TempFolder::~TempFolder()
{
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
}

std::vector<std::string> TempFolder::names() const
{
    std::vector<std::string> list;
    for (const auto& entry : std::filesystem::directory_iterator (folder))
        list.push_back (entry.path().filename().string());
    // directory_iterator promises no particular order.
    std::sort (list.begin(), list.end());
    return list;
}

std::string file_text (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

void write_text (const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
}

} // namespace document_test
