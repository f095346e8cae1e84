// How the program hears its driver's answers (asked_run.cpp): a line of
// standard input on the desktop (answers_stdin.cpp), the page's next
// answer in the browser (answers_page.cpp).
#pragma once

#include <string>

namespace contract {

// The driver's answer to the question just asked; false when nobody answers.
bool Answer(std::string* line);

}  // namespace contract
