/*
 * Draws the floor's height map with a command that puts itself back into the scene's update queue.
 * On EV_INITIALIZE it loads two textures, links the shaders and takes the surface to draw into
 * from the floor's material; execute() then draws the noise quad and the spots over it in one
 * moHeightMapPass. Without that surface nothing is drawn, though a running command still goes back
 * into the queue. The quads share transMat_, so it is set anew before each draw.
 */
#include "simulation/moUpdateParallaxHeight.h"

#include "behaviour/moSwarmTransformation.h"
#include "core/moEvent.h"
#include "core/moFramework.h"
#include "core/moManager.h"
#include "core/moResourceManagers.h"
#include "geometry/moMesh.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceSurface.h"
#include "render/device/moDeviceTexture.h"
#include "render/moMaterialParallax.h"
#include "render/moOverlayPass.h"
#include "render/moShaderFactory.h"
#include "render/moTexture.h"
#include "scene/moARenderableNode.h"
#include "scene/moScene.h"

#include <algorithm>

namespace {

constexpr float quadCoordinates[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
constexpr float impulseHalfSize = 0.06f;

} // namespace

moUpdateParallaxHeight::moUpdateParallaxHeight() {
    transMat_.setIdentity();
    moManager::getInstance()->addManager(this);
}

moUpdateParallaxHeight::~moUpdateParallaxHeight() {
    if (moManager* manager = moManager::existingInstance())
        manager->removeManager(this);
}

// Calls add up, and the total number of quads is the upper limit for the spots in execute().
void moUpdateParallaxHeight::createImpulseQuads(int count) {
    for (int i = 0; i < count; ++i)
        impulseQuads_.push_back(moCreateOverlayQuad(quadCoordinates, impulseHalfSize));
}

// The flag keeps the command from being queued twice, since execute() queues it again while
// running. After setKeepRunning(true) this therefore queues nothing.
void moUpdateParallaxHeight::start(bool nextFrame) {
    if (running_)
        return;
    moScene::getCurrentScene()->addUpdateCommand(this, nextFrame);
    running_ = true;
}

void moUpdateParallaxHeight::handleEvent(moManagerEvent* event) {
    if (event->getEventId() != EV_INITIALIZE || noise_ != nullptr)
        return;
    noise_ = textureManager.manageObject(new moTexture());
    noise_->loadFromFile("media/textures/noisedark512x512.jpg");
    circle_ = textureManager.manageObject(new moTexture());
    circle_->loadFromFile("media/textures/circle256x256.png");
    shaders_.link("stdScreenQuadParallaxVS", "moVSParallaxRT", "psParallaxRT", "moPSParallaxRT");
    moScene* scene = moScene::getCurrentScene();
    floor_ = scene != nullptr ? scene->findNode("parallaxboden") : nullptr;
    // Without the floor heightSurface_ stays null as well, so execute() never reaches the
    // baseQuad_ left uncreated here.
    if (floor_ == nullptr)
        return;
    if (moIsKindOf<moARenderableNode>(floor_)) {
        moAMaterial* material = static_cast<moARenderableNode*>(floor_)->getMaterial();
        if (moIsKindOf<moMaterialParallax>(material))
            floorMaterial_ = static_cast<moMaterialParallax*>(material);
    }
    if (floorMaterial_ != nullptr && floorMaterial_->getHeightMap() != nullptr)
        heightSurface_ = floorMaterial_->getHeightMap()->getSurface();
    baseQuad_ = moCreateOverlayQuad(quadCoordinates);
}

void moUpdateParallaxHeight::execute() {
    moDevice* device = moActiveDevice();
    if (heightSurface_ != nullptr && device != nullptr) {
        moHeightMapPass pass;
        pass.begin(device, shaders_, heightSurface_, running_);
        pass.setTexture(device, noise_->getTexture());
        transMat_.setIdentity();
        if (shaders_.vertexConstants != nullptr)
            shaders_.vertexConstants->SetMatrix("transMat", &transMat_.matrix);
        baseQuad_->draw();
        pass.setTexture(device, circle_->getTexture());
        if (running_ && !impulseQuads_.empty()) {
            // One spot per source; never more spots than sources.
            const std::size_t spots = std::min(impulseQuads_.size(), sources_.size());
            for (std::size_t i = 0; i < spots; ++i) {
                const moVec3 p = sources_[i]->getPosition();
                transMat_.setIdentity();
                // The height y plays no part: a source at x = 50, z = 20 shifts its spot by (0.5,
                // -0.2).
                transMat_.translate(p.x / 100.0f, -p.z / 100.0f, 0.0f);
                if (shaders_.vertexConstants != nullptr)
                    shaders_.vertexConstants->SetMatrix("transMat", &transMat_.matrix);
                // One quad serves for every spot, because they are built alike and the matrix does
                // the moving; five quads and three sources give three draws.
                impulseQuads_[0]->draw();
            }
        }
        pass.end(device);
    }
    // A step still queued when stop() is called paints the base without spots and then drops out
    // here.
    if (running_)
        moScene::getCurrentScene()->addUpdateCommand(this, true);
}
