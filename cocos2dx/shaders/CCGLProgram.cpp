/*
 * Wraps an OpenGL shader program: builds it from source text or files, links it, finds the
 * built-in uniform locations and uploads uniform values. Each shader gets a precision line and the
 * built-in uniform declarations placed before its own source. The order GL requires is init, then
 * addAttribute for each vertex input, then link and updateUniforms; after that come use and the
 * setter calls at each draw. Every uniform setter goes through one cache keyed by location, which
 * first flushes any pending batched sprite quads and skips uploading unchanged bytes. reset
 * forgets GL names after a context loss without deleting them, while deleteObjects deletes them
 * first.
 */
#include "shaders/CCGLProgram.h"
#include "CCDirector.h"
#include "CCFileUtils.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/kazmath.h"
#include "shaders/ccGLStateCache.h"
#include <cmath>
#include <cstring>

NS_CC_BEGIN

namespace
{
// Declares the built-in uniforms for every shader. The precision qualifier is spelled out because
// GL ES requires a uniform shared by both stages to have one precision in both.
const char* const kBuiltinsHeader = "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
                                    "#define CC_HIGHP highp\n"
                                    "#else\n"
                                    "#define CC_HIGHP mediump\n"
                                    "#endif\n"
                                    "uniform CC_HIGHP mat4 CC_PMatrix;\n"
                                    "uniform CC_HIGHP mat4 CC_MVMatrix;\n"
                                    "uniform CC_HIGHP mat4 CC_MVPMatrix;\n"
                                    "uniform CC_HIGHP vec4 CC_Time;\n"
                                    "uniform CC_HIGHP vec4 CC_SinTime;\n"
                                    "uniform CC_HIGHP vec4 CC_CosTime;\n"
                                    "uniform CC_HIGHP vec4 CC_Random01;\n"
                                    "//CC INCLUDES END\n\n";
} // namespace

// Each slot starts at -1, the location GL gives for a name the program lacks, so setters ignore
// slots that were never looked up.
CCGLProgram::CCGLProgram()
    : m_uProgram(0), m_uVertShader(0), m_uFragShader(0), m_bUsesTime(false), m_bQuadBatchable(false),
      m_hasShaderCompiler(true), m_uUniformUploads(0)
{
    for (int i = 0; i < kCCUniform_MAX; i++)
    {
        m_uUniforms[i] = -1;
    }
}

CCGLProgram::~CCGLProgram()
{
    CCLOGINFO("cocos2d: %s %d deallocing %p", __FUNCTION__, __LINE__, this);
    deleteObjects();
}

bool CCGLProgram::initWithVertexShaderByteArray(const GLchar* vShaderByteArray,
                                                const GLchar* fShaderByteArray)
{
    // Initialising again in the same context replaces the old objects. Other sources are not
    // the built-in sprite program any more, whatever key the program is kept under.
    deleteObjects();
    m_bQuadBatchable = false;
    // The program object exists even when a compile below fails; deleteObjects or the next init
    // removes it.
    m_uProgram = glCreateProgram();

    // A NULL source skips that stage and leaves its shader at 0, so nothing is attached for it. A
    // compile failure returns before any shader is attached.
    if (vShaderByteArray && !compileShader(&m_uVertShader, GL_VERTEX_SHADER, vShaderByteArray))
    {
        CCLOG("cocos2d: ERROR: Failed to compile vertex shader");
        return false;
    }
    if (fShaderByteArray && !compileShader(&m_uFragShader, GL_FRAGMENT_SHADER, fShaderByteArray))
    {
        CCLOG("cocos2d: ERROR: Failed to compile fragment shader");
        return false;
    }

    if (m_uVertShader)
    {
        glAttachShader(m_uProgram, m_uVertShader);
    }
    if (m_uFragShader)
    {
        glAttachShader(m_uProgram, m_uFragShader);
    }
    return true;
}

bool CCGLProgram::initWithVertexShaderFilename(const char* vShaderFilename, const char* fShaderFilename)
{
    CCFileUtils* fileUtils = CCFileUtils::sharedFileUtils();
    // Both files are read in full before init runs, so a missing file fails without touching the
    // existing GL objects.
    std::string sources[2];
    const char* names[2] = {vShaderFilename, fShaderFilename};
    for (int i = 0; i < 2; i++)
    {
        std::string fullPath = fileUtils->fullPathForFilename(names[i]);
        unsigned long size = 0;
        unsigned char* data = fileUtils->getFileData(fullPath.c_str(), "rb", &size);
        if (!data)
        {
            CCLOG("cocos2d: ERROR: Could not read shader file %s", names[i]);
            return false;
        }
        // Assigning with the size copies exactly the bytes read, and c_str then adds the
        // terminating nul that the shader source needs.
        sources[i].assign((const char*)data, size);
        delete[] data;
    }
    return initWithVertexShaderByteArray(sources[0].c_str(), sources[1].c_str());
}

const char* CCGLProgram::description()
{
    // Static buffer: each call overwrites the text returned by the previous call.
    static char buffer[96];
    snprintf(buffer, sizeof(buffer),
             "<CCGLProgram = %p | Program = %u, VertexShader = %u, FragmentShader = %u>", (void*)this,
             m_uProgram, m_uVertShader, m_uFragShader);
    return buffer;
}

bool CCGLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source)
{
    if (!source)
    {
        return false;
    }
    // GL joins these pieces in order: precision line, built-in declarations, then the caller's
    // source. Vertex shaders get highp floats and fragment shaders mediump.
    const GLchar* sources[] = {
        type == GL_VERTEX_SHADER ? "precision highp float;\n" : "precision mediump float;\n",
        kBuiltinsHeader,
        source,
    };

    *shader = glCreateShader(type);
    // NULL lengths tell GL that every piece is nul-terminated.
    glShaderSource(*shader, sizeof(sources) / sizeof(*sources), sources, NULL);
    glCompileShader(*shader);

    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    // On failure the shader name is still stored in *shader, which for init is the member, so
    // deleteObjects deletes it later.
    if (!status)
    {
        CCLOG(
            "cocos2d: ERROR: shader compile failed: %s",
            logForOpenGLObject(*shader, (GLInfoFunction)&glGetShaderiv, (GLLogFunction)&glGetShaderInfoLog));
    }
    return status == GL_TRUE;
}

void CCGLProgram::addAttribute(const char* attributeName, GLuint index)
{
    // GL applies attribute bindings only at the next link, so this must be called between init and
    // link.
    glBindAttribLocation(m_uProgram, index, attributeName);
}

void CCGLProgram::updateUniforms()
{
    // Needs a linked program. Uniforms the shader never uses can be dropped by the linker and come
    // back as -1, like absent names.
    m_uUniforms[kCCUniformPMatrix] = glGetUniformLocation(m_uProgram, kCCUniformPMatrix_s);
    m_uUniforms[kCCUniformMVMatrix] = glGetUniformLocation(m_uProgram, kCCUniformMVMatrix_s);
    m_uUniforms[kCCUniformMVPMatrix] = glGetUniformLocation(m_uProgram, kCCUniformMVPMatrix_s);
    m_uUniforms[kCCUniformTime] = glGetUniformLocation(m_uProgram, kCCUniformTime_s);
    m_uUniforms[kCCUniformSinTime] = glGetUniformLocation(m_uProgram, kCCUniformSinTime_s);
    m_uUniforms[kCCUniformCosTime] = glGetUniformLocation(m_uProgram, kCCUniformCosTime_s);
    m_uUniforms[kCCUniformRandom01] = glGetUniformLocation(m_uProgram, kCCUniformRandom01_s);
    m_uUniforms[kCCUniformSampler] = glGetUniformLocation(m_uProgram, kCCUniformSampler_s);

    // The time uniforms are computed at each draw only when at least one of the three survived
    // linking.
    m_bUsesTime = (m_uUniforms[kCCUniformTime] != -1 || m_uUniforms[kCCUniformSinTime] != -1 ||
                   m_uUniforms[kCCUniformCosTime] != -1);

    // The program must be in use before the sampler is set, because glUniform writes to the
    // current program.
    use();
    // Samplers read texture unit 0 unless told otherwise.
    setUniformLocationWith1i(m_uUniforms[kCCUniformSampler], 0);
}

bool CCGLProgram::link()
{
    CCAssert(m_uProgram != 0, "Cannot link invalid program");
    // A program of 0, whether never initialised or deleted by a failed link, cannot be linked.
    if (m_uProgram == 0)
    {
        return false;
    }

    glLinkProgram(m_uProgram);

    // Once linked, the shaders can be flagged for deletion: GL keeps them while they stay
    // attached. Zeroing the names stops deleteObjects from deleting them a second time.
    if (m_uVertShader)
    {
        glDeleteShader(m_uVertShader);
    }
    if (m_uFragShader)
    {
        glDeleteShader(m_uFragShader);
    }
    m_uVertShader = m_uFragShader = 0;

    GLint status = GL_FALSE;
    glGetProgramiv(m_uProgram, GL_LINK_STATUS, &status);
    if (status == GL_FALSE)
    {
        CCLOG("cocos2d: ERROR: Failed to link program: %i %s", m_uProgram, programLog());
        // A failed link leaves the program at 0, so this object can only be used again after
        // another init.
        ccGLDeleteProgram(m_uProgram);
        m_uProgram = 0;
        return false;
    }
    return true;
}

void CCGLProgram::use()
{
    ccGLUseProgram(m_uProgram);
}

const char* CCGLProgram::logForOpenGLObject(GLuint object, GLInfoFunction infoFunc, GLLogFunction logFunc)
{
    GLint logLength = 0;
    // The reported length includes the terminating nul and is 0 when there is no log, hence the
    // check for less than 1.
    infoFunc(object, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength < 1)
    {
        m_strLog.clear();
        return m_strLog.c_str();
    }
    // One byte more than requested keeps the buffer terminated even when the driver fills the
    // whole length.
    std::vector<char> buffer(logLength + 1, '\0');
    GLsizei written = 0;
    logFunc(object, logLength, &written, buffer.data());
    // The returned pointer refers to m_strLog, which the next log call on this program overwrites.
    m_strLog.assign(buffer.data(), written > 0 ? written : 0);
    return m_strLog.c_str();
}

const char* CCGLProgram::vertexShaderLog()
{
    // Only useful before link, which deletes the shader and zeroes its name.
    return logForOpenGLObject(m_uVertShader, (GLInfoFunction)&glGetShaderiv,
                              (GLLogFunction)&glGetShaderInfoLog);
}

const char* CCGLProgram::fragmentShaderLog()
{
    return logForOpenGLObject(m_uFragShader, (GLInfoFunction)&glGetShaderiv,
                              (GLLogFunction)&glGetShaderInfoLog);
}

const char* CCGLProgram::programLog()
{
    return logForOpenGLObject(m_uProgram, (GLInfoFunction)&glGetProgramiv,
                              (GLLogFunction)&glGetProgramInfoLog);
}

bool CCGLProgram::updateUniformLocation(GLint location, const void* data, unsigned int bytes)
{
    // A negative location, such as -1 for a uniform the program lacks, is never cached or
    // uploaded.
    if (location < 0)
    {
        return false;
    }
    // Collected sprite quads are drawn with the uniforms they were collected under. Drawing them
    // makes their program current; the value set here is for this one.
    if (g_uQuadBatchPending)
    {
        ccQuadBatchDrawPending();
        ccGLUseProgram(m_uProgram);
    }
    // operator[] makes an empty entry for a new location, so the first set with any bytes uploads.
    // Example: setting 1f to 0.5 twice stores 4 bytes the first time and returns false the second
    // time.
    std::vector<unsigned char>& cached = m_mapUniformCache[location];
    if (cached.size() == bytes && memcmp(cached.data(), data, bytes) == 0)
    {
        return false;
    }
    cached.assign((const unsigned char*)data, (const unsigned char*)data + bytes);
    // Counts only the uploads that got past the cache.
    m_uUniformUploads++;
    return true;
}

GLint CCGLProgram::getUniformLocationForName(const char* name)
{
    CCAssert(name != NULL, "Invalid uniform name");
    CCAssert(m_uProgram != 0,
             "Invalid operation. Cannot get uniform location when program is not initialized");
    if (!name || !m_uProgram)
    {
        return -1;
    }
    return glGetUniformLocation(m_uProgram, name);
}

void CCGLProgram::setUniformLocationWith1i(GLint location, GLint i1)
{
    if (updateUniformLocation(location, &i1, sizeof(i1)))
    {
        glUniform1i(location, i1);
    }
}

void CCGLProgram::setUniformLocationWith2i(GLint location, GLint i1, GLint i2)
{
    GLint ints[2] = {i1, i2};
    if (updateUniformLocation(location, ints, sizeof(ints)))
    {
        glUniform2i(location, i1, i2);
    }
}

void CCGLProgram::setUniformLocationWith3i(GLint location, GLint i1, GLint i2, GLint i3)
{
    GLint ints[3] = {i1, i2, i3};
    if (updateUniformLocation(location, ints, sizeof(ints)))
    {
        glUniform3i(location, i1, i2, i3);
    }
}

void CCGLProgram::setUniformLocationWith4i(GLint location, GLint i1, GLint i2, GLint i3, GLint i4)
{
    GLint ints[4] = {i1, i2, i3, i4};
    if (updateUniformLocation(location, ints, sizeof(ints)))
    {
        glUniform4i(location, i1, i2, i3, i4);
    }
}

void CCGLProgram::setUniformLocationWith2iv(GLint location, GLint* ints, unsigned int numberOfArrays)
{
    // numberOfArrays counts vectors, so the cache compares 2 ints per vector. Example: 3 vectors
    // of 4-byte GLint are 24 bytes.
    if (updateUniformLocation(location, ints, sizeof(GLint) * 2 * numberOfArrays))
    {
        glUniform2iv(location, (GLsizei)numberOfArrays, ints);
    }
}

void CCGLProgram::setUniformLocationWith3iv(GLint location, GLint* ints, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, ints, sizeof(GLint) * 3 * numberOfArrays))
    {
        glUniform3iv(location, (GLsizei)numberOfArrays, ints);
    }
}

void CCGLProgram::setUniformLocationWith4iv(GLint location, GLint* ints, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, ints, sizeof(GLint) * 4 * numberOfArrays))
    {
        glUniform4iv(location, (GLsizei)numberOfArrays, ints);
    }
}

void CCGLProgram::setUniformLocationWith1f(GLint location, GLfloat f1)
{
    if (updateUniformLocation(location, &f1, sizeof(f1)))
    {
        glUniform1f(location, f1);
    }
}

void CCGLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2)
{
    GLfloat floats[2] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats)))
    {
        glUniform2f(location, f1, f2);
    }
}

void CCGLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3)
{
    GLfloat floats[3] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats)))
    {
        glUniform3f(location, f1, f2, f3);
    }
}

void CCGLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4)
{
    GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats)))
    {
        glUniform4f(location, f1, f2, f3, f4);
    }
}

void CCGLProgram::setUniformLocationWith2fv(GLint location, GLfloat* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 2 * numberOfArrays))
    {
        glUniform2fv(location, (GLsizei)numberOfArrays, floats);
    }
}

void CCGLProgram::setUniformLocationWith3fv(GLint location, GLfloat* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 3 * numberOfArrays))
    {
        glUniform3fv(location, (GLsizei)numberOfArrays, floats);
    }
}

void CCGLProgram::setUniformLocationWith4fv(GLint location, GLfloat* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 4 * numberOfArrays))
    {
        glUniform4fv(location, (GLsizei)numberOfArrays, floats);
    }
}

void CCGLProgram::setUniformLocationWithMatrix4fv(GLint location, GLfloat* matrixArray,
                                                  unsigned int numberOfMatrices)
{
    // A 4x4 matrix is 16 floats, or 64 bytes, so a matrix that is unchanged between frames skips
    // the upload.
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 16 * numberOfMatrices))
    {
        glUniformMatrix4fv(location, (GLsizei)numberOfMatrices, GL_FALSE, matrixArray);
    }
}

void CCGLProgram::setUniformsForBuiltins()
{
    kmMat4 matrixP;
    kmMat4 matrixMV;
    kmMat4 matrixMVP;

    // Reads the kazmath matrix stacks as they stand at draw time. MVP is projection times
    // model-view, in that order.
    kmGLGetMatrix(KM_GL_PROJECTION, &matrixP);
    kmGLGetMatrix(KM_GL_MODELVIEW, &matrixMV);
    kmMat4Multiply(&matrixMVP, &matrixP, &matrixMV);
    setUniformsForBuiltins(matrixP, matrixMV, matrixMVP);
}

void CCGLProgram::setUniformsForBuiltins(const kmMat4& matrixP, const kmMat4& matrixMV,
                                         const kmMat4& matrixMVP)
{
    // Matrices the program lacks have location -1 and are skipped inside the setter.
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformPMatrix], const_cast<GLfloat*>(matrixP.mat), 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformMVMatrix], const_cast<GLfloat*>(matrixMV.mat), 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformMVPMatrix], const_cast<GLfloat*>(matrixMVP.mat), 1);

    if (m_bUsesTime)
    {
        CCDirector* director = CCDirector::sharedDirector();
        // Game time from the frame count, so it stands still while the director is paused.
        float time = (float)(director->getTotalFrames() * director->getAnimationInterval());
        // Example: with an interval of 1/60 after 120 frames, time is 2.0, so CC_Time gets (0.2,
        // 2, 4, 8).
        setUniformLocationWith4f(m_uUniforms[kCCUniformTime], time / 10.0f, time, time * 2, time * 4);
        // x, y and z hold time scaled by 1/8, 1/4 and 1/2, and w holds the sine; CC_CosTime
        // follows the same pattern with the cosine.
        setUniformLocationWith4f(m_uUniforms[kCCUniformSinTime], time / 8.0f, time / 4.0f, time / 2.0f,
                                 sinf(time));
        setUniformLocationWith4f(m_uUniforms[kCCUniformCosTime], time / 8.0f, time / 4.0f, time / 2.0f,
                                 cosf(time));
    }

    // Skips drawing four random numbers when the shader has no CC_Random01.
    if (m_uUniforms[kCCUniformRandom01] != -1)
    {
        setUniformLocationWith4f(m_uUniforms[kCCUniformRandom01], CCRANDOM_0_1(), CCRANDOM_0_1(),
                                 CCRANDOM_0_1(), CCRANDOM_0_1());
    }
}

void CCGLProgram::setUniformForModelViewProjectionMatrix()
{
    // Sets every built-in uniform, not only the MVP matrix.
    setUniformsForBuiltins();
}

void CCGLProgram::reset()
{
    // The GL objects went away with their context; deleting the old names here could delete
    // objects of the new context that happen to reuse them.
    m_uVertShader = m_uFragShader = m_uProgram = 0;
    for (int i = 0; i < kCCUniform_MAX; i++)
    {
        m_uUniforms[i] = -1;
    }
    m_bUsesTime = false;
    // The cache is cleared as well: a program in a new context starts with fresh uniform values,
    // and skipped uploads would leave them unset.
    m_mapUniformCache.clear();
}

void CCGLProgram::deleteObjects()
{
    if (m_uVertShader)
    {
        glDeleteShader(m_uVertShader);
    }
    if (m_uFragShader)
    {
        glDeleteShader(m_uFragShader);
    }
    if (m_uProgram)
    {
        ccGLDeleteProgram(m_uProgram);
    }
    // reset runs after the deletes, so the names are read before they are zeroed.
    reset();
}

NS_CC_END
