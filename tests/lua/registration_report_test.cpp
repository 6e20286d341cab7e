// The coverage report the build writes for the binding.
#include "lua_test_support.h"

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace
{

// Returns the whole report as one string. If the file cannot be opened, nothing is streamed in and
// the result is empty, which the first test reports as a build that wrote no report.
std::string readReport()
{
    std::ifstream in(std::string(KESTREL_BINARY_DIR) + "/scripting/lua/binding-coverage.md");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The report's row of one class: its bound function names (overload counts dropped).
std::set<std::string> reportedFunctions(const std::string& report, const std::string& className)
{
    std::set<std::string> names;
    // The newline before the name and the " | " after it anchor the match to a whole first cell,
    // so looking up CCNode cannot land on the CCNodeRGBA row.
    size_t row = report.find("\n| " + className + " | ");
    if (row == std::string::npos)
    {
        return names;
    }
    // When the row is the report's last line, end is npos and substr simply takes the rest of the
    // text.
    size_t end = report.find('\n', row + 1);
    std::string line = report.substr(row + 1, end - row - 1);
    // The function list is the row's last column, after the final " | ". Each comma-separated item
    // is cut at its first space or pipe, so an item " setTag (2) |" gives first = 1, last = 7 and
    // the name "setTag".
    std::string list = line.substr(line.rfind(" | ") + 3);
    std::istringstream items(list);
    std::string item;
    while (std::getline(items, item, ','))
    {
        size_t first = item.find_first_not_of(' ');
        size_t last = item.find_first_of(" |", first);
        names.insert(item.substr(first, last - first));
    }
    return names;
}

} // namespace

// Checks the summary rows by their exact counts and percentages, and requires that neither heading
// for missing tables nor for registration order appears anywhere.
TEST_F(LuaTest, CoverageReportCountsAgainstTheFullSurface)
{
    std::string report = readReport();
    ASSERT_FALSE(report.empty()) << "the build writes scripting/lua/binding-coverage.md";
    EXPECT_NE(std::string::npos, report.find("| class tables | 291 | 291 | 100.0% |"));
    EXPECT_NE(std::string::npos, report.find("| arrays | 1 | 1 | 100.0% |"));
    EXPECT_NE(std::string::npos, report.find("| type names | 306 | 306 | 100.0% |"));
    for (const char* figure : {" | 2016 | ", " | 235 | ", " | 504 | "})
    {
        EXPECT_NE(std::string::npos, report.find(figure)) << figure;
    }
    EXPECT_EQ(std::string::npos, report.find("Missing class tables"));
    EXPECT_EQ(std::string::npos, report.find("Out of registration order"));
}

TEST_F(LuaTest, CoverageReportListsWhatTheClassTablesHold)
{
    std::string report = readReport();
    for (const char* className : {"CCNode", "CCDirector", "CCImage", "CCTransitionFade"})
    {
        // Collects every string key of the class table whose value is a function, skipping keys
        // that start with "." or "__", then sorts and joins them with commas.
        std::string code = std::string("local names = {}\n"
                                       "for k, v in pairs(") +
                           className +
                           ") do\n"
                           "  if type(k) == 'string' and type(v) == 'function' and not k:find('^[.]') and "
                           "not k:find('^__') then\n"
                           "    names[#names + 1] = k\n"
                           "  end\n"
                           "end\n"
                           "table.sort(names)\n"
                           "return table.concat(names, ',')";
        std::string fromLua = eval(code);
        std::set<std::string> reported = reportedFunctions(report, className);
        // ".call" is dropped because the Lua side filters out every key that starts with ".";
        // without this the two lists could never match.
        reported.erase(".call");
        // std::set iterates in sorted string order, so joining it gives the same order as
        // table.sort on the Lua side.
        std::string fromReport;
        for (const std::string& name : reported)
        {
            fromReport += (fromReport.empty() ? "" : ",") + name;
        }
        EXPECT_EQ(fromLua, fromReport) << className;
    }
}

TEST_F(LuaTest, CoverageReportListsWhereTheBindingDriftsFromTheEngines)
{
    std::string report = readReport();
    size_t section = report.find("## Against the engine's 2.1 surface");
    ASSERT_NE(std::string::npos, section);
    std::string drift = report.substr(section);
    // Each function listed as missing is indeed nowhere on its class's chain (or among the globals).
    int listed = 0;
    // Each drift entry is a "- owner: ..." list line after the section heading; the loop walks
    // every one of them.
    for (size_t row = drift.find("\n- "); row != std::string::npos; row = drift.find("\n- ", row + 1))
    {
        std::string line = drift.substr(row + 3, drift.find('\n', row + 1) - row - 3);
        std::string owner = line.substr(0, line.find(": "));
        std::string table = owner == "(global)" ? "_G" : owner;
        for (size_t at = line.find('`'); at != std::string::npos; at = line.find('`', at + 1))
        {
            size_t close = line.find('`', at + 1);
            std::string name = line.substr(at + 1, close - at - 1);
            // Only names followed directly by " missing" are checked, and property entries ("
            // missing (prop...") are skipped, since a missing property is not a nil table field.
            if (line.compare(close + 1, 8, " missing") == 0 &&
                line.compare(close + 1, 15, " missing (prop") != 0)
            {
                // The "or {}" keeps a class with no table from raising an index error, so its name
                // still reads as nil.
                EXPECT_EQ("nil", eval("return (" + table + " or {})['" + name + "']"))
                    << owner << ":" << name;
                ++listed;
            }
            // Jumping to the closing backtick makes the next search find the next opening one
            // instead of this name's closing one.
            at = close;
        }
    }
    EXPECT_GT(listed, 0);
    // What now takes the engine's calls is not listed; a class the fixed type list leaves out is.
    auto row = [&drift](const std::string& name)
    {
        size_t at = drift.find("\n- " + name + ": ");
        return at == std::string::npos ? std::string()
                                       : drift.substr(at + 1, drift.find('\n', at + 1) - at - 1);
    };
    const std::pair<const char*, const char*> fixed[] = {
        {"CCNode", "`getPosition`"},  {"CCDirector", "`endToLua`"},
        {"(global)", "GL_SRC_ALPHA"}, {"(global)", "kTypeBackClicked"},
        {"(global)", "`ccDrawPoly`"}, {"CCControl", "`addHandleOfControlEvent`"},
        {"CCLabelTTF", "`new`"},      {"ccBlendFunc", "`.call`"}};
    for (const auto& f : fixed)
    {
        EXPECT_EQ(std::string::npos, row(f.first).find(f.second)) << f.first << " " << f.second;
    }
    EXPECT_NE(std::string::npos, drift.find("\n- CCInteger: no class table"));
    // What the host leaves out on purpose is listed apart with its reason, and not counted as drift.
    size_t apart = drift.find("\nLeft out on purpose");
    ASSERT_NE(std::string::npos, apart);
    for (const char* left :
         {"\n- CCInteger: no class table - ", "\n- CCNodeRGBA: property `__CCRGBAProtocol__` missing - ",
          "\n- CCLayerRGBA: property `__CCRGBAProtocol__` missing - ",
          "\n- CCParticleBatchNode: property `__CCTextureProtocol__` missing - "})
    {
        EXPECT_NE(std::string::npos, drift.find(left, apart)) << left;
        // Only the first 20 characters are searched before the left-out part, e.g. "\n- CCInteger:
        // no cla", so the same entry with any other wording in the drift list above also fails.
        EXPECT_EQ(std::string::npos, drift.substr(0, apart).find(std::string(left).substr(0, 20))) << left;
    }
    EXPECT_NE(std::string::npos, drift.find("| left out on purpose (listed apart) | 4 |"));
    EXPECT_NE(std::string::npos, drift.find("| classes without a table | 0 |"));
}
