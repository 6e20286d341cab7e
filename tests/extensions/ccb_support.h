// Shared set-up of the CocosBuilder reader tests: the shared Lua scene, a temporary folder on the
// search paths for .ccbi files, and an owner object that records what the reader tells it.
#ifndef KESTREL_TESTS_EXTENSIONS_CCB_SUPPORT_H
#define KESTREL_TESTS_EXTENSIONS_CCB_SUPPORT_H

#include "ccbi_writer.h"
#include "scroll_support.h"

#include "CCBReader/CCBAnimationManager.h"
#include "CCBReader/CCBReader.h"
#include "CCBReader/CCNodeLoader.h"
#include "CCBReader/CCNodeLoaderLibrary.h"
#include "platform/CCFileUtils.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ccbtest
{

using namespace cocos2d;
using namespace cocos2d::extension;

// Records member assignments, custom properties, loaded nodes and resolves callbacks by name.
class Owner : public CCObject,
              public CCBMemberVariableAssigner,
              public CCBSelectorResolver,
              public CCNodeLoaderListener
{
public:
    bool onAssignCCBMemberVariable(CCObject* pTarget, const char* pClassName, const char* pMemberVariableName,
                                   CCNode* pNode) override
    {
        assigned.push_back(std::string(pClassName) + ":" + pMemberVariableName);
        members.push_back(pNode);
        return true;
    }
    bool onAssignCCBCustomProperty(CCObject* pTarget, const char* pName, CCBValue* pValue) override
    {
        custom.push_back(std::string(pName) + "=" + describe(pValue));
        return true;
    }
    SEL_MenuHandler onResolveCCBCCMenuItemSelector(CCObject* pTarget, const char* pSelectorName) override
    {
        return std::string(pSelectorName) == "onTap" ? menu_selector(Owner::onTap) : NULL;
    }
    SEL_CallFuncN onResolveCCBCCCallFuncSelector(CCObject* pTarget, const char* pSelectorName) override
    {
        return std::string(pSelectorName) == "onKeyframe" ? callfuncN_selector(Owner::onKeyframe) : NULL;
    }
    SEL_CCControlHandler onResolveCCBCCControlSelector(CCObject* pTarget, const char* pSelectorName) override
    {
        return std::string(pSelectorName) == "onPress" ? cccontrol_selector(Owner::onPress) : NULL;
    }
    void onNodeLoaded(CCNode* pNode, CCNodeLoader* pNodeLoader) override
    {
        loaded.push_back(pNodeLoader->getClassName());
    }

    void onTap(CCObject*) { calls.push_back("tap"); }
    void onKeyframe(CCNode*) { calls.push_back("keyframe"); }
    void onPress(CCObject*, CCControlEvent event) { calls.push_back("press " + std::to_string(event)); }

    static std::string describe(CCBValue* value)
    {
        switch (value->getType())
        {
        case kIntValue:
            return "int " + std::to_string(value->getIntValue());
        case kFloatValue:
            return "float " + std::to_string(value->getFloatValue());
        case kBoolValue:
            return value->getBoolValue() ? "true" : "false";
        case kStringValue:
            return std::string("'") + value->getStringValue() + "'";
        default:
            return "?";
        }
    }

    std::vector<std::string> assigned;
    std::vector<CCNode*> members;
    std::vector<std::string> custom;
    std::vector<std::string> loaded;
    std::vector<std::string> calls;
};

// A file of the reader's seed corpus (files as CocosBuilder published them).
inline std::vector<uint8_t> readCorpusFile(const char* name)
{
    std::ifstream in(std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/extensions/corpus/ccbi" / name,
                     std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file made for script controllers: root (CCLayer, controller "MainScene", root member "") with
// panel (CCLayer, owner member) holding hero (CCSprite, root member, custom property lives = 3),
// then a label. Loaded, the listener hears CCSprite, CCLayer, CCLabelTTF, CCLayer.
inline ccbi::Document scriptControlledDocument()
{
    ccbi::Document doc;
    doc.jsControlled = true;
    doc.root.cls = "CCLayer";
    doc.root.jsController = "MainScene";
    doc.root.assignType = 1;
    ccbi::Node panel;
    panel.cls = "CCLayer";
    panel.assignType = 2;
    panel.assignName = "panel";
    ccbi::Node hero;
    hero.cls = "CCSprite";
    hero.assignType = 1;
    hero.assignName = "hero";
    hero.extraProps = {ccbi::integer("lives", 3)};
    panel.children = {hero};
    ccbi::Node label;
    label.cls = "CCLabelTTF";
    label.props = {ccbi::text("string", "Hi")};
    doc.root.children = {panel, label};
    return doc;
}

class CCBTest : public exttest::LuaSceneTest
{
protected:
    void SetUp() override
    {
        exttest::LuaSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
        {
            return;
        }
        CCBReader::purgeCCBDataCache();
        m_dir = std::filesystem::temp_directory_path() /
                ("ccb-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_oldSearchPaths = CCFileUtils::sharedFileUtils()->getSearchPaths();
        CCFileUtils::sharedFileUtils()->addSearchPath(m_dir.string().c_str());
        owner = new Owner();
    }

    void TearDown() override
    {
        if (owner)
        {
            owner->release();
        }
        CCBReader::purgeCCBDataCache();
        if (!m_dir.empty())
        {
            CCFileUtils::sharedFileUtils()->setSearchPaths(m_oldSearchPaths);
            std::filesystem::remove_all(m_dir);
        }
        exttest::LuaSceneTest::TearDown();
    }

    // Writes a file into the temporary folder (sub-folders made as needed).
    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::filesystem::path path = m_dir / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    }
    void writeFile(const std::string& name, const ccbi::Document& doc) { writeFile(name, ccbi::write(doc)); }
    void removeFile(const std::string& name) { std::filesystem::remove(m_dir / name); }

    // A reader over the default loaders with the owner for every callback interface.
    CCBReader* newReader(CCNodeLoaderLibrary* library = NULL)
    {
        CCBReader* reader = new CCBReader(
            library ? library : CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary(), owner, owner, owner);
        reader->autorelease();
        return reader;
    }

    // The graph of a document read from memory, in a parent of 200 x 100 points.
    CCNode* load(const ccbi::Document& doc, CCBReader* reader = NULL)
    {
        std::vector<uint8_t> bytes = ccbi::write(doc);
        return loadBytes(bytes, reader);
    }
    CCNode* loadBytes(const std::vector<uint8_t>& bytes, CCBReader* reader = NULL)
    {
        CCData* data = CCData::create(const_cast<unsigned char*>(bytes.data()), bytes.size());
        return (reader ? reader : newReader())->readNodeGraphFromData(data, owner, CCSizeMake(200, 100));
    }

    // A document whose root is a plain node with one child of a class and properties.
    static ccbi::Document withChild(const char* cls, std::vector<ccbi::Prop> props)
    {
        ccbi::Document doc;
        doc.root.cls = "CCNode";
        doc.root.props = {ccbi::size("contentSize", 200, 100)};
        ccbi::Node child;
        child.cls = cls;
        child.props = std::move(props);
        doc.root.children.push_back(child);
        return doc;
    }

    // The only child of a loaded root.
    static CCNode* onlyChild(CCNode* root)
    {
        if (!root || root->getChildrenCount() != 1)
        {
            return NULL;
        }
        return static_cast<CCNode*>(root->getChildren()->objectAtIndex(0));
    }

    Owner* owner = nullptr;
    std::filesystem::path m_dir;

private:
    std::vector<std::string> m_oldSearchPaths;
};

} // namespace ccbtest

#endif
