// Runs a script of variable or string commands as the start script and keeps
// what the engine held when the script reached its end.
#pragma once

#include "core/engine.h"
#include "support/engine_fixture.h"
#include "support/test_commands.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korva::test {

// One case of a table: a source line with "{d}" for the destination variable,
// and the value the destination must hold.
struct VarCase {
    const char* source;
    std::int32_t expected;
};

class DataScriptTest : public EngineFixture {
  protected:
    // Runs `body`, then a probe that copies the variables and the debug log,
    // then `_end`. No box may appear.
    void Run(const std::string& body) {
        WriteScript("INIT.SO4", body + "\n.op 0x3F0\n_end\n");
        probed_ = false;
        gProbe = [this](Engine& e) {
            vars_ = e.scriptVars;
            log_ = e.debugLog.lines;
            probed_ = true;
            if (inspect_)
                inspect_(e);
        };
        EXPECT_EQ(RunProgram(KorvaTestProfile()), 0);
        EXPECT_TRUE(probed_) << "the script did not reach its end";
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
    }

    // Runs the cases as one script, case i writing variable base + i, and
    // checks each destination.
    void RunCases(const std::vector<VarCase>& cases, int base = 100);

    std::int32_t Var(std::size_t i) const { return i < vars_.size() ? vars_[i] : 0; }
    const std::vector<std::int32_t>& Vars() const { return vars_; }
    const std::vector<std::string>& Log() const { return log_; }
    // Called from the probe with the engine, for checks through the engine's own readers.
    void Inspect(std::function<void(Engine&)> f) { inspect_ = std::move(f); }

  private:
    std::vector<std::int32_t> vars_;
    std::vector<std::string> log_;
    std::function<void(Engine&)> inspect_;
    bool probed_ = false;
};

// The cases as one script, case i writing variable base + i.
std::string CasesScript(const std::vector<VarCase>& cases, int base);

} // namespace korva::test
