#pragma once

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include "devhost/tools/MediaWriter.h"

namespace testsupport {

// The first `head` bytes of `source` in `folder` followed by zeros up to
// `size` bytes, which take no room on disk, as `name`.
inline void headThenZeros(const QString& folder, const char* source, const char* name, qint64 head,
                          qint64 size) {
    const QDir at(folder);
    QFile in(at.filePath(source));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QFile out(at.filePath(name));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(in.read(head));
    ASSERT_TRUE(out.resize(size));
}

// Media sources no host should trust, written into `folder`: real small
// files (sample.avi, sample.ts), a FIFO and files named like URLs to it,
// playlists and a concatenation script naming other files, and files whose
// header promises media followed by hundreds of megabytes or gigabytes of
// zeros (sparse, so they take no room on disk).
inline void writeHostileMedia(const QString& folder) {
    using devhost::MediaRecipe;
    const QDir at(folder);
    std::string error;
    const auto media = [&](const char* name, const MediaRecipe& recipe) {
        ASSERT_TRUE(devhost::writeMedia(at.filePath(name).toStdString(), recipe, error)) << error;
    };
    const auto text = [&](const char* name, const QByteArray& bytes) {
        QFile file(at.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const auto headThenZeros = [&](const char* source, const char* name, qint64 head, qint64 size) {
        testsupport::headThenZeros(folder, source, name, head, size);
    };
    media("sample.avi", {"avi", MediaRecipe::Video{"mpeg4", "XVID"}, MediaRecipe::Audio{}});
    media("sample.ts", {"mpegts", MediaRecipe::Video{"mpeg4", ""}, MediaRecipe::Audio{}});
    ASSERT_EQ(::mkfifo(at.filePath("fifo").toLocal8Bit().constData(), 0600), 0);
    // Names the media library would take for URLs.
    ASSERT_TRUE(QFile::copy(at.filePath("sample.avi"), at.filePath("file:fifo")));
    ASSERT_TRUE(QFile::copy(at.filePath("sample.avi"), at.filePath("pipe:0")));
    text("fifo.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfifo\n#EXT-X-ENDLIST\n");
    text("self.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nself.m3u8\n");
    text("live.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nsample.avi\n");
    text("playlist.txt", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nplaylist.txt\n");
    text("fifo.ffconcat", "ffconcat version 1.0\nfile fifo\nfile sample.avi\n");
    // Cut inside the headers, and after them (the AVI's data starts at about
    // 10 KB).
    headThenZeros("sample.avi", "header-cut-zeros.avi", 4096, 256LL << 20);
    headThenZeros("sample.avi", "zeros-256m.avi", 16384, 256LL << 20);
    headThenZeros("sample.avi", "zeros-2g.avi", 16384, 2LL << 30);
    headThenZeros("sample.ts", "zeros-256m.ts", 4096, 256LL << 20);
}

}  // namespace testsupport
