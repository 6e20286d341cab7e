// Kept apart from the parser itself so that users of the memory forms do not pull in the file
// utilities.
#include "CCFileUtils.h"
#include "ExpatParser.h"

#include <climits>
#include <memory>

bool ExpatParser::parseXMLFile(cocos2d::XMLHandler& handler, const char* fileName)
{
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data(
        cocos2d::CCFileUtils::sharedFileUtils()->getFileData(fileName, "rb", &size));
    if (!data || size > static_cast<unsigned long>(INT_MAX))
    {
        return false;
    }
    return parseXMLData(handler, reinterpret_cast<const char*>(data.get()), static_cast<int>(size));
}
