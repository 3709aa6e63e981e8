#pragma once

#include "core/moACommand.h"

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

class moCamera;
class moAFrustumCulling;
class moAMaterial;
class moARenderableNode;
class moCommandQueue;
class moDeviceSurface;
class moNode;
class moASchema;

// The render-phase command of a schema.
class moCmdExecuteSchemaQueue : public moACommand {
public:
    explicit moCmdExecuteSchemaQueue(moASchema* owner) : owner_(owner) {}
    void execute() override;

private:
    moASchema* owner_;
};

// One material's nodes in one pass.
struct moSchemaBatch {
    moAMaterial* material;
    std::vector<moARenderableNode*> nodes;
};

// One render pass: in the update queue it groups the nodes its camera sees by
// material and queues its render command; in the render queue it binds its
// target, executes each material with its nodes and restores the target.
class moASchema : public moACommand {
    MO_REGISTERED_CLASS(moASchema, moACommand)

public:
    moASchema();
    ~moASchema() override;
    moASchema(const moASchema&) = delete;
    moASchema& operator=(const moASchema&) = delete;

    void setCamera(moCamera* camera);
    moCamera* getCamera() const { return camera_; }
    virtual void setCulling(moAFrustumCulling* culling);
    moAFrustumCulling* getCulling() const { return culling_; }
    // Whose pass this is, for the benchmark's labels (passes of one class
    // and material, such as the light's shadow map and the screen's depth
    // image, are told apart by it).
    void setProfileOwner(const std::type_info& owner) { profileOwner_ = &owner; }
    void setQueue(moCommandQueue* queue) { queue_ = queue; }
    void setRenderTarget(moDeviceSurface* surface, bool saveTarget);
    moDeviceSurface* getRenderTarget() const { return target_; }
    void setPassLevel(int level) { passLevel_ = level; }
    int getPassLevel() const { return passLevel_; }
    void setClearColor(std::uint32_t argb) { clearColor_ = argb; }
    void setUseStencil(bool flag) { useStencil_ = flag; }
    void setSkipRequeue() { skipRequeue_ = true; }
    void addExcludedNode(moNode* node) { excluded_.push_back(node); }
    void clearExcludedNodes() { excluded_.clear(); }
    // Excluded here, or by the schema this one draws a part of.
    bool isExcluded(const moNode* node) const;
    // A pass drawn on behalf of another (a cube map's faces) leaves out what
    // that one excludes.
    void shareExclusionsOf(const moASchema* owner) { exclusionOwner_ = owner; }
    void queueMaterial(moAMaterial* material);
    void queueCommand(moACommand* command);
    const std::vector<std::unique_ptr<moSchemaBatch>>& getBatches() const { return batches_; }

    // The render phase.
    virtual void executeQueue();

protected:
    // Step 1–3 of the update phase: level check, current schema, culling.
    void beginUpdate(const char* levelMessage);
    // Steps 5 and 6: queue the render command, release the materials.
    void endUpdate();
    void beginTarget(bool withStencil);
    void endTarget(bool withStencil);
    void drawBatches();

    moCamera* camera_ = nullptr;
    moAFrustumCulling* culling_ = nullptr;
    const std::type_info* profileOwner_ = nullptr;
    moCmdExecuteSchemaQueue executeCommand_{this};
    std::vector<std::unique_ptr<moSchemaBatch>> batches_;
    bool saveTarget_ = false;
    moDeviceSurface* savedTarget_ = nullptr;
    moDeviceSurface* savedDepthStencil_ = nullptr;
    moDeviceSurface* target_ = nullptr;
    int passLevel_ = -1;
    std::vector<moNode*> excluded_;
    const moASchema* exclusionOwner_ = nullptr;
    moCommandQueue* queue_ = nullptr;
    std::uint32_t clearColor_ = 0;
    bool skipRequeue_ = false;
    bool useStencil_ = false;
    moDeviceSurface* depthStencil_ = nullptr;
};
