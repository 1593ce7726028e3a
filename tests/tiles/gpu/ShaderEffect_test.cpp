/*
 * Builds the shader effects from their program files in a real GL context and checks what they
 * report when something is missing. The effects read their files from one process-wide support
 * folder, so a test that needs a broken program copies the installed files, damages one and points
 * the folder at the copy. The fixture points it back at the installed files before each test.
 * Messages are collected by a DebugCapture, which has to exist before init() runs. The last tests
 * cover the order in which matrices are uploaded and a build without a current context.
 */
#include "tiles/shading/ShaderEffect.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "GLTestSupport.h"
#include "../RendererFixtures.h"
#include "support/TempRoot.h"
#include "tiles/TileRenderer_CPU.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::GLTest;

// The process-wide support folder the effects read their files from.
void useShaderFolder(const std::string& folder)
{
    // The renderer serves only to set the folder and is gone on return; the setting outlives it.
    TileRenderer_CPU renderer;
    ASSERT_TRUE(renderer.setSupportFolder(folder));
}

// A copy of the installed programs, to break one of them.
std::string copiedPrograms(const std::string& name)
{
    const fs::path folder = test::freshDir(name);
    // Only files directly in the folder are copied; subfolders are left out.
    for (const auto& entry : fs::directory_iterator(test::useBuiltResources()))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), folder / entry.path().filename());
    return folder.string();
}

// An edit whose pattern matches nothing writes the text back unchanged, so a test relying on it
// fails at its later expectations and not here.
void rewrite(const fs::path& file, const std::function<std::string(std::string)>& edit)
{
    std::string text = test::readFile(file);
    test::writeFile(file, edit(text));
}

class ShaderEffectTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        ASSERT_FALSE(test::useBuiltResources().empty());
        useShaderFolder(test::useBuiltResources());
    }
};

TEST_F(ShaderEffectTest, everyEffectBuildsWithItsWholeInterface)
{
    // The kinds are the numbers getEffectType must return; a renderer's currentEffectKind is
    // compared with the same numbering. No row has kind 6.
    struct Row {
        std::function<std::unique_ptr<shaderEffectGLSL>()> make;
        int kind;
    } rows[] = {
        {[] { return std::make_unique<cacheEffect>(); }, 1},     {[] { return std::make_unique<rgbEffect>(); }, 2},
        {[] { return std::make_unique<cmykEffect>(); }, 3},      {[] { return std::make_unique<spotColorEffect>(); }, 4},
        {[] { return std::make_unique<onechannelEffect>(); }, 5}, {[] { return std::make_unique<compareEffect>(); }, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        test::DebugCapture capture;
        auto effect = row.make();
        EXPECT_EQ(effect->getEffectType(), row.kind);
        ASSERT_TRUE(effect->init()) << capture.text();
        // A uniform the program lost (unused, misspelt) would be reported here.
        EXPECT_EQ(capture.count("Invalid param"), 0) << capture.text();
        EXPECT_EQ(capture.count("Error compiling"), 0) << capture.text();
        EXPECT_TRUE(effect->getLocations()) << "Position, TexCoord and the matrices are found";
        EXPECT_TRUE(effect->shaders().empty()) << "linking deleted the shader objects";
    }
    shaderEffectGLSL plain;
    EXPECT_EQ(plain.getEffectType(), 0);
}

TEST_F(ShaderEffectTest, missingFragmentFileFailsToCompileAndKeepsTheVertexShader)
{
    const std::string folder = copiedPrograms("no-fragment");
    fs::remove(fs::path(folder) / "cmyk2024_fragment_2.0.glsl");
    useShaderFolder(folder);
    test::DebugCapture capture;
    cmykEffect effect;
    EXPECT_FALSE(effect.init());
    EXPECT_EQ(capture.count("Error compiling 'cmyk2024_fragment_2.0.glsl': '"), 1) << capture.text();
    EXPECT_NE(capture.text().find("Shader"), std::string::npos) << "on the Shader channel";
    // Linking, which would delete the shader objects, is not reached, so the effect still holds
    // the vertex shader it compiled.
    ASSERT_FALSE(effect.shaders().empty());
    GLint attached = 0;
    glGetProgramiv(effect.program(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 1) << "the compiled vertex shader stays attached";
    // glGetError hands out one recorded error per call, so the loop runs until none is left and
    // the failed build's errors do not surface in a later check.
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(ShaderEffectTest, undeclaredUniformIsReportedByTheColourEffectsOnly)
{
    const std::string folder = copiedPrograms("undeclared");
    // The total-ink limit and the dithering offset are no longer in the programs.
    rewrite(fs::path(folder) / "cmyk2024_fragment_2.0.glsl", [](std::string text) {
        // Turning the uniform into a constant keeps the program compiling while its location can
        // no longer be found, so init() succeeds and only reports the name.
        text = std::regex_replace(text, std::regex("uniform float maxTotalInkCoverage;"), "const float maxTotalInkCoverage = 300.0;");
        return text;
    });
    rewrite(fs::path(folder) / "cache2024_fragment_2.0.glsl", [](std::string text) {
        text = std::regex_replace(text, std::regex("uniform vec4 bitSpice;"), "const vec4 bitSpice = vec4(0.0);");
        return text;
    });
    useShaderFolder(folder);
    // The second pass uses new effects and a new capture, so the message must appear once per load
    // and not just the first time.
    for (int load = 0; load < 2; ++load) {
        test::DebugCapture capture;
        cmykEffect cmyk;
        ASSERT_TRUE(cmyk.init()) << capture.text();
        EXPECT_EQ(capture.count("Invalid param maxTotalInkCoverage"), 1) << capture.text();
        EXPECT_EQ(capture.count("Invalid param"), 1);
        // Shares the capture with the CMYK effect, so a count still at 1 shows that this effect
        // added no message.
        cacheEffect cache;
        ASSERT_TRUE(cache.init());
        EXPECT_EQ(capture.count("Invalid param"), 1) << "the cache effect looks up silently";
        EXPECT_EQ(cache.uniformLocation("bitSpice"), -1);
    }
}

TEST_F(ShaderEffectTest, projectionGoesUpTransposedModelViewAsItIs)
{
    cacheEffect effect;
    ASSERT_TRUE(effect.init());
    // Uniform values go to the program in use, so the effect is bound before the matrices are set.
    effect.bind();
    float m[16];
    // Sixteen different values, so that no transposition can pass unnoticed.
    for (int i = 0; i < 16; ++i) m[i] = float(i + 1);
    effect.setModelView(m);
    effect.setProjection(m);
    float modelView[16], projection[16];
    glGetUniformfv(effect.program(), glGetUniformLocation(effect.program(), "gModelView"), modelView);
    glGetUniformfv(effect.program(), glGetUniformLocation(effect.program(), "gProjection"), projection);
    effect.unbind();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // For r = 0 and c = 1, the model-view holds m[4] = 5 at index 4, while the projection
            // holds m[1] = 2 there.
            EXPECT_EQ(modelView[4 * c + r], m[4 * c + r]);
            EXPECT_EQ(projection[4 * c + r], m[4 * r + c]);
        }
    float t[16];
    makeTranslationMatrix(t, 2, 3, 4);
    // The offsets sit at the end of the first three rows, which is the row-by-row layout; GL reads
    // matrices column by column unless told to transpose.
    EXPECT_EQ(t[3], 2);
    EXPECT_EQ(t[7], 3);
    EXPECT_EQ(t[11], 4);
    EXPECT_EQ(t[0] + t[5] + t[10] + t[15], 4);
}

TEST_F(ShaderEffectTest, withoutAContextTheEffectFailsAndTheProcessGoesOn)
{
    // The extension loader cannot start without a context: the effect is
    // not used, where it once ended the process.
    test::glContext()->release();
    cmykEffect effect;
    // The result is kept and judged only after the context is current again, because a failed
    // assertion before that would leave the following tests without one.
    const bool built = effect.init();
    ASSERT_TRUE(test::makeTestContextCurrent());
    EXPECT_FALSE(built);
    EXPECT_EQ(effect.program(), 0u);
}

} // namespace
} // namespace orvane
