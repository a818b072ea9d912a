// A list that only grows at its end while other threads read it.
//
// Items live in fixed chunks that never move, and the number of items is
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

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace velkor {

template <class T, std::size_t ChunkSize = 2048, std::size_t MaxChunks = 8192>
class ChunkedList {
public:
    static constexpr std::size_t kCapacita = ChunkSize * MaxChunks;

    ChunkedList()
    {
        for (auto& c : chunks_)
            c.store(nullptr, std::memory_order_relaxed);
    }
    ~ChunkedList() { Svuota(); }

    ChunkedList(const ChunkedList&) = delete;
    ChunkedList& operator=(const ChunkedList&) = delete;

    // Items published so far.
    std::size_t size() const noexcept { return count_.load(std::memory_order_acquire); }

    // A number that differs between lists and changes whenever items already
    // published may have changed (Modifica, Svuota); appends keep it. A
    // reader that keeps data derived from the items (an index) looks at the
    // items again when it changes. Whatever else removes or changes items
    // must take a new one too.
    std::uint64_t Generazione() const noexcept { return generation_.load(std::memory_order_acquire); }
    bool empty() const noexcept { return size() == 0; }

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
        generation_.store(nuovaGenerazione(), std::memory_order_release);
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
            c.Pezzi.push_back(owners_[k]);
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
        T* chunk = chunks_[c].load(std::memory_order_relaxed);
        if (chunk == nullptr) {
            owners_[c] = std::shared_ptr<T[]>(new T[ChunkSize]);
            chunk = owners_[c].get();
            chunks_[c].store(chunk, std::memory_order_release);
        }
        chunk[n % ChunkSize] = v;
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
        generation_.store(nuovaGenerazione(), std::memory_order_release);
        count_.store(n, std::memory_order_release);
        // Later appends rewrite these chunks: none may be shared.
        for (std::size_t c = n / ChunkSize; c < MaxChunks && owners_[c]; ++c)
            propria(c);
    }

    // Removes every item and releases the storage: job lock exclusive only.
    void Svuota()
    {
        std::lock_guard lock(append_);
        generation_.store(nuovaGenerazione(), std::memory_order_release);
        count_.store(0, std::memory_order_release);
        for (std::size_t c = 0; c < MaxChunks; ++c) {
            if (chunks_[c].exchange(nullptr, std::memory_order_acq_rel) == nullptr)
                break; // chunks are filled in order
            owners_[c].reset();
        }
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
    static std::uint64_t nuovaGenerazione() noexcept
    {
        static std::atomic<std::uint64_t> next{0};
        return next.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    // Chunk c, copied first when someone else holds it (append_ held). The
    // shared chunk is held here until the copy has taken its place, so it
    // stays alive whenever its other holders let go; the list's pointer
    // moves to the copy before the list's hold on the old one goes.
    void propria(std::size_t c)
    {
        if (owners_[c].use_count() <= 1)
            return;
        const std::shared_ptr<const T[]> condivisa = owners_[c];
        std::shared_ptr<T[]> copia(new T[ChunkSize]);
        for (std::size_t i = 0; i < ChunkSize; ++i)
            copia[i] = condivisa[i];
        chunks_[c].store(copia.get(), std::memory_order_release);
        owners_[c] = std::move(copia);
    }

    const T& slot(std::size_t i) const
    {
        const T* chunk = chunks_[i / ChunkSize].load(std::memory_order_acquire);
        return chunk[i % ChunkSize];
    }

    std::array<std::atomic<T*>, MaxChunks> chunks_;
    // The holds on the chunks, changed under append_ only.
    std::array<std::shared_ptr<T[]>, MaxChunks> owners_;
    std::atomic<std::size_t> count_{0};
    std::atomic<std::uint64_t> generation_{nuovaGenerazione()};
    mutable std::mutex append_;
};

} // namespace velkor
