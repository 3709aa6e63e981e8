#include "render/device/moFragmentLinker.h"

#include "render/device/moDeviceTypes.h"
#include "render/device/moShaderPrelude.h"

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

constexpr int moLineBase = 100000;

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

const std::regex& uniformPattern() {
    static const std::regex pattern(
        R"(^\s*uniform\s+([A-Za-z_][A-Za-z0-9_]*)\s+([A-Za-z_][A-Za-z0-9_]*)\s*(\[\s*([0-9]+)\s*\])?\s*;\s*(//.*)?$)");
    return pattern;
}

// Finishes a fragment: finds its stage from its function's parameter.
bool finishFragment(moFragment& fragment, std::string& errors) {
    const std::regex signature(
        "void\\s+" + fragment.name +
        "\\s*\\(\\s*inout\\s+(VSState|PSState)\\s+[A-Za-z_][A-Za-z0-9_]*\\s*\\)");
    std::smatch match;
    if (!std::regex_search(fragment.code, match, signature)) {
        errors += location(fragment.file, fragment.line) + ": fragment " + fragment.name +
                  ": needs a function 'void " + fragment.name + "(inout VSState s)' or 'void " +
                  fragment.name + "(inout PSState s)'\n";
        return false;
    }
    fragment.stage = match[1] == "VSState" ? moShaderStage::vertex : moShaderStage::pixel;
    return true;
}

} // namespace

moResult moGatherFragments(const std::string& text, const std::string& path,
                           moFragmentBuffer** fragments, std::string* errors) {
    std::string problems;
    auto buffer = new moFragmentBuffer();
    std::unique_ptr<moFragment> current;
    auto close = [&] {
        if (current && finishFragment(*current, problems))
            buffer->fragments_.push_back(std::move(current));
        current.reset();
    };
    std::istringstream in(text);
    std::string line;
    int number = 0;
    const std::regex fragmentStart(R"(^\s*#fragment\s+([A-Za-z_][A-Za-z0-9_]*)\s*$)");
    while (std::getline(in, line)) {
        ++number;
        std::smatch match;
        if (std::regex_match(line, match, fragmentStart)) {
            close();
            const std::string name = match[1];
            for (const auto& existing : buffer->fragments_) {
                if (existing->name == name)
                    problems +=
                        location(path, number) + ": fragment " + name + " is declared twice\n";
            }
            current = std::make_unique<moFragment>();
            current->name = name;
            current->file = path;
            current->line = number;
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
            const std::string t = trim(line);
            if (!t.empty() && !t.starts_with("//"))
                problems += location(path, number) + ": text outside a fragment\n";
            continue;
        }
        if (std::regex_match(line, match, uniformPattern())) {
            std::string declaration =
                "uniform " + std::string(match[1]) + " " + std::string(match[2]);
            if (match[3].matched) {
                declaration += '[';
                declaration += match[4].str();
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

moResult moGatherFragmentsFromFile(const std::string& path, moFragmentBuffer** fragments,
                                   std::string* errors) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (errors != nullptr)
            *errors = path + ": cannot open the effect file\n";
        return D3DERR_NOTFOUND;
    }
    std::stringstream text;
    text << file.rdbuf();
    return moGatherFragments(text.str(), path, fragments, errors);
}

moResult moCreateFragmentLinker(moDevice* device, std::uint32_t, moFragmentLinker** linker) {
    if (linker == nullptr)
        return D3DERR_INVALIDCALL;
    *linker = new moFragmentLinker(device);
    return D3D_OK;
}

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

moFragmentHandle moFragmentLinker::GetFragmentHandleByName(std::string_view name) const {
    for (const auto& fragment : fragments_) {
        if (fragment->name == name)
            return fragment.get();
    }
    return nullptr;
}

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
            std::smatch match;
            std::regex_match(line, match, uniformPattern());
            const std::string name = match[2];
            const auto found = declared.find(name);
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
        code += "#line " + std::to_string(lineBase + fragment->codeLine) + "\n" + fragment->code;
    }
    if (!errors.empty())
        return false;
    // Writing the depth costs early depth tests: only lists that set it do.
    std::string end = moShaderMainEnd(stage);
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
    static const std::regex compilerLine(R"(^(\d+):(\d+)\((\d+)\):\s*(.*)$)");
    std::istringstream in(log);
    std::string line, out;
    while (std::getline(in, line)) {
        std::smatch match;
        if (std::regex_match(line, match, compilerLine)) {
            const long number = std::stol(match[2]);
            const auto fragment = static_cast<std::size_t>(number / moLineBase);
            if (fragment >= 1 && fragment <= emitted.size()) {
                const moFragment* f = emitted[fragment - 1];
                out += f->file + ":" + std::to_string(number % moLineBase) + ": fragment " +
                       f->name + ": " + std::string(match[4]) + "\n";
                continue;
            }
            out +=
                "(generated code):" + std::string(match[2]) + ": " + std::string(match[4]) + "\n";
            continue;
        }
        out += line + "\n";
    }
    return out;
}

} // namespace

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
    std::string log;
    moShaderCode* compiled = moShaderCode::compile(stage, source, log);
    if (compiled == nullptr) {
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
