#ifndef __CCGLPROGRAM_H__
#define __CCGLPROGRAM_H__

#include "CCGL.h"
#include "ccMacros.h"
#include "cocoa/CCObject.h"
#include "kazmath/mat4.h"
#include <string>
#include <unordered_map>
#include <vector>

NS_CC_BEGIN

// Fixed attribute locations every built-in program binds its attributes to.
enum
{
    kCCVertexAttrib_Position,
    kCCVertexAttrib_Color,
    kCCVertexAttrib_TexCoords,

    kCCVertexAttrib_MAX,
};

// Uniforms the program looks up after linking and fills in setUniformsForBuiltins.
enum
{
    kCCUniformPMatrix,
    kCCUniformMVMatrix,
    kCCUniformMVPMatrix,
    kCCUniformTime,
    kCCUniformSinTime,
    kCCUniformCosTime,
    kCCUniformRandom01,
    kCCUniformSampler,

    kCCUniform_MAX,
};

#define kCCShader_PositionTextureColor "ShaderPositionTextureColor"
#define kCCShader_PositionTextureColorAlphaTest "ShaderPositionTextureColorAlphaTest"
#define kCCShader_PositionColor "ShaderPositionColor"
#define kCCShader_PositionTexture "ShaderPositionTexture"
#define kCCShader_PositionTexture_uColor "ShaderPositionTexture_uColor"
#define kCCShader_PositionTextureA8Color "ShaderPositionTextureA8Color"
#define kCCShader_Position_uColor "ShaderPosition_uColor"
#define kCCShader_PositionLengthTexureColor "ShaderPositionLengthTextureColor"

// uniform names
#define kCCUniformPMatrix_s "CC_PMatrix"
#define kCCUniformMVMatrix_s "CC_MVMatrix"
#define kCCUniformMVPMatrix_s "CC_MVPMatrix"
#define kCCUniformTime_s "CC_Time"
#define kCCUniformSinTime_s "CC_SinTime"
#define kCCUniformCosTime_s "CC_CosTime"
#define kCCUniformRandom01_s "CC_Random01"
#define kCCUniformSampler_s "CC_Texture0"
#define kCCUniformAlphaTestValue "CC_alpha_value"

// attribute names
#define kCCAttributeNameColor "a_color"
#define kCCAttributeNamePosition "a_position"
#define kCCAttributeNameTexCoord "a_texCoord"

typedef void (*GLInfoFunction)(GLuint program, GLenum pname, GLint* params);
typedef void (*GLLogFunction)(GLuint program, GLsizei bufsize, GLsizei* length, GLchar* infolog);

/**
 * A GLSL program made of one vertex and one fragment shader. Every shader is compiled with a
 * short header that declares the built-in uniforms (CC_PMatrix, CC_MVMatrix, CC_MVPMatrix,
 * CC_Time, CC_SinTime, CC_CosTime, CC_Random01) so sources can use them without declaring them.
 * Uniform values are cached per location: setting a uniform to the value it already has costs
 * no GL call.
 */
class CC_DLL CCGLProgram : public CCObject
{
public:
    CCGLProgram();
    virtual ~CCGLProgram();

    // Compiles both shaders from source. Returns false (and logs the compiler's message) when
    // either does not compile; the program is then unusable until initialised again.
    bool initWithVertexShaderByteArray(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    // Same from two files read through the shared file utilities.
    bool initWithVertexShaderFilename(const char* vShaderFilename, const char* fShaderFilename);

    // Binds an attribute name to a location; call between init and link.
    void addAttribute(const char* attributeName, GLuint index);
    // Links the program and frees the shader objects. Returns false (and logs) on link failure.
    bool link();
    // Makes the program current (through the state cache).
    void use();
    // Looks up the built-in uniforms and points CC_Texture0 at unit 0. Call after link.
    void updateUniforms();

    // Location of a uniform, or -1.
    GLint getUniformLocationForName(const char* name);

    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith2i(GLint location, GLint i1, GLint i2);
    void setUniformLocationWith3i(GLint location, GLint i1, GLint i2, GLint i3);
    void setUniformLocationWith4i(GLint location, GLint i1, GLint i2, GLint i3, GLint i4);
    void setUniformLocationWith2iv(GLint location, GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith3iv(GLint location, GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith4iv(GLint location, GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith2fv(GLint location, GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(GLint location, GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(GLint location, GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix4fv(GLint location, GLfloat* matrixArray, unsigned int numberOfMatrices);

    // Sends the projection, model-view and their product from the matrix stack, plus the time
    // and random uniforms when the program uses them. The program must be in use.
    void setUniformsForBuiltins();
    // Same with given matrices instead of the matrix stack's.
    void setUniformsForBuiltins(const kmMat4& matrixP, const kmMat4& matrixMV, const kmMat4& matrixMVP);
    // Older name of setUniformsForBuiltins.
    void setUniformForModelViewProjectionMatrix();

    // Compiler and linker messages (empty strings when there are none).
    const char* vertexShaderLog();
    const char* fragmentShaderLog();
    const char* programLog();

    // Forgets the GL objects (without deleting them: they went away with a lost context) and the
    // cached uniforms, so the program can be initialised again in a new context.
    void reset();

    inline GLuint getProgram() { return m_uProgram; }

    // True for the built-in position-texture-colour program only: sprites using it may be drawn
    // together, as no node sets uniforms of its own on it.
    bool isQuadBatchable() const { return m_bQuadBatchable; }
    void setQuadBatchable(bool batchable) { m_bQuadBatchable = batchable; }
    // Number of uniform updates that actually reached GL (the rest were filtered by the cache).
    unsigned int getUniformUploadCount() const { return m_uUniformUploads; }

private:
    // True when the value differs from the cached one (and caches it); then the caller uploads.
    bool updateUniformLocation(GLint location, const void* data, unsigned int bytes);
    const char* description();
    void deleteObjects();
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source);
    const char* logForOpenGLObject(GLuint object, GLInfoFunction infoFunc, GLLogFunction logFunc);

private:
    GLuint m_uProgram;
    GLuint m_uVertShader;
    GLuint m_uFragShader;
    GLint m_uUniforms[kCCUniform_MAX];
    std::unordered_map<GLint, std::vector<unsigned char>> m_mapUniformCache;
    bool m_bUsesTime;
    bool m_bQuadBatchable;
    bool m_hasShaderCompiler;
    unsigned int m_uUniformUploads;
    std::string m_strLog;
};

NS_CC_END

#endif
