// Fake device managers for tests: each logs its starts and stops ("on
// <name>", "off <name>") in a shared journal and keeps its running flag.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/servizi_dispositivi.h"

namespace velkor::test {

template <class Base>
struct Finto : Base {
    Finto(std::string nome, std::vector<std::string>* diario, bool attivo = false)
        : nome_(std::move(nome)), diario_(diario), attivo_(attivo)
    {
    }
    bool ThreadAttivo() const override { return attivo_; }
    void AttivaThread() override
    {
        if (diario_)
            diario_->push_back("on " + nome_);
        attivo_ = true;
    }
    void DisattThread() override
    {
        if (diario_)
            diario_->push_back("off " + nome_);
        attivo_ = false;
    }
    std::string nome_;
    std::vector<std::string>* diario_;
    bool attivo_;
};

} // namespace velkor::test
