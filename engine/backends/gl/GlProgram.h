// GlProgram: a linked vertex + fragment shader pair and the uniform locations a pass asks for.
#pragma once

#include "engine/backends/gl/GlApi.h"

#include <string>

namespace Engine::Backends {

class GlProgram
{
public:
    /// Compiles and links; throws std::runtime_error with the driver's log, naming `name`, on failure.
    GlProgram(std::string name, const char* vertexSource, const char* fragmentSource);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    GLuint Id() const noexcept { return _id; }
    /// The location of uniform `name`; throws when the program has no such active uniform.
    GLint Uniform(const char* name) const;

private:
    std::string _name;
    GLuint _id = 0;
};

/// Throws std::runtime_error naming `what` when OpenGL reports an error (set-up code only).
void ThrowOnGlError(const char* what);

} // namespace Engine::Backends
