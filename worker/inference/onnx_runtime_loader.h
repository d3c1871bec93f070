#pragma once

// Binding the ONNX Runtime library that lies beside the program, and only that one: the
// library is loaded by its full path from the program's own folder (never through the
// system's search order, which might find another copy first), its one entry OrtGetApiBase is
// looked up, and a one-time check installs the interface table of version 30 only when the
// library says it is version 1.30.0. Every way this can fail has its own sentence, which the
// commands ask for before they use a model. Nothing links the library at build time: every
// call goes through the table installed here.

#include "worker/inference/ort_api.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace vm_worker
{

/** The ONNX Runtime version the program is written for. */
inline constexpr char required_onnx_version[] = "1.30.0";

/** The start of most loading problems: "ONNX Runtime 1.30.0, which this program needs,". */
inline constexpr char needed_runtime_text[] = "ONNX Runtime 1.30.0, which this program needs,";

/** The file name of the library in the program's folder. */
inline constexpr char onnx_library_name[] = "libonnxruntime.so.1";

/** One binding of an ONNX Runtime library: what loading it found and, after the first version
    question, its installed interface table. The program keeps one for the whole process (the
    free functions below); tests make their own for libraries in other folders. A library that
    passed the export check stays loaded for the binding's life and beyond: it is never
    unloaded, since ONNX Runtime's threads may outlive any object of ours. */
class OnnxRuntimeBinding
{
public:
    /** Nothing loaded yet: a version question stops the program (see `api`). */
    OnnxRuntimeBinding() = default;
    OnnxRuntimeBinding (const OnnxRuntimeBinding&) = delete;
    OnnxRuntimeBinding& operator= (const OnnxRuntimeBinding&) = delete;

    /** Loads libonnxruntime.so.1 from `program_folder` (none when the program's folder is not
        known) and checks that it exports OrtGetApiBase. Gives the problem sentence, or none
        when the library is loaded; also keeps both, and the library's path text, for the
        questions below. Turns the library's telemetry off in the process's environment before
        loading it (so call it before other threads read the environment). Call it at most once,
        before any other thread uses the binding.
        Never throws. */
    std::optional<std::string> load (const std::optional<std::filesystem::path>& program_folder);

    /** Runs the one-time version check (thread-safe; later calls see its outcome) and gives
        none when the table of version 30 of a library of version 1.30.0 is installed, or else
        the sentence naming the version that was found. Stops the program with the guard line
        on standard error and exit code 1 when no library was loaded, as any use of ONNX
        Runtime without its library does. */
    [[nodiscard]] std::optional<std::string> version_problem();

    /** The one question the commands ask before they run a model: the loading problem if
        there was one, otherwise none or the sentence naming the library's path and version. */
    [[nodiscard]] std::optional<std::string> runtime_problem();

    /** The loaded library's own version text, empty when it gives none; runs the version check
        as `version_problem` does. */
    [[nodiscard]] std::string loaded_version();

    /** The installed functions after a passed version check, otherwise null. Runs the version
        check as `version_problem` does, with the same stop when nothing was loaded. */
    [[nodiscard]] const ort::Api* api();

    /** The path text of the library that loading tried, empty when the folder was not known. */
    [[nodiscard]] const std::string& library_path_text() const noexcept { return library_path; }

private:
    void init_api();

    void* handle = nullptr;
    ort::GetApiBaseFunction get_api_base = nullptr;
    std::optional<std::string> load_result;
    std::string library_path;

    std::once_flag init_once;
    std::string version;
    std::optional<ort::Api> installed;
};

/** The full path of the running program's own file, read from /proc/self/exe; none when the
    system does not say. */
[[nodiscard]] std::optional<std::filesystem::path> own_module_path();

/** Loads the program's own ONNX Runtime from the folder of `own_module_path` into the
    process-wide binding. Called once, first thing in the process; never prints, never ends the
    program. Gives the loading problem sentence, or none. */
std::optional<std::string> load_onnx_runtime();

/** The process-wide binding's `version_problem`. */
[[nodiscard]] std::optional<std::string> onnx_version_problem();

/** The process-wide binding's `runtime_problem`. */
[[nodiscard]] std::optional<std::string> onnx_runtime_problem();

/** The process-wide binding's `loaded_version`, for the version line's "ortVersion". */
[[nodiscard]] std::string loaded_onnx_version();

/** The process-wide installed functions. Any call before a passed version check is a call
    into ONNX Runtime without the program's own library: it writes "vm-worker: ONNX Runtime was
    called although the program's own library is not loaded; stopping." to standard error and
    ends the process at once with exit code 1. */
[[nodiscard]] const ort::Api& onnx_api();

} // namespace vm_worker
