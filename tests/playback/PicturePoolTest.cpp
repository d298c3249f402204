// The memory pictures are converted into: reused from one picture to the
// next once every copy of a picture is gone, never while one still shows
// it, and safe to outlive.

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "devhost/playback/PicturePool.h"

using devhost::PicturePool;

TEST(PicturePool, ReusesABufferOnceEveryCopyOfItsPictureIsGone) {
    PicturePool pool(2);
    const QSize size(64, 36);
    QImage shown = pool.take(size);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), size);
    EXPECT_EQ(shown.format(), QImage::Format_RGB32);
    shown.fill(Qt::red);
    const QImage copy = shown;  // the view holds one as it paints
    shown = QImage();
    QImage next = pool.take(size);
    EXPECT_EQ(pool.made(), 2) << "a buffer still shown was handed out again";
    next.fill(Qt::blue);
    EXPECT_EQ(copy.pixel(10, 10), qRgb(255, 0, 0));
    next = QImage();
    EXPECT_EQ(pool.free(), 1);
    // A hundred pictures one after another take no new memory.
    for (int i = 0; i < 100; ++i) {
        QImage picture = pool.take(size);
        picture.fill(Qt::green);
    }
    EXPECT_EQ(pool.made(), 2);
}

TEST(PicturePool, KeepsOnlyAFewOfTheSizeLastAskedFor) {
    PicturePool pool(2);
    std::vector<QImage> held;
    for (int i = 0; i < 5; ++i) {
        held.push_back(pool.take(QSize(32, 32)));
    }
    held.clear();
    EXPECT_EQ(pool.free(), 2) << "more kept than asked";
    // Another size: the ones of the old size go.
    QImage other = pool.take(QSize(48, 27));
    EXPECT_EQ(pool.free(), 0);
    other = QImage();
    EXPECT_EQ(pool.free(), 1);
    EXPECT_TRUE(pool.take(QSize()).isNull());
}

TEST(PicturePool, PicturesMayOutliveThePoolAndGoOnAnotherThread) {
    QImage survivor;
    {
        PicturePool pool(4);
        survivor = pool.take(QSize(16, 16));
        survivor.fill(Qt::white);
        QImage elsewhere = pool.take(QSize(16, 16));
        std::thread([picture = std::move(elsewhere)]() mutable { picture = QImage(); }).join();
        EXPECT_EQ(pool.free(), 1);
    }
    EXPECT_EQ(survivor.pixel(3, 3), qRgb(255, 255, 255));
}
