#pragma once

// Test support: the rows of a CSV text as Python's csv module reads them.

#include <string>
#include <vector>

namespace velmora::test
{

/** Why Python's csv module cannot be asked, or "" when it can. */
std::string python_csv_missing();

/** The rows Python's csv module reads from the text with the separator (',', ';' or '\t').
    Fails the running test (and gives no rows) when the reader fails. */
std::vector<std::vector<std::string>> python_csv_rows (const std::string& text, char separator);

} // namespace velmora::test
