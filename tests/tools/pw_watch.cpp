// A watch held against a screen that a compositor casts through PipeWire (mutter's screen cast):
// reads a small patch in the middle of the signal area from each picture of the stream, and
// decodes the frames it sees. Each picture carries the instant the compositor made it (its
// header's time stamp), not when it reached us: an edge is timed at the first picture that
// shows it.
//   pw_watch --node ID --at X,Y [--frames N] [--timeout S] [--correction-ms MS]
//            [--ready-file PATH]
// ID: the stream's PipeWire node; X,Y: the middle of the signal area on the cast monitor. Prints
// what the other watches print (screen_watch.h), and on standard error how late the pictures
// came after their stamps. Exits 0 when every frame decoded, 1 on a frame it cannot decode, 2 on
// bad options, 3 when the stream cannot be read or no frame came in time.
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "screen_watch.h"

namespace {

using vantorel::watch::kPatchSide;
using vantorel::watch::Now;

// A compositor sends a picture only when the screen changed: while none comes the last one is
// still shown. Samples of it are taken this far behind the present, so that a picture still on
// its way (made earlier) is not overtaken by them.
constexpr double kStillBehind = 0.3;

struct Watch {
  vantorel::watch::Options o;
  pw_main_loop* loop = nullptr;
  pw_stream* stream = nullptr;
  spa_video_info_raw format{};
  bool formatKnown = false;
  vantorel::watch::PictureWatch* watch = nullptr;
  int level = 0;
  double lastShown = 0;  // CLOCK_MONOTONIC
  long pictures = 0;
  long unstamped = 0;
  double delaySum = 0;  // from a picture's stamp to its arrival
  double delayMost = 0;
};

void Stop(Watch& w) {
  if (w.watch->Frames().Over()) pw_main_loop_quit(w.loop);
}

// The mean brightness of the patch, 0..255, from a picture of four bytes a pixel.
bool Brightness(const Watch& w, const spa_buffer* buffer, int* brightness) {
  const spa_data& d = buffer->datas[0];
  if (d.data == nullptr || d.chunk == nullptr) return false;
  const auto width = static_cast<int>(w.format.size.width);
  const auto height = static_cast<int>(w.format.size.height);
  const int stride = d.chunk->stride != 0 ? d.chunk->stride : width * 4;
  const int left = w.o.x - kPatchSide / 2, top = w.o.y - kPatchSide / 2;
  if (left + kPatchSide > width || top + kPatchSide > height) return false;
  const auto* base = static_cast<const uint8_t*>(d.data) + d.chunk->offset;
  if (static_cast<size_t>(top + kPatchSide) * static_cast<size_t>(stride) > d.chunk->size)
    return false;
  unsigned long sum = 0;
  for (int row = top; row < top + kPatchSide; ++row) {
    const uint8_t* pixel = base + static_cast<size_t>(row) * static_cast<size_t>(stride) +
                           static_cast<size_t>(left) * 4;
    for (int col = 0; col < kPatchSide; ++col, pixel += 4) sum += pixel[0] + pixel[1] + pixel[2];
  }
  *brightness = static_cast<int>(sum / (3ul * kPatchSide * kPatchSide));
  return true;
}

void OnProcess(void* data) {
  auto& w = *static_cast<Watch*>(data);
  pw_buffer* b = nullptr;
  // Only the newest picture matters: any before it were shown and replaced already, but each
  // is still an instant the screen changed, so every one is seen in order.
  while ((b = pw_stream_dequeue_buffer(w.stream)) != nullptr) {
    const double now = Now(CLOCK_MONOTONIC);
    int brightness = 0;
    const bool damaged = b->buffer->datas[0].chunk != nullptr &&
                         b->buffer->datas[0].chunk->size > 0 &&
                         (b->buffer->datas[0].chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) == 0;
    if (w.formatKnown && damaged && Brightness(w, b->buffer, &brightness)) {
      double shownAt = now;
      const auto* header = static_cast<const spa_meta_header*>(
          spa_buffer_find_meta_data(b->buffer, SPA_META_Header, sizeof(spa_meta_header)));
      if (header != nullptr && header->pts > 0) {
        shownAt = static_cast<double>(header->pts) * 1e-9;
      } else {
        ++w.unstamped;
      }
      ++w.pictures;
      w.delaySum += now - shownAt;
      w.delayMost = std::max(w.delayMost, now - shownAt);
      w.watch->Ready();
      const int level = vantorel::watch::LevelOf(brightness);
      // The picture before stayed on the screen until this one: an edge is at this stamp.
      if (level != w.level && shownAt > w.lastShown) w.watch->See(shownAt - 1e-6, w.level);
      w.level = level;
      w.lastShown = std::max(w.lastShown, shownAt);
      w.watch->See(shownAt, level);
    }
    pw_stream_queue_buffer(w.stream, b);
    if (w.watch->Frames().Over()) break;
  }
  Stop(w);
}

void OnStill(void* data, uint64_t) {
  auto& w = *static_cast<Watch*>(data);
  const double at = Now(CLOCK_MONOTONIC) - kStillBehind;
  if (at > w.lastShown) {
    w.lastShown = at;
    w.watch->See(at, w.level);
  } else if (!w.watch->IsReady()) {
    // Nothing yet: the time-out still runs.
    w.watch->See(at, w.level);
  }
  Stop(w);
}

void OnParamChanged(void* data, uint32_t id, const spa_pod* param) {
  auto& w = *static_cast<Watch*>(data);
  if (param == nullptr || id != SPA_PARAM_Format) return;
  spa_video_info_raw info{};
  if (spa_format_video_raw_parse(param, &info) < 0) return;
  if (info.format != SPA_VIDEO_FORMAT_BGRx && info.format != SPA_VIDEO_FORMAT_BGRA &&
      info.format != SPA_VIDEO_FORMAT_RGBx && info.format != SPA_VIDEO_FORMAT_RGBA) {
    w.watch->Frames().Fail("the stream's pixel format is not one of four bytes a pixel");
    Stop(w);
    return;
  }
  w.format = info;
  w.formatKnown = true;
  // The pictures in memory we can map, each with its header (the time stamp).
  uint8_t buffer[1024];
  spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
  const spa_pod* params[2];
  params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
      SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
  params[1] = static_cast<const spa_pod*>(
      spa_pod_builder_add_object(&b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
                                 SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size,
                                 SPA_POD_Int(static_cast<int>(sizeof(spa_meta_header)))));
  pw_stream_update_params(w.stream, params, 2);
}

void OnStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
  auto& w = *static_cast<Watch*>(data);
  if (w.watch->Frames().Over()) return;
  // Ready once streaming too: an area's cast sends no picture until something in it changes.
  if (state == PW_STREAM_STATE_STREAMING) w.watch->Ready();
  if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) {
    std::fprintf(stderr, "pw_watch: the stream %s%s\n",
                 state == PW_STREAM_STATE_ERROR ? "failed: " : "ended",
                 error != nullptr ? error : "");
    w.watch->Frames().Fail("the screen cannot be read");
    Stop(w);
  }
}

}  // namespace

int main(int argc, char** argv) {
  vantorel::watch::Options o;
  uint32_t node = 0;
  const auto nodeOption = [&node](const std::string& option, const char* value) {
    char* end = nullptr;
    if (option != "--node") return false;
    node = static_cast<uint32_t>(std::strtoul(value, &end, 10));
    return *end == '\0';
  };
  if (!vantorel::watch::ParseOptions(argc, argv, o, nodeOption) || node == 0) {
    return vantorel::watch::Usage("pw_watch", "--node ID ");
  }
  pw_init(&argc, &argv);
  Watch w;
  w.o = o;
  vantorel::watch::PictureWatch watch("pw_watch", o);
  w.watch = &watch;
  w.loop = pw_main_loop_new(nullptr);
  static const pw_stream_events kEvents = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = OnStateChanged;
    e.param_changed = OnParamChanged;
    e.process = OnProcess;
    return e;
  }();
  w.stream =
      pw_stream_new_simple(pw_main_loop_get_loop(w.loop), "pw_watch",
                           pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                             "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr),
                           &kEvents, &w);
  uint8_t buffer[1024];
  spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
  const spa_rectangle smallest = SPA_RECTANGLE(1, 1), largest = SPA_RECTANGLE(8192, 8192),
                      size = SPA_RECTANGLE(1280, 1024);
  // As many pictures a second as the compositor makes.
  const spa_fraction none = SPA_FRACTION(0, 1), most = SPA_FRACTION(1000, 1),
                     fewest = SPA_FRACTION(1, 1);
  const spa_pod* params[1];
  params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
      SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
      SPA_FORMAT_VIDEO_format,
      SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                             SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
      SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &smallest, &largest),
      SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&none), SPA_FORMAT_VIDEO_maxFramerate,
      SPA_POD_CHOICE_RANGE_Fraction(&most, &fewest, &most)));
  int result = 3;
  if (pw_stream_connect(
          w.stream, PW_DIRECTION_INPUT, node,
          static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
          params, 1) < 0) {
    std::fprintf(stderr, "pw_watch: cannot connect to node %u\n", node);
  } else {
    spa_source* still = pw_loop_add_timer(pw_main_loop_get_loop(w.loop), OnStill, &w);
    timespec first{0, 20'000'000}, every{0, 20'000'000};
    pw_loop_update_timer(pw_main_loop_get_loop(w.loop), still, &first, &every, false);
    pw_main_loop_run(w.loop);
    watch.Frames().PrintSummary();
    if (w.pictures > 0) {
      std::fprintf(stderr,
                   "pw_watch: %ld pictures, %ld without a time stamp; each came %.1f ms after "
                   "its stamp on average, %.1f at most\n",
                   w.pictures, w.unstamped, w.delaySum * 1000.0 / static_cast<double>(w.pictures),
                   w.delayMost * 1000.0);
    }
    result = watch.Frames().Result();
  }
  pw_stream_destroy(w.stream);
  pw_main_loop_destroy(w.loop);
  pw_deinit();
  return result;
}
