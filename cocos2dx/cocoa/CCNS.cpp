/*
 * Parses the brace text that plists use for geometry. splitPair checks that a string has exactly
 * the shape "{a,b}" and converts both numbers. CCRectFromString cuts its text into an origin pair
 * and a size pair and hands each to splitPair. The point and size parsers call splitPair directly.
 * Any null or malformed input returns the matching zero value.
 */
#include "CCNS.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

NS_CC_BEGIN

namespace
{
// Splits "{a,b}" into its two numbers; false when the text is not of that shape.
bool splitPair(const std::string& text, float& first, float& second)
{
    size_t open = text.find('{');
    // The last '}' closes the pair, so text after the first closing brace still lies inside.
    size_t close = text.rfind('}');
    if (open == std::string::npos || close == std::string::npos || close < open)
    {
        return false;
    }
    std::string inner = text.substr(open + 1, close - open - 1);
    // Nested braces are rejected, so "{{1,2}}" fails here rather than being read as a pair.
    if (inner.find('{') != std::string::npos || inner.find('}') != std::string::npos)
    {
        return false;
    }
    size_t comma = inner.find(',');
    // Exactly one comma is required; "{1,2,3}" fails.
    if (comma == std::string::npos || inner.find(',', comma + 1) != std::string::npos)
    {
        return false;
    }
    // atof yields 0 for text that is not a number, so "{a,b}" still succeeds, as (0,0).
    first = (float)atof(inner.substr(0, comma).c_str());
    second = (float)atof(inner.substr(comma + 1).c_str());
    return true;
}
} // namespace

CCRect CCRectFromString(const char* pszContent)
{
    CCRect result = CCRectZero;
    if (!pszContent)
        return result;
    std::string content = pszContent;
    size_t open = content.find('{');
    size_t close = content.rfind('}');
    if (open == std::string::npos || close == std::string::npos || close <= open)
        return result;
    std::string inner = content.substr(open + 1, close - open - 1);
    // inner is "{x,y},{w,h}"
    size_t mid = inner.find('}');
    if (mid == std::string::npos)
        return result;
    size_t second = inner.find('{', mid);
    if (second == std::string::npos)
        return result;
    float x, y, w, h;
    if (!splitPair(inner.substr(0, mid + 1), x, y) || !splitPair(inner.substr(second), w, h))
        return result;
    return CCRectMake(x, y, w, h);
}

CCPoint CCPointFromString(const char* pszContent)
{
    float x, y;
    if (pszContent && splitPair(pszContent, x, y))
        return CCPointMake(x, y);
    return CCPointZero;
}

CCSize CCSizeFromString(const char* pszContent)
{
    float w, h;
    if (pszContent && splitPair(pszContent, w, h))
        return CCSizeMake(w, h);
    return CCSizeZero;
}

NS_CC_END
