// The driver's answers on standard input, a line each (answers.h).
#include <iostream>

#include "answers.h"

namespace contract {

bool Answer(std::string* line) { return static_cast<bool>(std::getline(std::cin, *line)); }

}  // namespace contract
