/*
 * Checks how a request leads to its model files: first the folder, then the file name within it.
 * The folder may come from the request or from environment variables, so a scoped guard sets those
 * for each row and puts them back afterwards. The names are checked for each model word, along
 * with the words that are refused.
 */
#include "worker/analysis/model_files.h"

#include "worker/cache/process_checks.h"
#include "worker/protocol/protocol_errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{

/** Sets or clears an environment variable for one scope and puts the old value back. */
class EnvironmentValue
{
public:
    // A null value removes the variable, while "" sets it to empty; the table below needs both.
    // Changing the environment is not safe while other threads read it.
    EnvironmentValue (const char* name, const char* value) : name_ (name)
    {
        // Copied into a string because the pointer from getenv may no longer hold after the setenv
        // below.
        if (const char* old = std::getenv (name))
            old_ = old;
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }
    ~EnvironmentValue()
    {
        if (old_)
            ::setenv (name_, old_->c_str(), 1);
        else
            ::unsetenv (name_);
    }
    // A copy would restore the old value a second time, possibly in the middle of another scope.
    EnvironmentValue (const EnvironmentValue&) = delete;
    EnvironmentValue& operator= (const EnvironmentValue&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard, as a literal does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST (ModelFiles, FolderIsTheFirstThatApplies)
{
    struct Case
    {
        const char* name;
        std::optional<std::filesystem::path> model_dir;
        const char* velmora_models;
        const char* velmora_data;
        std::filesystem::path expected;
    };
    const std::filesystem::path own = vm_worker::program_folder() / "models";
    // Each row drops the source that won before it, so the next in order has to win: request,
    // VELMORA_MODELS, VELMORA_DATA with "models" added, then the program's folder.
    const Case cases[] = {
        { "the request's folder", "/req/models", "/env/models", "/data", "/req/models" },
        { "VELMORA_MODELS", std::nullopt, "/env/models", "/data", "/env/models" },
        { "VELMORA_DATA's models", std::nullopt, nullptr, "/data", "/data/models" },
        { "an empty VELMORA_MODELS counts as unset", std::nullopt, "", "/data", "/data/models" },
        { "the program's own models", std::nullopt, nullptr, nullptr, own },
    };
    for (const auto& c : cases)
    {
        // Both variables are set or cleared in every row, so values from the machine running the
        // tests cannot decide the result.
        const EnvironmentValue models ("VELMORA_MODELS", c.velmora_models);
        const EnvironmentValue data ("VELMORA_DATA", c.velmora_data);
        vm_worker::Request request;
        request.model = "small";
        request.modelDir = c.model_dir;
        EXPECT_EQ (vm_worker::model_file (request), c.expected / "beat_this-small0.onnx") << c.name;
        EXPECT_EQ (vm_worker::vocal_model_file (request), c.expected / "fireredvad_aed_fbank.onnx") << c.name;
    }
}

TEST (ModelFiles, NamesFollowTheModelWord)
{
    EXPECT_EQ (vm_worker::model_file_name ("full"), "beat_this-final0.onnx");
    EXPECT_EQ (vm_worker::model_file_name ("small"), "beat_this-small0.onnx");
    struct Case { const char* word; const char* code; const char* sentence; };
    // "dsp" is a known word without a model file and gets E_MODEL; "Full" shows that case matters
    // and gets E_REQUEST.
    const Case refused[] = {
        { "dsp", "E_MODEL", "The analysis without a model (\"dsp\") is not built yet." },
        { "Full", "E_REQUEST", "\"model\" must be \"full\", \"small\" or \"dsp\"." },
    };
    for (const auto& c : refused)
    {
        try
        {
            (void) vm_worker::model_file_name (c.word);
            ADD_FAILURE() << c.word << " was taken";
        }
        catch (const vm_worker::AnalysisError& e)
        {
            EXPECT_EQ (e.code(), c.code) << c.word;
            EXPECT_STREQ (e.what(), c.sentence) << c.word;
        }
    }

    vm_worker::Request dsp;
    dsp.model = "dsp";
    dsp.modelDir = "/m";
    EXPECT_EQ (vm_worker::vocal_model_file (dsp), "/m/fireredvad_aed_fbank.onnx") << "the singing model is found for any model word";
}

} // namespace
