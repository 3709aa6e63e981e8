#pragma once

#include "core/moACommand.h"

#include <array>
#include <string>

class moScene;
class moNode;
class moLight;
class moMatrix;
class moAnimationCurve;
class moRenderableMesh;
class moStdTransformation;
class moFbxFile;
struct moFbxNode;
struct moFbxCurve;

// Reads the prepared scene file and rebuilds it below a scene's root: one
// engine node per file node with the same names and structure, meshes,
// cameras, lights, static or animated transformations, and the scene's
// animation length and rate. Runs once.
class moCmdLoadFBXScene : public moACommand {
    MO_REGISTERED_CLASS(moCmdLoadFBXScene, moACommand)

public:
    moCmdLoadFBXScene() = default;
    ~moCmdLoadFBXScene() override = default;

    void setFileName(const std::string& name) { fileName_ = name; }
    const std::string& getFileName() const { return fileName_; }
    void setScene(moScene* scene) { scene_ = scene; }

    void execute() override;

    // The steps of the import, public for tests.
    bool loadScene(moFbxFile& file);
    void readTimeline(const moFbxFile& file);
    bool convertChildren(const moFbxNode& fbxParent, moNode* parent);
    moStdTransformation* createAnimatedTransformation(const moFbxNode& node,
                                                      const std::array<double, 3>& t,
                                                      const std::array<double, 3>& r,
                                                      const std::array<double, 3>& s);
    moStdTransformation* createAnimatedLookAtTransformation(const moFbxNode& node,
                                                            const std::array<double, 3>& t);
    static void sampleCurve(const moFbxCurve& source, moAnimationCurve* target, int frameCount,
                            float defaultValue, bool holdPerFrame);
    bool setupLight(const moFbxNode& node, moLight* light);
    void convertMesh(const moFbxNode& node, moRenderableMesh* target);

private:
    std::string fileName_;
    moScene* scene_ = nullptr;
};

// The local matrix of a node from its translation, rotation (XYZ Euler
// degrees, x first) and scaling: scale, then rotate, then translate, with
// the translation in row 3.
moMatrix moTrsMatrix(const std::array<double, 3>& t, const std::array<double, 3>& r,
                     const std::array<double, 3>& s);
