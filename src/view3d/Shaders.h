#pragma once

// GLSL programs of the 3D view made from a vertex and a fragment file
// through the ARB shader-object calls: shaderBase (the interface),
// shaderARB (loading, linking, uniforms) and simpleShader (the object
// models' "simple" program with its fixed attributes and uniforms).
//
// Ownership: the object view keeps its programs; a program deletes its GL
// object with itself. Threads: the GL thread of the context that made it;
// no locks. Failures answer false (or -1) and leave the reason in the error
// text; nothing is printed.

#include <GL/glew.h>

#include <map>
#include <string>

namespace orvane {

/// The lines of a shader file, each followed by "\n" (a last line without
/// one too); false when the file does not open.
bool readShaderSource(const std::string& path, std::string& source);

class shaderBase {
public:
    virtual ~shaderBase();
    shaderBase() = default;
    shaderBase(const shaderBase&) = delete;
    shaderBase& operator=(const shaderBase&) = delete;

    /// Makes the program from folder + name + ".vs" and ".fp" (no separator
    /// is added), then prepares it. The fragment file is not opened when the
    /// vertex file fails.
    virtual bool load(const std::string& folder, const std::string& name) = 0;
    virtual bool prepare() = 0;
    virtual void use() = 0;
    virtual void release() = 0;
    virtual std::string getErrorText() const { return errorText; }
    virtual bool bindAttribLocation(GLuint index, const std::string& attributeName) = 0;
    /// -1 without a program or for a name the program does not use.
    virtual int getUniformLocation(const std::string& uniformName) = 0;
    virtual std::string getName() const { return name; }
    /// Each answers the location; a negative one sets nothing.
    virtual int setUniformMatrix3(const std::string& uniformName, const float* values) = 0;
    virtual int setUniformMatrix4(const std::string& uniformName, const float* values) = 0;
    virtual int setUniform3(const std::string& uniformName, const float* values) = 0;
    virtual int setUniform4(const std::string& uniformName, const float* values) = 0;
    virtual int setUniform1i(const std::string& uniformName, int value) = 0;
    virtual void createProgram() = 0;
    virtual void deleteProgram() = 0;
    virtual bool link() = 0;
    virtual bool validate() = 0;
    /// Up to 1024 characters of the object's info log into the error text.
    virtual void readInfoLog(GLhandleARB object) = 0;

    GLhandleARB program = 0;
    std::string errorText;
    std::string name;
    std::map<std::string, int> uniformLocations;
};

class shaderARB : public shaderBase {
public:
    ~shaderARB() override;
    bool load(const std::string& folder, const std::string& name) override;
    bool prepare() override;
    void use() override;
    void release() override;
    bool bindAttribLocation(GLuint index, const std::string& attributeName) override;
    int getUniformLocation(const std::string& uniformName) override;
    int setUniformMatrix3(const std::string& uniformName, const float* values) override;
    int setUniformMatrix4(const std::string& uniformName, const float* values) override;
    int setUniform3(const std::string& uniformName, const float* values) override;
    int setUniform4(const std::string& uniformName, const float* values) override;
    int setUniform1i(const std::string& uniformName, int value) override;
    void createProgram() override;
    void deleteProgram() override;
    /// Compiles the file, its lines each ended by "\n", and attaches it.
    virtual bool loadFromFile(bool isFragment, const std::string& path);
    bool link() override;
    bool validate() override;
    void readInfoLog(GLhandleARB object) override;
};

/// Attributes 0 position, 1 UV, 2 normal; uniforms MVP, V, M,
/// LightPosition_worldspace, TextureSampler, MV looked up after linking.
class simpleShader : public shaderARB {
public:
    bool prepare() override;
};

} // namespace orvane
