#pragma once
// A linked GL shader program with its uniforms looked up once, so the draw loops never search by name.
#include <GL/glcorearb.h>

#include <string>
#include <utility>
#include <vector>

namespace app {

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Compiles and links; false with the compiler's log, prefixed with name, when that fails. A
    // program built onDemand is checked and its uniforms found here, then let go until its first Use:
    // a software driver holds half a megabyte or more for each linked program, and some variants (the
    // warp's) are drawn only now and then.
    bool Build(const std::string& name, const char* vertexSource, const char* fragmentSource, std::string& error,
               bool onDemand = false);
    void Release();
    // Links again first when the program was let go (the same sources link to the same uniforms).
    void Use() const;
    GLuint Id() const { return _program; }
    bool Linked() const { return _program != 0; }
    // Lets a program built on demand go until its next Use (its uniforms stay valid); does nothing to
    // another.
    void LetGo();
    // -1 when the program has no such active uniform (GL ignores writes to -1).
    GLint Uniform(const char* name) const;

private:
    GLuint Link(const std::string& name, std::string& error) const;

    mutable GLuint _program = 0;
    // Kept for a program built on demand.
    std::string _name, _vertex, _fragment;
    mutable std::vector<std::pair<std::string, GLint>> _uniforms;
};

}  // namespace app
