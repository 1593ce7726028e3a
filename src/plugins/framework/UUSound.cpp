/*
 * Plays sound files by starting an external player process for each and remembering its pid in one
 * of a fixed ring of channels. The ring is process-wide state and not part of a UUSound, so a
 * sound outlives the object that started it. play moves to the next channel, ends the player still
 * there and starts the new one, all under frameworkStateMutex. Failures are logged and never reach
 * the caller, because play returns 0 in each case.
 */
#include "plugins/framework/UUSound.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "plugins/framework/FrameworkLock.h"

// POSIX leaves it to the program to declare environ; the player inherits this environment.
extern char** environ;

namespace orvane {

// Never destroyed, so a call made while the process exits still finds it. The mutex is not
// recursive: helpers that run with it held, such as stopChannel, must not lock it again.
std::mutex& frameworkStateMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

namespace {

const myLogger& soundLog()
{
    static const myLogger* log = new myLogger(myLoggerSettings{"UUSound", {}, true, {}, 0});
    return *log;
}

// Guarded by frameworkStateMutex.
struct SoundState {
    // -1 makes the first sound use channel 0.
    int counter = -1;
    // 0 marks a channel with nothing to stop. A pid stays until stopChannel clears it, even if the
    // player has ended by itself.
    std::array<pid_t, kSoundChannels> players{};
    std::string player;
};

SoundState& soundState()
{
    static auto* state = new SoundState;
    return *state;
}

// Splits PATH at the colons and returns the first executable candidate, or an empty string. For
// "/a:/b" the first find gives 2 and the folder "/a"; the next finds no colon, so min makes the
// end 5 and the folder "/b"; start is then 6 and the loop ends. Empty parts are skipped.
std::string findOnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            const std::string candidate = folder + "/" + program;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

// "stop" and "close" of a channel: its player ends and is reaped.
void stopChannel(SoundState& state, int channel)
{
    pid_t& pid = state.players[std::size_t(channel)];
    if (pid <= 0) return;
    // 0 means the player still runs and must be ended, then waited for so that no zombie remains.
    // Otherwise this call has already reaped it, and its pid may belong to another process, so no
    // signal is sent.
    if (::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    pid = 0;
}

pid_t startPlayer(const std::string& player, const std::string& file)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The file name is one argument and no shell reads it, so spaces and quotes need no escaping.
    std::vector<char*> argv{const_cast<char*>(player.c_str()), const_cast<char*>(file.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawn does not search PATH, which is why findOnPath supplies a full path.
    const int r = posix_spawn(&pid, player.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return r == 0 ? pid : 0;
}

void beep(const char* why) { soundLog().print("beep: %s\n", why); }

} // namespace

// ---- UUSound ------------------------------------------------------------------

UUSound_Common::UUSound_Common() { init(1); }

int UUSound_Common::init(std::int16_t keepBase)
{
    const int r = keepBase == 0 ? UUBase::init(0) : 0;
    setClassName("UUSound_Common");
    return r;
}

// Leaves the channels alone: they are shared, and other objects' sounds may be playing.
int UUSound_Common::reset(std::int16_t) { return 0; }

UUSound::UUSound() { init(1); }

int UUSound::init(std::int16_t keepBase)
{
    const int r = keepBase == 0 ? UUSound_Common::init(0) : 0;
    setClassName("UUSound");
    return r;
}

int UUSound::play(const char* path, std::int32_t)
{
    if (!path || !*path) {
        beep("no sound file");
        return 0;
    }
    std::lock_guard lock(frameworkStateMutex());
    SoundState& state = soundState();
    // Steps 0 to 7 and wraps to 0. This happens before the file is checked, so a missing file
    // still uses up a channel and silences the sound there.
    state.counter = state.counter >= kSoundChannels - 1 ? 0 : state.counter + 1;
    stopChannel(state, state.counter);
    // The file is opened where it is: changing the working folder would move
    // every relative path of the program's other threads.
    if (!fileExists(path)) {
        beep(path);
        return 0;
    }
    const std::string player = !state.player.empty() ? state.player
                                                      : [] {
                                                            std::string found = findOnPath("paplay");
                                                            return found.empty() ? findOnPath("aplay") : found;
                                                        }();
    if (player.empty()) {
        beep("no sound player (paplay or aplay)");
        return 0;
    }
    state.players[std::size_t(state.counter)] = startPlayer(player, path);
    if (!state.players[std::size_t(state.counter)]) beep(path);
    return 0;
}

int UUSound::values(std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }

void setSoundPlayer(const std::string& program)
{
    std::lock_guard lock(frameworkStateMutex());
    soundState().player = program;
}

int lastSoundChannel()
{
    std::lock_guard lock(frameworkStateMutex());
    return soundState().counter;
}

pid_t soundChannelProcess(int channel)
{
    if (channel < 0 || channel >= kSoundChannels) return 0;
    std::lock_guard lock(frameworkStateMutex());
    return soundState().players[std::size_t(channel)];
}

void stopAllSounds()
{
    std::lock_guard lock(frameworkStateMutex());
    // The counter is kept, so the next sound continues the ring where it was.
    for (int channel = 0; channel < kSoundChannels; ++channel) stopChannel(soundState(), channel);
}

} // namespace orvane
