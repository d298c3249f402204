#pragma once

#include <memory>

#include <QImage>
#include <QSize>

namespace devhost {

// The memory the decoding thread converts pictures into, reused from one
// picture to the next instead of allocated for each: a picture taken from
// the pool gives its bytes back once its last copy is gone, on whichever
// thread that happens. The pool keeps a few such buffers of the size last
// asked for; one of another size, or beyond those few, is freed. Pictures
// may outlive the pool: theirs are then freed as they go.
class PicturePool {
public:
    explicit PicturePool(int kept);
    ~PicturePool();
    PicturePool(const PicturePool&) = delete;
    PicturePool& operator=(const PicturePool&) = delete;

    // A 32-bit RGB picture of `size` (its contents undefined), or a null one
    // when there is no memory for it.
    QImage take(QSize size);

    // Buffers allocated since the pool was made, and those kept free now.
    int made() const;
    int free() const;

    // What the pool and the pictures it lent out share.
    struct State;

private:
    std::shared_ptr<State> state;
};

}  // namespace devhost
