// A fixture for flow-control scripts: the scripts mark their path with
// "mark N" lines (R0 = N, then the probe records it) and call back into the
// test with "act N" lines (R9 = N, then the probe runs the test's action N).
#pragma once

#include "core/engine.h"
#include "core/script_vars.h"
#include "support/engine_fixture.h"
#include "support/test_commands.h"

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace korva::test {

// A case of a table whose scripts end normally: the marks they leave.
struct MarksCase {
    const char* name;
    const char* source;
    std::vector<int> marks;
};

// A case of a table whose scripts end with a script error: its box text.
struct ErrorBoxCase {
    const char* name;
    const char* source;
    const char* box;
};

class FlowFixture : public EngineFixture {
  protected:
    // A fresh game folder and host for the next case of a table.
    void Fresh() {
        TearDown();
        SetUp();
        marks.clear();
        action = nullptr;
    }

    static std::string Expand(std::string_view source) {
        std::istringstream in{std::string(source)};
        std::string out;
        for (std::string line; std::getline(in, line);) {
            std::size_t start = line.find_first_not_of(" \t");
            std::string_view body = start == std::string::npos
                                        ? std::string_view{}
                                        : std::string_view(line).substr(start);
            if (body.starts_with("mark "))
                out += "_let R0, " + std::string(body.substr(5)) + "\n.op 0x3F0\n";
            else if (body.starts_with("act "))
                out += "_let R9, " + std::string(body.substr(4)) + "\n.op 0x3F0\n";
            else
                out += line + "\n";
        }
        return out;
    }

    void Script(const std::string& name, std::string_view source) {
        WriteScript(name, Expand(source));
    }

    // Runs the start script (INIT.SO4; PELTAN.SO4 in the removal program) to
    // its end; the marks are in `marks`.
    int Run(const ProgramProfile& profile = KorvaTestProfile()) {
        gProbe = [this](Engine& e) {
            std::int32_t act = GetVar(e, 9);
            if (act == 0) {
                marks.push_back(GetVar(e, 0));
                return;
            }
            SetVar(e, 9, 0);
            if (action)
                action(e, act);
        };
        return RunProgram(profile);
    }

    std::vector<int> marks;
    std::function<void(Engine&, int)> action;
};

} // namespace korva::test
