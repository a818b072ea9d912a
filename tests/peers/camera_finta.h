// A fake capture kit for the webcam view: named devices, their sizes, and
// cameras that send frames from a thread of their own (every byte of frame
// n holds n % 251, so a torn frame shows), until stopped.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/webcam.h"

namespace velkor::testpeers {

struct StatoCamereFinte {
    std::atomic<int> Attive{0};  // cameras sending now
    std::atomic<int> Avvii{0};
    std::atomic<int> Fotogrammi{0};
    std::mutex m;
    std::vector<std::string> Nomi;
    std::vector<DimensioneCamera> Dimensioni{{160, 120}, {640, 480}, {1280, 960}};
    DimensioneCamera Propria{320, 240};
    std::vector<int> DimensioniScelte; // per start, the index asked for
};

class CameraFinta final : public CameraCattura {
public:
    explicit CameraFinta(std::shared_ptr<StatoCamereFinte> s) : s_(std::move(s)) {}
    ~CameraFinta() override { Ferma(); }
    std::vector<DimensioneCamera> Dimensioni() const override
    {
        std::lock_guard l(s_->m);
        return s_->Dimensioni;
    }
    bool Avvia(int dimensione, std::function<void(const FotogrammaWebcam&)> cb) override
    {
        DimensioneCamera d;
        {
            std::lock_guard l(s_->m);
            d = dimensione >= 0 && dimensione < static_cast<int>(s_->Dimensioni.size())
                    ? s_->Dimensioni[static_cast<std::size_t>(dimensione)]
                    : s_->Propria;
            s_->DimensioniScelte.push_back(dimensione);
        }
        ++s_->Avvii;
        ++s_->Attive;
        t_ = std::jthread([this, d, cb = std::move(cb)](std::stop_token st) {
            for (int n = 1; !st.stop_requested(); ++n) {
                FotogrammaWebcam f;
                f.Larghezza = d.Larghezza;
                f.Altezza = d.Altezza;
                f.Pixel.assign(static_cast<std::size_t>(d.Larghezza) * d.Altezza * 4,
                               static_cast<std::uint8_t>(n % 251));
                cb(f);
                ++s_->Fotogrammi;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        return true;
    }
    void Ferma() override
    {
        if (t_.joinable()) {
            t_.request_stop();
            t_.join();
            --s_->Attive;
        }
    }

private:
    std::shared_ptr<StatoCamereFinte> s_;
    std::jthread t_;
};

class SorgenteFinta final : public SorgenteCamere {
public:
    explicit SorgenteFinta(std::shared_ptr<StatoCamereFinte> s) : s_(std::move(s)) {}
    std::vector<std::string> Nomi() const override
    {
        std::lock_guard l(s_->m);
        return s_->Nomi;
    }
    std::unique_ptr<CameraCattura> Apri(int indice) override
    {
        std::lock_guard l(s_->m);
        if (indice < 0 || indice >= static_cast<int>(s_->Nomi.size()))
            return nullptr;
        return std::make_unique<CameraFinta>(s_);
    }

private:
    std::shared_ptr<StatoCamereFinte> s_;
};

// Every byte of the frame holds the same value.
inline bool FotogrammaIntero(const FotogrammaWebcam& f)
{
    for (const std::uint8_t b : f.Pixel)
        if (b != f.Pixel.front())
            return false;
    return !f.Pixel.empty();
}

} // namespace velkor::testpeers
