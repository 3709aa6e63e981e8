#pragma once

#include "behaviour/moFade.h"
#include "behaviour/moSchattenlauf.h"
#include "behaviour/moSwarmManager.h"
#include "behaviour/moSwarmTransformation.h"
#include "core/moACommand.h"
#include "demo/moDemoClock.h"
#include "demo/moDemoTimeline.h"
#include "math/moVec3.h"
#include "physics/moPhysicsTypes.h"
#include "physics/moRotateImpulseOctopus.h"
#include "render/moMaterialDepthMotion.h"
#include "render/moMaterialMarble.h"
#include "render/moMaterialNormalDepth.h"
#include "render/moMaterialTexture.h"
#include "render/moPEDepthMotion.h"
#include "render/moPEDirt.h"
#include "render/moPEEndEffect.h"
#include "render/moPEssao.h"
#include "render/moSingleMaterialSchema.h"
#include "scene/moLight.h"
#include "scene/moStaticTransformation.h"
#include "scene/moStdTransformation.h"
#include "simulation/moSimulateFluid.h"
#include "simulation/moUpdateParallaxHeight.h"

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class moAMaterial;
class moASchema;
class moCamera;
class moDeviceSurface;
class moMatrix;
class moNode;
class moOctopus;
class moPathSpline;
class moPhysXScene;
class moPhysXTransformation;
class moRenderableSphere;
class moRenderableSplineTubeMesh;
class moScene;
class moTexture;
class moTransformationsSpline;

// The demo: one command that keeps the demo clock, plays the timed script,
// owns the demo's own objects, builds the demo's parts of the loaded scene on
// its first run and, every frame after that, advances the clock, fires what is
// due and re-adds itself as the first update command of the next frame.
//
// The visual parts of the demo all live in the one current scene; a part
// switch enables or disables the subtree under a named node.
//
// The members are the demo's state, in construction order (destruction runs in
// reverse, so the listeners among them unregister while the manager exists).
// They are public so that tests and tools can look at what the builders made.
class moDemoScene : public moACommand {
    MO_REGISTERED_CLASS(moDemoScene, moACommand)

public:
    moDemoScene();
    ~moDemoScene() override;
    moDemoScene(const moDemoScene&) = delete;
    moDemoScene& operator=(const moDemoScene&) = delete;

    // First run: initialise and build; every later run: clock, script, pushes.
    void execute() override;
    // Performs one event of the script; ids without an action do nothing.
    void handleTimelineEvent(int id);

    // Builders and set-ups of the first run (public for tests).
    void buildSwarm();
    void buildSpheres();
    void buildVolumeHead();
    void buildHeadSplines();
    void addHeadSpline(const std::string& nodeName);
    void buildOctopi();
    void buildOctopus(moOctopus* octopus, const moVec3& headPosition, int armCount,
                      int segmentsPerArm, moNode* centreTemplate, moNode* armTemplate);
    void buildTunnel();
    void addTunnelBody(const moVec3& position);
    void buildCubes();
    void buildCubeWall(moNode* parent, moActorDesc& cube, const moMatrix& wall, float cubeSize,
                       int columns, int rows);
    void setupLight();
    void setupFlowFluid();
    void setupScreenEffects();
    void setupEndScreen();

    // Switches of the effect chain (motion blur on and off, the end effect).
    void enableMotionBlur();
    void disableMotionBlur();
    void enableEndEffect();
    // What every ordinary run pushes after firing the script.
    void runPushes();
    // The flow fluid's cell under a world position, and the ink that swarm
    // member i stirs in.
    struct FlowCell {
        int x;
        int y;
    };
    static FlowCell flowCell(const moVec3& position);
    static moVec3 flowInk(int member);
    // The description of tunnel capsule `index` (0..18) as the tunnel makes it.
    static moActorDesc tunnelCapsuleDesc(int index);

    // The first ordinary run starts the clock here instead of at 0, firing
    // every entry due by then (for looking at one moment of the demo).
    void setStartTime(float seconds) { startTime_ = seconds; }
    // Called for every fired entry: the clock, the entry's own time, its event.
    using EventObserver = std::function<void(float demoTime, float entryTime, int event)>;
    void setEventObserver(EventObserver observer) { observer_ = std::move(observer); }

    // Name of swarm member i's node.
    static std::string swarmMemberName(int i);

    moLight sceneLight;
    std::array<moCamera*, 6> lightCameras{};
    std::vector<moRenderableSplineTubeMesh*> headTubes;
    std::vector<moPathSpline*> headPaths;
    std::vector<moTransformationsSpline*> octopusSplines;
    std::vector<moRenderableSplineTubeMesh*> octopusTubes;
    std::vector<moPhysXTransformation*> tunnelBodies;
    std::vector<moPhysXTransformation*> cubeBodies;
    float demoTime = -1.0f;
    bool firstRun = true;
    bool spaceHeld = false;
    moSwarmManager swarm;
    moDemoTimeline timeline;
    moFade fade;
    moNode* swarmChef = nullptr;
    int swarmSize = 0;
    moStaticTransformation swarmTubeTransformation;
    std::vector<moPathSpline*> swarmPaths;
    std::vector<moRenderableSplineTubeMesh*> swarmTubes;
    bool swarmGathering = false;
    moUpdateParallaxHeight parallaxHeight;
    moSchattenlauf title;
    moMaterialMarble marbleA;
    moMaterialMarble marbleB;
    moMaterialTexture redMaterial;
    std::vector<moRenderableSphere*> spheres;
    std::vector<moStaticTransformation*> sphereTransformations;
    moNode* volumeHead = nullptr;
    float slimeTimer = 0.0f;
    std::array<moOctopus*, 5> octopi{};
    std::array<moRotateImpulseOctopus, 5> rotateImpulses;
    float octopusPushTimer = 0.0f;
    moAMaterial* octopusMaterial = nullptr;
    float tunnelForceTimer = 0.0f;
    moAMaterial* floorMaterial = nullptr;
    moSimulateFluid fluid;
    std::array<moTexture*, 3> fluidTextures{};
    bool fluidInkOn = false;
    moStdTransformation cubeTransformation;
    moPEssao ssao;
    moTexture* ssaoTarget = nullptr;
    moMaterialNormalDepth normalDepthMaterial;
    moSingleMaterialSchema normalDepthSchema;
    moPEDirt dirt;
    moDeviceSurface* backBuffer = nullptr;
    moSingleMaterialSchema motionSchema;
    moMaterialDepthMotion depthMotionMaterial;
    moPEDepthMotion motionBlur;
    moNode* cubeNode = nullptr;
    bool motionBlurOn = false;
    moSimulateFluid endFluid;
    std::array<moTexture*, 4> endTextures{};
    moPEEndEffect endEffect;
    moTexture* endTarget = nullptr;
    bool endImpulsesOn = false;
    int endImpulseCount = 0;

private:
    void runFirst();
    void runOrdinary();
    // Node `name` of the current scene; a missing one is reported once (it is
    // part of the scene file the demo needs) and answered with null.
    moNode* requireNode(std::string_view name);
    moCamera* requireCamera(std::string_view name);
    moPhysXScene* physicsScene();
    moASchema* sceneSchema();
    void setEnabled(std::string_view nodeName, bool enabled);
    // The scene camera becomes `camera`, and the light stands at light camera k.
    void switchCamera(std::string_view camera, int lightCamera);
    void lightFrom(int lightCamera);
    void setFloorAmbient(float factor);
    void startAnimations();
    // Sets the fade's colour and signed duration and queues it unless it is
    // already running or queued.
    void startFade(float red, float green, float blue, float duration, int priority = -1);
    void setKeepPrevious(bool keep);
    void startSwarmTrails();
    void followSwarmChef();
    void pushOctopi();
    void pushTunnelBodies();
    void decaySlime();
    void stirFlow();
    void followSceneCamera();
    void pushEndImpulses();
    void clearVelocity();

    float startTime_ = 0.0f;
    moDemoClock clock_; // demoTime is its reading
    // The scene's main pass, as the set-up installed it: once other passes
    // have drawn, the scene's current schema is the last of them.
    moASchema* sceneSchema_ = nullptr;
    int ordinaryRuns_ = 0;
    // The ordinary run that last queued the fade (it runs in the next frame).
    int fadeQueuedRun_ = -2;
    bool motionBlurWired_ = false;
    // The run in which the velocity images are cleared after motion blur is off.
    int velocityClearRun_ = -1;
    // The runs that queued the title and the floor waves once (42, 71).
    int titleQueuedRun_ = -1;
    int heightQueuedRun_ = -1;
    EventObserver observer_;
    std::set<std::string, std::less<>> reportedNodes_;
};
