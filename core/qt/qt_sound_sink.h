// The event sounds through Qt Multimedia. The sink lives in the window
// thread; play() may come from any thread (the computation thread plays most
// sounds) and only posts the request to the window thread's event loop, so
// the caller never waits. All 15 sounds are loaded once at start; a new sound
// stops the one still playing.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>

#include "core/suoni.h"

class QAudioSink;
class QBuffer;
class QSoundEffect;

namespace velkor {

class QtSoundSink final : public QObject, public SoundSink {
    Q_OBJECT
public:
    // Call in the window thread. The sink is released with deleteLater, in
    // that thread, whichever thread lets go of it last.
    static std::shared_ptr<QtSoundSink> create(const std::filesystem::path& directory);

    void play(int code, const std::filesystem::path& file) override;
    // The samples are made and played in the window thread.
    void tone(int frequency, int durationMs) override;

private:
    void toneNow(int frequency, int durationMs);

    explicit QtSoundSink(const std::filesystem::path& directory);
    QSoundEffect* load(int code, const QString& file);
    void playNow(int code, const QString& file);

    QHash<int, QSoundEffect*> effects_;
    QSoundEffect* current_ = nullptr;
    QAudioSink* toneSink_ = nullptr;
    QBuffer* toneBuffer_ = nullptr;
};

} // namespace velkor
