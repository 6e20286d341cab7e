/*
 * Gathers the public engine headers behind one include, so game code can include this file alone
 * instead of choosing headers one by one. The headers are grouped by area: configuration and basic
 * types, the object and container layer, actions, nodes of each kind, labels, menus, particles and
 * tile maps, shaders and textures, the matrix library, platform services, support utilities and
 * scripting. The director and scheduler come last. COCOS2D_VERSION gives the engine version as a
 * compile-time integer that preprocessor checks can compare.
 */
#ifndef __COCOS2D_H__
#define __COCOS2D_H__

// One include for the whole engine layer.

#define COCOS2D_VERSION 0x00020103

#include "ccConfig.h"
#include "ccMacros.h"
#include "ccTypes.h"
#include "CCProtocols.h"
#include "CCConfiguration.h"

// cocoa
#include "cocoa/CCAffineTransform.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCData.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCNS.h"
#include "cocoa/CCObject.h"
#include "cocoa/CCSet.h"
#include "cocoa/CCString.h"
#include "cocoa/CCZone.h"

// actions
#include "actions/CCAction.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCAnimate.h"
#include "actions/CCActionManager.h"
#include "actions/CCActionProgressTimer.h"
#include "actions/CCActionCamera.h"
#include "actions/CCActionCatmullRom.h"
#include "actions/CCActionGrid.h"
#include "actions/CCActionGrid3D.h"
#include "actions/CCActionPageTurn3D.h"
#include "actions/CCActionTiledGrid.h"
#include "effects/CCGrid.h"

// nodes
#include "base_nodes/CCNode.h"
#include "base_nodes/NodeVisitor.h"
#include "base_nodes/CCAtlasNode.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "layers_scenes_transitions_nodes/CCTransition.h"
#include "layers_scenes_transitions_nodes/CCTransitionPageTurn.h"
#include "layers_scenes_transitions_nodes/CCTransitionProgress.h"
#include "misc_nodes/CCCamera.h"
#include "misc_nodes/CCClippingNode.h"
#include "misc_nodes/CCMotionStreak.h"
#include "misc_nodes/CCParallaxNode.h"
#include "misc_nodes/CCProgressTimer.h"
#include "misc_nodes/CCRenderTexture.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "text_input_node/CCIMEDispatcher.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "touch_dispatcher/CCTouchHandler.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "draw_nodes/CCDrawingPrimitives.h"

// labels
#include "label_nodes/CCLabelAtlas.h"
#include "label_nodes/CCLabelBMFont.h"

// menus
#include "menu_nodes/CCMenu.h"
#include "menu_nodes/CCMenuItem.h"

// particles
#include "particle_nodes/CCParticleBatchNode.h"
#include "particle_nodes/CCParticleExamples.h"
#include "particle_nodes/CCParticleSystem.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"
#include "tilemap_parallax_nodes/CCTileMapAtlas.h"
#include "draw_nodes/CCDrawNode.h"

// GL and textures
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccShaders.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/kazmath.h"

// platform
#include "CCApplication.h"
#include "CCEGLView.h"
#include "platform/CCAccelerometer.h"
#include "platform/CCClock.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "platform/CCLocationManager.h"
#include "platform/CCSAXParser.h"

// support
#include "support/CCNotificationCenter.h"
#include "support/CCPointExtension.h"
#include "support/TransformUtils.h"
#include "support/base64.h"
#include "support/zip_support/ZipUtils.h"
#include "support/user_default/CCUserDefault.h"

// script support
#include "script_support/CCScriptSupport.h"

#include "CCDirector.h"
#include "CCScheduler.h"

// Gives the version as a C string at run time, alongside the compile-time COCOS2D_VERSION number
// above. The pointer is to const characters, so callers only read through it.
NS_CC_BEGIN
const char* cocos2dVersion();
NS_CC_END

#endif
