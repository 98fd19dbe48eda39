#pragma once

// A private sound server for tests of the real sound device path: a PulseAudio daemon whose only
// output is a null sink, reached through a unix socket in a folder of the test's own. A program
// that is to play into it takes PULSE_SERVER=serverAddress() before its sound library starts.

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace zr::test {

class SoundServer {
public:
    // Starts the daemon with its socket in `folder` and waits until it answers.
    explicit SoundServer(const std::filesystem::path& folder);
    // Ends the daemon (when it still runs).
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Whether the daemon runs and answers.
    bool ready() const { return ready_; }
    // "unix:/folder/native", for PULSE_SERVER.
    const std::string& serverAddress() const { return address_; }
    // The number of playback streams open on it; -1 when it does not answer.
    int streams() const;
    // Ends the daemon, as when the device goes away.
    void stop();

private:
    // What `pactl` says about the daemon; empty when it does not answer.
    std::string ask(const std::vector<std::string>& what) const;

    pid_t daemon_ = -1;
    std::string address_;
    bool ready_ = false;
};

} // namespace zr::test
