/*
 * Lends out row-aligned RGB32 buffers wrapped as QImages and takes them back through QImage's
 * cleanup callback. The pool and every lent image share State through a shared_ptr, so a buffer
 * returning after the pool is gone finds `open` false and is freed. Images may be released on any
 * thread, so every touch of State is under its mutex.
 */
#include "devhost/playback/PicturePool.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace devhost {

namespace {

// Rows start on a cache line, where the converter's vector code writes
// fastest.
constexpr qsizetype kAlignment = 64;

qsizetype rowBytes(int width) {
    const qsizetype bytes = static_cast<qsizetype>(width) * 4;
    // Rounds each row up to a multiple of 64 bytes: a width of 100 needs 400 bytes, padded to 448.
    return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

}  // namespace

// `kept` caps the spares held, `made` counts allocations, and `open` turns false once the pool is
// destroyed.
struct PicturePool::State {
    std::mutex lock;
    std::vector<void*> spare;
    QSize size;
    int kept = 0;
    int made = 0;
    bool open = true;

    void dropSpare() {
        for (void* bytes : spare) {
            std::free(bytes);
        }
        spare.clear();
    }
};

namespace {

// What a picture carries back to its pool when its last copy goes.
struct Lent {
    std::shared_ptr<PicturePool::State> pool;
    void* bytes;
    QSize size;
};

}  // namespace

PicturePool::PicturePool(int kept) : state(std::make_shared<State>()) {
    state->kept = kept;
}

PicturePool::~PicturePool() {
    const std::lock_guard<std::mutex> held(state->lock);
    state->open = false;
    state->dropSpare();
}

QImage PicturePool::take(QSize size) {
    if (size.isEmpty()) {
        return QImage();
    }
    void* bytes = nullptr;
    {
        const std::lock_guard<std::mutex> held(state->lock);
        // A new size makes every spare useless, so they are freed. Images lent at the old size are
        // freed when they come back.
        if (size != state->size) {
            state->dropSpare();
            state->size = size;
        }
        if (!state->spare.empty()) {
            bytes = state->spare.back();
            state->spare.pop_back();
        }
    }
    const qsizetype stride = rowBytes(size.width());
    if (bytes == nullptr) {
        // The padded stride makes the total a multiple of the alignment, as aligned_alloc
        // requires; allocation happens outside the lock.
        bytes = std::aligned_alloc(kAlignment, static_cast<std::size_t>(stride * size.height()));
        if (bytes == nullptr) {
            return QImage();
        }
        const std::lock_guard<std::mutex> held(state->lock);
        ++state->made;
    }
    // Lent's reference keeps State alive until the last lent image is released.
    auto* lent = new Lent{state, bytes, size};
    const auto giveBack = [](void* info) {
        auto* back = static_cast<Lent*>(info);
        {
            State& pool = *back->pool;
            const std::lock_guard<std::mutex> held(pool.lock);
            // Kept only while the pool lives, the size still matches and fewer than `kept` spares
            // are held; otherwise `bytes` stays set and is freed below, outside the lock.
            if (pool.open && back->size == pool.size &&
                static_cast<int>(pool.spare.size()) < pool.kept) {
                pool.spare.push_back(back->bytes);
                back->bytes = nullptr;
            }
        }
        std::free(back->bytes);
        delete back;
    };
    return QImage(static_cast<uchar*>(bytes), size.width(), size.height(), stride,
                  QImage::Format_RGB32, giveBack, lent);
}

int PicturePool::made() const {
    const std::lock_guard<std::mutex> held(state->lock);
    return state->made;
}

int PicturePool::free() const {
    const std::lock_guard<std::mutex> held(state->lock);
    return static_cast<int>(state->spare.size());
}

}  // namespace devhost
