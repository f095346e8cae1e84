// The driver's answers in the browser: it puts them in the page's
// __contract.answers (contract.html), and the program takes the first,
// giving the page its turns while there is none (answers.h).
#include <emscripten.h>

#include <vector>

#include "answers.h"
#include "contract.h"

// The length of the first answer with its terminating zero, or 0 for none.
EM_JS(int, contract_answer_size, (), {
    var answers = globalThis.__contract && globalThis.__contract.answers;
    return answers && answers.length ? lengthBytesUTF8(answers[0]) + 1 : 0;
});

EM_JS(void, contract_take_answer, (char* to, int size),
      { stringToUTF8(globalThis.__contract.answers.shift(), to, size); });

namespace contract {

bool Answer(std::string* line) {
    for (;;) {
        const int size = contract_answer_size();
        if (size > 0) {
            std::vector<char> text(static_cast<size_t>(size));
            contract_take_answer(text.data(), size);
            *line = text.data();
            return true;
        }
        host::Sleep(5);
    }
}

}  // namespace contract
