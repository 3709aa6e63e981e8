/*
 * Opens the sound output, builds the events of a project and hands them out by id. Failures come
 * back as result codes, with the cause left in the shared error text.
 */
#include "audio/moSoundSystem.h"

#include "audio/moSoundProject.h"
#include "core/moUserMessage.h"

int moSoundSystem::init(int, unsigned, void*, unsigned) {
    return output_.open(&mixer_, error_) ? resultOk : resultNoDevice;
}

int moSoundSystem::load(const std::string& projectFile) {
    moSoundProject project;
    if (!moSoundProject::read(projectFile, project, error_))
        return resultBadProject;
    std::map<int, std::unique_ptr<moSoundEvent>> events;
    for (const auto& [id, sound] : project.events) {
        auto clip = moAudioClip::loadOgg(sound, error_);
        if (clip == nullptr)
            return resultBadProject;
        // A damaged sound still plays what it has; the user learns why it
        // stops early.
        if (!clip->damage.empty())
            moTellUser(sound + ": " + clip->damage);
        events.emplace(id, std::make_unique<moSoundEvent>(&mixer_, std::move(clip)));
    }
    // Replaced only after each sound has loaded, so a failed load keeps the former events. A
    // successful one destroys them, which ends the life of the pointers getEventBySystemID gave
    // out before.
    events_ = std::move(events);
    return resultOk;
}

int moSoundSystem::getEventBySystemID(int id, unsigned, moSoundEvent** event) {
    const auto found = events_.find(id);
    if (found == events_.end()) {
        error_ = "no event " + std::to_string(id);
        return resultNoEvent;
    }
    *event = found->second.get();
    return resultOk;
}
