#pragma once
// A linked GL shader program with its uniforms looked up once, so the draw loops never search by name.
#include <GL/glcorearb.h>

#include <string>

namespace app {

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Compiles and links; false with the compiler's log, prefixed with name, when that fails.
    bool Build(const std::string& name, const char* vertexSource, const char* fragmentSource, std::string& error);
    void Release();
    void Use() const;
    GLuint Id() const { return _program; }
    // -1 when the program has no such active uniform (GL ignores writes to -1).
    GLint Uniform(const char* name) const;

private:
    GLuint _program = 0;
};

}  // namespace app
