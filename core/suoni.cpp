/*
 * Maps event codes to sound files and hands playback to one process-wide sink. VKSuona copies the
 * installed folder and sink, finds the file with percorsoSuono and then calls the sink; VKTono
 * goes to the sink without a file lookup. Both stay silent until installaSuoni has stored a sink.
 * The recording sink guards its two lists with a mutex of its own and gives out copies of them.
 */
#include "core/suoni.h"

#include <array>
#include <string>

#include "platform/file_system.h"

namespace velkor {
namespace {

constexpr std::array<SuonoEvento, 15> kSuoni{{
    {100, "Intro.Wav"},
    {101, "Click.Wav"},
    {200, "MsgWarning.Wav"},
    {201, "MsgError.Wav"},
    {300, "WorkNew.Wav"},
    {301, "WorkEnd.Wav"},
    {400, "PassHook.Wav"},
    {401, "PassDrop.Wav"},
    {402, "PassBegin.Wav"},
    {403, "PassEnd.Wav"},
    {500, "DistError1.Wav"},
    {501, "DistError2.Wav"},
    {600, "GPSError1.Wav"},
    {601, "GPSError2.Wav"},
    {700, "Back.Wav"},
}};

struct Installed {
    std::mutex mutex;
    std::filesystem::path directory;
    std::shared_ptr<SoundSink> sink;
};

Installed& installed()
{
    // Built on the first call, with initialisation the language makes thread-safe, so a call from
    // another static object's constructor still finds a valid mutex.
    static Installed state;
    return state;
}

} // namespace

SoundSink::~SoundSink() = default;

std::span<const SuonoEvento> tabellaSuoni() { return kSuoni; }

std::optional<std::string_view> fileSuono(int codice)
{
    for (const SuonoEvento& s : kSuoni)
        if (s.codice == codice)
            return s.file;
    return std::nullopt;
}

void RecordingSoundSink::play(int code, const std::filesystem::path& file)
{
    std::lock_guard guard(mutex_);
    played_.push_back(Played{code, file});
}

std::vector<RecordingSoundSink::Played> RecordingSoundSink::played() const
{
    std::lock_guard guard(mutex_);
    return played_;
}

void RecordingSoundSink::clear()
{
    std::lock_guard guard(mutex_);
    played_.clear();
    tones_.clear();
}

void RecordingSoundSink::tone(int frequency, int durationMs)
{
    std::lock_guard guard(mutex_);
    tones_.push_back(Tone{frequency, durationMs});
}

std::vector<RecordingSoundSink::Tone> RecordingSoundSink::tones() const
{
    std::lock_guard guard(mutex_);
    return tones_;
}

std::optional<std::filesystem::path> percorsoSuono(const std::filesystem::path& directory, int codice)
{
    const auto file = fileSuono(codice);
    if (!file)
        return std::nullopt;
    auto path = platform::resolvePathIgnoringCase(directory, "Sound\\" + std::string(*file));
    // With an error_code a file system failure counts as a missing file instead of throwing.
    std::error_code ec;
    if (!path || !std::filesystem::is_regular_file(*path, ec))
        return std::nullopt;
    return path;
}

void installaSuoni(const std::filesystem::path& directory, std::shared_ptr<SoundSink> sink)
{
    Installed& s = installed();
    std::lock_guard guard(s.mutex);
    s.directory = directory;
    // The previous sink loses this reference while the lock is held, so a sink's destructor must
    // not call VKSuona, VKTono or installaSuoni.
    s.sink = std::move(sink);
}

void VKSuona(int codice)
{
    std::filesystem::path directory;
    std::shared_ptr<SoundSink> sink;
    {
        // The lock covers the copying alone. The sink is called after it is released, so a slow
        // play does not hold up installaSuoni, and the shared_ptr copy keeps the sink alive if
        // another thread replaces it meanwhile.
        Installed& s = installed();
        std::lock_guard guard(s.mutex);
        directory = s.directory;
        sink = s.sink;
    }
    if (!sink)
        return;
    if (const auto path = percorsoSuono(directory, codice))
        sink->play(codice, *path);
}

void VKTono(int frequenza, int durataMs)
{
    if (frequenza <= 0 || durataMs <= 0)
        return;
    std::shared_ptr<SoundSink> sink;
    {
        Installed& s = installed();
        std::lock_guard guard(s.mutex);
        sink = s.sink;
    }
    if (sink)
        sink->tone(frequenza, durataMs);
}

} // namespace velkor
