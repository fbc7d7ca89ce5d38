/*
 * Turns a pair of GLSL sources into a linked program and binds it for drawing. Build links at once
 * and, for an on-demand program, also keeps the sources; a non-empty _vertex is the mark that
 * Uniform, LetGo and Use test. Such a program can be deleted by LetGo and linked again by Use,
 * while any other drops its sources after linking. Building, use and destruction all need a
 * current GL context.
 */
#include "app/GlProgram.h"

#include <vector>

#include "engine/Log.h"

namespace app {

namespace {

GLuint Compile(GLenum stage, const char* source, std::string& log) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The log length can be 0, so at least one zeroed char is kept and text.data() is a
        // terminated string.
        std::vector<char> text(static_cast<size_t>(length > 1 ? length : 1));
        glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
        log = text.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GlProgram::~GlProgram() { Release(); }

void GlProgram::Release() {
    if (_program) glDeleteProgram(_program);
    _program = 0;
    _name.clear();
    _vertex.clear();
    _fragment.clear();
    _uniforms.clear();
}

GLuint GlProgram::Link(const std::string& name, std::string& error) const {
    std::string log;
    GLuint vs = Compile(GL_VERTEX_SHADER, _vertex.c_str(), log);
    if (!vs) {
        error = "the " + name + " vertex shader does not compile: " + log;
        return 0;
    }
    GLuint fs = Compile(GL_FRAGMENT_SHADER, _fragment.c_str(), log);
    if (!fs) {
        glDeleteShader(vs);
        error = "the " + name + " fragment shader does not compile: " + log;
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Detached, the shaders are freed at once: attached, the driver keeps both stages' compiled code
    // for as long as the program lives, though a linked program never reads it again.
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> text(static_cast<size_t>(length > 1 ? length : 1));
        glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
        error = "the " + name + " shader program does not link: " + std::string(text.data());
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

bool GlProgram::Build(const std::string& name, const char* vertexSource, const char* fragmentSource, std::string& error,
                      bool onDemand) {
    Release();
    _vertex = vertexSource;
    _fragment = fragmentSource;
    _program = Link(name, error);
    // A failed build drops its sources too, so a later Use does not try to link it again and binds
    // program 0.
    if (!_program || !onDemand) {
        _vertex.clear();
        _fragment.clear();
        return _program != 0;
    }
    _name = name;
    return true;
}

void GlProgram::Use() const {
    if (!_program && !_vertex.empty()) {
        std::string error;
        _program = Link(_name, error);
        if (!_program) engine::Log::Error(error);
        // Callers keep locations as plain integers across LetGo, so each recorded one is compared
        // with the new program; a mismatch is only logged.
        for (const auto& [uniform, location] : _uniforms)
            if (_program && glGetUniformLocation(_program, uniform.c_str()) != location)
                engine::Log::Error("the " + _name + " shader program's uniform " + uniform + " moved when it was linked again");
    }
    glUseProgram(_program);
}

GLint GlProgram::Uniform(const char* name) const {
    // A program that was let go also answers -1, so locations must be fetched before LetGo.
    if (!_program) return -1;
    const GLint location = glGetUniformLocation(_program, name);
    if (!_vertex.empty()) _uniforms.emplace_back(name, location);
    return location;
}

void GlProgram::LetGo() {
    // The sources and recorded locations stay, since the next Use needs both.
    if (_program && !_vertex.empty()) glDeleteProgram(_program);
    if (!_vertex.empty()) _program = 0;
}

}  // namespace app
