#include "worker/inference/onnx_runtime_loader.h"

#include "core/platform/paths.h"
#include "worker/protocol/exit_now.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace vm_worker
{
namespace
{

[[noreturn]] void stop_without_library() noexcept
{
    std::fputs ("vm-worker: ONNX Runtime was called although the program's own library is not loaded; stopping.\n",
                stderr);
    std::fflush (stderr);
    exit_now (1);
}

// dlerror's texts carry no final full stop; the sentence around them needs one.
std::string load_error_text()
{
    const char* raw = dlerror();
    std::string text = raw != nullptr ? raw : "the system gave no reason.";
    if (text.empty() || text.back() != '.')
        text += '.';
    return text;
}

// dlsym also searches the libraries a library depends on; only an entry of the library itself
// counts as its export.
bool is_own_export (void* handle, void* symbol)
{
    link_map* own = nullptr;
    if (dlinfo (handle, RTLD_DI_LINKMAP, &own) != 0 || own == nullptr)
        return false;
    Dl_info info {};
    link_map* holder = nullptr;
    if (dladdr1 (symbol, &info, reinterpret_cast<void**> (&holder), RTLD_DL_LINKMAP) == 0)
        return false;
    return holder == own;
}

OnnxRuntimeBinding& process_binding()
{
    static OnnxRuntimeBinding binding;
    return binding;
}

} // namespace

std::optional<std::string> OnnxRuntimeBinding::load (const std::optional<std::filesystem::path>& program_folder)
{
    const std::string needed = needed_runtime_text;
    if (! program_folder)
    {
        load_result = needed + " could not be loaded: Linux did not say where this program is, so its own "
                      + onnx_library_name + " could not be found.";
        return load_result;
    }

    const auto path = velmora::display_path (*program_folder / onnx_library_name);
    library_path = path.string();
    const auto file = velmora::long_path (path, 0);

    // A missing file, a folder of that name and a status that cannot be read all count as
    // missing. A symbolic link counts as the file it points to.
    std::error_code error;
    if (! std::filesystem::is_regular_file (std::filesystem::status (file, error)) || error)
    {
        load_result = needed + " could not be loaded: " + library_path
                      + " is missing. It comes with the program and belongs in the program's own folder; "
                        "installing the program again puts it back.";
        return load_result;
    }

    // Left on, the library keeps a device id and a queue of usage events under the home folder
    // and a log file in the temporary folder at every run; it reads the switch as it loads, so
    // switching it off once loaded is too late.
    ::setenv ("ORT_DISABLE_TELEMETRY", "1", 1);

    // A full path makes the loader take exactly this file; the library finds its own
    // dependencies beside itself through its $ORIGIN run path.
    dlerror();
    void* loaded = dlopen (file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (loaded == nullptr)
    {
        load_result = needed + " could not be loaded from " + library_path + ": " + load_error_text()
                      + " Installing the program again puts it back.";
        return load_result;
    }

    void* entry = dlsym (loaded, "OrtGetApiBase");
    if (entry == nullptr || ! is_own_export (loaded, entry))
    {
        dlclose (loaded);
        load_result = needed + " could not be loaded: " + library_path
                      + " is not an ONNX Runtime library. Installing the program again puts the right one back.";
        return load_result;
    }

    handle = loaded;
    static_assert (sizeof (get_api_base) == sizeof (entry));
    std::memcpy (&get_api_base, &entry, sizeof (entry));
    return std::nullopt;
}

void OnnxRuntimeBinding::init_api()
{
    if (get_api_base == nullptr)
        stop_without_library();

    const ort::ApiBase* base = get_api_base();
    if (base == nullptr)
        return;
    const char* text = base->get_version_string != nullptr ? base->get_version_string() : nullptr;
    version = text != nullptr ? text : "";
    if (version != required_onnx_version || base->get_api == nullptr)
        return;
    if (const void* table = base->get_api (ort::api_version))
        installed = ort::read_api (table);
}

std::optional<std::string> OnnxRuntimeBinding::version_problem()
{
    std::call_once (init_once, [this] { init_api(); });
    if (installed)
        return std::nullopt;
    return "The ONNX Runtime library that was loaded is version " + (version.empty() ? std::string ("unknown") : version)
           + ", but this program needs " + required_onnx_version
           + ". The right one is the onnxruntime library that comes with the program and belongs in the program's "
             "own folder; without it there, the system's own, older one is loaded.";
}

std::optional<std::string> OnnxRuntimeBinding::runtime_problem()
{
    if (load_result)
        return load_result;
    auto problem = version_problem();
    if (! problem || library_path.empty())
        return problem;
    return std::string (needed_runtime_text) + " could not be loaded: " + library_path + " is ONNX Runtime "
           + (version.empty() ? std::string ("of an unknown version") : version)
           + ". Installing the program again puts the right one back.";
}

std::string OnnxRuntimeBinding::loaded_version()
{
    std::call_once (init_once, [this] { init_api(); });
    return version;
}

const ort::Api* OnnxRuntimeBinding::api()
{
    std::call_once (init_once, [this] { init_api(); });
    return installed ? &*installed : nullptr;
}

std::optional<std::filesystem::path> own_module_path()
{
    std::error_code error;
    auto path = std::filesystem::read_symlink ("/proc/self/exe", error);
    if (error || path.empty() || ! path.is_absolute())
        return std::nullopt;
    return path;
}

std::optional<std::string> load_onnx_runtime()
{
    auto own = own_module_path();
    std::optional<std::filesystem::path> folder;
    if (own)
        folder = own->parent_path();
    return process_binding().load (folder);
}

std::optional<std::string> onnx_version_problem()
{
    return process_binding().version_problem();
}

std::optional<std::string> onnx_runtime_problem()
{
    return process_binding().runtime_problem();
}

std::string loaded_onnx_version()
{
    return process_binding().loaded_version();
}

const ort::Api& onnx_api()
{
    const ort::Api* api = process_binding().api();
    if (api == nullptr)
        stop_without_library();
    return *api;
}

} // namespace vm_worker
