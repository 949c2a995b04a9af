/*
 * Writes and reads a start's "route.txt". The file holds a line for each of the start's own
 * fields, then one "step" line per step made of word=value pairs. Both directions walk the same
 * table from Fields(), so each step field's word, writer and reader stay together, and an entry
 * added there is both written and accepted. WriteStart refuses any value that is empty or holds
 * white space, because ReadStart splits each line into words. ReadStart reports the file, the line
 * number and what did not read.
 */
#include "tests/game/playthrough/PlaythroughRoute.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <utility>

namespace Playthrough
{

namespace
{

// The kinds' words, searched both ways by StepKindName and ParseStepKind. A kind missing here is
// written as "?", which ParseStepKind then refuses on reading back.
constexpr std::array<std::pair<StepKind, const char*>, 9> kKindNames = {{{StepKind::Key, "key"},
                                                                         {StepKind::Click, "click"},
                                                                         {StepKind::Check, "check"},
                                                                         {StepKind::Cell, "cell"},
                                                                         {StepKind::Cutscene, "cutscene"},
                                                                         {StepKind::Move, "move"},
                                                                         {StepKind::Tutorial, "tutorial"},
                                                                         {StepKind::Result, "result"},
                                                                         {StepKind::Region, "region"}}};

// Four comma-joined numbers with no spaces, in the order left, top, right, bottom. For example
// {648, 566, 768, 610} gives "648,566,768,610", the form ParseArea reads.
std::string AreaText(const Area& area)
{
    return std::to_string(area.left) + "," + std::to_string(area.top) + "," + std::to_string(area.right) +
           "," + std::to_string(area.bottom);
}

bool ParseInt(const std::string& text, int& value)
{
    std::istringstream in(text);
    in >> value;
    // Only a whole integer passes. "-3" reads, but "1.5" stops at the dot, so the stream is not at
    // its end and false is returned. An empty text fails the extraction itself.
    return in && in.eof();
}

bool ParseArea(const std::string& text, Area& area)
{
    std::istringstream in(text);
    // Zeroed so that a separator the stream never reached cannot pass as a comma.
    char comma[3] = {};
    in >> area.left >> comma[0] >> area.top >> comma[1] >> area.right >> comma[2] >> area.bottom;
    // Exactly four numbers with three commas and nothing after. "1,2,3" fails because the fourth
    // extraction hits the end and sets fail.
    return in && in.eof() && comma[0] == ',' && comma[1] == ',' && comma[2] == ',';
}

// One step's fields by their words in the file: how each is written and read.
struct Field
{
    // The key written before '=' on a step line, matched exactly on reading.
    const char* word;
    std::function<std::string(const Step&)> write;
    // Parses the value into the step; false when it does not read, which ReadStart turns into a
    // fault on that line.
    std::function<bool(const std::string&, Step&)> read;
};

// The string is stored as written in both directions, so its read never fails. An empty or spaced
// value is caught only on writing, by Blank.
Field Text(const char* word, std::string Step::*member)
{
    return {word, [member](const Step& s) { return s.*member; },
            [member](const std::string& v, Step& s) {
                s.*member = v;
                return true;
            }};
}

Field Number(const char* word, int Step::*member)
{
    return {word, [member](const Step& s) { return std::to_string(s.*member); },
            [member](const std::string& v, Step& s) { return ParseInt(v, s.*member); }};
}

Field AreaField(const char* word, Area Step::*member)
{
    return {word, [member](const Step& s) { return AreaText(s.*member); },
            [member](const std::string& v, Step& s) { return ParseArea(v, s.*member); }};
}

const std::vector<Field>& Fields()
{
    // Built once, on the first call. Its order is the order of the words on each written step
    // line. Reading accepts the words in any order, and a field left out keeps Step's default.
    static const std::vector<Field> fields = {
        {"kind", [](const Step& s) { return std::string(StepKindName(s.kind)); },
         [](const std::string& v, Step& s) { return ParseStepKind(v, s.kind); }},
        Text("window", &Step::window),
        AreaField("area", &Step::area),
        Text("picture", &Step::picture),
        Text("before", &Step::before),
        Number("x", &Step::x),
        Number("y", &Step::y),
        Number("tox", &Step::toX),
        Number("toy", &Step::toY),
        Text("afterwindow", &Step::afterWindow),
        AreaField("afterarea", &Step::afterArea),
        Text("after", &Step::after),
        AreaField("pagearea", &Step::pageArea),
        Text("page", &Step::page),
        Text("lastpage", &Step::lastPage),
        Number("presses", &Step::presses),
        Number("move", &Step::move),
        Number("frames", &Step::frames),
        Text("output", &Step::output),
        Text("lastoutput", &Step::lastOutput),
        Text("note", &Step::note),
    };
    return fields;
}

bool Blank(const std::string& value)
{
    // True for an empty value or one holding even a single white-space character, that is, one
    // that would not come back whole from ReadStart's split into words.
    return value.empty() || std::any_of(value.begin(), value.end(), [](char c) {
               return std::isspace(static_cast<unsigned char>(c)) != 0;
           });
}

} // namespace

const char* StepKindName(StepKind kind)
{
    for (const auto& [k, name] : kKindNames)
    {
        if (k == kind)
        {
            return name;
        }
    }
    // Reached only for a value missing from kKindNames.
    return "?";
}

// Exact, case-sensitive match. `kind` is left unchanged when false is returned.
bool ParseStepKind(const std::string& word, StepKind& kind)
{
    for (const auto& [k, name] : kKindNames)
    {
        if (word == name)
        {
            kind = k;
            return true;
        }
    }
    return false;
}

std::filesystem::path RouteRoot()
{
    return std::filesystem::path(QUARROW_TEST_OUTPUT_DIR) / "playthrough";
}

std::filesystem::path StartFolder(const std::string& start)
{
    return RouteRoot() / start;
}

bool WriteStart(const std::filesystem::path& folder, const Start& start, std::string& error)
{
    // The whole text is built in memory first. A refused value therefore returns before the folder
    // is created or any earlier route.txt is overwritten.
    std::ostringstream text;
    const std::vector<std::string> words = {start.name, start.language};
    for (const std::string& word : words)
    {
        if (Blank(word))
        {
            error = "the start's name or language \"" + word + "\" is empty or holds white space";
            return false;
        }
    }
    // The window and rest numbers need no check: integers never hold white space.
    text << "start " << start.name << "\n"
         << "language " << start.language << "\n"
         << "window " << start.windowWidth << " " << start.windowHeight << "\n"
         << "rest " << start.restX << " " << start.restY << "\n";
    for (const std::string& output : start.outputs)
    {
        if (Blank(output))
        {
            error = "the output name \"" + output + "\" is empty or holds white space";
            return false;
        }
        text << "output " << output << "\n";
    }
    // Every field of every step is written, defaults included, so an unset name goes out as "-".
    for (std::size_t i = 0; i < start.steps.size(); ++i)
    {
        text << "step";
        for (const Field& field : Fields())
        {
            const std::string value = field.write(start.steps[i]);
            if (Blank(value))
            {
                // Steps are counted from 1 in the message.
                error = "step " + std::to_string(i + 1) + ": the " + field.word + " \"" + value +
                        "\" is empty or holds white space";
                return false;
            }
            text << " " << field.word << "=" << value;
        }
        text << "\n";
    }
    std::error_code ignored;
    // A failure here is not reported by itself; it surfaces as the file failing to open, caught by
    // the check after close.
    std::filesystem::create_directories(folder, ignored);
    std::ofstream file(folder / "route.txt");
    file << text.str();
    // Closing flushes, so the state checked next covers write errors as well as a failed open.
    file.close();
    if (!file)
    {
        error = (folder / "route.txt").string() + " could not be written";
        return false;
    }
    return true;
}

bool ReadStart(const std::filesystem::path& folder, Start& start, std::string& error)
{
    const std::filesystem::path path = folder / "route.txt";
    std::ifstream file(path);
    // When the file does not open, `start` is left as the caller had it; it is reset only past
    // this point.
    if (!file)
    {
        error = path.string() + " is missing: the twin has not written it";
        return false;
    }
    start = Start();
    int number = 0;
    // Line numbers count from 1, and fault reads `number` by reference, so each message names the
    // line being read.
    const auto fault = [&](const std::string& what) {
        error = path.string() + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    for (std::string line; std::getline(file, line);)
    {
        ++number;
        std::istringstream in(line);
        std::string word;
        // Empty lines and lines of only white space are skipped.
        if (!(in >> word))
        {
            continue;
        }
        // Own-field lines may come in any order. A repeated one overwrites the earlier value,
        // except "output", which appends one name per line.
        if (word == "start")
        {
            in >> start.name;
        }
        else if (word == "language")
        {
            in >> start.language;
        }
        else if (word == "window")
        {
            in >> start.windowWidth >> start.windowHeight;
        }
        else if (word == "rest")
        {
            in >> start.restX >> start.restY;
        }
        else if (word == "output")
        {
            start.outputs.emplace_back();
            in >> start.outputs.back();
        }
        else if (word == "step")
        {
            Step step;
            // Records which keys appeared; only "kind" is required. A repeated key simply
            // overwrites the earlier value.
            std::map<std::string, bool> seen;
            for (std::string pair; in >> pair;)
            {
                const std::size_t equals = pair.find('=');
                const std::string key = pair.substr(0, equals);
                const auto field = std::find_if(Fields().begin(), Fields().end(),
                                                [&](const Field& f) { return key == f.word; });
                // A word without '=' gives npos. Its key is then the whole word, and the npos test
                // rejects it even when that word is a field name such as "kind".
                if (equals == std::string::npos || field == Fields().end())
                {
                    return fault("\"" + pair + "\" is no field of a step");
                }
                if (!field->read(pair.substr(equals + 1), step))
                {
                    return fault("the " + key + " \"" + pair.substr(equals + 1) + "\" does not read");
                }
                seen[key] = true;
            }
            // operator[] yields false for a key never seen, so "step x=4" is refused.
            if (!seen["kind"])
            {
                return fault("a step without its kind");
            }
            start.steps.push_back(step);
            // Skips the check below, since the loop above has already read every word on the line.
            continue;
        }
        else
        {
            return fault("\"" + word + "\" begins no line of a route");
        }
        std::string rest;
        // fail catches a missing or non-numeric value ("window 1024 wide"). A further word catches
        // an extra one ("window 1024 768 2").
        if (in.fail() || (in >> rest))
        {
            return fault("unreadable line \"" + line + "\"");
        }
    }
    // Language, rest and outputs may be absent. An empty file, or one without a step line, fails
    // here rather than on any line.
    if (start.name.empty() || start.windowWidth <= 0 || start.windowHeight <= 0 || start.steps.empty())
    {
        error = path.string() + " holds no start: a name, a window size and steps are needed";
        return false;
    }
    return true;
}

} // namespace Playthrough
