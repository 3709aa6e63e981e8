#pragma once

#include "core/moACommand.h"
#include "core/moIManagerListener.h"
#include "math/dxmath.h"
#include "render/moShaderFactory.h"

#include <vector>

class moARenderableNode;
class moCamera;
class moConstantTable;
class moDeviceShader;

// The base of all materials: draws a batch of renderable nodes with one pair
// of shaders linked from its fragments, in a standard and a lit variant. A
// render schema hands it the node list of a pass and executes it.
class moAMaterial : public moIManagerListener, public moACommand {
    MO_REGISTERED_CLASS(moAMaterial, moACommand)

public:
    using NodeList = std::vector<moARenderableNode*>;

    moAMaterial();
    ~moAMaterial() override;
    moAMaterial(const moAMaterial&) = delete;
    moAMaterial& operator=(const moAMaterial&) = delete;

    // EV_FRAME_END clears the queued flag.
    void handleEvent(moManagerEvent* event) override;
    // Appends the node to the node list (level: the schema's pass level + 1
    // or + 100; used by materials that react to top-level passes only).
    virtual void addNode(moARenderableNode* node, int level);
    virtual void prepareNode(moARenderableNode* node, int level);
    virtual bool needsTangentSpace() const { return false; }
    virtual moFragmentHandle getFirstVertexFragment() = 0;
    virtual moFragmentHandle getSecondVertexFragment() = 0;
    virtual moFragmentHandle getFirstPixelFragment() = 0;
    virtual moFragmentHandle getSecondPixelFragment() = 0;
    // "psFinalFragment" of "moPSFinalFragment", the last fragment of lit pixel shaders.
    virtual moFragmentHandle getFinalFragment();
    // Draws the node list with the bound shaders and the per-node matrices.
    virtual void render();

    // Builds what is missing, binds the shaders, renders.
    void execute() override;

    // All fragments, as the shader factory takes them.
    moMaterialFragments getFragments();
    void setNodeList(NodeList* list) { nodeList_ = list; }
    NodeList* getNodeList() const { return nodeList_; }
    void buildStandardShaders();
    void buildLitShaders();
    void setUsesLight(bool usesLight);
    bool usesLight() const { return usesLight_; }
    // True when a current scene exists, its lighting is enabled and this
    // material uses the light.
    bool isLit() const;
    // Binds the material's shaders (node null) or switches to and from a
    // node's own shaders; lit materials let the light set its constants.
    void applyShaders(moARenderableNode* node);
    moConstantTable* getCurrentVertexConstants() const { return currentVertexConstants_; }
    moConstantTable* getCurrentPixelConstants() const { return currentPixelConstants_; }

    bool queued = false;

    // 0.5 / (far − near) of the camera ("invFarMinusNear" of the depth
    // images): the depth images' scale, for whoever draws or reads them.
    static float halfInverseDepthRange(const moCamera* camera);

protected:
    // Caches a fragment of an effect file in `slot` on first use.
    static moFragmentHandle fragment(moFragmentHandle& slot, const char* name, const char* file);
    // The camera's position in world space, w = 1 ("cameraPos").
    static dx::Vec4 cameraPosition(moCamera* camera);
    // The camera of the current pass (the current scene's schema camera), or
    // null after the missing-list message when there is no node list to draw.
    moCamera* passCamera() const;
    // The standard per-node step of render: world and world × view-projection.
    void setNodeMatrices(moARenderableNode* node, const dx::Matrix& viewProjection);
    // Runs between binding the shaders and drawing in execute.
    virtual void beforeRender() {}
    // The message of a missing node list.
    virtual const char* noNodeListMessage() const { return "moAMaterial NodeList is NULL!!!"; }

    bool usesLight_ = false;

private:
    bool standardBuilt_ = false;
    bool litBuilt_ = false;
    NodeList* nodeList_ = nullptr;
    moDeviceShader* standardVertexShader_ = nullptr;
    moDeviceShader* litVertexShader_ = nullptr;
    moConstantTable* currentVertexConstants_ = nullptr;
    moConstantTable* standardVertexConstants_ = nullptr;
    moConstantTable* litVertexConstants_ = nullptr;
    moDeviceShader* standardPixelShader_ = nullptr;
    moDeviceShader* litPixelShader_ = nullptr;
    moConstantTable* currentPixelConstants_ = nullptr;
    moConstantTable* standardPixelConstants_ = nullptr;
    moConstantTable* litPixelConstants_ = nullptr;
    moFragmentHandle finalFragment_ = nullptr;
    bool nodeVertexOverride_ = false;
    bool nodePixelOverride_ = false;
};
