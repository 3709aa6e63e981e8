/*
 * Turns two equally long channel buffers into a Vorbis stream and writes it page by page. Three
 * header packets go out first, then samples pass in chunks through analysis, bitrate management
 * and Ogg paging to the file. A zero-length chunk ends the stream, and a last flush empties the
 * pager before the encoder state is released.
 */
#include "tools/music/OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <cstdio>

// The frame count comes from left alone, so right must hold at least as many samples.
bool writeOggVorbis(const std::string& path, const std::vector<float>& left,
                    const std::vector<float>& right, int rate, float quality, std::string& reason) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        reason = "cannot write " + path;
        return false;
    }
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, rate, quality) != 0) {
        reason = "the encoder refused its settings";
        std::fclose(file);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", "Schattenlauf");
    vorbis_comment_add_tag(&comment, "ARTIST", "Morrowlight");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 20261213); // fixed serial: reproducible bytes
    ogg_packet header, commentPacket, codePacket;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codePacket);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codePacket);
    ogg_page page;
    auto writePage = [&] {
        std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), file);
        std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), file);
    };
    // Flushing instead of waiting for full pages makes the audio start on a fresh page, as Vorbis
    // in Ogg requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage();

    const std::size_t frames = left.size();
    std::size_t done = 0;
    bool finished = false;
    while (!finished) {
        // 44100 frames give 43 chunks of 1024, one of 68, then a chunk of 0.
        const std::size_t n = std::min<std::size_t>(1024, frames - done);
        if (n == 0) {
            // Writing zero samples marks the end of input, so the loop below also gets the last
            // blocks.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (std::size_t i = 0; i < n; ++i) {
                buffer[0][i] = left[done + i];
                buffer[1][i] = right[done + i];
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is taken here because the bitrate manager hands them out below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    writePage();
                    if (ogg_page_eos(&page) != 0)
                        finished = true;
                }
            }
        }
        if (n == 0)
            finished = true;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage();
    // The info goes last because the encoder state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // Closing writes out buffered bytes, so a late disk error can still show up here.
    const bool ok = std::fclose(file) == 0;
    if (!ok)
        reason = "cannot finish writing " + path;
    return ok;
}
