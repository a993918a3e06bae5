/*
 * Compiles and links a vertex and a fragment shader into one GL program, and turns GL failures
 * into exceptions that carry the driver's message. The constructor either yields a linked program
 * or throws with its GL objects deleted, so an existing GlProgram has a usable _id until its
 * destructor. Uniform looks names up in that program, and ThrowOnGlError checks the context's
 * error state on its own.
 */
#include "engine/backends/gl/GlProgram.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace Engine::Backends {
namespace {

std::string InfoLog(GLuint object, bool isProgram)
{
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the closing zero and is 0 when there is no log; one byte at least keeps
    // the text terminated.
    std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    return std::string(text.data());
}

#ifdef __EMSCRIPTEN__
// The shaders keep within what GLSL ES 3.00 has; WebGL 2 takes their text under its own version line.
std::string WithEsVersionLine(const char* source)
{
    // Cuts the first line but keeps its line break, so line numbers in compile messages still fit
    // the source. A source without a line break leaves the version line alone.
    const std::string text(source);
    const std::size_t firstLineEnd = text.find('\n');
    return "#version 300 es" +
           (firstLineEnd == std::string::npos ? std::string() : text.substr(firstLineEnd));
}
#endif

// Returns a shader the caller must delete; on failure it deletes the shader itself and throws.
GLuint Compile(const std::string& name, GLenum stage, const char* source)
{
#ifdef __EMSCRIPTEN__
    // A named local, because `source` points into it until glShaderSource has copied the text.
    const std::string esSource = WithEsVersionLine(source);
    source = esSource.c_str();
#endif
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE)
    {
        const std::string log = InfoLog(shader, false);
        glDeleteShader(shader);
        throw std::runtime_error("the " + std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                                 " shader of '" + name + "' does not compile: " + log);
    }
    return shader;
}

} // namespace

GlProgram::GlProgram(std::string name, const char* vertexSource, const char* fragmentSource)
    : _name(std::move(name))
{
    const GLuint vertex = Compile(_name, GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = 0;
    try
    {
        fragment = Compile(_name, GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...)
    {
        // The destructor does not run when the constructor throws, so the finished vertex shader
        // has to be freed here.
        glDeleteShader(vertex);
        throw;
    }
    _id = glCreateProgram();
    glAttachShader(_id, vertex);
    glAttachShader(_id, fragment);
    glLinkProgram(_id);
    // Attached shaders are only marked for deletion and go with the program, so the failure path
    // below needs to delete just the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(_id, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE)
    {
        // Read before the program is deleted, since the log goes with it.
        const std::string log = InfoLog(_id, true);
        glDeleteProgram(_id);
        throw std::runtime_error("the shaders of '" + _name + "' do not link: " + log);
    }
}

GlProgram::~GlProgram()
{
    glDeleteProgram(_id);
}

// A uniform that is declared but does not affect the output may be removed by the driver, and then
// counts as missing here too.
GLint GlProgram::Uniform(const char* name) const
{
    const GLint location = glGetUniformLocation(_id, name);
    if (location < 0)
        throw std::runtime_error("the shaders of '" + _name + "' have no uniform '" + name + "'");
    return location;
}

// GL keeps an error until it is read, so one raised by an earlier call is reported under `what` as
// well. An invalid operation reads as 0x0502.
void ThrowOnGlError(const char* what)
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        throw std::runtime_error(std::string(what) + " failed: OpenGL error 0x" + [error] {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(error));
            return std::string(hex);
        }());
}

} // namespace Engine::Backends
