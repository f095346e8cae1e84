// The host contract on a host that runs the program (its entry,
// entry/main.cpp, has opened the display and calls WinMain): its outside is
// a driver that watches the program's standard output. The program asks on
// a line of its own, "contract? ...", and takes the answer (answers.h):
//
//   contract? look CAPTION             W H RRGGBB...  (the client area, row by row) | n.a. WHY | missing WHY
//   contract? later MS KIND CAPTION X Y KEY            ok | n.a. WHY
//   contract? clock MS                                 ok | n.a. WHY
//   contract? file MS                                  PATH | n.a. WHY
//
// and says each row's result, "contract! row ID<tab>RESULT<tab>PROMISE<tab>DETAIL",
// and last "contract! exit CODE<tab>PROMISE" before it ends with that code,
// which the driver checks. With no driver (standard input closed), every
// question is answered "n.a.".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "answers.h"
#include "contract.h"
#include "platform.h"

namespace {

const char* const kKinds[] = {"press",        "release",  "press-outside", "release-outside",
                              "move-outside", "key-down", "key-up"};

std::string Ask(const std::string& question) {
    std::printf("contract? %s\n", question.c_str());
    std::fflush(stdout);
    std::string answer;
    if (!contract::Answer(&answer)) return "n.a. no driver answers the program";
    return answer;
}

// "ok" is true; anything else is false, and why.
bool Ok(const std::string& answer, std::string* why) {
    if (answer == "ok") return true;
    *why = answer.rfind("n.a. ", 0) == 0 ? answer.substr(5) : answer;
    return false;
}

class Driver final : public contract::Outside {
  public:
    bool Look(const char* caption, host::Pixels* seen, std::string* why) override {
        const std::string answer = Ask(std::string("look ") + caption);
        int width = 0, height = 0, used = 0;
        if (std::sscanf(answer.c_str(), "%d %d %n", &width, &height, &used) != 2 || width < 0 || height < 0 ||
            answer.size() - used != static_cast<size_t>(width) * height * 6) {
            *why = answer;
            return false;
        }
        seen->width = width;
        seen->height = height;
        seen->data.resize(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < seen->data.size(); ++i)
            seen->data[i] = static_cast<uint32_t>(std::strtoul(answer.substr(used + i * 6, 6).c_str(), nullptr, 16));
        return true;
    }

    bool Later(uint32_t afterMs, const char* caption, const contract::Input& input, std::string* why) override {
        char question[160];
        std::snprintf(question, sizeof question, "later %u %s %s %d %d %d", afterMs, kKinds[input.kind], caption,
                      input.x, input.y, input.key);
        return Ok(Ask(question), why);
    }

    bool SetClock(uint32_t milliseconds, std::string* why) override {
        return Ok(Ask("clock " + std::to_string(milliseconds)), why);
    }

    bool FileLater(uint32_t afterMs, std::string* path, std::string* why) override {
        const std::string answer = Ask("file " + std::to_string(afterMs));
        if (answer.rfind("n.a. ", 0) == 0) {
            *why = answer.substr(5);
            return false;
        }
        *path = answer;
        return true;
    }
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Driver driver;
    for (const contract::Row& row : contract::Table()) {
        const contract::Result result = row.run(driver);
        std::printf("contract! row %s\t%s\t%s\t%s\n", row.id, contract::Word(result.outcome), row.promise,
                    result.detail.c_str());
        std::fflush(stdout);
    }
    std::printf("contract! exit %u\t%s\n", contract::kExitCode, contract::ExitPromise());
    std::fflush(stdout);
    host::Exit(contract::kExitCode);
}
