// A stand-in for vm-worker in the song job's tests: "fake_helper run <script>" reads the request
// line, keeps it in <script>.request and then follows the script, one line at a time:
//   @mkdir NAME    makes <cacheRoot>/tmp/NAME/inner with a file in it, "%" in NAME being its pid
//   @crlf TEXT     writes TEXT and "\r\n"
//   @raw TEXT      writes TEXT without a line end
//   @long N        writes N bytes "x" without a line end
//   @hold          waits until its standard input closes, then ends with exit code 1
//   @exit N        ends with exit code N
//   anything else  is written with "\n"
// At the end of the script it ends with exit code 0.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include <unistd.h>

namespace
{

std::string cache_root_of (const std::string& request)
{
    const std::string key = "\"cacheRoot\": \"";
    const auto from = request.find (key);
    if (from == std::string::npos)
        return {};
    const auto start = from + key.size();
    return request.substr (start, request.find ('"', start) - start);
}

void make_staging (const std::string& cacheRoot, std::string name)
{
    for (std::size_t at; (at = name.find ('%')) != std::string::npos;)
        name.replace (at, 1, std::to_string (::getpid()));
    const std::string folder = cacheRoot + "/tmp/" + name + "/inner";
    const std::string command = "mkdir -p '" + folder + "' && touch '" + folder + "/part.npy'";
    if (std::system (command.c_str()) != 0)
        std::exit (3);
}

void say (const std::string& text)
{
    std::fwrite (text.data(), 1, text.size(), stdout);
    std::fflush (stdout);
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 || std::string (argv[1]) != "run")
        return 2;
    std::string request;
    std::getline (std::cin, request);
    std::ofstream (std::string (argv[2]) + ".request") << request;

    std::ifstream script (argv[2]);
    for (std::string line; std::getline (script, line);)
    {
        if (line.starts_with ("@mkdir "))
            make_staging (cache_root_of (request), line.substr (7));
        else if (line.starts_with ("@crlf "))
            say (line.substr (6) + "\r\n");
        else if (line.starts_with ("@raw "))
            say (line.substr (5));
        else if (line.starts_with ("@long "))
            say (std::string (std::stoul (line.substr (6)), 'x'));
        else if (line == "@hold")
        {
            for (std::string rest; std::getline (std::cin, rest);)
                ;
            return 1;
        }
        else if (line.starts_with ("@exit "))
            return std::stoi (line.substr (6));
        else
            say (line + "\n");
    }
    return 0;
}
