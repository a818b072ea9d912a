/*
 * Lists the video inputs, opens one by index and delivers its frames as tightly packed 32-bit
 * pixels. The source makes one shared worker thread on first use, and each opened camera holds a
 * share of it, so the thread lasts as long as either needs it. Work on the capture objects goes
 * through Esegui, which runs it on that thread and waits for the result. Frames are handled on the
 * same thread, so stopping a camera and handling its frame cannot overlap.
 */
#include "devices/qt/webcam_qt.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QCoreApplication>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMetaObject>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>

#include <cstring>
#include <mutex>

namespace velkor {
namespace {

// The thread the Qt objects live on.
class ThreadCamere {
public:
    // contesto_ has no work of its own: it gives invokeMethod a target that lives on the worker
    // thread. It is moved from the thread that made it, as moveToThread requires.
    ThreadCamere()
    {
        thread_.setObjectName("webcam");
        thread_.start();
        contesto_.moveToThread(&thread_);
    }
    ~ThreadCamere()
    {
        // quit() ends the event loop and wait() lets the thread finish before contesto_ and
        // thread_ are destroyed.
        thread_.quit();
        thread_.wait();
    }
    template <class F>
    void Esegui(F&& f)
    {
        // A blocking queued call from the worker thread to itself would deadlock, so the work runs
        // directly there. In both branches Esegui returns only when f is done, which is why
        // callers may capture locals by reference.
        if (QThread::currentThread() == &thread_)
            f();
        else
            QMetaObject::invokeMethod(&contesto_, std::forward<F>(f), Qt::BlockingQueuedConnection);
    }

private:
    QThread thread_;
    QObject contesto_;
};

class CameraQt final : public CameraCattura {
public:
    CameraQt(std::shared_ptr<ThreadCamere> t, QCameraDevice dev) : t_(std::move(t)), dev_(std::move(dev)) {}
    ~CameraQt() override { Ferma(); }

    std::vector<DimensioneCamera> Dimensioni() const override
    {
        // Nothing is filtered or merged, even if several formats share a resolution: a position in
        // this list is the format index that Avvia expects.
        std::vector<DimensioneCamera> out;
        for (const QCameraFormat& f : dev_.videoFormats())
            out.push_back({f.resolution().width(), f.resolution().height()});
        return out;
    }

    bool Avvia(int dimensione, std::function<void(const FotogrammaWebcam&)> suFotogramma) override
    {
        bool ok = false;
        t_->Esegui([&] {
            camera_ = std::make_unique<QCamera>(dev_);
            sessione_ = std::make_unique<QMediaCaptureSession>();
            sink_ = std::make_unique<QVideoSink>();
            const QList<QCameraFormat> formati = dev_.videoFormats();
            // An index out of range, such as the -1 passed when no size was chosen, leaves the
            // camera on its default format.
            if (dimensione >= 0 && dimensione < formati.size())
                camera_->setCameraFormat(formati[dimensione]);
            sessione_->setCamera(camera_.get());
            sessione_->setVideoSink(sink_.get());
            // With the sink as context the handler runs on the sink's thread, and the connection
            // ends when the sink is destroyed.
            QObject::connect(sink_.get(), &QVideoSink::videoFrameChanged, sink_.get(),
                             [cb = std::move(suFotogramma)](const QVideoFrame& frame) {
                                 const QImage img = frame.toImage().convertToFormat(QImage::Format_ARGB32);
                                 if (img.isNull())
                                     return;
                                 FotogrammaWebcam f;
                                 f.Larghezza = img.width();
                                 f.Altezza = img.height();
                                 f.Pixel.resize(static_cast<std::size_t>(f.Larghezza) * f.Altezza * 4);
                                 // Copied row by row, so the result does not depend on how QImage
                                 // pads its lines. At 640 x 480 each row is 2560 bytes and the
                                 // whole buffer 1228800.
                                 for (int y = 0; y < f.Altezza; ++y)
                                     std::memcpy(f.Pixel.data() + static_cast<std::size_t>(y) * f.Larghezza * 4,
                                                 img.constScanLine(y), static_cast<std::size_t>(f.Larghezza) * 4);
                                 // The frame is a local passed by reference, so the receiver must
                                 // copy what it wants to keep.
                                 cb(f);
                             });
            camera_->start();
            // A camera that is not active yet but reports no error also counts as started.
            ok = camera_->isActive() || camera_->error() == QCamera::NoError;
        });
        return ok;
    }

    void Ferma() override
    {
        // The session goes first because it refers to the sink and the camera without owning them.
        // A second call, or one before Avvia, finds null pointers and changes nothing.
        t_->Esegui([&] {
            if (camera_)
                camera_->stop();
            sessione_.reset();
            sink_.reset();
            camera_.reset();
        });
    }

private:
    std::shared_ptr<ThreadCamere> t_;
    QCameraDevice dev_;
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QMediaCaptureSession> sessione_;
    std::unique_ptr<QVideoSink> sink_;
};

class SorgenteQt final : public SorgenteCamere {
public:

    std::vector<std::string> Nomi() const override
    {
        std::vector<std::string> out;
        thread()->Esegui([&] {
            for (const QCameraDevice& d : QMediaDevices::videoInputs())
                out.push_back(d.description().toStdString());
        });
        return out;
    }

    std::unique_ptr<CameraCattura> Apri(int indice) override
    {
        // Stays a null device when the index is out of range, and the caller then gets nullptr.
        QCameraDevice dev;
        thread()->Esegui([&] {
            const QList<QCameraDevice> lista = QMediaDevices::videoInputs();
            if (indice >= 0 && indice < lista.size())
                dev = lista[indice];
        });
        if (dev.isNull())
            return nullptr;
        return std::make_unique<CameraQt>(thread(), dev);
    }

private:
    // Made when a camera is first looked for.
    std::shared_ptr<ThreadCamere> thread() const
    {
        // call_once lets several threads ask first at the same time and still get one worker. The
        // members are mutable because the const Nomi() may be the first to need it.
        std::call_once(una_, [this] { t_ = std::make_shared<ThreadCamere>(); });
        return t_;
    }
    mutable std::once_flag una_;
    mutable std::shared_ptr<ThreadCamere> t_;
};

// Without a Qt application there is no camera.
class SorgenteVuota final : public SorgenteCamere {
public:
    std::vector<std::string> Nomi() const override { return {}; }
    std::unique_ptr<CameraCattura> Apri(int) override { return nullptr; }
};

} // namespace

std::shared_ptr<SorgenteCamere> SorgenteCamereQt()
{
    // The choice is made at the call: a source obtained before the application exists stays empty
    // afterwards.
    if (!QCoreApplication::instance())
        return std::make_shared<SorgenteVuota>();
    return std::make_shared<SorgenteQt>();
}

} // namespace velkor
