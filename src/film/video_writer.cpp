#include "film/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "output/atomic_file.h"

namespace ifs::film {
namespace {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The libraries' own messages: errors only, as one line of ours each (the
// encoder's statistics at the end would otherwise fill the terminal).
void LogLine(void* object, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR) return;
  char line[1024];
  int prefix = 1;
  av_log_format_line2(object, level, format, args, line, sizeof line, &prefix);
  std::fprintf(stderr, "ifs-search: film: ffmpeg: %s", line);
}

// FFmpeg's I/O asks this between its reads and writes: whether to give up.
int Interrupted(void* cancel) { return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0; }

void QuietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(LogLine); });
}

struct FreeFormat {
  void operator()(AVFormatContext* f) const {
    if (f->pb != nullptr) avio_closep(&f->pb);
    avformat_free_context(f);
  }
};
struct FreeCodec {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FreeFrame {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct FreePacket {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FreeScaler {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

class VideoWriter final : public FrameSink {
 public:
  VideoWriter(const std::filesystem::path& path, const VideoSettings& settings) : file_(path), settings_(settings) {}

  bool Open();
  bool Add(const RgbFrame& frame) override;
  bool Finish(const std::atomic<bool>* cancel) override;
  const std::string& error() const override { return error_; }

 private:
  bool Fail(const std::string& what, int code) {
    if (error_.empty()) error_ = what + ": " + AvError(code);
    return false;
  }
  // Hands every packet the encoder has ready to the muxer.
  bool Drain(const std::atomic<bool>* cancel);

  AtomicFile file_;
  VideoSettings settings_;
  std::string error_;
  std::unique_ptr<AVFormatContext, FreeFormat> format_;
  std::unique_ptr<AVCodecContext, FreeCodec> codec_;
  std::unique_ptr<AVFrame, FreeFrame> picture_;
  std::unique_ptr<AVPacket, FreePacket> packet_;
  std::unique_ptr<SwsContext, FreeScaler> scaler_;
  AVStream* stream_ = nullptr;
  std::int64_t next_pts_ = 0;
};

bool VideoWriter::Open() {
  QuietLibraries();
  if (!file_.Open()) {
    error_ = file_.error();
    return false;
  }
  const std::string temp = file_.temporary().string();
  AVFormatContext* format = nullptr;
  int rc = avformat_alloc_output_context2(&format, nullptr, "mp4", temp.c_str());
  if (rc < 0 || format == nullptr) return Fail("the MP4 muxer", rc);
  format_.reset(format);
  const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
  if (h264 == nullptr) {
    error_ = "this FFmpeg has no libx264 encoder";
    return false;
  }
  stream_ = avformat_new_stream(format, nullptr);
  codec_.reset(avcodec_alloc_context3(h264));
  picture_.reset(av_frame_alloc());
  packet_.reset(av_packet_alloc());
  if (stream_ == nullptr || !codec_ || !picture_ || !packet_) return Fail("FFmpeg", AVERROR(ENOMEM));

  AVCodecContext* c = codec_.get();
  c->width = int(settings_.width);
  c->height = int(settings_.height);
  c->time_base = AVRational{1, int(settings_.fps)};
  c->framerate = AVRational{int(settings_.fps), 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->color_range = AVCOL_RANGE_MPEG;
  c->colorspace = AVCOL_SPC_BT709;
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  c->thread_count = 1;  // the same bitstream every time: x264's output depends on its threads
  c->refs = settings_.references;
  if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "preset", settings_.preset, 0);
  av_dict_set_int(&options, "crf", settings_.crf, 0);
  av_dict_set(&options, "profile", "high", 0);
  rc = avcodec_open2(c, h264, &options);
  av_dict_free(&options);
  if (rc < 0) return Fail("the H.264 encoder", rc);
  rc = avcodec_parameters_from_context(stream_->codecpar, c);
  if (rc < 0) return Fail("the H.264 stream", rc);
  stream_->time_base = c->time_base;
  stream_->avg_frame_rate = c->framerate;

  picture_->format = c->pix_fmt;
  picture_->width = c->width;
  picture_->height = c->height;
  picture_->color_range = c->color_range;
  picture_->colorspace = c->colorspace;
  picture_->color_primaries = c->color_primaries;
  picture_->color_trc = c->color_trc;
  rc = av_frame_get_buffer(picture_.get(), 0);
  if (rc < 0) return Fail("a picture", rc);
  scaler_.reset(sws_getContext(c->width, c->height, AV_PIX_FMT_RGB24, c->width, c->height, AV_PIX_FMT_YUV420P,
                               SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
  if (!scaler_) return Fail("the colour conversion", AVERROR(EINVAL));
  // Full-range RGB in, BT.709 video range out, as the stream says.
  sws_setColorspaceDetails(scaler_.get(), sws_getCoefficients(SWS_CS_ITU709), 1, sws_getCoefficients(SWS_CS_ITU709), 0,
                           0, 1 << 16, 1 << 16);

  if (!settings_.title.empty()) av_dict_set(&format->metadata, "title", settings_.title.c_str(), 0);
  if (!settings_.comment.empty()) av_dict_set(&format->metadata, "comment", settings_.comment.c_str(), 0);
  if (settings_.cancel != nullptr) {
    format->interrupt_callback.callback = Interrupted;
    format->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(settings_.cancel);
  }
  rc = avio_open2(&format->pb, temp.c_str(), AVIO_FLAG_WRITE, &format->interrupt_callback, nullptr);
  if (rc < 0) return Fail("cannot open " + temp, rc);
  AVDictionary* muxing = nullptr;
  av_dict_set(&muxing, "movflags", "+faststart", 0);
  rc = avformat_write_header(format, &muxing);
  av_dict_free(&muxing);
  if (rc < 0) return Fail("the MP4 header", rc);
  return true;
}

bool VideoWriter::Drain(const std::atomic<bool>* cancel) {
  for (;;) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return false;
    const int rc = avcodec_receive_packet(codec_.get(), packet_.get());
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) return Fail("the H.264 encoder", rc);
    if (packet_->duration == 0) packet_->duration = 1;
    av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    const int written = av_interleaved_write_frame(format_.get(), packet_.get());
    if (written < 0) return Fail("writing the video", written);
  }
}

bool VideoWriter::Add(const RgbFrame& frame) {
  if (!error_.empty()) return false;
  int rc = av_frame_make_writable(picture_.get());
  if (rc < 0) return Fail("a picture", rc);
  const std::uint8_t* source[1] = {frame.pixels.data()};
  const int stride[1] = {int(frame.width * 3)};
  sws_scale(scaler_.get(), source, stride, 0, int(frame.height), picture_->data, picture_->linesize);
  picture_->pts = next_pts_++;
  rc = avcodec_send_frame(codec_.get(), picture_.get());
  if (rc < 0) return Fail("the H.264 encoder", rc);
  return Drain(nullptr);
}

bool VideoWriter::Finish(const std::atomic<bool>* cancel) {
  if (!error_.empty()) return false;
  const int rc = avcodec_send_frame(codec_.get(), nullptr);
  if (rc < 0) return Fail("the H.264 encoder", rc);
  if (!Drain(cancel)) return false;
  const int trailer = av_write_trailer(format_.get());
  if (trailer < 0) return Fail("writing the video", trailer);
  const int io = format_->pb->error;
  const int closed = avio_closep(&format_->pb);
  if (io < 0) return Fail("writing the video", io);
  if (closed < 0) return Fail("writing the video", closed);
  if (cancel != nullptr && cancel->load()) return false;
  if (!file_.Commit()) {
    error_ = file_.error();
    return false;
  }
  return true;
}

// FFmpeg's own check of a picture's size, as the encoder makes it when it opens
// (for no pixel format in particular), its message kept out of sight.
bool SizeFits(std::uint32_t width, std::uint32_t height) {
  return av_image_check_size2(width, height, INT64_MAX, AV_PIX_FMT_NONE, AV_LOG_DEBUG - AV_LOG_ERROR, nullptr) >= 0;
}

}  // namespace

bool VideoTakesSize(std::uint32_t width, std::uint32_t height, std::string& why) {
  QuietLibraries();
  if (SizeFits(width, height)) return true;
  // The largest even height that fits at this width, by halving.
  std::uint32_t fits = 0, refused = height & ~1u;
  while (refused - fits > 2) {
    const std::uint32_t mid = (fits + (refused - fits) / 2) & ~1u;
    (SizeFits(width, mid) ? fits : refused) = mid;
  }
  why = "the H.264 encoder takes no frame of " + std::to_string(width) + " x " + std::to_string(height) + " pixels" +
        (fits > 0 ? " (at " + std::to_string(width) + " wide, at most " + std::to_string(fits) + " high)"
                  : std::string());
  return false;
}

std::unique_ptr<FrameSink> OpenVideo(const std::filesystem::path& path, const VideoSettings& settings,
                                     std::string& error) {
  auto writer = std::make_unique<VideoWriter>(path, settings);
  if (!writer->Open()) {
    error = writer->error();
    return nullptr;
  }
  return writer;
}

}  // namespace ifs::film
