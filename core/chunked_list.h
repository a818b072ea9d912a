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
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>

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
        generation_.store(nuovaGenerazione(), std::memory_order_release);
        return const_cast<T&>(slot(i));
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
            chunk = new T[ChunkSize];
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
    }

    // Removes every item and releases the storage: job lock exclusive only.
    void Svuota()
    {
        std::lock_guard lock(append_);
        generation_.store(nuovaGenerazione(), std::memory_order_release);
        count_.store(0, std::memory_order_release);
        for (auto& c : chunks_) {
            T* chunk = c.exchange(nullptr, std::memory_order_acq_rel);
            if (chunk == nullptr)
                break; // chunks are filled in order
            delete[] chunk;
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

    const T& slot(std::size_t i) const
    {
        const T* chunk = chunks_[i / ChunkSize].load(std::memory_order_acquire);
        return chunk[i % ChunkSize];
    }

    std::array<std::atomic<T*>, MaxChunks> chunks_;
    std::atomic<std::size_t> count_{0};
    std::atomic<std::uint64_t> generation_{nuovaGenerazione()};
    std::mutex append_;
};

} // namespace velkor
