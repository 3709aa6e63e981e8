#pragma once

#include "audio/moAudioOutput.h"
#include "audio/moMixer.h"
#include "audio/moSoundEvent.h"

#include <map>
#include <memory>
#include <string>

// The sound-event system: a mixer on the sound device and the events of one
// loaded project. Results are 0 on success, non-zero on failure.
class moSoundSystem {
public:
    static constexpr int resultOk = 0;
    static constexpr int resultNoDevice = 1;
    static constexpr int resultBadProject = 2;
    static constexpr int resultNoEvent = 3;

    // Opens the sound device (falling back to a silent one).
    int init(int maxChannels, unsigned flags, void* driverData, unsigned eventFlags);
    // Reads the project and decodes every sound it names.
    int load(const std::string& projectFile);
    int getEventBySystemID(int id, unsigned mode, moSoundEvent** event);

    moMixer& getMixer() { return mixer_; }
    const moAudioOutput& getOutput() const { return output_; }
    const std::string& lastError() const { return error_; }

private:
    moMixer mixer_;
    moAudioOutput output_;
    std::map<int, std::unique_ptr<moSoundEvent>> events_;
    std::string error_;
};
