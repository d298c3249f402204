#pragma once

#include <QtGlobal>

namespace Vantrel {

// The six rows of the information window, top to bottom. Their order is
// written here alone: the layout places each caption at its row's position,
// and the refresh writes each value by its row.
enum Row { VideoRender, VideoDecoder, VideoFormat, AudioRender, AudioDecoder, AudioFormat };

inline constexpr int kRowCount = AudioFormat + 1;

// The row's caption, untranslated; marked for the translation tools under
// the plug-in class's context.
constexpr const char* rowCaption(Row row) {
    switch (row) {
        case VideoRender:
            return QT_TRANSLATE_NOOP("Vantrel::FileInfoPlugin", "Video Render:");
        case VideoDecoder:
            return QT_TRANSLATE_NOOP("Vantrel::FileInfoPlugin", "Video Decoder:");
        case VideoFormat:
            return QT_TRANSLATE_NOOP("Vantrel::FileInfoPlugin", "Video Format:");
        case AudioRender:
            return QT_TRANSLATE_NOOP("Vantrel::FileInfoPlugin", "Audio Render:");
        case AudioDecoder:
            return QT_TRANSLATE_NOOP("Vantrel::FileInfoPlugin", "Audio Decoder:");
        case AudioFormat:
            return QT_TRANSLATE_NOOP("Vantrel::FileInfoPlugin", "Audio Format:");
    }
    return "";
}

}  // namespace Vantrel
