// The events of the demo's script: each one small action.
#include "demo/moDemoScene.h"

#include "audio/moFmodManager.h"
#include "audio/moSoundEvent.h"
#include "core/moDebugLog.h"
#include "core/moFramework.h"
#include "geometry/moRenderableSphere.h"
#include "geometry/moRenderableSplineTubeMesh.h"
#include "math/moPathSpline.h"
#include "math/moTransformationsSpline.h"
#include "physics/moOctopus.h"
#include "physics/moPhysXScene.h"
#include "physics/moPhysXTransformation.h"
#include "physics/moPhysicsActor.h"
#include "scene/moATransformation.h"
#include "scene/moScene.h"

#include <algorithm>

namespace {

// A body the script hands from its holder to the simulation.
void releaseToSimulation(moPhysicsActor* body) {
    // Covers octopi and cubes whose actor is missing, so callers need not check the actor
    // themselves.
    if (body == nullptr)
        return;
    // While kinematic, a body ignores forces and gravity. It may also be asleep when the flag
    // goes, so it is woken as well; otherwise it could hang in place until something touches it.
    body->clearBodyFlag(moBodyKinematic);
    body->wakeUp(0.4f);
}

void scheduleUpdate(moACommand* command) {
    if (moScene* scene = moScene::getCurrentScene())
        scene->addUpdateCommand(command, true);
}

} // namespace

// Turns one script event id into its action; an id without a case does nothing. On/off pairs share
// a case and compare the id to choose the direction: 10 shows "ParallaxScene" and 11 hides it.
void moDemoScene::handleTimelineEvent(int id) {
    moScene* scene = moScene::getCurrentScene();
    switch (id) {
    case 0:
        if (moSoundEvent* music = getFmodManager()->event)
            music->start();
        debugLog("Startmusic");
        break;
    case 1:
        startAnimations();
        debugLog("startAnimations");
        break;
    case 2:
        // Queued once already by this run (71, when both fire in one frame):
        // it only has to go on from there.
        if (heightQueuedRun_ == ordinaryRuns_)
            parallaxHeight.setKeepRunning(true);
        else
            parallaxHeight.start(true);
        break;
    case 3:
        parallaxHeight.stop();
        break;
    case 4:
        // Event 0 starts this same sound event again when the music is to be heard.
        if (moSoundEvent* music = getFmodManager()->event) {
            music->start();
            music->stop(false);
        }
        debugLog("PreloadMusic");
        break;
    case 5:
        switchCamera("Kamera1", 0);
        break;
    case 6:
        switchCamera("Kamera2", 0);
        break;
    case 7:
        startFade(1.0f, 1.0f, 1.0f, 3.0f);
        break;
    case 8:
        startFade(1.0f, 1.0f, 1.0f, -1.0f);
        break;
    case 9:
        switchCamera("Kamera3", 1);
        break;
    case 10:
    case 11:
        setEnabled("ParallaxScene", id == 10);
        break;
    case 12:
    case 13:
        setEnabled("SphereScene", id == 12);
        break;
    case 14:
    case 15:
        setEnabled("spheres", id == 14);
        break;
    case 16:
    case 17:
        setEnabled("VolumeScene", id == 16);
        break;
    case 18:
    case 19:
        // Splines and tubes are switched together with the node, so the octopus curves are tracked
        // and rebuilt only between events 18 and 19.
        setEnabled("OctopusScene", id == 18);
        for (moTransformationsSpline* spline : octopusSplines) {
            if (id == 18)
                spline->startTracking();
            else
                spline->stopTracking();
        }
        for (moRenderableSplineTubeMesh* tube : octopusTubes) {
            if (id == 18)
                tube->startCalculating();
            else
                tube->stopCalculating();
        }
        if (id == 18)
            debugLog("startOctopusSplines");
        break;
    case 20:
    case 21:
        setEnabled("TunnelScene", id == 20);
        break;
    case 22:
    case 23:
        setEnabled("StroemungsScene", id == 22);
        break;
    case 24:
    case 25:
        setEnabled("WuerfelScene", id == 24);
        break;
    case 26:
    case 27:
        setEnabled("EndeScene", id == 26);
        break;
    case 28:
        startFade(1.0f, 1.0f, 1.0f, 0.15f);
        break;
    case 29:
        startFade(1.0f, 1.0f, 1.0f, -0.5f);
        break;
    case 30:
        // The tubes are switched together with the paths here and in event 31; a change to one
        // list's handling needs the same in the other.
        for (moPathSpline* path : headPaths) {
            path->startTracking();
            debugLog("geht scho... path");
        }
        for (moRenderableSplineTubeMesh* tube : headTubes) {
            tube->startCalculating();
            debugLog("geht scho... renderable");
        }
        debugLog("startHeadSplines");
        break;
    case 31:
        for (moPathSpline* path : headPaths)
            path->stopTracking();
        for (moRenderableSplineTubeMesh* tube : headTubes)
            tube->stopCalculating();
        debugLog("stopHeadSplines");
        break;
    case 32:
        switchCamera("Kamera4", 2);
        setFloorAmbient(0.4f);
        break;
    case 33:
        // An octopus may be missing from its slot. Just the head is released here; the other
        // bodies of the octopus are not touched.
        for (moOctopus* octopus : octopi)
            if (octopus != nullptr)
                releaseToSimulation(octopus->getHeadActor());
        break;
    case 34:
        for (moRotateImpulseOctopus& impulse : rotateImpulses)
            impulse.start();
        break;
    case 35:
        // Stops the first impulse alone; the others that event 34 started are left as they are.
        rotateImpulses[0].stop();
        break;
    case 36:
    case 37:
    case 38:
    case 39: {
        // The four ids choose the axes: 36 gives (2, 0, 0), 37 gives (0, 2, 0), 38 gives (0, 0, 2)
        // and 39 gives (2, 2, 0). The speeds are set on every impulse, started or not.
        const float x = id == 36 || id == 39 ? 2.0f : 0.0f;
        const float y = id == 37 || id == 39 ? 2.0f : 0.0f;
        const float z = id == 38 ? 2.0f : 0.0f;
        for (moRotateImpulseOctopus& impulse : rotateImpulses)
            impulse.setSpeeds(x, y, z);
        break;
    }
    case 40:
        octopusPushTimer = 20.0f;
        break;
    case 41:
        slimeTimer = 30.0f;
        break;
    case 42:
        scheduleUpdate(&title);
        // Lets event 43 see that the title already has an entry from this run.
        titleQueuedRun_ = ordinaryRuns_;
        break;
    case 43:
        // Queued once already by this run (42): a second entry would run it
        // twice a frame from then on.
        title.keepRunning = true;
        if (titleQueuedRun_ != ordinaryRuns_)
            scheduleUpdate(&title);
        break;
    case 44:
        // Clears the flag and leaves the update queue alone; event 43 sets it again.
        title.keepRunning = false;
        break;
    case 45:
        tunnelForceTimer = 20.0f;
        break;
    case 46:
        // The list was filled by buildCubeWall, which made these bodies kinematic; from here on
        // the shell falls apart under the simulation.
        for (moPhysXTransformation* cube : cubeBodies)
            if (cube != nullptr)
                releaseToSimulation(cube->getActor());
        break;
    case 47:
        switchCamera("Kamera5", 3);
        break;
    case 48:
        switchCamera("Kamera6", 4);
        break;
    case 49:
    case 50:
        // 49 pauses the forces and 50 lets them act again.
        if (moPhysXScene* physics = physicsScene())
            physics->forcesPaused = id == 49;
        break;
    case 51:
        sceneLight.setSideOffset(2.0f);
        switchCamera("Kamera7", 5);
        break;
    case 52:
        // A fluid that already runs is not started a second time, but the ink is switched on in
        // either case.
        if (!fluid.isRunning() && scene != nullptr)
            fluid.start(true);
        fluidInkOn = true;
        break;
    case 53:
        fluid.stop();
        fluidInkOn = false;
        break;
    case 54:
        for (moOctopus* octopus : octopi)
            if (octopus != nullptr)
                octopus->releasePhysics();
        // The impulses keep actor pointers of their own. They are cleared in the same event so
        // that none goes on using an actor after its octopus has released its physics.
        for (moRotateImpulseOctopus& impulse : rotateImpulses)
            impulse.actor = nullptr;
        break;
    case 55:
        enableMotionBlur();
        break;
    case 56:
        disableMotionBlur();
        break;
    case 57:
    case 58:
        // 58 turns keeping on and 57 turns it off.
        setKeepPrevious(id == 58);
        break;
    case 59:
        startSwarmTrails();
        break;
    case 60:
        swarm.scatterFromLeader();
        break;
    case 61:
        if (octopusMaterial != nullptr)
            octopusMaterial->setUsesLight(false);
        break;
    case 62:
        swarmGathering = true;
        break;
    case 63:
        // Scatters as event 60 does, and also ends the gathering that event 62 began.
        swarm.scatterFromLeader();
        swarmGathering = false;
        break;
    case 64:
        enableEndEffect();
        break;
    case 65:
        endImpulsesOn = true;
        break;
    case 66:
        // Priority 19 puts this black fade between the end effect (18) and the dirt (20). It takes
        // effect only if the fade is newly queued; see startFade.
        startFade(0.0f, 0.0f, 0.0f, 3.0f, 19);
        break;
    case 67:
        // The end of the demo: the main loop ends after this frame.
        if (moFramework* framework = getFramework())
            framework->requestClose();
        break;
    case 68:
    case 69:
        // Both the index and the pointer are checked, as the list may be shorter than five or have
        // empty slots.
        for (std::size_t i : {3u, 4u})
            if (i < spheres.size() && spheres[i] != nullptr)
                spheres[i]->setEnabled(id == 68);
        break;
    case 70:
        // The limit of 25 matches the one in startSwarmTrails; a smaller swarm is handled by the
        // second condition.
        for (unsigned i = 0; i < 25 && i < swarm.getMemberCount(); ++i)
            swarm.getMember(i)->setPursuit(true);
        break;
    case 71:
        scheduleUpdate(&parallaxHeight);
        // Event 2 compares this with the current run to avoid a second queue entry.
        heightQueuedRun_ = ordinaryRuns_;
        break;
    default:
        break;
    }
}

// Colour and duration are set before the check for a fade in progress, so a call during one
// changes that fade instead of being lost. The priority is different: it is applied only when the
// fade is queued anew, and a negative value leaves the present one.
void moDemoScene::startFade(float red, float green, float blue, float duration, int priority) {
    fade.setColor(red, green, blue);
    fade.setDuration(duration);
    // A fade queued in this run or the one before has not drawn yet: it is as
    // good as running, and a second entry would run it twice a frame.
    const bool queued = fadeQueuedRun_ >= ordinaryRuns_ - 1;
    // With ordinaryRuns_ at 100, a fade queued in run 99 or 100 counts as queued, while one from
    // run 98 counts only if it is still running.
    if (fade.isRunning() || queued)
        return;
    moScene* scene = moScene::getCurrentScene();
    if (scene == nullptr)
        return;
    if (priority >= 0)
        fade.setPriority(priority);
    scene->addPostEffectCommand(&fade, true);
    // Recorded only after the command is really queued; set any earlier, a call without a scene
    // would block the next fades.
    fadeQueuedRun_ = ordinaryRuns_;
}

void moDemoScene::setKeepPrevious(bool keep) {
    // The node does not exist until buildCubes has run, and buildCubes may return early without
    // it.
    if (cubeNode == nullptr)
        return;
    for (moNode* child : cubeNode->getChildren())
        if (child->getTransformation() != nullptr)
            child->getTransformation()->setKeepPrevious(keep);
}

void moDemoScene::startSwarmTrails() {
    moScene* scene = moScene::getCurrentScene();
    // A trail needs both a path and a tube, so the shortest list decides: 30 paths and 20 tubes
    // give 20 trails.
    const std::size_t trails = std::min({std::size_t{25}, swarmPaths.size(), swarmTubes.size()});
    for (std::size_t i = 0; i < trails; ++i) {
        moPathSpline* path = swarmPaths[i];
        moRenderableSplineTubeMesh* tube = swarmTubes[i];
        // Skipping a path that is already tracking makes a repeated event harmless: its tube is
        // not added to the root node twice.
        if (path == nullptr || tube == nullptr || path->isTracking())
            continue;
        path->startTracking();
        tube->startCalculating();
        if (scene != nullptr)
            scene->getRootNode()->addChild(tube);
        // From here the tube stands for this swarm member, so the member's own node is hidden.
        if (moNode* member = requireNode(swarmMemberName(static_cast<int>(i))))
            member->setEnabled(false);
    }
}
