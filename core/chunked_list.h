// A list that only grows at its end while other threads read it.
//
// Items live in fixed chunks (the first one starts small and grows by
// copies, each copy kept until the list is emptied, so an item once
// published stays where a reader found it), and the number of items is
// published with release order after the item is complete: a reader that
// takes size() sees that many finished items, whatever the writer appends
// meanwhile. So the one appending thread needs no lock against readers.
//
// The rules that go with it (the job lock of core/job_lock.h carries them):
// - readers and the appender hold the job lock shared;
// - appends from several threads are serialised here, but there is meant to
//   be one appender (the computation thread);
// - changing an item already in the list, and Svuota, need the job lock
//   exclusive.
//
// Condividi hands out the chunks themselves, shared, with the number of
// items published: a saver formats from them on its own thread without
// copying the track. Items already published never change under such a
// holder: Modifica and Tronca first give the list its own copy of a chunk
// that is shared, and Svuota only lets go of the list's hold.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

namespace velkor {

template <class T, std::size_t ChunkSize = 2048, std::size_t MaxChunks = 8192>
class ChunkedList {
public:
    static constexpr std::size_t kCapacita = ChunkSize * MaxChunks;

    ChunkedList() = default;
    ~ChunkedList()
    {
        Svuota();
        for (auto& s : segmenti_)
            delete s.load(std::memory_order_relaxed);
    }

    ChunkedList(const ChunkedList&) = delete;
    ChunkedList& operator=(const ChunkedList&) = delete;

    // Items published so far.
    std::size_t size() const noexcept { return count_.load(std::memory_order_acquire); }

    // A number that differs between lists and changes whenever items already
    // published may have changed (Modifica, Svuota); appends keep it. A
    // reader that keeps data derived from the items (an index) looks at the
    // items again when it changes (from CambiatoDa's first changed index
    // on). Whatever else removes or changes items must take a new one too.
    // Modifica, Tronca and Svuota never overlap a reader (job lock).
    std::uint64_t Generazione() const noexcept
    {
        vista_.store(true, std::memory_order_seq_cst);
        return generation_.load(std::memory_order_seq_cst);
    }
    bool empty() const noexcept { return size() == 0; }

    // The first changed index: what changed since generation `da`, which a
    // reader took from Generazione() (or from an earlier answer). `Primo` is
    // the lowest index a change touched since then (items below it are as
    // the reader saw them; from it on they may differ or be gone): a reader
    // that missed several changes learns the lowest of them all. kNessuno
    // when nothing changed, 0 when `da` is not a generation of this list
    // the history still knows (another list, emptied, or too far back):
    // the reader starts over. `Generazione` is the generation the answer
    // runs to. Changes that follow one another while nobody looked at the
    // generation share one (a stretch of points rewritten under one
    // exclusive hold is one change), and the history keeps the last
    // kStoria changes, the oldest merged: readers that look every frame
    // are never that far behind.
    static constexpr std::size_t kNessuno = static_cast<std::size_t>(-1);
    struct Cambio {
        std::uint64_t Generazione = 0;
        std::size_t Primo = kNessuno;
    };
    Cambio CambiatoDa(std::uint64_t da) const
    {
        std::lock_guard lock(append_);
        vista_.store(true, std::memory_order_seq_cst);
        Cambio c;
        c.Generazione = generation_.load(std::memory_order_relaxed);
        if (da == c.Generazione)
            return c;
        for (std::size_t k = nStoria_; k-- > 0;) {
            c.Primo = std::min(c.Primo, storia_[k].Indice);
            if (storia_[k].Prima == da)
                return c;
        }
        c.Primo = 0;
        return c;
    }

    // Item i; throws std::out_of_range when i is not below size().
    const T& operator[](std::size_t i) const
    {
        if (i >= size())
            throw std::out_of_range("ChunkedList index");
        return slot(i);
    }
    const T& at(std::size_t i) const { return (*this)[i]; }

    // An item to change in place: job lock exclusive only.
    T& Modifica(std::size_t i)
    {
        if (i >= size())
            throw std::out_of_range("ChunkedList index");
        std::lock_guard lock(append_);
        cambiaDa(i);
        propria(i / ChunkSize);
        return const_cast<T&>(slot(i));
    }

    // The published items as shared, never-changing chunks: chunk k holds
    // items k x ChunkSize ... of the first `n`.
    struct Condivisa {
        std::vector<std::shared_ptr<const T[]>> Pezzi;
        std::size_t N = 0;

        template <class F>
        void PerOgni(F&& f) const
        {
            for (std::size_t i = 0; i < N; ++i)
                f(Pezzi[i / ChunkSize][i % ChunkSize]);
        }
    };
    // Job lock shared at least.
    Condivisa Condividi() const
    {
        std::lock_guard lock(append_);
        Condivisa c;
        c.N = count_.load(std::memory_order_relaxed);
        const std::size_t pezzi = (c.N + ChunkSize - 1) / ChunkSize;
        c.Pezzi.reserve(pezzi);
        for (std::size_t k = 0; k < pezzi; ++k)
        {
            const std::shared_ptr<Pezzo>& o = voceSe(k)->owner;
            c.Pezzi.push_back(std::shared_ptr<const T[]>(o, o->items()));
        }
        return c;
    }

    // The last item, nullptr when the list is empty.
    const T* back() const
    {
        const std::size_t n = size();
        return n == 0 ? nullptr : &slot(n - 1);
    }

    // Appends a complete item and publishes it. False when the list is full
    // (kCapacita items); the item is then not kept.
    bool push_back(const T& v)
    {
        std::lock_guard lock(append_);
        const std::size_t n = count_.load(std::memory_order_relaxed);
        if (n >= kCapacita)
            return false;
        const std::size_t c = n / ChunkSize;
        const std::size_t j = n % ChunkSize;
        Voce& voceC = voce(c);
        std::shared_ptr<Pezzo>& pezzo = voceC.owner;
        if (!pezzo) {
            pezzo = std::make_shared<Pezzo>(c == 0 ? kPrimoPezzo : ChunkSize);
            voceC.chunk.store(pezzo->items(), std::memory_order_release);
        } else if (j >= pezzo->capacita()) {
            // The first chunk grows by copies; the copy left behind stays
            // (readers may still look into it) until the list is emptied.
            auto grande = std::make_shared<Pezzo>(std::min(2 * pezzo->capacita(), ChunkSize));
            grande->copiaDa(*pezzo);
            ritirati_.push_back(std::move(pezzo));
            pezzo = std::move(grande);
            voceC.chunk.store(pezzo->items(), std::memory_order_release);
        }
        pezzo->metti(j, v);
        count_.store(n + 1, std::memory_order_release);
        return true;
    }

    // Keeps the first n items and drops the rest (nothing when n is not
    // below size()); the storage stays for later appends. Job lock
    // exclusive only. A new generation tells readers that items went.
    void Tronca(std::size_t n)
    {
        std::lock_guard lock(append_);
        if (n >= count_.load(std::memory_order_relaxed))
            return;
        cambiaDa(n);
        count_.store(n, std::memory_order_release);
        // Later appends rewrite these chunks: none may be shared.
        for (std::size_t c = n / ChunkSize; c < MaxChunks; ++c) {
            const Voce* v = voceSe(c);
            if (v == nullptr || !v->owner)
                break;
            propria(c);
        }
    }

    // Removes every item and releases the storage: job lock exclusive only.
    void Svuota()
    {
        std::lock_guard lock(append_);
        // No reader's generation leads here: each starts over.
        nStoria_ = 0;
        generation_.store(nuovaGenerazione(), std::memory_order_release);
        vista_.store(false, std::memory_order_seq_cst);
        count_.store(0, std::memory_order_release);
        for (std::size_t c = 0; c < MaxChunks; ++c) {
            Voce* v = voceSe(c);
            if (v == nullptr || v->chunk.exchange(nullptr, std::memory_order_acq_rel) == nullptr)
                break; // chunks are filled in order
            v->owner.reset();
        }
        ritirati_.clear();
    }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return list_->slot(i_); }
        pointer operator->() const { return &list_->slot(i_); }
        const_iterator& operator++()
        {
            ++i_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator t = *this;
            ++i_;
            return t;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        friend class ChunkedList;
        const_iterator(const ChunkedList* l, std::size_t i) : list_(l), i_(i) {}
        const ChunkedList* list_ = nullptr;
        std::size_t i_ = 0;
    };

    // The range covers the items published when end() is called; a loop
    // therefore walks a fixed number of complete items.
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    // A chunk's storage. Its items are built as they are first appended
    // (slots below `costruiti`), so a chunk of thousands of items costs
    // nothing but its memory until it fills: a job of a few points does
    // not build a whole chunk of them. Slots at or above `costruiti` are
    // never read: they are not below size(). The first chunk starts small
    // (kPrimoPezzo items) and grows as it fills: a list of a few items
    // takes a few items' memory.
    class Pezzo {
    public:
        explicit Pezzo(std::size_t capacita)
            : mem_(static_cast<T*>(::operator new(sizeof(T) * capacita, std::align_val_t{alignof(T)}))),
              capacita_(capacita)
        {
        }
        Pezzo(const Pezzo&) = delete;
        Pezzo& operator=(const Pezzo&) = delete;
        ~Pezzo()
        {
            std::destroy_n(items(), costruiti_);
            ::operator delete(mem_, std::align_val_t{alignof(T)});
        }

        T* items() noexcept { return mem_; }
        std::size_t capacita() const noexcept { return capacita_; }
        std::size_t costruiti() const noexcept { return costruiti_; }
        // Slot j (never above the built ones) becomes v.
        void metti(std::size_t j, const T& v)
        {
            if (j < costruiti_) {
                items()[j] = v;
                return;
            }
            ::new (static_cast<void*>(items() + j)) T(v);
            costruiti_ = j + 1;
        }
        // The built items of `da`, built here.
        void copiaDa(Pezzo& da)
        {
            for (std::size_t j = 0; j < da.costruiti_; ++j)
                metti(j, da.items()[j]);
        }

    private:
        T* mem_;
        std::size_t capacita_;
        std::size_t costruiti_ = 0;
    };
    static constexpr std::size_t kPrimoPezzo = ChunkSize < 64 ? ChunkSize : 64;

    static std::uint64_t nuovaGenerazione() noexcept
    {
        static std::atomic<std::uint64_t> next{0};
        return next.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    // Items from i on change (append_ held): a new generation whose step
    // from the last one goes into the history, or, when nobody looked at the
    // current generation since it was given, that generation's step takes
    // the lower index (no reader can hold a generation it never saw).
    void cambiaDa(std::size_t i)
    {
        if (!vista_.exchange(false, std::memory_order_seq_cst) && nStoria_ > 0) {
            storia_[nStoria_ - 1].Indice = std::min(storia_[nStoria_ - 1].Indice, i);
            return;
        }
        if (nStoria_ == kStoria) {
            // The two oldest steps become one: the generation between them
            // is forgotten (a reader still there starts over).
            storia_[1].Prima = storia_[0].Prima;
            storia_[1].Indice = std::min(storia_[0].Indice, storia_[1].Indice);
            std::move(storia_.begin() + 1, storia_.end(), storia_.begin());
            --nStoria_;
        }
        storia_[nStoria_++] = {generation_.load(std::memory_order_relaxed), i};
        generation_.store(nuovaGenerazione(), std::memory_order_seq_cst);
    }

    // Chunk c, copied first when someone else holds it (append_ held). The
    // shared chunk is held here until the copy has taken its place, so it
    // stays alive whenever its other holders let go; the list's pointer
    // moves to the copy before the list's hold on the old one goes.
    void propria(std::size_t c)
    {
        Voce& v = *voceSe(c);
        std::shared_ptr<Pezzo>& pezzo = v.owner;
        if (pezzo.use_count() <= 1)
            return;
        const std::shared_ptr<Pezzo> condivisa = pezzo;
        auto copia = std::make_shared<Pezzo>(condivisa->capacita());
        copia->copiaDa(*condivisa);
        v.chunk.store(copia->items(), std::memory_order_release);
        pezzo = std::move(copia);
    }

    const T& slot(std::size_t i) const
    {
        // i is below size(): its chunk's segment was published before it.
        const std::size_t c = i / ChunkSize;
        const T* chunk =
            segmenti_[c / kSegmento].load(std::memory_order_acquire)->voci[c % kSegmento].chunk.load(std::memory_order_acquire);
        return chunk[i % ChunkSize];
    }

    // The chunk table in segments made as the list reaches them: a list
    // holds a small table until it is long (a job of a few points does not
    // clear a table for millions).
    struct Voce {
        std::atomic<T*> chunk{nullptr};
        std::shared_ptr<Pezzo> owner; // changed under append_ only
    };
    static constexpr std::size_t kSegmento = MaxChunks < 256 ? MaxChunks : 256;
    struct Segmento {
        std::array<Voce, kSegmento> voci;
    };
    // Chunk c's entry, its segment made when missing (append_ held).
    Voce& voce(std::size_t c)
    {
        std::atomic<Segmento*>& s = segmenti_[c / kSegmento];
        Segmento* seg = s.load(std::memory_order_relaxed);
        if (seg == nullptr) {
            seg = new Segmento();
            s.store(seg, std::memory_order_release);
        }
        return seg->voci[c % kSegmento];
    }
    // Chunk c's entry; nullptr when its segment was never made (append_ held).
    Voce* voceSe(std::size_t c) const
    {
        Segmento* seg = segmenti_[c / kSegmento].load(std::memory_order_relaxed);
        return seg == nullptr ? nullptr : &seg->voci[c % kSegmento];
    }
    std::array<std::atomic<Segmento*>, (MaxChunks + kSegmento - 1) / kSegmento> segmenti_{};
    // The first chunk's smaller copies it grew out of (append_ held).
    std::vector<std::shared_ptr<Pezzo>> ritirati_;
    std::atomic<std::size_t> count_{0};
    std::atomic<std::uint64_t> generation_{nuovaGenerazione()};
    // Whether a reader took the current generation since it was given.
    mutable std::atomic<bool> vista_{false};
    // The last changes (append_ held): step k left generation Prima, and
    // touched items from Indice on; the next step (or the current
    // generation) is where it led.
    struct Passo {
        std::uint64_t Prima = 0;
        std::size_t Indice = 0;
    };
    static constexpr std::size_t kStoria = 16;
    std::array<Passo, kStoria> storia_{};
    std::size_t nStoria_ = 0;
    mutable std::mutex append_;
};

} // namespace velkor
