/*
 * Runs the effect preprocessor: it strips comments, joins physical lines at backslashes, acts on
 * directives, and macro-expands every other active line into one output text. Preprocess builds a
 * Preprocessor, and Run seeds it with the caller's macros. ProcessFile then handles each file,
 * recursing through IncludeFile for #include. All files share the macro table and the count of
 * bytes read, while each file keeps its own #if stack. Every physical line yields one output line,
 * and output.lines records the file index and line it came from, so messages about the output can
 * point back into the sources. Any error is logged and makes every caller return false at once.
 */
#include "platform/gfxkit/effect/EffectPreprocessor.h"

#include "platform/gfxkit/effect/EffectExpression.h"
#include "platform/gfxkit/effect/EffectMessages.h"
#include "platform/os/Files.h"

#include <cctype>
#include <memory>
#include <unordered_map>

namespace Platform::GfxKit
{
namespace
{

// Expansions within expansions, so that a long chain of macros cannot exhaust the stack.
constexpr std::size_t MaxMacroNesting = 256;

// The casts to unsigned char keep bytes above 127 from reaching the <cctype> functions as negative
// values, which they do not accept.
bool IsIdentifierStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Skips horizontal white space only; a line break is never skipped.
std::size_t SkipSpaces(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' ||
                                 text[pos] == '\v' || text[pos] == '\f'))
    {
        ++pos;
    }
    return pos;
}

// SkipSpaces cuts the leading space and isspace the trailing space, so an empty or all-space view
// gives an empty result.
std::string_view Trim(std::string_view text)
{
    const std::size_t start = SkipSpaces(text, 0);
    std::size_t end = text.size();
    while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1])))
    {
        --end;
    }
    return text.substr(start, end - start);
}

// An object-like macro has function false. A function-like macro defined as NAME() also has no
// parameters, so the flag alone tells the two apart when a use is expanded.
struct MacroDefinition
{
    bool function = false;
    std::vector<std::string> parameters;
    std::string body;
};

// One physical or continued line of a file, after its comments are gone.
struct LogicalLine
{
    std::string text;
    std::uint32_t line = 0;  // first physical line
    std::uint32_t spans = 1; // physical lines it covers
};

class Preprocessor
{
public:
    Preprocessor(const PreprocessInput& input, PreprocessedText& output, EffectMessages& messages)
        : input_(input), output_(output), messages_(messages)
    {}

    bool Run()
    {
        // The caller's macros end at the first entry with a null Name. A null Definition defines
        // an empty body, and a later entry of the same name replaces an earlier one.
        for (const Macro* macro = input_.macros; macro && macro->Name; ++macro)
        {
            MacroDefinition definition;
            definition.body = macro->Definition ? macro->Definition : "";
            macros_[macro->Name] = std::move(definition);
        }
        // The top-level file takes index 0, which is the index ProcessFile is given next; a null
        // text is read as empty.
        output_.files.push_back(input_.name);
        return ProcessFile(0, std::string(input_.text ? input_.text : "", input_.length), input_.path,
                           nullptr, 0);
    }

private:
    // Always returns false, so callers can log and fail in one return statement.
    bool Error(std::uint32_t file, std::uint32_t line, const std::string& text)
    {
        messages_.Error(output_.files[file], line, text);
        return false;
    }

    // Linear search: a file included again keeps its first index, so all its output lines share
    // one entry in output.files.
    std::uint32_t FileIndex(const std::string& name)
    {
        for (std::uint32_t i = 0; i < output_.files.size(); ++i)
        {
            if (output_.files[i] == name)
            {
                return i;
            }
        }
        output_.files.push_back(name);
        return static_cast<std::uint32_t>(output_.files.size() - 1);
    }

    // Comments become spaces, their line breaks stay; strings are skipped whole so that "//" inside
    // them is text.
    bool RemoveComments(std::uint32_t file, const std::string& text, std::string& result)
    {
        result.clear();
        result.reserve(text.size());
        std::uint32_t line = 1;
        for (std::size_t i = 0; i < text.size();)
        {
            const char c = text[i];
            if (c == '\0')
            {
                return Error(file, line, "NUL byte in the text");
            }
            // A string is copied as is. A backslash takes the next character with it so that \"
            // does not end the string, but a backslash before a line break does not, so a string
            // cannot continue across lines.
            if (c == '"')
            {
                result += c;
                ++i;
                while (i < text.size() && text[i] != '"' && text[i] != '\n')
                {
                    if (text[i] == '\0')
                    {
                        return Error(file, line, "NUL byte in the text");
                    }
                    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != '\n')
                    {
                        result += text[i++];
                    }
                    result += text[i++];
                }
                if (i >= text.size() || text[i] == '\n')
                {
                    return Error(file, line, "string not closed on its line");
                }
                result += text[i++];
            }
            else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/')
            {
                // A line comment is dropped up to its line break but not including it; the next
                // pass copies and counts that break.
                while (i < text.size() && text[i] != '\n')
                {
                    ++i;
                }
            }
            else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*')
            {
                // The first line is kept so that an unclosed comment is reported where it starts,
                // not at the end of the text.
                const std::uint32_t start = line;
                i += 2;
                result += ' ';
                while (i < text.size() && !(text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/'))
                {
                    if (text[i] == '\n')
                    {
                        result += '\n';
                        ++line;
                    }
                    ++i;
                }
                if (i >= text.size())
                {
                    return Error(file, start, "comment not closed");
                }
                i += 2;
            }
            else
            {
                if (c == '\n')
                {
                    ++line;
                }
                result += c;
                ++i;
            }
        }
        return true;
    }

    static std::vector<LogicalLine> SplitLines(const std::string& text)
    {
        std::vector<LogicalLine> lines;
        std::uint32_t number = 1;
        std::size_t start = 0;
        LogicalLine pending;
        bool continuing = false;
        while (start <= text.size())
        {
            std::size_t end = text.find('\n', start);
            const bool last = end == std::string::npos;
            if (last)
            {
                end = text.size();
            }
            std::string piece = text.substr(start, end - start);
            if (!piece.empty() && piece.back() == '\r')
            {
                piece.pop_back();
            }
            if (!continuing)
            {
                // spans starts at 0 and is counted up once for each physical piece.
                pending = LogicalLine{"", number, 0};
            }
            ++pending.spans;
            if (!piece.empty() && piece.back() == '\\' && !last)
            {
                piece.pop_back();
                pending.text += piece;
                continuing = true;
            }
            else
            {
                pending.text += piece;
                lines.push_back(pending);
                continuing = false;
            }
            ++number;
            if (last)
            {
                break;
            }
            start = end + 1;
        }
        return lines;
    }

    // Each output line gets a (file, line) entry in output.lines, so the text and the map keep the
    // same length. The size is checked after appending, so the limit fails on the line that passes
    // it.
    bool Emit(std::uint32_t file, std::uint32_t line, const std::string& text)
    {
        output_.text += text;
        output_.text += '\n';
        output_.lines.push_back({file, line});
        if (output_.text.size() > MaxPreprocessedBytes)
        {
            return Error(file, line, "the preprocessed text is larger than 16 MiB");
        }
        return true;
    }

    // One open #if. parentActive says whether the enclosing region emits and active whether the
    // current branch does. taken says whether any branch of this #if has been chosen, which keeps
    // later #elif and #else branches off.
    struct Conditional
    {
        bool parentActive = true;
        bool active = false;
        bool taken = false;
        bool elseSeen = false;
        std::uint32_t line = 0;
    };

    // depth counts #include levels and is 0 for the top file. data is the Include handler's buffer
    // for this file, handed back to Open for this file's own includes.
    bool ProcessFile(std::uint32_t file, const std::string& raw, const std::string& path, const void* data,
                     std::uint32_t depth)
    {
        // Included text counts toward the limit as it is read, so a file that includes itself many times
        // over ends long before its output would.
        textRead_ += raw.size();
        if (textRead_ > MaxPreprocessedBytes)
        {
            return Error(file, 1, "the included files are larger than 16 MiB together");
        }
        std::string text;
        if (!RemoveComments(file, raw, text))
        {
            return false;
        }
        std::vector<Conditional> conditionals;
        for (const LogicalLine& logical : SplitLines(text))
        {
            // Directives are read even in skipped regions so that nested #if and #endif pair up;
            // other lines there are dropped.
            const bool active = conditionals.empty() || conditionals.back().active;
            const std::size_t first = SkipSpaces(logical.text, 0);
            bool emitted = false;
            if (first < logical.text.size() && logical.text[first] == '#')
            {
                if (!Directive(file, logical, first + 1, path, data, depth, conditionals))
                {
                    return false;
                }
            }
            else if (active)
            {
                std::string expanded;
                if (!Expand(file, logical.line, logical.text, expanded, {}))
                {
                    return false;
                }
                if (!Emit(file, logical.line, expanded))
                {
                    return false;
                }
                emitted = true;
            }
            // Blank lines fill the rest of the physical lines a logical line spans, and all of
            // them for directives and skipped lines, so each source line has one output line. An
            // included file's text comes out before the blank for its #include line.
            for (std::uint32_t i = emitted ? 1 : 0; i < logical.spans; ++i)
            {
                if (!Emit(file, logical.line + i, ""))
                {
                    return false;
                }
            }
        }
        // The #if stack belongs to one file, so an #if left open at the end of the file is an
        // error at the line of the innermost open #if.
        if (!conditionals.empty())
        {
            return Error(file, conditionals.back().line, "#if without #endif");
        }
        return true;
    }

    bool Directive(std::uint32_t file, const LogicalLine& logical, std::size_t pos, const std::string& path,
                   const void* data, std::uint32_t depth, std::vector<Conditional>& conditionals)
    {
        const std::string_view line = logical.text;
        pos = SkipSpaces(line, pos);
        std::size_t end = pos;
        while (end < line.size() && IsIdentifierChar(line[end]))
        {
            ++end;
        }
        const std::string name(line.substr(pos, end - pos));
        const std::string_view rest = Trim(line.substr(end));
        const bool active = conditionals.empty() || conditionals.back().active;
        const std::uint32_t number = logical.line;

        // An #if inside a skipped region is pushed inactive without its condition being read; with
        // parentActive false, no later branch of it can become active.
        if (name == "if" || name == "ifdef" || name == "ifndef")
        {
            Conditional conditional;
            conditional.parentActive = active;
            conditional.line = number;
            if (active)
            {
                bool value = false;
                if (name == "if")
                {
                    if (!Condition(file, number, rest, value))
                    {
                        return false;
                    }
                }
                else
                {
                    std::string macro;
                    if (!SingleName(file, number, name, rest, macro))
                    {
                        return false;
                    }
                    // #ifdef is true for a defined name and #ifndef for an undefined one.
                    value = (macros_.count(macro) != 0) == (name == "ifdef");
                }
                conditional.active = value;
                conditional.taken = value;
            }
            conditionals.push_back(conditional);
            return true;
        }
        if (name == "elif" || name == "else" || name == "endif")
        {
            if (conditionals.empty())
            {
                return Error(file, number, "#" + name + " without #if");
            }
            Conditional& conditional = conditionals.back();
            // Text after #else or #endif is not looked at.
            if (name == "endif")
            {
                conditionals.pop_back();
                return true;
            }
            if (conditional.elseSeen)
            {
                return Error(file, number, "#" + name + " after #else");
            }
            if (name == "else")
            {
                conditional.elseSeen = true;
                // #else turns on only when the enclosing region is active and no earlier branch
                // was taken; taken then stays true.
                conditional.active = conditional.parentActive && !conditional.taken;
                conditional.taken = conditional.taken || conditional.active;
                return true;
            }
            // A branch after a taken one is off. Its condition is evaluated only when it could be
            // chosen, so errors in skipped conditions are not reported.
            conditional.active = false;
            if (conditional.parentActive && !conditional.taken)
            {
                bool value = false;
                if (!Condition(file, number, rest, value))
                {
                    return false;
                }
                conditional.active = value;
                conditional.taken = value;
            }
            return true;
        }
        if (!active || name.empty())
        {
            return true; // directives of skipped lines are not looked at; a lone '#' does nothing
        }
        if (name == "define")
        {
            return Define(file, number, rest);
        }
        if (name == "undef")
        {
            std::string macro;
            if (!SingleName(file, number, name, rest, macro))
            {
                return false;
            }
            macros_.erase(macro);
            return true;
        }
        // #error logs its text and stops preprocessing; #warning below only logs.
        if (name == "error")
        {
            return Error(file, number, rest.empty() ? "#error" : std::string(rest));
        }
        if (name == "warning")
        {
            messages_.Warning(output_.files[file], number, rest.empty() ? "#warning" : std::string(rest));
            return true;
        }
        if (name == "include")
        {
            return IncludeFile(file, number, rest, path, data, depth);
        }
        return Error(file, number, "unknown directive #" + name);
    }

    // Accepts one identifier followed by nothing but spaces; a leading digit or an empty rest is
    // refused.
    bool SingleName(std::uint32_t file, std::uint32_t line, const std::string& directive,
                    std::string_view rest, std::string& name)
    {
        std::size_t end = 0;
        while (end < rest.size() && IsIdentifierChar(rest[end]))
        {
            ++end;
        }
        if (end == 0 || !IsIdentifierStart(rest[0]) || !Trim(rest.substr(end)).empty())
        {
            return Error(file, line, "#" + directive + " needs one name");
        }
        name = std::string(rest.substr(0, end));
        return true;
    }

    // A '(' directly after the name, with no space, makes the macro function-like, so #define F
    // (x) is object-like with body "(x)". An empty list () is accepted only as the whole list, so
    // F(a,) is malformed. A redefinition replaces the old one without a message, and the body is
    // trimmed.
    bool Define(std::uint32_t file, std::uint32_t line, std::string_view rest)
    {
        std::size_t end = 0;
        while (end < rest.size() && IsIdentifierChar(rest[end]))
        {
            ++end;
        }
        if (end == 0 || !IsIdentifierStart(rest[0]))
        {
            return Error(file, line, "#define needs a name");
        }
        const std::string name(rest.substr(0, end));
        MacroDefinition definition;
        std::size_t pos = end;
        if (pos < rest.size() && rest[pos] == '(')
        {
            definition.function = true;
            ++pos;
            for (;;)
            {
                pos = SkipSpaces(rest, pos);
                if (pos < rest.size() && rest[pos] == ')' && definition.parameters.empty())
                {
                    ++pos;
                    break;
                }
                std::size_t start = pos;
                while (pos < rest.size() && IsIdentifierChar(rest[pos]))
                {
                    ++pos;
                }
                if (pos == start || !IsIdentifierStart(rest[start]))
                {
                    return Error(file, line, "malformed parameter list of macro " + name);
                }
                definition.parameters.emplace_back(rest.substr(start, pos - start));
                pos = SkipSpaces(rest, pos);
                if (pos < rest.size() && rest[pos] == ',')
                {
                    ++pos;
                    continue;
                }
                if (pos < rest.size() && rest[pos] == ')')
                {
                    ++pos;
                    break;
                }
                return Error(file, line, "malformed parameter list of macro " + name);
            }
        }
        definition.body = std::string(Trim(rest.substr(pos)));
        macros_[name] = std::move(definition);
        return true;
    }

    // `defined NAME` and `defined(NAME)` become 1 or 0, then macros are expanded and the expression is
    // evaluated with unknown names as 0.
    bool Condition(std::uint32_t file, std::uint32_t line, std::string_view text, bool& value)
    {
        // defined is replaced before expansion, so the name after it is looked up rather than
        // expanded.
        std::string replaced;
        for (std::size_t i = 0; i < text.size();)
        {
            if (IsIdentifierStart(text[i]))
            {
                std::size_t end = i;
                while (end < text.size() && IsIdentifierChar(text[end]))
                {
                    ++end;
                }
                const std::string_view word = text.substr(i, end - i);
                if (word != "defined")
                {
                    replaced += word;
                    i = end;
                    continue;
                }
                std::size_t pos = SkipSpaces(text, end);
                const bool parenthesised = pos < text.size() && text[pos] == '(';
                if (parenthesised)
                {
                    pos = SkipSpaces(text, pos + 1);
                }
                std::size_t nameEnd = pos;
                while (nameEnd < text.size() && IsIdentifierChar(text[nameEnd]))
                {
                    ++nameEnd;
                }
                if (nameEnd == pos)
                {
                    return Error(file, line, "defined needs a name");
                }
                const std::string name(text.substr(pos, nameEnd - pos));
                pos = nameEnd;
                if (parenthesised)
                {
                    pos = SkipSpaces(text, pos);
                    if (pos >= text.size() || text[pos] != ')')
                    {
                        return Error(file, line, "missing ')' after defined");
                    }
                    ++pos;
                }
                replaced += macros_.count(name) ? " 1 " : " 0 ";
                i = pos;
            }
            else if (std::isdigit(static_cast<unsigned char>(text[i])))
            {
                // A number is copied together with every identifier character after it, so the
                // letters in 0x1Fu are not taken for names or for defined.
                while (i < text.size() && IsIdentifierChar(text[i]))
                {
                    replaced += text[i++];
                }
            }
            else
            {
                replaced += text[i++];
            }
        }
        std::string expanded;
        if (!Expand(file, line, replaced, expanded, {}))
        {
            return false;
        }
        // An expression that expands to nothing, such as a macro with an empty body, is refused
        // rather than read as 0.
        if (Trim(expanded).empty())
        {
            return Error(file, line, "#if needs an expression");
        }
        std::int64_t result = 0;
        std::string error;
        if (!EvaluateExpression(expanded, true, result, error))
        {
            return Error(file, line, error);
        }
        value = result != 0;
        return true;
    }

    // Expands macros in text; names in `disabled` are being expanded and stay as they are.
    bool Expand(std::uint32_t file, std::uint32_t line, std::string_view text, std::string& out,
                const std::vector<std::string_view>& disabled)
    {
        // Output is appended to out. Each macro name is replaced by its body, which is rescanned
        // with that name disabled, so with #define A A+1 the use A becomes A+1 and stops there. #
        // and ## are copied like any other character.
        for (std::size_t i = 0; i < text.size();)
        {
            // The check counts what this expansion has built plus all text already emitted, so a
            // macro that grows quickly fails as soon as the total passes the limit.
            if (out.size() + output_.text.size() > MaxPreprocessedBytes)
            {
                return Error(file, line, "the preprocessed text is larger than 16 MiB");
            }
            const char c = text[i];
            // Strings are copied untouched, with a backslash skipping the character after it; an
            // unclosed string runs to the end of the text.
            if (c == '"')
            {
                std::size_t end = i + 1;
                while (end < text.size() && text[end] != '"')
                {
                    end += text[end] == '\\' ? 2 : 1;
                }
                end = std::min(end + 1, text.size());
                out.append(text.substr(i, end - i));
                i = end;
                continue;
            }
            if (std::isdigit(static_cast<unsigned char>(c)) ||
                (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))))
            {
                // A number with its suffixes and exponent: nothing inside it is a name.
                std::size_t end = i + 1;
                // A sign is part of the number only directly after e or E, as in 1.5e-3.
                while (end < text.size() && (IsIdentifierChar(text[end]) || text[end] == '.' ||
                                             ((text[end] == '+' || text[end] == '-') &&
                                              (text[end - 1] == 'e' || text[end - 1] == 'E'))))
                {
                    ++end;
                }
                out.append(text.substr(i, end - i));
                i = end;
                continue;
            }
            if (!IsIdentifierStart(c))
            {
                out += c;
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < text.size() && IsIdentifierChar(text[end]))
            {
                ++end;
            }
            const std::string_view name = text.substr(i, end - i);
            const auto found = macros_.find(std::string(name));
            bool isDisabled = false;
            for (std::string_view d : disabled)
            {
                isDisabled = isDisabled || d == name;
            }
            if (found == macros_.end() || isDisabled)
            {
                out.append(name);
                i = end;
                continue;
            }
            const MacroDefinition& macro = found->second;
            // disabled holds one name per expansion level, so its size is the nesting depth.
            if (disabled.size() >= MaxMacroNesting)
            {
                return Error(file, line, "macros are nested more than 256 deep");
            }
            std::vector<std::string_view> inner = disabled;
            // The view points at the map's key. That key stays valid because no #define runs
            // during an expansion.
            inner.push_back(found->first);
            if (!macro.function)
            {
                // The body is rescanned on its own, so it cannot take arguments from text that
                // follows the use.
                if (!Expand(file, line, macro.body, out, inner))
                {
                    return false;
                }
                i = end;
                continue;
            }
            std::size_t pos = SkipSpaces(text, end);
            // A function-like macro that is not followed by '(' is left as a plain name.
            if (pos >= text.size() || text[pos] != '(')
            {
                out.append(name);
                i = end;
                continue;
            }
            std::vector<std::string_view> arguments;
            int nesting = 0;
            std::size_t start = pos + 1;
            ++pos;
            bool closed = false;
            // Parentheses nest. A comma splits arguments only at the outermost level, and the ')'
            // at that level ends the list.
            for (; pos < text.size(); ++pos)
            {
                const char a = text[pos];
                if (a == '(')
                {
                    ++nesting;
                }
                else if (a == ')' && nesting > 0)
                {
                    --nesting;
                }
                else if (a == ')' || (a == ',' && nesting == 0))
                {
                    arguments.push_back(Trim(text.substr(start, pos - start)));
                    start = pos + 1;
                    if (a == ')')
                    {
                        closed = true;
                        break;
                    }
                }
            }
            if (!closed)
            {
                return Error(file, line,
                             "the arguments of macro " + std::string(name) + " are not closed on the line");
            }
            // F() yields one empty argument. It counts as no argument only for a macro without
            // parameters, so a one-parameter macro accepts F() with an empty argument.
            if (arguments.size() == 1 && arguments[0].empty() && macro.parameters.empty())
            {
                arguments.clear();
            }
            if (arguments.size() != macro.parameters.size())
            {
                return Error(file, line,
                             "macro " + std::string(name) + " takes " +
                                 std::to_string(macro.parameters.size()) + " arguments, " +
                                 std::to_string(arguments.size()) + " given");
            }
            std::vector<std::string> expandedArguments(arguments.size());
            for (std::size_t a = 0; a < arguments.size(); ++a)
            {
                // Arguments are expanded with the caller's disabled set, not inner, so the macro's
                // own name can still expand inside its arguments, as in F(F(1)).
                if (!Expand(file, line, arguments[a], expandedArguments[a], disabled))
                {
                    return false;
                }
            }
            std::string substituted;
            const std::string& body = macro.body;
            // Parameter names are replaced as whole words. With #define SQ(x) ((x)*(x)), the use
            // SQ(a+1) becomes ((a+1)*(a+1)), which is then rescanned with SQ disabled.
            for (std::size_t b = 0; b < body.size();)
            {
                if (!IsIdentifierStart(body[b]))
                {
                    substituted += body[b++];
                    continue;
                }
                std::size_t wordEnd = b;
                while (wordEnd < body.size() && IsIdentifierChar(body[wordEnd]))
                {
                    ++wordEnd;
                }
                const std::string_view word = std::string_view(body).substr(b, wordEnd - b);
                bool replacedWord = false;
                for (std::size_t p = 0; p < macro.parameters.size() && !replacedWord; ++p)
                {
                    if (macro.parameters[p] == word)
                    {
                        substituted += expandedArguments[p];
                        replacedWord = true;
                    }
                }
                if (!replacedWord)
                {
                    substituted.append(word);
                }
                b = wordEnd;
            }
            if (!Expand(file, line, substituted, out, inner))
            {
                return false;
            }
            // Resumes after the closing parenthesis of the arguments.
            i = pos + 1;
        }
        return true;
    }

    bool IncludeFile(std::uint32_t file, std::uint32_t line, std::string_view rest, const std::string& path,
                     const void* data, std::uint32_t depth)
    {
        if (rest.size() < 2 ||
            !((rest.front() == '"' && rest.back() == '"') || (rest.front() == '<' && rest.back() == '>')))
        {
            return Error(file, line, "#include needs a file name in \"\" or <>");
        }
        // The delimiters choose the include type given to the handler; without a handler, both
        // kinds resolve the same way.
        const std::uint32_t type = rest.front() == '"' ? IncludeType::Local : IncludeType::System;
        const std::string name(rest.substr(1, rest.size() - 2));
        if (name.empty())
        {
            return Error(file, line, "#include needs a file name in \"\" or <>");
        }
        // The top file is depth 0, so MaxIncludeDepth levels of #include are allowed below it.
        if (depth + 1 > MaxIncludeDepth)
        {
            return Error(file, line, "includes are nested more than 32 deep");
        }
        // The name is registered before the file is opened, so it gets an entry even when opening
        // fails.
        const std::uint32_t included = FileIndex(name);
        if (input_.include)
        {
            const void* includedData = nullptr;
            std::uint32_t bytes = 0;
            // The including file's handler data is passed as the parent; it is null for the top
            // file.
            if (Gfx::Failed(input_.include->Open(type, name.c_str(), data, &includedData, &bytes)))
            {
                return Error(file, line, "cannot open include file \"" + name + "\"");
            }
            // Close follows whatever happens inside the included text.
            struct Closer
            {
                Include* include;
                const void* data;
                ~Closer() { include->Close(data); }
            } closer{input_.include, includedData};
            // The size is checked after Open, so Close still runs for a refused file.
            if (bytes > MaxPreprocessedBytes)
            {
                return Error(file, line, "include file \"" + name + "\" is larger than 16 MiB");
            }
            // A null buffer is read as empty, whatever bytes says.
            const std::string text(static_cast<const char*>(includedData), includedData ? bytes : 0);
            return ProcessFile(included, text, name, includedData, depth + 1);
        }
        std::string located = name;
        // Without a handler, a relative name is resolved against the directory of the including
        // file's path, so "fx/water.fx" including "common.fxh" reads "fx/common.fxh". A name
        // starting with '/', an empty path or a path without '/' leaves the name as it is.
        if (name.front() != '/' && !path.empty())
        {
            const std::size_t slash = path.rfind('/');
            if (slash != std::string::npos)
            {
                located = path.substr(0, slash + 1) + name;
            }
        }
        std::string text;
        if (const FileRead read = ReadWholeFile(located, text, MaxPreprocessedBytes); read != FileRead::Read)
        {
            return Error(file, line,
                         read == FileRead::TooLarge ? "include file \"" + name + "\" is larger than 16 MiB"
                                                    : "cannot open include file \"" + name + "\"");
        }
        // The resolved path becomes the included file's own path, so that file's includes resolve
        // from its directory.
        return ProcessFile(included, text, located, nullptr, depth + 1);
    }

    const PreprocessInput& input_;
    PreprocessedText& output_;
    EffectMessages& messages_;
    // One table serves all files, so a macro defined in an included file stays defined after the
    // #include.
    std::unordered_map<std::string, MacroDefinition> macros_;
    // Bytes read across all files, counted against the same limit as the output.
    std::size_t textRead_ = 0;
};

} // namespace

// The references the Preprocessor holds are used only during this call.
bool Preprocess(const PreprocessInput& input, PreprocessedText& output, EffectMessages& messages)
{
    Preprocessor preprocessor(input, output, messages);
    return preprocessor.Run();
}

} // namespace Platform::GfxKit
