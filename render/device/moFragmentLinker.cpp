/*
 * Turns effect text into named shader fragments and joins chosen fragments into one GLSL shader.
 * moGatherFragments cuts the text at its #fragment lines, sets the uniforms aside and has
 * finishFragment check the brackets and find the stage. A linker collects the results and hands
 * out pointers to them as handles, from which LinkShader builds and compiles the source. Line
 * numbers in that source carry fragment and line, and explainLog turns them back into places in
 * the effect files, so buildSource and LinkShader must number the fragments alike.
 */
#include "render/device/moFragmentLinker.h"

#include "core/moFileRead.h"
#include "render/device/moDeviceTypes.h"
#include "render/device/moShaderPrelude.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

namespace {

constexpr int moLineBase = 100000;

// Strips '\r' as well, so lines of a file with CRLF endings compare equal to plain ones.
std::string trim(const std::string& s) {
    const auto begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    const auto end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

std::string location(const std::string& path, int line) {
    return path + ":" + std::to_string(line);
}

// Reads a line piece by piece, as the effect syntax needs it (no regular
// expressions: their matchers recurse per character and a long line would
// exhaust the stack).
class Scanner {
public:
    // Keeps a view, not a copy: the text must outlive the scanner and the pieces it returns.
    explicit Scanner(std::string_view text, std::size_t at = 0) : s_(text), i_(at) {}

    static bool isSpace(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isIdentifierStart(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    }

    void spaces() {
        while (i_ < s_.size() && isSpace(s_[i_]))
            ++i_;
    }
    // At least one white-space character.
    bool someSpace() {
        const std::size_t begin = i_;
        spaces();
        return i_ > begin;
    }
    // Steps past w if it comes next; otherwise the position stays, which lets callers try optional
    // parts. This compares a prefix, so "uniform" also matches the start of "uniforms", and
    // callers ask for white space or a bracket next.
    bool word(std::string_view w) {
        if (s_.substr(i_, w.size()) != w)
            return false;
        i_ += w.size();
        return true;
    }
    // [A-Za-z_][A-Za-z0-9_]*, or empty.
    std::string_view identifier() {
        if (i_ >= s_.size() || !isIdentifierStart(s_[i_]))
            return {};
        const std::size_t begin = i_++;
        while (i_ < s_.size() && (isIdentifierStart(s_[i_]) || isDigit(s_[i_])))
            ++i_;
        return s_.substr(begin, i_ - begin);
    }
    // May be empty, and callers that need a number must check for that.
    std::string_view digits() {
        const std::size_t begin = i_;
        while (i_ < s_.size() && isDigit(s_[i_]))
            ++i_;
        return s_.substr(begin, i_ - begin);
    }
    bool atEnd() const { return i_ == s_.size(); }
    std::string_view rest() const { return s_.substr(i_); }

private:
    std::string_view s_;
    std::size_t i_;
};

// "#fragment <name>" alone on its line: the name, or empty.
std::string_view fragmentStart(std::string_view line) {
    // A "#fragment" line with no name or with extra text also gives empty, and moGatherFragments
    // then treats it like any other line.
    Scanner in(line);
    in.spaces();
    if (!in.word("#fragment") || !in.someSpace())
        return {};
    const std::string_view name = in.identifier();
    in.spaces();
    return in.atEnd() ? name : std::string_view{};
}

// "uniform <type> <name>[<n>]; // comment" with the array part and the
// comment optional.
struct UniformLine {
    // Views into the parsed line, valid as long as that line is.
    std::string_view type, name, count;
    bool isArray = false;
};

// Answers false for other forms, such as two names in one declaration or an initial value;
// moGatherFragments leaves those lines in the fragment's code. On false, u may be partly filled.
bool parseUniform(std::string_view line, UniformLine& u) {
    Scanner in(line);
    in.spaces();
    if (!in.word("uniform") || !in.someSpace())
        return false;
    u.type = in.identifier();
    if (u.type.empty() || !in.someSpace())
        return false;
    u.name = in.identifier();
    if (u.name.empty())
        return false;
    in.spaces();
    u.isArray = in.word("[");
    if (u.isArray) {
        in.spaces();
        // The size must be written in digits: "uniform mat4 m[N];" is not accepted here and stays
        // in the code.
        u.count = in.digits();
        in.spaces();
        if (u.count.empty() || !in.word("]"))
            return false;
        in.spaces();
    }
    if (!in.word(";"))
        return false;
    in.spaces();
    return in.atEnd() || in.word("//");
}

// Fragments of a list are compiled as one text, so a bracket a fragment
// leaves open (a file cut off in the middle of a function) breaks the code of
// the fragments after it, and the compiler blames them. Every '(', '[' and
// '{' must close within its fragment; comments and preprocessor lines are
// skipped. Answers the problem, or an empty string.
std::string unbalancedBracket(const moFragment& fragment) {
    const std::string_view code = fragment.code;
    struct Open {
        char bracket;
        int line;
    };
    // A stack: the innermost open bracket is last and must be closed first. The line is kept for
    // messages about it.
    std::vector<Open> open;
    const auto problem = [&](int at, char bracket, const std::string& what) {
        return location(fragment.file, at) + ": fragment " + fragment.name + ": '" +
               std::string(1, bracket) + "' " + what;
    };
    // Counts in lines of the effect file, so that messages point there and not into the extracted
    // code.
    int line = fragment.codeLine;
    bool lineStart = true;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '\n') {
            ++line;
            lineStart = true;
            continue;
        }
        // A '#' starts a preprocessor line if nothing but blanks precede it on the line.
        if (lineStart && c == '#') {
            // Stops one character early, so that the loop's ++i lands on the newline and the line
            // is still counted. Without a newline, min turns npos into the size and the loop ends.
            i = std::min(code.find('\n', i), code.size()) - 1;
            continue;
        }
        if (c != ' ' && c != '\t')
            lineStart = false;
        if (code.substr(i, 2) == "//") {
            i = std::min(code.find('\n', i), code.size()) - 1;
            continue;
        }
        if (code.substr(i, 2) == "/*") {
            const std::size_t end = code.find("*/", i + 2);
            const std::size_t stop = end == std::string_view::npos ? code.size() : end + 2;
            // The jump over the comment passes its newlines by, so they are counted here;
            // otherwise later messages would name lines too far up. An unclosed comment runs to
            // the end of the code.
            line += static_cast<int>(std::count(code.begin() + static_cast<std::ptrdiff_t>(i),
                                                code.begin() + static_cast<std::ptrdiff_t>(stop),
                                                '\n'));
            i = stop - 1;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') {
            open.push_back({c, line});
        } else if (c == ')' || c == ']' || c == '}') {
            const char opener = c == ')' ? '(' : c == ']' ? '[' : '{';
            if (open.empty())
                return problem(line, c, "closes nothing opened in the fragment");
            // In "(a[0)" the ')' meets '[' on top of the stack and is reported, although a '(' is
            // open further down.
            if (open.back().bracket != opener)
                return problem(line, c,
                               "does not close the '" + std::string(1, open.back().bracket) +
                                   "' of line " + std::to_string(open.back().line));
            open.pop_back();
        }
    }
    if (open.empty())
        return {};
    // Several brackets may be open; the one opened last is named.
    return problem(open.back().line, open.back().bracket,
                   "is not closed before the fragment ends (is the file cut off?)");
}

// Finishes a fragment: checks its brackets and finds its stage from its
// function's parameter, "void <name>(inout VSState <s>)" or "… PSState …".
bool finishFragment(moFragment& fragment, std::string& errors) {
    if (const std::string problem = unbalancedBracket(fragment); !problem.empty()) {
        errors += problem + "\n";
        return false;
    }
    const std::string_view code = fragment.code;
    // Looks at each "void" in turn, because helper functions may stand before the one named after
    // the fragment. A candidate that fails at some piece just moves the search on.
    for (std::size_t at = code.find("void"); at != std::string_view::npos;
         at = code.find("void", at + 1)) {
        Scanner in(code, at + 4);
        if (!in.someSpace() || !in.word(fragment.name))
            continue;
        in.spaces();
        // Also makes sure the whole name was matched: for a fragment "fog", the function
        // "fogColor(" passes the name test but fails here at 'C'.
        if (!in.word("("))
            continue;
        in.spaces();
        if (!in.word("inout") || !in.someSpace())
            continue;
        const std::string_view kind = in.identifier();
        if (kind != "VSState" && kind != "PSState")
            continue;
        if (!in.someSpace() || in.identifier().empty())
            continue;
        in.spaces();
        if (!in.word(")"))
            continue;
        fragment.stage = kind == "VSState" ? moShaderStage::vertex : moShaderStage::pixel;
        return true;
    }
    // No single line is at fault, so the message points at the #fragment line.
    errors += location(fragment.file, fragment.line) + ": fragment " + fragment.name +
              ": needs a function 'void " + fragment.name + "(inout VSState s)' or 'void " +
              fragment.name + "(inout PSState s)'\n";
    return false;
}

} // namespace

// Reads the text line by line, with current as the open fragment, or null between fragments.
// Problems are gathered so that one run reports them all, but a single one discards the buffer:
// the caller gets all the fragments or none, and *fragments is left alone on failure.
moResult moGatherFragments(const std::string& text, const std::string& path,
                           moFragmentBuffer** fragments, std::string* errors) {
    std::string problems;
    auto buffer = new moFragmentBuffer();
    std::unique_ptr<moFragment> current;
    // Ends the open fragment, if there is one, and keeps it only if finishFragment accepts it. It
    // runs at the next #fragment, at #endfragment and at the end of the text, so #endfragment may
    // be left out.
    auto close = [&] {
        if (current && finishFragment(*current, problems))
            buffer->fragments_.push_back(std::move(current));
        current.reset();
    };
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (const std::string_view started = fragmentStart(line); !started.empty()) {
            // Must come before the search for the name below, so that the fragment just ended is
            // among those compared.
            close();
            const std::string name(started);
            for (const auto& existing : buffer->fragments_) {
                if (existing->name == name)
                    problems +=
                        location(path, number) + ": fragment " + name + " is declared twice\n";
            }
            current = std::make_unique<moFragment>();
            current->name = name;
            current->file = path;
            current->line = number;
            // The code starts on the line after the header.
            current->codeLine = number + 1;
            continue;
        }
        if (trim(line) == "#endfragment") {
            if (!current)
                problems += location(path, number) + ": #endfragment without #fragment\n";
            close();
            continue;
        }
        if (!current) {
            // Between fragments, blank lines and // comments may stand; other text is a problem.
            const std::string t = trim(line);
            if (!t.empty() && !t.starts_with("//"))
                problems += location(path, number) + ": text outside a fragment\n";
            continue;
        }
        // Uniforms are taken out of the code because several fragments of a list may declare the
        // same one, and buildSource must write it once.
        if (UniformLine uniform; parseUniform(line, uniform)) {
            // Rebuilt from its parts, so that spacing and comments do not matter when buildSource
            // compares declarations: "uniform  vec4 c ; // tint" becomes "uniform vec4 c;".
            std::string declaration =
                "uniform " + std::string(uniform.type) + " " + std::string(uniform.name);
            if (uniform.isArray) {
                declaration += '[';
                declaration += uniform.count;
                declaration += ']';
            }
            current->uniformLines.push_back(declaration + ";");
            current->uniformLineNumbers.push_back(number);
            current->code += "\n"; // keeps the code's line numbers
            continue;
        }
        current->code += line;
        current->code += '\n';
    }
    close();
    // Text with nothing but blanks and comments counts as an error too, unless something else was
    // already reported.
    if (buffer->fragments_.empty() && problems.empty())
        problems += path + ": no fragments\n";
    if (!problems.empty()) {
        buffer->Release();
        if (errors != nullptr)
            *errors = problems;
        return D3DXERR_INVALIDDATA;
    }
    *fragments = buffer;
    return D3D_OK;
}

// A file that cannot be read gives D3DERR_NOTFOUND whatever the reason, its size included, and the
// message tells the cases apart. Wrong content gives D3DXERR_INVALIDDATA from moGatherFragments.
// The limit is 4 * 1048576 = 4194304 bytes.
moResult moGatherFragmentsFromFile(const std::string& path, moFragmentBuffer** fragments,
                                   std::string* errors) {
    // Effect files are a few kilobytes: a larger one is refused unread.
    constexpr std::uint64_t maxBytes = 4u << 20;
    std::vector<unsigned char> bytes;
    std::string reason;
    if (!moReadWholeFile(path, maxBytes, bytes, reason)) {
        if (errors != nullptr)
            *errors = path + ": " +
                      (reason.starts_with("cannot open") ? "cannot open the effect file" : reason) +
                      "\n";
        return D3DERR_NOTFOUND;
    }
    return moGatherFragments(std::string(bytes.begin(), bytes.end()), path, fragments, errors);
}

moResult moCreateFragmentLinker(moDevice* device, std::uint32_t, moFragmentLinker** linker) {
    if (linker == nullptr)
        return D3DERR_INVALIDCALL;
    *linker = new moFragmentLinker(device);
    return D3D_OK;
}

// A fragment is identified by name and file together. One that is already known is skipped, even
// if its code differs; ReplaceFragments is the way to bring in new code.
moResult moFragmentLinker::AddFragments(const moFragmentBuffer* fragments) {
    if (fragments == nullptr)
        return D3DERR_INVALIDCALL;
    for (const auto& fragment : fragments->getFragments()) {
        bool known = false;
        for (const auto& existing : fragments_) {
            if (existing->name == fragment->name && existing->file == fragment->file) {
                known = true;
                break;
            }
        }
        if (!known)
            fragments_.push_back(fragment);
    }
    return D3D_OK;
}

// Overwrites known fragments in place, so handles given out earlier stay valid and stand for the
// new code at the next link. New fragments are added but not counted in the answer, and those
// absent from the buffer stay as they were.
int moFragmentLinker::ReplaceFragments(const moFragmentBuffer* fragments) {
    if (fragments == nullptr)
        return 0;
    int replaced = 0;
    for (const auto& fragment : fragments->getFragments()) {
        bool known = false;
        for (const auto& existing : fragments_) {
            if (existing->name == fragment->name && existing->file == fragment->file) {
                // Every fragment is made mutable and only handed out as const.
                *const_cast<moFragment*>(existing.get()) = *fragment;
                known = true;
                ++replaced;
                break;
            }
        }
        if (!known)
            fragments_.push_back(fragment);
    }
    return replaced;
}

// If two files have a fragment of this name, the one added first wins. The handle is a plain
// pointer to a fragment the linker holds; null means not found, and buildSource reports a null in
// its list as a missing fragment.
moFragmentHandle moFragmentLinker::GetFragmentHandleByName(std::string_view name) const {
    for (const auto& fragment : fragments_) {
        if (fragment->name == name)
            return fragment.get();
    }
    return nullptr;
}

// Joins prelude, uniforms, fragment code and a main that calls the fragments in list order. It
// goes on after a problem to report them all, and source is written only if there was none. Pass
// errors in empty, since text already there counts as a failure.
bool moFragmentLinker::buildSource(moShaderStage stage, const moFragmentHandle* handles,
                                   std::uint32_t count, std::string& source, std::string& errors) {
    const char* stageName = stage == moShaderStage::vertex ? "vertex" : "pixel";
    std::string uniforms, code, calls;
    struct Declared {
        std::string line;
        const moFragment* by;
    };
    std::map<std::string, Declared> declared;
    std::vector<const moFragment*> emitted;
    if (count == 0)
        errors += std::string("no fragments to link into a ") + stageName + " shader\n";
    for (std::uint32_t i = 0; i < count; ++i) {
        const moFragment* fragment = handles[i];
        if (fragment == nullptr) {
            errors += "fragment " + std::to_string(i + 1) + " of the list is missing\n";
            continue;
        }
        if (fragment->stage != stage) {
            errors += location(fragment->file, fragment->line) + ": fragment " + fragment->name +
                      " is not a " + stageName + " fragment\n";
            continue;
        }
        // Comes before the test for repeats: a fragment listed twice is called twice, but its code
        // is written once.
        calls += "    " + fragment->name + "(s);\n";
        if (std::find(emitted.begin(), emitted.end(), fragment) != emitted.end())
            continue;
        emitted.push_back(fragment);
        // Line numbers carry the fragment: line + number * moLineBase, with
        // the fragment's number counted from 1 (compilers do not all report
        // the source-string number of #line).
        const int lineBase = static_cast<int>(emitted.size()) * moLineBase;
        for (std::size_t u = 0; u < fragment->uniformLines.size(); ++u) {
            const std::string& line = fragment->uniformLines[u];
            UniformLine uniform;
            // Parses again because only the text was stored. The answer needs no check for lines
            // written by moGatherFragments, which have the form this accepts.
            parseUniform(line, uniform);
            const std::string name(uniform.name);
            const auto found = declared.find(name);
            // The first fragment to name a uniform declares it, and the same declaration from a
            // later one is left out. "uniform vec3 c;" after "uniform vec4 c;" is an error that
            // names both fragments.
            if (found == declared.end()) {
                declared.emplace(name, Declared{line, fragment});
                uniforms += "#line " + std::to_string(lineBase + fragment->uniformLineNumbers[u]) +
                            "\n" + line + "\n";
            } else if (found->second.line != line) {
                errors += location(fragment->file, fragment->uniformLineNumbers[u]) +
                          ": fragment " + fragment->name + ": '" + line + "' conflicts with '" +
                          found->second.line + "' of fragment " + found->second.by->name + " (" +
                          found->second.by->file + ")\n";
            }
        }
        // One #line is enough for the whole code, since the blank lines left in place of uniforms
        // keep the count in step with the file.
        code += "#line " + std::to_string(lineBase + fragment->codeLine) + "\n" + fragment->code;
    }
    if (!errors.empty())
        return false;
    // Writing the depth costs early depth tests: only lists that set it do.
    std::string end = moShaderMainEnd(stage);
    // The line goes in front of the last '}' of the closing text, so it runs at the end of main.
    if (stage == moShaderStage::pixel && code.find("s.depth") != std::string::npos)
        end.insert(end.rfind('}'), "    gl_FragDepth = s.depth;\n");
    source = moShaderPrelude(stage) + uniforms + code + "#line 1\n" + moShaderMainBegin(stage) +
             calls + end;
    return true;
}

namespace {

// Rewrites "S:L(C): message" lines of the compiler log so that they name the
// effect file, line and fragment (the line number carries the fragment).
std::string explainLog(const std::string& log, const std::vector<const moFragment*>& emitted) {
    std::istringstream in(log);
    std::string line, out;
    while (std::getline(in, line)) {
        Scanner scan(line);
        // The order of the calls matters, as each moves the scanner past the piece it matched.
        const bool matched = !scan.digits().empty() && scan.word(":");
        const std::string_view lineText = matched ? scan.digits() : std::string_view{};
        if (matched && !lineText.empty() && scan.word("(") && !scan.digits().empty() &&
            scan.word(")") && scan.word(":")) {
            scan.spaces();
            const std::string message(scan.rest());
            long number = -1;
            // A number too large for long leaves -1 in place, which then counts as belonging to no
            // fragment.
            std::from_chars(lineText.data(), lineText.data() + lineText.size(), number);
            const long fragment = number >= 0 ? number / moLineBase : 0;
            // Fragments count from 1 while the list counts from 0, hence the - 1 below. A quotient
            // of 0 or past the list falls through to the generated-code message.
            if (fragment >= 1 && static_cast<std::size_t>(fragment) <= emitted.size()) {
                const moFragment* f = emitted[static_cast<std::size_t>(fragment) - 1];
                out += f->file + ":" + std::to_string(number % moLineBase) + ": fragment " +
                       f->name + ": " + message + "\n";
                continue;
            }
            // Past every fragment (an unclosed brace, say): name what was linked.
            std::string linked;
            for (const moFragment* f : emitted)
                linked += (linked.empty() ? "" : ", ") + f->name + " of " + f->file;
            out += "(generated code):" + std::string(lineText) + ": " + message + " (linking " +
                   linked + ")\n";
            continue;
        }
        out += line + "\n";
    }
    return out;
}

} // namespace

namespace {
// Made on the first call, so it is ready even if an observer is set while other static objects are
// still being built. All linkers share it.
moFragmentLinker::LinkObserver& linkObserver() {
    static moFragmentLinker::LinkObserver observer;
    return observer;
}
} // namespace

void moFragmentLinker::setLinkObserver(LinkObserver observer) {
    linkObserver() = std::move(observer);
}

// Writes *code only on success. The unnamed number is ignored.
moResult moFragmentLinker::LinkShader(const char* profile, std::uint32_t,
                                      const moFragmentHandle* handles, std::uint32_t count,
                                      moShaderCode** code, std::string* errors) {
    const std::string p = profile != nullptr ? profile : "";
    moShaderStage stage;
    if (p == "vs_3_0")
        stage = moShaderStage::vertex;
    else if (p == "ps_3_0")
        stage = moShaderStage::pixel;
    else {
        if (errors != nullptr)
            *errors = "unknown shader profile '" + p + "'\n";
        return D3DERR_INVALIDCALL;
    }
    std::string source, problems;
    if (code == nullptr || !buildSource(stage, handles, count, source, problems)) {
        if (errors != nullptr)
            *errors = problems;
        return D3DXERR_INVALIDDATA;
    }
    // Called before compiling, so the observer also sees sources that then fail to compile.
    if (linkObserver())
        linkObserver()(stage, handles, count, source);
    std::string log;
    moShaderCode* compiled = moShaderCode::compile(stage, source, log);
    if (compiled == nullptr) {
        // Repeats the numbering of buildSource: first appearances, in list order. This matches
        // because a list with null or wrong-stage entries has already been turned down, so no
        // entry was skipped there. Change both places together, or errors will name the wrong
        // fragment.
        std::vector<const moFragment*> emitted;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (std::find(emitted.begin(), emitted.end(), handles[i]) == emitted.end())
                emitted.push_back(handles[i]);
        }
        if (errors != nullptr)
            *errors = explainLog(log, emitted);
        return D3DXERR_INVALIDDATA;
    }
    *code = compiled;
    return D3D_OK;
}
