// Event sounds. VKSuona(code) plays the sound of an event (a click, a
// warning, a pass hooked ...) from the Sound folder of the program folder and
// returns at once; a new sound cuts the one still playing. A code not in the
// table, or a missing file, plays nothing.
//
// Where the sound goes is a SoundSink: the program installs the Qt Multimedia
// one (core/qt/qt_sound_sink.h); tests and headless runs install a
// RecordingSoundSink and look at what was asked for.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velkor {

struct SuonoEvento {
    int codice;
    std::string_view file;  // in the folder "Sound" of the program folder
};

// The 15 event sounds, by code.
std::span<const SuonoEvento> tabellaSuoni();
std::optional<std::string_view> fileSuono(int codice);

class SoundSink {
public:
    virtual ~SoundSink();
    // Starts `file` and returns without waiting; must be safe to call from
    // any thread and must not block.
    virtual void play(int code, const std::filesystem::path& file) = 0;
    // A generated sine tone of `frequency` Hz lasting `durationMs`; starts
    // and returns at once like play. The default plays nothing.
    virtual void tone(int frequency, int durationMs)
    {
        (void)frequency;
        (void)durationMs;
    }
};

// Remembers every sound asked for, in order.
class RecordingSoundSink final : public SoundSink {
public:
    struct Played {
        int code;
        std::filesystem::path file;
    };
    void play(int code, const std::filesystem::path& file) override;
    std::vector<Played> played() const;
    void clear();
    struct Tone {
        int frequency;
        int durationMs;
    };
    void tone(int frequency, int durationMs) override;
    std::vector<Tone> tones() const;

private:
    mutable std::mutex mutex_;
    std::vector<Played> played_;
    std::vector<Tone> tones_;
};

// The sound file of a code below the program folder (name matched without
// regard to case); nullopt for an unknown code or a missing file.
std::optional<std::filesystem::path> percorsoSuono(const std::filesystem::path& directory, int codice);

// Sets the program folder and the sink VKSuona uses; a null sink makes
// VKSuona silent (the state before the program installs one).
void installaSuoni(const std::filesystem::path& directory, std::shared_ptr<SoundSink> sink);

void VKSuona(int codice);

// A generated tone through the installed sink (nothing without one, or for
// a length or frequency that is not positive).
void VKTono(int frequenza, int durataMs);

} // namespace velkor
