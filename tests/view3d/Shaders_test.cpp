/*
 * Checks how shader source is read from disk and how a program is compiled, linked and given its
 * uniforms. The tests write small GLSL files to a temporary folder and load them by base name,
 * with .vs for the vertex part and .fp for the fragment part. The source test needs no GL fixture;
 * the others run on GLTest. The failing cases stop at successive stages: opening, compiling,
 * linking, and calls on an object that has no program.
 */
#include "view3d/Shaders.h"

#include <filesystem>
#include <fstream>

#include "GLTestSupport.h"
#include "foundation/Folders.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::GLTest;

// The folder is created on the first call and its path reused afterwards. It must end in a slash,
// because file names are appended to it directly.
std::string folder()
{
    static const std::string made = [] {
        const std::string f = getTempFolder("shaders/");
        fs::create_directories(f);
        return f;
    }();
    return made;
}

// Binary mode keeps the line ends exactly as given, which the source test depends on. The
// temporary stream closes at the end of the statement, so the file is complete before it is
// loaded.
void write(const std::string& name, const std::string& text) { std::ofstream(folder() + name, std::ios::binary) << text; }

const char* kVertex = "attribute vec3 vertexPosition_modelspace;\n"
                      "attribute vec2 vertexUV;\n"
                      "uniform mat4 MVP;\n"
                      "varying vec2 uv;\n"
                      "void main() { uv = vertexUV; gl_Position = MVP * vec4(vertexPosition_modelspace, 1.0); }\n";
const char* kFragment = "uniform sampler2D TextureSampler;\n"
                        "varying vec2 uv;\n"
                        "void main() { gl_FragColor = texture2D(TextureSampler, uv); }";

TEST(ShaderSource, everyLineEndsWithALineEnd)
{
    write("last.fp", "void main()\n{\n}");
    std::string text;
    ASSERT_TRUE(readShaderSource(folder() + "last.fp", text));
    // A line end is added only where the last line lacks one; the second file, with its blank
    // line, comes back unchanged.
    EXPECT_EQ(text, "void main()\n{\n}\n");
    write("ended.fp", "a\n\nb\n");
    ASSERT_TRUE(readShaderSource(folder() + "ended.fp", text));
    EXPECT_EQ(text, "a\n\nb\n");
    EXPECT_FALSE(readShaderSource(folder() + "none.fp", text));
}

using Shaders = GLTest;

TEST_F(Shaders, simpleLinksItsAttributesAndLooksUpItsUniforms)
{
    write("simple.vs", kVertex);
    write("simple.fp", kFragment); // no final line end
    simpleShader shader;
    ASSERT_TRUE(shader.load(folder(), "simple")) << shader.getErrorText();
    EXPECT_EQ(shader.getName(), "simple");
    EXPECT_EQ(glGetAttribLocationARB(shader.program, "vertexUV"), 1);
    // All six names are kept whether or not the program uses them; an unused one holds -1.
    ASSERT_EQ(shader.uniformLocations.size(), 6u);
    EXPECT_GE(shader.uniformLocations["MVP"], 0);
    EXPECT_GE(shader.uniformLocations["TextureSampler"], 0);
    EXPECT_EQ(shader.uniformLocations["LightPosition_worldspace"], -1) << "this program does not use it";

    // Uniforms are set on the program in use, so this has to come before the setters.
    shader.use();
    EXPECT_EQ(shader.setUniform1i("nothing", 3), -1) << "an unknown uniform";
    EXPECT_GE(shader.setUniform1i("TextureSampler", 2), 0);
    GLint unit = -1;
    // Reads the value back from GL itself, so the check does not rest on what the setter returned.
    glGetUniformivARB(shader.program, shader.uniformLocations["TextureSampler"], &unit);
    EXPECT_EQ(unit, 2);
    shader.release();
}

TEST_F(Shaders, failuresAnswerFalseWithTheReason)
{
    // The temporary folder may still hold files of an earlier run; removing a file that is not
    // there is no error.
    fs::remove(folder() + "gone.vs");
    fs::remove(folder() + "gone.fp");
    simpleShader missing;
    EXPECT_FALSE(missing.load(folder(), "gone"));
    EXPECT_EQ(missing.getErrorText(), "cannot open shader file: " + folder() + "gone.vs")
        << "the vertex file first; the fragment file is not reached";

    write("broken.vs", kVertex);
    write("broken.fp", "void main() { gl_FragColor = undefinedThing; }\n");
    simpleShader broken;
    EXPECT_FALSE(broken.load(folder(), "broken"));
    EXPECT_NE(broken.getErrorText().find("undefinedThing"), std::string::npos) << broken.getErrorText();

    // Both compile, the link fails: the fragment reads a varying the vertex
    // shader never writes.
    write("unlinked.vs", "void main() { gl_Position = vec4(0.0); }\n");
    // helper is declared and called but has no body, which the compiler accepts and the linker
    // cannot resolve.
    write("unlinked.fp", "void helper();\nvoid main() { helper(); gl_FragColor = vec4(1.0); }\n");
    simpleShader unlinked;
    EXPECT_FALSE(unlinked.load(folder(), "unlinked"));
    // Locations exist only in a linked program, so none may be recorded after a failed link.
    EXPECT_TRUE(unlinked.uniformLocations.empty());
    EXPECT_FALSE(unlinked.getErrorText().empty());

    shaderARB none;
    EXPECT_EQ(none.getUniformLocation("MVP"), -1) << "no program";
    EXPECT_FALSE(none.bindAttribLocation(0, "x"));
    EXPECT_FALSE(none.loadFromFile(false, folder() + "simple.vs"));
    EXPECT_FALSE(none.prepare());
}

} // namespace
} // namespace orvane
