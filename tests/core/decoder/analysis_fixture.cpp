/*
 * Builds analysis folders under the temporary directory for the decoder tests. Arrays are made as
 * .npy bytes and written with put, and put_manifest then records the sizes it finds on disk. Files
 * must therefore be written before the manifest, and a file changed afterwards no longer matches
 * it, which some tests use on purpose.
 */
#include "analysis_fixture.h"

#include "tests/support/npy_file.h"

#include <fstream>
#include <random>
#include <stdexcept>

namespace decoder_test
{

using velmora::test::raw_bytes;

std::string npy_file (const std::string& descr, std::uint64_t count, const std::string& data)
{
    // The comma in a shape such as "(3,)" marks a Python tuple of one element. The count is not
    // compared with the data, so a test can write a header that promises more values than follow.
    return velmora::test::npy_file (descr, "(" + std::to_string (count) + ",)", data);
}

std::string npy_f4 (const std::vector<float>& values) { return npy_file ("<f4", values.size(), raw_bytes (values)); }
std::string npy_f2 (const std::vector<std::uint16_t>& bits) { return npy_file ("<f2", bits.size(), raw_bytes (bits)); }
std::string npy_f8 (const std::vector<double>& values) { return npy_file ("<f8", values.size(), raw_bytes (values)); }

AnalysisFolder::AnalysisFolder()
{
    std::mt19937_64 random (std::random_device {}());
    // The random number keeps the folders of tests running at the same time apart.
    root = std::filesystem::temp_directory_path() / ("analysis-" + std::to_string (random()));
    folder = root / "pcm-ab12" / key;
    std::filesystem::create_directories (folder);
}

AnalysisFolder::~AnalysisFolder()
{
    // With an error_code remove_all reports a failure without throwing, as a destructor needs. It
    // starts at root, so the two levels above folder go too.
    std::error_code ignored;
    std::filesystem::remove_all (root, ignored);
}

void AnalysisFolder::put (const std::string& name, const std::string& bytes) const
{
    std::ofstream out (folder / name, std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
    if (! out)
        throw std::runtime_error ("The fixture could not write " + name + ".");
}

void AnalysisFolder::put_manifest (velmora::Json members, const std::vector<std::string>& listed) const
{
    // A key given by the caller stays, which lets a test write a manifest that belongs to another
    // folder.
    if (members.find ("analysisKey") == nullptr)
        members.set ("analysisKey", velmora::Json (key));
    velmora::Json files = velmora::Json::object();
    for (const auto& name : listed)
    {
        velmora::Json entry = velmora::Json::object();
        // file_size throws for a missing file, so a listed name must already exist in the folder.
        entry.set ("size", velmora::Json (static_cast<std::int64_t> (std::filesystem::file_size (folder / name))));
        files.set (name, entry);
    }
    members.set ("files", files);
    put ("manifest.json", members.dump_pretty());
}

void AnalysisFolder::put_standard() const
{
    put ("beat_logits.npy", npy_f4 ({ -8.0f, 0.0f, 8.5f }));
    put ("downbeat_logits.npy", npy_f4 ({ 1.0f, -1.0f, 0.25f }));
    put ("onset.npy", npy_f4 ({ 0.0f, 2.0f, 4.0f, 1.0f }));
    put ("onset_low.npy", npy_f2 ({ 0x3c00, 0x4000 })); // 1.0, 2.0
    velmora::Json members = velmora::Json::object();
    members.set ("views", velmora::Json (1));
    put_manifest (members, array_names);
}

} // namespace decoder_test
