/*
 * Plays event sounds and generated tones on the thread that owns the sink. The public calls only
 * queue work for playNow and toneNow, so the effect cache, the current effect and the tone objects
 * are used on one thread and need no lock. The constructor fills the cache by code, and load
 * replaces an entry when its file changes. Tones run beside the effects: neither stops the other.
 */
#include "core/qt/qt_sound_sink.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QByteArray>
#include <QMediaDevices>
#include <QMetaObject>
#include <QSoundEffect>
#include <QUrl>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace velkor {

std::shared_ptr<QtSoundSink> QtSoundSink::create(const std::filesystem::path& directory)
{
    // The constructor is private, so std::make_shared cannot be used, and the custom deleter needs
    // an explicit shared_ptr anyway.
    return std::shared_ptr<QtSoundSink>(new QtSoundSink(directory), [](QtSoundSink* s) { s->deleteLater(); });
}

QtSoundSink::QtSoundSink(const std::filesystem::path& directory)
{
    // Codes without a file are skipped here; playNow can still load one later from the path it is
    // given.
    for (const SuonoEvento& s : tabellaSuoni())
        if (const auto path = percorsoSuono(directory, s.codice))
            load(s.codice, QString::fromStdString(path->string()));
}

QSoundEffect* QtSoundSink::load(int code, const QString& file)
{
    QSoundEffect* effect = effects_.value(code, nullptr);
    const QUrl source = QUrl::fromLocalFile(file);
    if (effect && effect->source() == source)
        return effect;
    if (effect) {
        // The current effect must be forgotten before it is deleted, or playNow would later call
        // stop() on a destroyed object.
        if (current_ == effect)
            current_ = nullptr;
        effect->stop();
        effect->deleteLater();
    }
    effect = new QSoundEffect(this);
    effect->setSource(source);
    effects_.insert(code, effect);
    return effect;
}

void QtSoundSink::play(int code, const std::filesystem::path& file)
{
    const QString name = QString::fromStdString(file.string());
    // The code and name are captured by value because the call runs after play() has returned.
    // With the sink as context, Qt drops the queued call if the sink is destroyed first.
    QMetaObject::invokeMethod(this, [this, code, name] { playNow(code, name); }, Qt::QueuedConnection);
}

void QtSoundSink::playNow(int code, const QString& file)
{
    QSoundEffect* effect = load(code, file);
    if (current_ && current_ != effect)
        current_->stop();
    // Stopping first makes a repeated code start again from its beginning.
    effect->stop();
    effect->play();
    current_ = effect;
}

void QtSoundSink::tone(int frequency, int durationMs)
{
    if (frequency <= 0 || durationMs <= 0)
        return;
    QMetaObject::invokeMethod(this, [this, frequency, durationMs] { toneNow(frequency, durationMs); },
                              Qt::QueuedConnection);
}

void QtSoundSink::toneNow(int frequency, int durationMs)
{
    constexpr int kRate = 22050;
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(format))
        return;
    // A new tone cuts the one still sounding.
    if (toneSink_) {
        // The sink is stopped before its buffer is released, because it reads the samples from
        // there while playing.
        toneSink_->stop();
        toneSink_->deleteLater();
        toneSink_ = nullptr;
    }
    if (toneBuffer_) {
        toneBuffer_->deleteLater();
        toneBuffer_ = nullptr;
    }
    // The product is taken in 64 bits, since 22050 times the duration passes the 32-bit limit
    // above about 97 seconds. A tone of 100 ms gives 2205 samples, or 4410 bytes.
    const int samples = static_cast<int>(static_cast<std::int64_t>(kRate) * durationMs / 1000);
    QByteArray data(samples * 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<std::int16_t*>(data.data());
    // The peak of 12000 stays well inside the 16-bit range. At 441 Hz one full wave takes 50
    // samples.
    for (int i = 0; i < samples; ++i)
        out[i] = static_cast<std::int16_t>(
            12000.0 * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / kRate));
    // The buffer is a member because playback goes on reading it after this function returns.
    toneBuffer_ = new QBuffer(this);
    toneBuffer_->setData(data);
    toneBuffer_->open(QIODevice::ReadOnly);
    toneSink_ = new QAudioSink(device, format, this);
    toneSink_->start(toneBuffer_);
}

} // namespace velkor
