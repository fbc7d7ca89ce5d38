/*
 * Reads a shader file and builds the text handed to the compiler: everything up to the #version
 * line, then the defines, then the rest.
 */
#include "app/GlShaderSource.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "engine/Resources.h"

namespace app {

std::string GlShaderSource::Load(std::string_view file, const std::vector<std::pair<std::string, int>>& defines) {
    const std::optional<std::string> text = engine::Resources::LoadText(file);
    if (!text) {
        std::string folders;
        for (const std::string& root : engine::Resources::Roots()) folders += (folders.empty() ? "" : ", ") + root;
        throw std::runtime_error("the shader file " + std::string(file) + " is missing (looked in " +
                                 (folders.empty() ? std::string("no resource folder") : folders) + ")");
    }
    // The version must stay the first directive, so the defines go on the line after it.
    size_t version = text->find("#version");
    while (version != std::string::npos && version > 0 && (*text)[version - 1] != '\n') version = text->find("#version", version + 1);
    // Only a #version at the very start of a line counts, so one inside a comment's text or after
    // spaces is passed over.
    if (version == std::string::npos) throw std::runtime_error("the shader file " + std::string(file) + " has no #version line");
    if (text->find("void main") == std::string::npos) throw std::runtime_error("the shader file " + std::string(file) + " has no main");
    const size_t lineEnd = text->find('\n', version);
    std::string source = text->substr(0, lineEnd == std::string::npos ? text->size() : lineEnd + 1);
    // Without a line break the first define would run on from the #version line.
    if (lineEnd == std::string::npos) source += '\n';
    for (const auto& [name, value] : defines) source += "#define " + name + " " + std::to_string(value) + "\n";
    // The compiler's messages keep the file's own line numbers.
    if (!defines.empty()) {
        const size_t versionLine = static_cast<size_t>(std::count(text->begin(), text->begin() + static_cast<std::ptrdiff_t>(version), '\n')) + 1;
        source += "#line " + std::to_string(versionLine + 1) + "\n";
    }
    if (lineEnd != std::string::npos) source += text->substr(lineEnd + 1);
    return source;
}

}  // namespace app
