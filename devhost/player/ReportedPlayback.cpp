/*
 * Reports each playback call for the trace. Each method first calls the same method on the player,
 * then turns the answer into one line of text for reportCall, which adds the count and tombstone
 * state. Since the answer is known before the report, the trace shows the text or ids the caller
 * received, not just a status.
 */
#include "devhost/player/ReportedPlayback.h"

#include <string>

#include "devhost/player/PlayerPlugin.h"

namespace devhost {

namespace {

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// A string answer as the trace shows it: its text, or the status alone when
// nothing was filled in.
std::string answered(std::int32_t status, const Quarn::String* out) {
    // Status 0 with "H264" filled in gives "\"H264\"", while status 3 gives "3".
    return status == 0 && out != nullptr ? quoted(out->toStdString()) : std::to_string(status);
}

// Walks the whole list, including any entries the caller had before the call, for example "[1,
// 2]". The list must not be null; it is only reached with status 0, which getStreams answers only
// for a non-null list.
std::string listed(const Quarn::List<std::uint64_t>* list) {
    std::string ids;
    for (auto* node = list->head; node != nullptr; node = node->next) {
        ids += (ids.empty() ? "" : ", ") + std::to_string(node->value);
    }
    return "[" + ids + "]";
}

// onStream("getVideoFourCC", 2) gives "getVideoFourCC(2) = ".
std::string onStream(const char* call, std::uint64_t stream) {
    return std::string(call) + "(" + std::to_string(stream) + ") = ";
}

}  // namespace

std::int64_t ReportedPlayback::getValue64() {
    // The player counts this call too, so the reported value is the new count.
    const std::int64_t value = player.getValue64();
    player.reportCall("getValue64 = " + std::to_string(value));
    return value;
}

std::int32_t ReportedPlayback::getStreams(Quarn::StreamTypeFilter* filter,
                                          Quarn::List<std::uint64_t>* out) {
    const std::int32_t status = player.getStreams(filter, out);
    // A failed call reports only its status, since the list was not filled.
    player.reportCall("getStreams = " + (status == 0 ? listed(out) : std::to_string(status)));
    return status;
}

std::int32_t ReportedPlayback::getVideoFourCC(std::uint64_t stream, Quarn::String* out) {
    const std::int32_t status = player.getVideoFourCC(stream, out);
    player.reportCall(onStream("getVideoFourCC", stream) + answered(status, out));
    return status;
}

std::uint32_t ReportedPlayback::getAudioFormatTag(std::uint64_t stream) {
    const std::uint32_t tag = player.getAudioFormatTag(stream);
    player.reportCall(onStream("getAudioFormatTag", stream) + std::to_string(tag));
    return tag;
}

std::int32_t ReportedPlayback::getVideoRendererName(Quarn::String* out) {
    const std::int32_t status = player.getVideoRendererName(out);
    player.reportCall("getVideoRendererName = " + answered(status, out));
    return status;
}

std::int32_t ReportedPlayback::getVideoDecoderName(std::uint64_t stream, Quarn::String* out) {
    const std::int32_t status = player.getVideoDecoderName(stream, out);
    player.reportCall(onStream("getVideoDecoderName", stream) + answered(status, out));
    return status;
}

std::int32_t ReportedPlayback::getAudioRendererName(Quarn::String* out) {
    const std::int32_t status = player.getAudioRendererName(out);
    player.reportCall("getAudioRendererName = " + answered(status, out));
    return status;
}

std::int32_t ReportedPlayback::getAudioDecoderName(std::uint64_t stream, Quarn::String* out) {
    const std::int32_t status = player.getAudioDecoderName(stream, out);
    player.reportCall(onStream("getAudioDecoderName", stream) + answered(status, out));
    return status;
}

}  // namespace devhost
