/*
 * Turns a table of cases into one script, runs it once and compares each case's variable with the
 * expected value.
 */
#include "core/data_test_support.h"

namespace korva::test {

std::string CasesScript(const std::vector<VarCase>& cases, int base) {
    std::string script;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string line = cases[i].source;
        std::string d = "R" + std::to_string(base + static_cast<int>(i));
        // {d} may occur more than once; the loop ends because the inserted name, such as R100,
        // contains no {d}.
        for (auto at = line.find("{d}"); at != std::string::npos; at = line.find("{d}"))
            line.replace(at, 3, d);
        script += line + "\n";
    }
    return script;
}

void DataScriptTest::RunCases(const std::vector<VarCase>& cases, int base) {
    Run(CasesScript(cases, base));
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(Var(static_cast<std::size_t>(base) + i), cases[i].expected) << cases[i].source;
}

} // namespace korva::test
