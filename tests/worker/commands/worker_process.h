#pragma once

// vm-worker as a child process for the command tests: its standard input and output are pipes
// to the test, its standard error goes to a file the test reads at the end.

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace commands_test
{

/** The program under test, as the build placed it beside its ONNX Runtime. */
inline std::filesystem::path worker_program()
{
    return VELMORA_WORKER_PROGRAM;
}

class WorkerProcess
{
public:
    /** `address_space`: a limit on the program's address space in bytes, 0 for none. */
    WorkerProcess (const std::filesystem::path& program, const std::vector<std::string>& arguments, std::uint64_t address_space = 0)
    {
        std::signal (SIGPIPE, SIG_IGN);
        char name[] = "/tmp/vm-worker-stderr-XXXXXX";
        const int error_file = ::mkstemp (name);
        if (error_file < 0)
            throw std::runtime_error ("mkstemp failed");
        error_path_ = name;

        int input[2];
        int output[2];
        if (::pipe2 (input, O_CLOEXEC) != 0 || ::pipe2 (output, O_CLOEXEC) != 0)
            throw std::runtime_error ("pipe failed");

        std::vector<std::string> words { program.string() };
        words.insert (words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back (word.data());
        argv.push_back (nullptr);

        std::fflush (stdout);
        std::fflush (stderr);
        pid_ = ::fork();
        if (pid_ < 0)
            throw std::runtime_error ("fork failed");
        if (pid_ == 0)
        {
            ::dup2 (input[0], 0);
            ::dup2 (output[1], 1);
            ::dup2 (error_file, 2);
            if (address_space != 0)
            {
                const rlimit limit { address_space, address_space };
                if (::setrlimit (RLIMIT_AS, &limit) != 0)
                    ::_exit (126);
            }
            ::execv (argv[0], argv.data());
            ::_exit (127);
        }
        ::close (error_file);
        ::close (input[0]);
        ::close (output[1]);
        input_ = input[1];
        output_ = output[0];
    }

    ~WorkerProcess()
    {
        close_input();
        if (output_ >= 0)
            ::close (output_);
        if (pid_ > 0 && ! exit_code_)
        {
            ::kill (pid_, SIGKILL);
            int status = 0;
            ::waitpid (pid_, &status, 0);
        }
        ::unlink (error_path_.c_str());
    }

    WorkerProcess (const WorkerProcess&) = delete;
    WorkerProcess& operator= (const WorkerProcess&) = delete;

    void write_input (std::string_view text)
    {
        while (! text.empty())
        {
            const ssize_t written = ::write (input_, text.data(), text.size());
            if (written <= 0)
                return;
            text.remove_prefix (static_cast<std::size_t> (written));
        }
    }

    void close_input()
    {
        if (input_ >= 0)
            ::close (input_);
        input_ = -1;
    }

    /** The next line of standard output with its line feed, or nothing once the output ended. */
    std::optional<std::string> read_line()
    {
        for (;;)
        {
            if (const auto end = pending_.find ('\n'); end != std::string::npos)
            {
                std::string line = pending_.substr (0, end + 1);
                pending_.erase (0, end + 1);
                return line;
            }
            char buffer[4096];
            const ssize_t got = ::read (output_, buffer, sizeof buffer);
            if (got <= 0)
            {
                if (pending_.empty())
                    return std::nullopt;
                std::string rest = std::move (pending_);
                pending_.clear();
                return rest;
            }
            pending_.append (buffer, static_cast<std::size_t> (got));
        }
    }

    /** Everything standard output still gives, up to its end. */
    std::string read_rest()
    {
        std::string text;
        while (auto line = read_line())
            text += *line;
        return text;
    }

    /** Waits for the program to end: its exit code, or 128 + the signal that ended it. */
    int wait()
    {
        if (! exit_code_)
        {
            int status = 0;
            ::waitpid (pid_, &status, 0);
            exit_code_ = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        }
        return *exit_code_;
    }

    /** What the program wrote to standard error; call after wait. */
    std::string error_text() const
    {
        std::ifstream in (error_path_, std::ios::binary);
        return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
    std::optional<int> exit_code_;
    std::string error_path_;
};

/** How one run of the program ended. */
struct Outcome
{
    int exit_code = -1;
    std::string out;
    std::string err;
};

/** Runs the program with the arguments and writes `input` to its standard input, which stays
    open until the program's output has ended, as the application keeps it; with `close_input`
    it is closed right after the input instead. `address_space`: as for WorkerProcess. */
inline Outcome run_worker (const std::vector<std::string>& arguments, std::string_view input = {},
                           const std::filesystem::path& program = worker_program(), bool close_input = false,
                           std::uint64_t address_space = 0)
{
    WorkerProcess process (program, arguments, address_space);
    process.write_input (input);
    if (close_input)
        process.close_input();
    Outcome outcome;
    outcome.out = process.read_rest();
    process.close_input();
    outcome.exit_code = process.wait();
    outcome.err = process.error_text();
    return outcome;
}

/** The analysis request scripts/analyse sends for a song, in cache mode under `cache_root`,
    with the test models, as one line. */
inline std::string analysis_request_line (const std::filesystem::path& song, const std::filesystem::path& cache_root,
                                          const std::string& request_id)
{
    const nlohmann::ordered_json request = { { "protocol", 1 }, { "cmd", "analyze" }, { "requestId", request_id },
                                             { "in", song.string() }, { "cacheRoot", cache_root.string() },
                                             { "model", "full" }, { "threads", 0 }, { "modelDir", VELMORA_WORKER_TEST_MODELS },
                                             { "views", 3 } };
    return request.dump() + "\n";
}

} // namespace commands_test
