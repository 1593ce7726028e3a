/*
 * Turns a vertex and a fragment file into one linked GL program and sets its uniforms by name. A
 * load makes a fresh program object, compiles and attaches both stages, then calls the virtual
 * prepare(), which links; a subclass overrides prepare() to work on either side of the link. The
 * handle in program is the shared state: zero means there is none, while nonzero means it exists,
 * not that it has linked. Compile, link and validate failures go through readInfoLog(), which
 * replaces errorText.
 */
#include "view3d/Shaders.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/Path.h"

namespace orvane {

namespace {

constexpr int kInfoLogLimit = 1024;

} // namespace

bool readShaderSource(const std::string& path, std::string& source)
{
    std::FILE* file = fileOpenUtf8(path.c_str(), "r");
    if (!file) return false;
    source.clear();
    char buffer[4096];
    bool atLineStart = true;
    // A line longer than the buffer arrives in several pieces, so the newline test looks at the
    // end of the text so far and the result for the last piece counts. A last line without a
    // newline gets one, while an empty file stays empty.
    while (std::fgets(buffer, sizeof buffer, file)) {
        source += buffer;
        atLineStart = !source.empty() && source.back() == '\n';
    }
    if (!atLineStart) source += '\n';
    std::fclose(file);
    return true;
}

shaderBase::~shaderBase()
{
    // GLEW entry points are null until they are loaded, so an object destroyed without that setup
    // skips the call.
    if (program && glDeleteObjectARB) glDeleteObjectARB(program);
    program = 0;
}

shaderARB::~shaderARB() = default;

bool shaderARB::load(const std::string& folder, const std::string& programName)
{
    name = programName;
    const std::string base = folder + programName;
    createProgram();
    if (!loadFromFile(false, base + ".vs")) return false;
    if (!loadFromFile(true, base + ".fp")) return false;
    return prepare();
}

bool shaderARB::prepare() { return program ? link() : false; }

void shaderARB::use()
{
    if (program) glUseProgramObjectARB(program);
}

void shaderARB::release() { glUseProgramObjectARB(0); }

bool shaderARB::bindAttribLocation(GLuint index, const std::string& attributeName)
{
    if (!program) return false;
    glBindAttribLocationARB(program, index, attributeName.c_str());
    return true;
}

int shaderARB::getUniformLocation(const std::string& uniformName)
{
    return program ? glGetUniformLocationARB(program, uniformName.c_str()) : -1;
}

int shaderARB::setUniformMatrix3(const std::string& uniformName, const float* values)
{
    const int location = getUniformLocation(uniformName);
    // glUniform calls act on the program in use, whichever program the location came from, so
    // use() has to come first. GL_FALSE makes GL take the nine floats column by column.
    if (location >= 0) glUniformMatrix3fvARB(location, 1, GL_FALSE, values);
    return location;
}

int shaderARB::setUniformMatrix4(const std::string& uniformName, const float* values)
{
    const int location = getUniformLocation(uniformName);
    if (location >= 0) glUniformMatrix4fvARB(location, 1, GL_FALSE, values);
    return location;
}

int shaderARB::setUniform3(const std::string& uniformName, const float* values)
{
    const int location = getUniformLocation(uniformName);
    if (location >= 0) glUniform3fvARB(location, 1, values);
    return location;
}

int shaderARB::setUniform4(const std::string& uniformName, const float* values)
{
    const int location = getUniformLocation(uniformName);
    if (location >= 0) glUniform4fvARB(location, 1, values);
    return location;
}

int shaderARB::setUniform1i(const std::string& uniformName, int value)
{
    const int location = getUniformLocation(uniformName);
    if (location >= 0) glUniform1iARB(location, value);
    return location;
}

void shaderARB::createProgram()
{
    // A repeated load replaces the earlier program instead of leaking its handle.
    deleteProgram();
    program = glCreateProgramObjectARB();
}

void shaderARB::deleteProgram()
{
    if (program) glDeleteObjectARB(program);
    program = 0;
}

bool shaderARB::loadFromFile(bool isFragment, const std::string& path)
{
    if (!program) return false;
    std::string source;
    if (!readShaderSource(path, source)) {
        errorText = "cannot open shader file: " + (path.empty() ? std::string("(null)") : path);
        return false;
    }
    const GLhandleARB shader = glCreateShaderObjectARB(isFragment ? GL_FRAGMENT_SHADER_ARB : GL_VERTEX_SHADER_ARB);
    const GLcharARB* text = source.c_str();
    const GLint length = GLint(source.size());
    glShaderSourceARB(shader, 1, &text, &length);
    glCompileShaderARB(shader);
    GLint compiled = 0;
    glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    if (!compiled) {
        // The log belongs to the shader object, so it is read before that object is deleted.
        readInfoLog(shader);
        glDeleteObjectARB(shader);
        return false;
    }
    glAttachObjectARB(program, shader);
    // Flagged for deletion; the program keeps it while attached.
    glDeleteObjectARB(shader);
    return true;
}

bool shaderARB::link()
{
    glLinkProgramARB(program);
    GLint linked = 0;
    glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    if (!linked) {
        readInfoLog(program);
        return false;
    }
    return true;
}

bool shaderARB::validate()
{
    // Validation tests the program against the GL state of the moment, so the answer can change
    // when that state does.
    glValidateProgramARB(program);
    GLint valid = 0;
    glGetObjectParameterivARB(program, GL_OBJECT_VALIDATE_STATUS_ARB, &valid);
    if (!valid) {
        readInfoLog(program);
        return false;
    }
    return true;
}

void shaderARB::readInfoLog(GLhandleARB object)
{
    std::vector<GLcharARB> log(kInfoLogLimit + 1, 0);
    GLsizei written = 0;
    glGetInfoLogARB(object, kInfoLogLimit, &written, log.data());
    // The written count leaves out the terminating zero, so errorText gets the text alone; max()
    // keeps a negative count from becoming a huge size.
    errorText.assign(log.data(), std::size_t(std::max(written, 0)));
}

bool simpleShader::prepare()
{
    // Attribute bindings take effect at the next link, so they must come before link().
    bindAttribLocation(0, "vertexPosition_modelspace");
    bindAttribLocation(1, "vertexUV");
    bindAttribLocation(2, "vertexNormal_modelspace");
    if (!program || !link()) return false;
    // Uniform locations exist once the program is linked and may change with a new link. A uniform
    // the linker dropped is stored as -1. The setters look names up again and do not read this
    // map.
    for (const char* uniform : {"MVP", "V", "M", "LightPosition_worldspace", "TextureSampler", "MV"})
        uniformLocations[uniform] = getUniformLocation(uniform);
    return true;
}

} // namespace orvane
