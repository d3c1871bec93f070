#pragma once

// Test support: the stand-in for the maker's feedback server, a Python program serving one
// scenario on 127.0.0.1 (tests/app/feedback/feedback_server.py, named by the test program's
// VELMORA_FEEDBACK_SERVER_SCRIPT).

#include "core/platform/child_process.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::test
{

/** The stand-in feedback server: one Python process serving one scenario on 127.0.0.1. */
class StandInServer
{
public:
    /** Starts the server; with cert and key (PEM files) it speaks TLS. */
    explicit StandInServer (const std::string& scenario, const std::filesystem::path& cert = {},
                            const std::filesystem::path& key = {})
    {
        std::vector<std::string> arguments { VELMORA_FEEDBACK_SERVER_SCRIPT, scenario };
        if (! cert.empty())
            arguments.insert (arguments.end(), { cert.string(), key.string() });
        std::string error;
        process = velmora::ChildProcess::start ("/usr/bin/python3", arguments, "", error);
        if (process == nullptr)
            throw std::runtime_error (error);
        const auto first = readLine();
        if (! first.starts_with ("port "))
            throw std::runtime_error ("the stand-in server did not start: " + first);
        port = std::stoi (first.substr (5));
    }

    [[nodiscard]] std::string address (const char* scheme = "http") const
    {
        return std::string (scheme) + "://127.0.0.1:" + std::to_string (port);
    }

    /** The request the server took, as it recorded it. */
    [[nodiscard]] nlohmann::json request() { return nlohmann::json::parse (readLine()); }

private:
    std::string readLine()
    {
        std::string line;
        char c = 0;
        while (process->read (&c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    std::unique_ptr<velmora::ChildProcess> process;
    int port = 0;
};

} // namespace velmora::test
