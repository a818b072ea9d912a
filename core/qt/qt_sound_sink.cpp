#include "core/qt/qt_sound_sink.h"

#include <QMetaObject>
#include <QSoundEffect>
#include <QUrl>

namespace velkor {

std::shared_ptr<QtSoundSink> QtSoundSink::create(const std::filesystem::path& directory)
{
    return std::shared_ptr<QtSoundSink>(new QtSoundSink(directory), [](QtSoundSink* s) { s->deleteLater(); });
}

QtSoundSink::QtSoundSink(const std::filesystem::path& directory)
{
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
    QMetaObject::invokeMethod(this, [this, code, name] { playNow(code, name); }, Qt::QueuedConnection);
}

void QtSoundSink::playNow(int code, const QString& file)
{
    QSoundEffect* effect = load(code, file);
    if (current_ && current_ != effect)
        current_->stop();
    effect->stop();
    effect->play();
    current_ = effect;
}

} // namespace velkor
