/*
 * Computes the length of an MPEG audio frame from its 4-byte header, and finds where the audio
 * starts. FindMpegAudio calls MpegFrameLength twice for each candidate: once to check the header
 * at that position, and once to check the header its length leads to.
 */
#include "tags/MpegFrame.h"

namespace {

// kbit/s by bitrate index 1..14: MPEG-1 layers I, II, III; MPEG-2/2.5 layer I; layers II and III.
constexpr int kBitrates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
constexpr int kSampleRates[3] = {44100, 48000, 32000};

}  // namespace

std::size_t MpegFrameLength(std::string_view bytes, std::size_t pos)
{
    if (pos + 4 > bytes.size())
        return 0;
    const auto b1 = static_cast<unsigned char>(bytes[pos + 1]);
    const auto b2 = static_cast<unsigned char>(bytes[pos + 2]);
    if (static_cast<unsigned char>(bytes[pos]) != 0xFF || (b1 & 0xE0) != 0xE0)
        return 0;
    const int version = (b1 >> 3) & 3;  // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int layer = (b1 >> 1) & 3;    // 1: III, 2: II, 3: I, 0: reserved
    const int bitrateIndex = b2 >> 4;
    const int rateIndex = (b2 >> 2) & 3;
    // These are the reserved version and layer, free-format bitrate index 0, bad index 15 and
    // reserved rate index 3; each would leave no table entry or a zero bitrate.
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const long bitrate = kBitrates[table][bitrateIndex] * 1000L;
    long rate = kSampleRates[rateIndex];
    if (version == 2)
        rate /= 2;
    else if (version == 0)
        rate /= 4;
    const int padding = (b2 >> 1) & 1;
    if (layer == 3)
        return static_cast<std::size_t>((12 * bitrate / rate + padding) * 4);
    const long factor = (layer == 1 && !mpeg1) ? 72 : 144;
    // Example: MPEG-1 layer III, index 9 (128 kbit/s) at 44100 Hz without padding gives 144 *
    // 128000 / 44100, which truncates to 417 bytes.
    return static_cast<std::size_t>(factor * bitrate / rate + padding);
}

std::size_t FindMpegAudio(std::string_view bytes, std::size_t from, std::size_t to)
{
    for (std::size_t pos = from; pos < to && pos < bytes.size(); ++pos) {
        if (static_cast<unsigned char>(bytes[pos]) != 0xFF)
            continue;
        const std::size_t length = MpegFrameLength(bytes, pos);
        if (length == 0)
            continue;
        const std::size_t next = pos + length;
        // A lone 0xFF with a plausible header inside other data is rejected unless its length
        // lands on a second header, the end of the bytes, or "TAG".
        if (next >= bytes.size() || MpegFrameLength(bytes, next) != 0 ||
            bytes.substr(next, 3) == "TAG")
            return pos;
    }
    return std::string_view::npos;
}
