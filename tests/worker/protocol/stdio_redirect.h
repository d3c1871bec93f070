#pragma once

// Points the process's standard input or output at a temporary file for one test and puts the
// original descriptor back afterwards.

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace protocol_test
{

class RedirectedFd
{
public:
    /** Standard input (fd 0) reading `content`, or standard output (fd 1) into an empty file. */
    RedirectedFd (int target, const std::string& content) : target_ (target)
    {
        char name[] = "/tmp/vm-worker-protocol-XXXXXX";
        file_ = ::mkstemp (name);
        if (file_ < 0)
            throw std::runtime_error ("mkstemp failed");
        path_ = name;
        if (! content.empty() && ::write (file_, content.data(), content.size()) != static_cast<ssize_t> (content.size()))
            throw std::runtime_error ("write failed");
        ::lseek (file_, 0, SEEK_SET);
        std::fflush (stdout);
        saved_ = ::dup (target_);
        ::dup2 (file_, target_);
    }

    ~RedirectedFd()
    {
        std::fflush (stdout);
        ::dup2 (saved_, target_);
        ::close (saved_);
        ::close (file_);
        ::unlink (path_.c_str());
    }

    RedirectedFd (const RedirectedFd&) = delete;
    RedirectedFd& operator= (const RedirectedFd&) = delete;

    /** Where the shared file offset stands now. */
    [[nodiscard]] off_t offset() const { return ::lseek (file_, 0, SEEK_CUR); }

    /** Everything in the file. */
    [[nodiscard]] std::string content() const
    {
        std::fflush (stdout);
        std::string text;
        char buffer[4096];
        for (off_t at = 0;;)
        {
            const ssize_t got = ::pread (file_, buffer, sizeof buffer, at);
            if (got <= 0)
                return text;
            text.append (buffer, static_cast<std::size_t> (got));
            at += got;
        }
    }

private:
    int target_;
    int file_ = -1;
    int saved_ = -1;
    std::string path_;
};

} // namespace protocol_test
