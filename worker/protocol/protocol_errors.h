#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace vm_worker
{

/** A request that cannot be carried out as sent: the line is missing, too long or not JSON, or
    a member fails its check. Its text is the one sentence the error event carries; the event
    code is always "E_REQUEST". */
class RequestError : public std::runtime_error
{
public:
    explicit RequestError (const std::string& sentence) : std::runtime_error (sentence) {}
};

/** A foreseen failure of an analysis: its text is the sentence for the user and `code` the
    event code ("E_REQUEST", "E_MODEL", "E_DECODE", "E_INFER" or "E_IO"). */
class AnalysisError : public std::runtime_error
{
public:
    AnalysisError (std::string code, const std::string& sentence)
        : std::runtime_error (sentence), code_ (std::move (code)) {}

    /** The event code the error event carries. */
    [[nodiscard]] const std::string& code() const noexcept { return code_; }

private:
    std::string code_;
};

} // namespace vm_worker
